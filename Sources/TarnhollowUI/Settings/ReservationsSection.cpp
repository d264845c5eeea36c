/*
 * Draws the reservation settings as two switches and two choices under a section label. The values
 * are read from the flow at the start of each body pass, and each control writes its own setting
 * back through a separate flow call, so changing one doesn't resend the others. The section keeps
 * no state of its own.
 */
#include "TarnhollowUI/Settings/ReservationsSection.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Settings/SettingsControls.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::AfterSleep;
using core::HeadsUpLead;

View ReservationsSection::body() const {
    // The reservations object is optional. When it exists its settings are shown; otherwise those
    // saved in the preferences are, so the section has values to draw either way.
    const core::ReservationSettings settings =
        flow->reservations() ? flow->reservations()->settings() : flow->preferences().reservationSettings;
    auto model = flow;
    std::vector<std::pair<HeadsUpLead, std::string>> leads;
    // The options keep the order of `allHeadsUpLeads`, each paired with its wording, so a lead
    // added to that list turns up here without a change to this view.
    for (HeadsUpLead lead : core::allHeadsUpLeads) leads.emplace_back(lead, Copy::headsUpLead(lead));
    const std::vector<std::pair<AfterSleep, std::string>> afterSleep{
        {AfterSleep::startWhenBack, std::string(Copy::startWhenImBack)}, {AfterSleep::skip, std::string(Copy::skipIt)}};

    // The handler captures the value as drawn and sends its opposite: a switch shown on sends
    // false. A second click before the next drawing therefore sends false again and doesn't flip
    // back. The snooze switch works the same way.
    View skip = SettingToggle({.label = std::string(Copy::allowSkip),
                               .detail = std::string(Copy::allowSkipDetail),
                               .on = settings.allowSkip,
                               .identifier = "toggle-allow-skip",
                               .flip = [model, shown = settings.allowSkip] { model->setAllowSkip(!shown); }});
    View snooze = SettingToggle({.label = std::string(Copy::allowSnooze),
                                 .detail = std::string(Copy::allowSnoozeDetail),
                                 .on = settings.allowSnooze,
                                 .identifier = "toggle-allow-snooze",
                                 .flip = [model, shown = settings.allowSnooze] { model->setAllowSnooze(!shown); }});
    // A choice sends the picked value itself, so unlike the switches it doesn't depend on what was
    // shown before.
    View headsUp = SettingChoice<HeadsUpLead>({.label = std::string(Copy::headsUpSetting),
                                               .detail = std::string(Copy::headsUpSettingDetail),
                                               .identifier = "setting-heads-up",
                                               .options = leads,
                                               .chosen = settings.headsUpLead,
                                               .choose = [model](const HeadsUpLead& lead) {
                                                   model->setHeadsUpLead(lead);
                                               }});
    View sleep = SettingChoice<AfterSleep>({.label = std::string(Copy::afterSleepSetting),
                                            .detail = std::string(Copy::afterSleepSettingDetail),
                                            .identifier = "setting-after-sleep",
                                            .options = afterSleep,
                                            .chosen = settings.afterSleep,
                                            .choose = [model](const AfterSleep& choice) {
                                                model->setAfterSleep(choice);
                                            }});
    // The first row has no rule above it, so four rows get three rules, each between two
    // neighbours; a row put in front would need the snooze row's treatment passed on to `skip`.
    return VStack(HorizontalAlignment::center, 8.0,
                  {SectionLabel(std::string(Copy::reservationsSection)),
                   VStack(HorizontalAlignment::center, 0.0, {skip, ruledAbove(snooze), ruledAbove(headsUp), ruledAbove(sleep)})
                       .padding(Edges::horizontal, 2)});
}

}  // namespace tarnhollow::ui
