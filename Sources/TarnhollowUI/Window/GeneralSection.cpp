#include "TarnhollowUI/Window/GeneralSection.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Window/BackgroundShapesRow.h"

namespace tarnhollow::ui {

using namespace platform::views;

View GeneralSection::body() const {
    // The open-at-login and real-previews switches of the shared settings
    // sections join the rows below the slider once those sections exist.
    return VStack(HorizontalAlignment::center, 8.0,
                  {WindowSectionLabel(std::string(core::Copy::generalSection)),
                   VStack(HorizontalAlignment::leading, 0.0, {BackgroundShapesRow(flow)})
                       .padding(EdgeInsets{0, 2, 0, 2})});
}

}  // namespace tarnhollow::ui
