/*
 * Stacks the settings sections in one scrolling column and brings a section into view when the
 * flow's state calls for it. The body reads the two flags that cause a scroll before it builds the
 * scroll reader; the change handlers compare them from one build to the next, and the scroll
 * itself is posted to the main run loop. The sections share the flow by pointer. The frame of the
 * always-allowed block goes through a holder that the section gets as a binding and the page's tap
 * handler tests against.
 */
#include "TarnhollowUI/Settings/SettingsPage.h"

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Settings/AllowedAppsView.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"
#include "TarnhollowUI/Settings/ReservationsSection.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Settings/SettingsRows.h"
#include "TarnhollowUI/Settings/SettingsSections.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Update/UpdateLines.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Scrolls the section with `id` to the middle, after the layout the change
// that asked for it causes.
void bringIntoView(const std::string& id, ScrollProxy proxy) {
    // The id and the proxy are captured by value, because the posted task runs after this function
    // has returned.
    platform::dispatch::RunLoop::main().post([id, proxy] {
        withAnimation(Motion::move(0.35), [&] { proxy.scrollTo(id, UnitPoint::center()); });
    });
}

}  // namespace

View UnsavedSettingsNote::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The note keeps no flag of its own: each build asks the flow, and an empty view stands in
    // when there is nothing to report.
    if (!flow->preferencesUnsaved()) return EmptyView();
    return Text(std::string(Copy::preferencesNotSaved))
        .font(Font::system(12, FontWeight::medium))
        .foreground(p.deleteInk())
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(Edges::horizontal, 6)
        .accessibilityIdentifier("settings-not-saved");
}

View BackdropRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    // One copy serves the whole build, so the miniature, the name and the description describe the
    // same backdrop.
    const core::Preferences snapshot = flow->preferences();
    auto model = flow;
    const Shape thumb = Shape::roundedRectangle(8);
    // 72 by 45 is a ratio of 1.6, that of a 16:10 screen. The border is laid over the clipped
    // picture so it is not cut itself, and it ignores hits so that clicks on it still reach the
    // row.
    View miniature = View(BackdropView({.props = core::BackdropProps::sample(snapshot.backdrop, snapshot),
                                        .layout = BackdropLayout::full(),
                                        .wallpaper = mainWallpaper(),
                                        .still = false}))
                         .frame({.width = 72, .height = 45})
                         .clipShape(thumb)
                         .overlay(thumb.strokeBorder(Color::black(0.25), 0.5).allowsHitTesting(false));
    const Shape shape = Shape::roundedRectangle(14);
    View row = HStack(VerticalAlignment::center, 12.0,
                      {miniature,
                       VStack(HorizontalAlignment::leading, 2.0,
                              {Text(std::string(core::label(snapshot.backdrop))).font(Font::system(14, FontWeight::medium)),
                               Text(std::string(core::detail(snapshot.backdrop))).font(Font::system(12)).foreground(p.sub)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       rowChevron(p)})
                   .padding(EdgeInsets{8, 8, 8, 12})
                   .background(shape.fill(*hover ? standardGray().opacity(0.08) : Color::clear()));
    // Hover changes without animation, so the fill appears at once, unlike the fading fill of the
    // task rows.
    row = hairline(row, p.hairline, 14).contentShape(shape).onHover([hover](bool inside) {
        withoutAnimation([&] { hover.set(inside); });
    });
    return tappable(row, [model] { model->openGallery(); })
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("settings-backdrop");
}

View SettingsPage::body() const {
    // Kept as state so that the frame stored during one build is still there for a tap that comes
    // after a later one.
    auto allowedFrame = state<AllowedFrameHolder>(AllowedFrameHolder{});
    auto model = flow;
    auto accountFlow = account;
    // Both flags are read here, as plain values, because onChange works by comparing the value
    // given in this build with the one from the build before.
    const bool listOpen = flow->allowedPicker().isOpen();
    const bool revealUpdates = flow->settingsRevealsUpdates();
    return ScrollViewReader([model, accountFlow, allowedFrame, listOpen, revealUpdates](const ScrollProxy& proxy) -> View {
        std::vector<View> items;
        items.push_back(NavBar({.title = std::string(Copy::settings), .back = [model] { model->closeSettings(); }}));
        items.push_back(UnsavedSettingsNote(model));
        // `account` may be null even when this row is shown; the row then takes its signed-out
        // form.
        if (model->accountAvailable()) items.push_back(SettingsAccountRow(model, accountFlow));
        items.push_back(AppIconSection(model));
        items.push_back(VStack(HorizontalAlignment::center, 8.0,
                               {SectionLabel(std::string(Copy::backdrop)), BackdropRow(model)}));
        items.push_back(LeavingEarlySection(model));
        // The ids "allowed-apps" and "updates" are the scroll targets named further down and must
        // match them exactly, or the scroll finds nothing.
        items.push_back(View(AllowedAppsSection(model, allowedFrame->binding())).id("allowed-apps"));
        items.push_back(ReservationsSection(model));
        items.push_back(View(UpdatesSection(model)).id("updates"));
        items.push_back(LoginAndPreviewsSection(model));
        items.push_back(PrivacySection(model));
        // The feedback row depends on the flow, but the tour link is added in either case, so this
        // group is not empty.
        std::vector<View> links;
        if (model->feedbackAvailable()) links.push_back(FeedbackRow(model));
        links.push_back(LinkRow({.title = std::string(Copy::takeTour),
                                 .detail = std::string(Copy::takeTourDetail),
                                 .identifier = "take-tour",
                                 .action = [model] { model->startTour(); }}));
        items.push_back(VStack(HorizontalAlignment::center, 8.0, ViewList(std::move(links))));
        items.push_back(DiagnosticsFooter(model));

        // The coordinate space is named on the column, inside the scroll view, so positions in it
        // do not shift as the page scrolls. The tap handler asks for its point in that same space,
        // which is what makes the comparison with the stored frame valid.
        View column = VStack(HorizontalAlignment::center, 20.0, ViewList(std::move(items)))
                          .padding(EdgeInsets{20, 14, 14, 14})
                          .coordinateSpace(AllowedAppsSection::space)
                          .onSimultaneousTap(
                              [model, allowedFrame](Point at) {
                                  // The tap is simultaneous, so the control under it still gets
                                  // its click: clicking another row closes the list and also does
                                  // that row's work.
                                  if (!allowedFrame->contains(at)) model->allowedPicker().setOpen(false);
                              },
                              AllowedAppsSection::space);
        auto revealIfAsked = [model, proxy] {
            // The change handler calls this whichever way the flag went, so the flag is read again
            // and a change to false ends here. The request is acknowledged before the scroll is
            // posted.
            if (!model->settingsRevealsUpdates()) return;
            model->updatesRevealed();
            bringIntoView("updates", proxy);
        };
        // Two paths lead to the updates block: onAppear serves a request made before the page was
        // shown, when there is no change to notice, and onChange one made while it is up.
        return ScrollView(column)
            .accessibilityIdentifier("settings")
            .onChange<bool>(listOpen,
                            [proxy](const bool&, const bool& now) {
                                // Only opening the list scrolls; closing it leaves the page where
                                // it is.
                                if (now) bringIntoView("allowed-apps", proxy);
                            })
            .onChange<bool>(revealUpdates, [revealIfAsked](const bool&, const bool&) { revealIfAsked(); })
            .onAppear(revealIfAsked);
    });
}

}  // namespace tarnhollow::ui
