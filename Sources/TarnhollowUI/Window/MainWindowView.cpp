#include "TarnhollowUI/Window/MainWindowView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "TarnhollowUI/Window/MainWindow.h"
#include "TarnhollowUI/Window/WindowContent.h"
#include "TarnhollowUI/Window/WindowGround.h"
#include "TarnhollowUI/Window/WindowSidebar.h"

namespace tarnhollow::ui {

using namespace platform::views;

View MainWindowView::body() const {
    const bool resizing = liveResizing().get();
    const int shapes = static_cast<int>(flow->preferences().backgroundShapes);
    const bool dark = environment().colorScheme == ColorScheme::dark;
    WindowGround ground;
    ground.shapes = shapes;
    ground.dark = dark;
    ground.resizing = resizing;
    // The panes fit the art to the window where they are laid out: nothing
    // here depends on the window's size, so a resize runs no view's body
    // again but the few that read geometry.
    View panes = HStack(VerticalAlignment::center, inset,
                        {paneGlass(View(WindowSidebar(flow, account)).frame({.width = sidebarWidth}), PaneTint::clear, 20),
                         WindowContent(flow, account)})
                     .padding(inset)
                     .environment<WindowGlassKey>(WindowGlass::fittingSpace(shapes))
                     .environment<WindowResizingKey>(resizing);
    return ZStack({View(ground), panes})
        .coordinateSpace(WindowGlass::space)
        .clipShape(Shape::roundedRectangle(cornerRadius, CornerStyle::continuous))
        .frame({.minWidth = 1250, .maxWidth = infinity, .minHeight = 720, .maxHeight = infinity});
}

}  // namespace tarnhollow::ui
