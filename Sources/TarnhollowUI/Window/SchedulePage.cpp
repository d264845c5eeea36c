#include "TarnhollowUI/Window/SchedulePage.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Window/WindowPanes.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

View SchedulePage::body() const {
    // The schedule view takes this slot; the header keeps its place meanwhile.
    View calendar = VStack(HorizontalAlignment::leading, 16.0,
                           {WindowPanelHeader({.title = std::string(Copy::schedulePage), .subtitle = std::string(Copy::scheduleHint)})})
                        .padding(16)
                        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
    return windowPane(calendar, PaneTint::regular)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("window-page-schedule");
}

}  // namespace tarnhollow::ui
