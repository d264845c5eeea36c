/*
 * Builds the settings page from the flow and the account each time the body runs. Optional rows
 * are gathered into lists first, then the two columns are laid side by side under the header and
 * wrapped in a scroll view. One piece of view state, the frame of the allowed-apps section, links
 * that section with the tap handler that closes its list. The scroll reader lets the page bring
 * the same section into view by its id.
 */
#include "TarnhollowUI/Window/WindowSettingsView.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Settings/AllowedAppsView.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"
#include "TarnhollowUI/Settings/ReservationsSection.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Settings/SettingsPage.h"
#include "TarnhollowUI/Settings/SettingsRows.h"
#include "TarnhollowUI/Settings/SettingsSections.h"
#include "TarnhollowUI/Update/UpdateLines.h"
#include "TarnhollowUI/Window/GeneralSection.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

View WindowSettingsView::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The section gets this holder as a binding and the tap handler below reads it, so both must
    // work on the same state.
    auto allowedFrame = state<AllowedFrameHolder>(AllowedFrameHolder{});
    View header = VStack(HorizontalAlignment::leading, 4.0,
                         {Text(std::string(Copy::windowSettings))
                              .font(Font::system(28, FontWeight::semibold))
                              .tracking(-0.84),
                          Text(std::string(Copy::settingsSubtitle)).font(Font::system(14)).foreground(p.sub)});
    // The closures hold this shared pointer rather than `this`, so they keep the flow alive
    // without depending on the component.
    auto model = flow;
    std::vector<View> leftItems;
    if (flow->accountAvailable()) {
        leftItems.push_back(SettingsAccountRow(flow, account, [model] { model->openWindow(core::WindowPage::account); }));
    }
    leftItems.push_back(AppIconSection(flow));
    leftItems.push_back(LeavingEarlySection(flow));
    View left = VStack(HorizontalAlignment::center, 20.0, ViewList(std::move(leftItems)))
                    .frame({.maxWidth = infinity, .alignment = Alignment::top()})
                    .accessibilityIdentifier("window-settings-left");
    std::vector<View> links;
    if (flow->feedbackAvailable()) {
        links.push_back(FeedbackRow(flow, [model] { model->openWindow(core::WindowPage::feedback); }));
    }
    links.push_back(LinkRow({.title = std::string(Copy::takeTour),
                             .detail = std::string(Copy::takeTourDetail),
                             .identifier = "take-tour",
                             .action = [model] { model->startTour(); }}));
    // The id "allowed-apps" is the target of the scroll below; if the two strings differ, an open
    // list is no longer centred.
    View right = VStack(HorizontalAlignment::center, 20.0,
                        {GeneralSection(flow), View(AllowedAppsSection(flow, allowedFrame->binding())).id("allowed-apps"),
                         ReservationsSection(flow), View(UpdatesSection(flow)).id("updates"), PrivacySection(flow),
                         VStack(HorizontalAlignment::center, 8.0, ViewList(std::move(links))), DiagnosticsFooter(flow)})
                     .frame({.maxWidth = infinity, .alignment = Alignment::top()})
                     .accessibilityIdentifier("window-settings-right");
    // Naming the coordinate space after the padding makes tap points relative to the whole padded
    // content, whatever the scroll offset. The tap is simultaneous, so the control under the
    // pointer gets its click too.
    View column = VStack(HorizontalAlignment::leading, 22.0,
                         {header, UnsavedSettingsNote(flow), HStack(VerticalAlignment::top, 36.0, {left, right})})
                      .padding(EdgeInsets{30, 34, 28, 34})
                      .coordinateSpace("settings-content")
                      .onSimultaneousTap(
                          [model, allowedFrame](Point at) {
                              if (!allowedFrame->contains(at)) model->allowedPicker().setOpen(false);
                          },
                          "settings-content");
    // Shown, and at each focus request, an open always-allowed list brings
    // its section to the middle at once.
    const std::int64_t requests = flow->allowedPicker().focusRequests();
    // The count is read while the body runs, so `onChange` can compare it with the one from the
    // previous run. A request made while the list is already open still changes the count and
    // scrolls again, which watching `isOpen` alone would miss.
    return ScrollViewReader([column, model, requests](const ScrollProxy& proxy) -> View {
        auto centreIfOpen = [model, proxy] {
            if (!model->allowedPicker().isOpen()) return;
            // Posting puts the scroll on a later turn of the main loop, after the handler that
            // asked for it has returned. The open check is made before posting, not again when the
            // scroll runs.
            platform::dispatch::RunLoop::main().post([proxy] { proxy.scrollTo("allowed-apps", UnitPoint::center()); });
        };
        return ScrollView(column)
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityIdentifier("window-settings-page")
            .onAppear(centreIfOpen)
            .onChange<std::int64_t>(requests,
                                    [centreIfOpen](const std::int64_t&, const std::int64_t&) { centreIfOpen(); });
    });
}

}  // namespace tarnhollow::ui
