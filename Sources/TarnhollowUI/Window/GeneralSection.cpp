/*
 * Stacks the section's label over a tight column of three rows, all of which get the same flow.
 */
#include "TarnhollowUI/Window/GeneralSection.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Settings/SettingsSections.h"
#include "TarnhollowUI/Window/BackgroundShapesRow.h"

namespace tarnhollow::ui {

using namespace platform::views;

// The first row stands bare and the later ones are wrapped in ruledAbove, so a row put in front
// means wrapping the present first one.
View GeneralSection::body() const {
    return VStack(HorizontalAlignment::center, 8.0,
                  {SectionLabel(std::string(core::Copy::generalSection)),
                   VStack(HorizontalAlignment::leading, 0.0,
                          {BackgroundShapesRow(flow), ruledAbove(OpenAtLoginToggle(flow)),
                           ruledAbove(RealPreviewsToggle(flow))})
                       .padding(EdgeInsets{0, 2, 0, 2})});
}

}  // namespace tarnhollow::ui
