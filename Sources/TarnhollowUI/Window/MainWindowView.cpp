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
    auto model = flow;
    auto signedIn = account;
    return GeometryReader([model, signedIn, resizing, shapes, dark](const GeometryProxy& proxy) -> View {
               const WindowGlass glass = WindowGlass::make(proxy.size, shapes);
               WindowGround ground;
               ground.shapes = shapes;
               ground.dark = dark;
               View panes =
                   HStack(VerticalAlignment::center, inset,
                          {paneGlass(View(WindowSidebar(model, signedIn)).frame({.width = sidebarWidth}), PaneTint::clear, 20),
                           WindowContent(model, signedIn)})
                       .padding(inset)
                       .environment<WindowGlassKey>(glass)
                       .environment<WindowResizingKey>(resizing);
               return ZStack({View(ground), panes})
                   .coordinateSpace(WindowGlass::space)
                   .clipShape(Shape::roundedRectangle(cornerRadius, CornerStyle::continuous));
           })
        .frame({.minWidth = 1250, .maxWidth = infinity, .minHeight = 720, .maxHeight = infinity});
}

}  // namespace tarnhollow::ui
