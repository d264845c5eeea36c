/*
 * Drives the app flow with fakes around it and checks what a settings change leaves behind: saved
 * preferences, counted telemetry and calls passed on to other parts. A test sets up the fixture's
 * fields, builds the flow with make(), acts through f.flow and then reads the fakes. Slow work
 * such as an image import is first let through to its fake with settle(), then answered by opening
 * a gate, so the test decides when and how each answer arrives. Polls are moved on with advance().
 * The store can be made to refuse saves, and the flow's own copy of the preferences must then stay
 * as it was.
 */
#include <gtest/gtest.h>

#include "AppFlowFixture.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;
using Page = AppFlow::Page;
using ChangeKind = SettingChange::Kind;

// Strips the telemetry events down to the changes they carry and keeps their order, so one
// comparison checks order, repeats and absence together.
std::vector<SettingChange> changes(const FlowFixture& f) {
    std::vector<SettingChange> found;
    for (const auto& event : f.usage->all<TelemetryEvent::SettingChanged>()) found.push_back(event.change);
    return found;
}

TEST(AppFlowSettings, BackgroundShapesClampAndRoundToFives) {
    // Values go to the nearest multiple of five and are held within 0 to 100: 37 is two above 35
    // and three below 40, so it gives 35, while 38 gives 40. -7 ends at 0 and 250 at 100.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{{-7, 0},  {2, 0},    {3, 5},    {37, 35},
                                                                   {38, 40}, {98, 100}, {250, 100}};
    for (const auto& [value, saved] : cases) {
        SCOPED_TRACE(value);
        FlowFixture f;
        // 50 is none of the expected results, so a setter that did nothing would fail in every
        // case.
        f.store->stored.backgroundShapes = 50;
        f.make();
        f.flow->setBackgroundShapes(value);
        EXPECT_EQ(f.store->stored.backgroundShapes, saved);
    }
    FlowFixture f;
    f.store->stored.backgroundShapes = 0;
    f.make();
    // One step below 0 is held at 0, which equals the saved value, so no save may follow.
    f.flow->stepBackgroundShapes(-1);
    EXPECT_TRUE(f.store->saves.empty());
    // A step is worth five, so three steps from 0 give 15.
    f.flow->stepBackgroundShapes(3);
    EXPECT_EQ(f.store->stored.backgroundShapes, 15);
}

TEST(AppFlowSettings, AChangeTheStoreRefusesIsNotTakenIn) {
    FlowFixture f;
    f.store->stored.exitMode = ExitMode::breaks;
    f.make();
    // Refusal starts after make(), so the flow has already loaded breaks and has something to fall
    // back on.
    f.store->writable = false;
    f.flow->setDefaultExitMode(ExitMode::impossible);
    f.flow->setBackdrop(BackdropKind::quote);
    // The flow's copy must not run ahead of the store: both setters leave the old values, and the
    // unsaved notice is what tells the user.
    EXPECT_EQ(f.flow->preferences().exitMode, ExitMode::breaks);
    EXPECT_EQ(f.flow->preferences().backdrop, BackdropKind::liquid);
    EXPECT_TRUE(f.flow->preferencesUnsaved());
    // The next save that works takes the change in and clears the notice.
    f.store->writable = true;
    // The same value is asked for again. It still counts as a change because the refused one was
    // not taken in; had the flow kept it, this call would look like no change and save nothing.
    f.flow->setDefaultExitMode(ExitMode::impossible);
    EXPECT_EQ(f.store->stored.exitMode, ExitMode::impossible);
    EXPECT_FALSE(f.flow->preferencesUnsaved());
}

TEST(AppFlowSettings, TextsAreCutByCharactersNotBytes) {
    // In UTF-8 this takes 18 bytes: three emoji of four bytes and two joiners of three. A cut by
    // bytes or by code points could split it.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, five code points
    struct Case {
        std::string text;
        std::string intent;  // saved by setIntent
        std::string own;     // saved by setOwnText
    };
    const std::string sixty(60, 'a');
    const std::string ninety(90, 'b');
    // The intent holds 60 characters and the own text 90. In the second case 59 letters plus the
    // family make exactly 60, so the family stays whole and the z goes. In the last, 89 letters
    // leave room for one of the two families.
    const std::vector<Case> cases{
        {sixty + "x", sixty, sixty + "x"},
        {std::string(59, 'a') + family + "z", std::string(59, 'a') + family, std::string(59, 'a') + family + "z"},
        {ninety + family, std::string(60, 'b'), ninety},
        {std::string(89, 'b') + family + family, std::string(60, 'b'), std::string(89, 'b') + family},
    };
    for (const auto& c : cases) {
        FlowFixture f;
        f.make();
        f.flow->setIntent(c.text);
        f.flow->setOwnText(c.text);
        EXPECT_EQ(f.store->stored.intent, c.intent);
        EXPECT_EQ(f.store->stored.ownText, c.own);
    }
}

TEST(AppFlowSettings, SettersCountOnlyRealChanges) {
    FlowFixture f;
    f.make();
    // Reading the defaults from the flow makes sure the next three calls set what is already held,
    // whatever the defaults are.
    const Preferences defaults = f.flow->preferences();
    f.flow->setBackdrop(defaults.backdrop);
    f.flow->setAppIcon(defaults.appIcon);
    f.flow->setDefaultExitMode(defaults.exitMode);
    EXPECT_TRUE(changes(f).empty());
    EXPECT_TRUE(f.store->saves.empty());

    f.flow->setBackdrop(BackdropKind::wall);
    f.flow->setAppIcon(AppIconStyle::mint);
    f.flow->setDefaultExitMode(ExitMode::typing);
    // The new default reaches the sheet's own exit mode at once, without an opening in between.
    EXPECT_EQ(f.flow->sheet().exitMode(), ExitMode::typing);
    f.flow->allow({"com.example.Notes", "Notes"});
    // Entries are matched by bundle ID, so another name for the same ID is no change. Removing an
    // ID that is not in the list is none either.
    f.flow->allow({"com.example.Notes", "Notes again"});
    f.flow->disallow("com.example.Mail");
    f.flow->disallow("com.example.Notes");
    // Of the four allow and disallow calls, just the first and the last altered the list, hence
    // two allowedApps entries after the three other changes.
    EXPECT_EQ(changes(f), (std::vector<SettingChange>{
                              SettingChange::backdrop(BackdropKind::wall), SettingChange::appIcon(AppIconStyle::mint),
                              SettingChange::exitMode(ExitMode::typing), SettingChange::of(ChangeKind::allowedApps),
                              SettingChange::of(ChangeKind::allowedApps)}));
    EXPECT_TRUE(f.store->stored.allowed.empty());
}

TEST(AppFlowSettings, PagesAndPreviewWrap) {
    FlowFixture f;
    f.make();
    f.flow->openGallery();  // not from the main page
    EXPECT_EQ(f.flow->page(), Page::main);
    f.flow->openSettings();  // not outside the sheet
    EXPECT_EQ(f.flow->page(), Page::main);
    f.openSheet();
    f.flow->openSettings();
    f.flow->openGallery();
    EXPECT_EQ(f.flow->page(), Page::gallery);
    f.flow->closeSettings();  // from the gallery straight to the main page
    EXPECT_EQ(f.flow->page(), Page::main);

    f.flow->previewStep(1);  // no preview: nothing
    EXPECT_FALSE(f.flow->previewKind());
    f.flow->preview(BackdropKind::liquid);
    // Stepping back from liquid lands on own and stepping forward returns, so the two are the ends
    // of the ring.
    f.flow->previewStep(-1);
    EXPECT_EQ(f.flow->previewKind(), BackdropKind::own);
    f.flow->previewStep(1);
    EXPECT_EQ(f.flow->previewKind(), BackdropKind::liquid);
    // Three steps on from liquid is timer. Using it saves the backdrop but leaves the preview
    // open, so previewKind() still has a value.
    f.flow->previewStep(3);
    f.flow->usePreviewed();
    EXPECT_EQ(f.store->stored.backdrop, BackdropKind::timer);
    EXPECT_EQ(f.flow->previewKind(), BackdropKind::timer);
    EXPECT_FALSE(f.flow->isQuiet());
}

TEST(AppFlowSettings, ImageImportTheLastChoiceWins) {
    FlowFixture f;
    f.make();
    f.flow->chooseOwnImage("/home/me/first.png");
    f.flow->chooseOwnImage("/home/me/second.png");
    // Lets both requests reach the fake, where they wait at the gate; the second choice does not
    // stop the first import from starting.
    settle();
    ASSERT_EQ(f.apps->imported.size(), 2u);
    // The gate answers in the order of asking, so this result belongs to a choice that no longer
    // counts and must be dropped.
    f.apps->imports.open("/pictures/first.png");  // overtaken
    f.apps->imports.open("/pictures/second.png");
    EXPECT_EQ(f.store->stored.ownImagePath, "/pictures/second.png");
    EXPECT_EQ(f.store->stored.backdrop, BackdropKind::own);
    // One keep call, naming the saved picture. The overtaken import must not make one, or the
    // wrong copy would be held on to.
    EXPECT_EQ(f.apps->kept, std::vector<std::string>{"/pictures/second.png"});
    // An import switches the backdrop to own but counts no setting change, unlike setBackdrop().
    EXPECT_TRUE(changes(f).empty());

    // An overtaken import, then a failed latest one, change nothing more.
    f.flow->chooseOwnImage("/home/me/third.png");
    f.flow->chooseOwnImage("/home/me/fourth.png");
    settle();
    f.apps->imports.open("/pictures/third.png");
    // The latest import failed, and the overtaken third one must not step in for it.
    f.apps->imports.open(std::nullopt);
    EXPECT_EQ(f.store->stored.ownImagePath, "/pictures/second.png");
}

TEST(AppFlowSettings, AnImageThePreferencesCannotHoldLeavesTheSavedOneInPlace) {
    FlowFixture f;
    f.make();
    f.flow->chooseOwnImage("/home/me/first.png");
    settle();
    f.apps->imports.open("/pictures/first.png");
    ASSERT_EQ(f.store->stored.ownImagePath, "/pictures/first.png");

    // The refusal comes after a first import that was saved, so there is an earlier picture to
    // lose.
    f.store->writable = false;
    f.flow->chooseOwnImage("/home/me/second.png");
    settle();
    f.apps->imports.open("/pictures/second.png");
    EXPECT_EQ(f.store->stored.ownImagePath, "/pictures/first.png");
    EXPECT_EQ(f.flow->preferences().ownImagePath, "/pictures/first.png");
    // The new copy goes; the picture the preferences still name stays.
    EXPECT_EQ(f.apps->kept, (std::vector<std::string>{"/pictures/first.png", "/pictures/first.png"}));
}

TEST(AppFlowSettings, OpenAtLoginSavesWhatTookEffect) {
    FlowFixture f;
    f.loginItem->refuses = true;
    f.make();
    f.flow->setOpenAtLogin(true);
    // The flow reports what the login item accepted, not what was asked for, so a refused switch
    // still reads as off.
    EXPECT_FALSE(f.flow->openAtLogin());
    EXPECT_TRUE(changes(f).empty());
    EXPECT_TRUE(f.store->saves.empty());  // false was saved already

    f.loginItem->refuses = false;
    f.flow->setOpenAtLogin(true);
    EXPECT_TRUE(f.store->stored.openAtLogin);
    EXPECT_FALSE(f.flow->reservationsNeedOpenAtLogin());
    EXPECT_EQ(changes(f), std::vector<SettingChange>{SettingChange::openAtLogin(true)});
}

TEST(AppFlowSettings, DiagnosticsExportRevealsOnlyOutsideASession) {
    FlowFixture f;
    f.diagnostics = std::make_shared<FakeDiagnostics>();
    // runSession() needs no make() before it, but the fake has to be in place by then.
    f.runSession();
    EXPECT_EQ(f.flow->versionLine(), "Tarnhollow 2.4.1");
    f.flow->exportDiagnostics();
    f.flow->exportDiagnostics();  // one at a time
    settle();
    f.diagnostics->answers.open("/tmp/diag.zip");
    EXPECT_EQ(f.flow->diagnosticsExport(), AppFlow::DiagnosticsExport::saved("/tmp/diag.zip"));
    // Ending a session takes menuEnd() and then confirmEnd(); the summary that follows has to be
    // dismissed as well before the next export.
    f.flow->menuEnd();
    f.flow->confirmEnd();
    settle();
    f.flow->dismissSummary();
    f.flow->exportDiagnostics();
    settle();
    f.diagnostics->answers.open(std::nullopt);
    EXPECT_EQ(f.flow->diagnosticsExport().kind, AppFlow::DiagnosticsExport::Kind::failed);
    // One flag for each export that ran: false during the session, true after it, even though the
    // second one failed. The dropped call adds none, so three calls leave two flags.
    EXPECT_EQ(f.diagnostics->reveals, (std::vector<bool>{false, true}));
}

TEST(AppFlowPreviews, PollCountsAGrantAfterFourPointSevenSecondsAsFour) {
    FlowFixture f;
    // The poll's ticks come on the second; `late` makes one come late.
    double late = 0;
    // The steady clock reads the fixture's time plus `late` in nanoseconds, while wall time is
    // left alone. The lambdas hold `late` by reference, so setting it later shifts the readings
    // that follow.
    f.scheduler =
        std::make_shared<MainScheduler>([&f, &late] { return f.clock.now() + static_cast<std::int64_t>(late * 1e9); },
                                        [&f] { return Date{f.clock.nowSeconds()}; });
    f.make();
    f.openSheet();
    f.flow->openSettings();
    f.flow->openPreviewsSetup();
    EXPECT_EQ(f.flow->page(), Page::previews);
    EXPECT_EQ(f.flow->previewsSetup(), AppFlow::PreviewsSetup::explain);
    f.flow->turnOnPreviews();
    f.flow->turnOnPreviews();  // one poll only
    // Each press asks the system again, yet the polls do not add up; a second poll would count the
    // grant twice.
    EXPECT_EQ(f.previews->calls, (std::vector<std::string>{"request", "request"}));
    // The ticks at 1, 2 and 3 seconds find no grant.
    f.advance(3.5);
    f.previews->allowed = true;
    late = 0.7;
    f.advance(0.5);  // the tick at 4 s, read as 4.7 s
    const auto results = f.usage->all<TelemetryEvent::PermissionResult>();
    ASSERT_EQ(results.size(), 1u);
    // 4.7 seconds are cut down to 4; rounding to the nearest would give 5.
    EXPECT_EQ(results[0].secondsToAnswer, 4);
    EXPECT_EQ(results[0].from, PermissionFrom::sheet);
    EXPECT_EQ(f.flow->page(), Page::settings);  // back where it came from
    EXPECT_FALSE(f.flow->previewsSetup());
    EXPECT_TRUE(f.store->stored.realPreviews);
    EXPECT_EQ(changes(f), std::vector<SettingChange>{SettingChange::of(ChangeKind::realPreviews)});
    // The grant ended the poll, so more time brings no second result.
    f.advance(5);
    EXPECT_EQ(f.usage->all<TelemetryEvent::PermissionResult>().size(), 1u);
}

TEST(AppFlowPreviews, ClosingStopsThePollAndOffNeedsNoSave) {
    FlowFixture f;
    f.make();
    f.flow->openPreviewsSetup();  // outside the sheet: nothing
    EXPECT_FALSE(f.flow->previewsSetup());
    f.openSheet();
    f.flow->openPreviewsSetup();
    f.flow->turnOnPreviews();
    EXPECT_FALSE(f.flow->isQuiet());
    // True means the key was used up here. The setup was opened from the main page, so closing it
    // leads there and not to the settings.
    EXPECT_TRUE(f.flow->escape());
    EXPECT_EQ(f.flow->page(), Page::main);
    // The grant arrives after the setup was closed. Three seconds would be three ticks, so a poll
    // still running would have switched previews on.
    f.previews->allowed = true;
    f.advance(3);
    EXPECT_FALSE(f.store->stored.realPreviews);

    f.flow->turnOffPreviews();
    // Previews were off already. Saving nothing and saving them as off again both pass.
    EXPECT_TRUE(f.store->saves.empty() || !f.store->saves.back().realPreviews);
    EXPECT_TRUE(changes(f).empty());
    // Whatever is only in memory is lost in a relaunch, so the choice has to be in the store for
    // the next start to find it.
    f.flow->relaunchForPreviews();
    EXPECT_TRUE(f.store->stored.realPreviews);
    EXPECT_EQ(f.previews->calls.back(), "relaunch");
}

TEST(AppFlowReservationSettings, EachSetterCountsAndLetsTheCentreSave) {
    FlowFixture f;
    f.make();
    // Drops the calls made while the flow was built, so the list below holds those of the setters
    // alone.
    f.reservations->calls.clear();
    f.flow->setAllowSkip(true);
    // These setters do not compare with the old value: setting the same one twice counts twice and
    // is passed on twice.
    f.flow->setAllowSkip(true);
    f.flow->setAllowSnooze(false);
    f.flow->setHeadsUpLead(HeadsUpLead::fiveMinutes);
    f.flow->setAfterSleep(AfterSleep::skip);
    EXPECT_EQ(changes(f), (std::vector<SettingChange>{
                              SettingChange::of(ChangeKind::allowSkip), SettingChange::of(ChangeKind::allowSkip),
                              SettingChange::of(ChangeKind::allowSnooze), SettingChange::of(ChangeKind::headsUpLead),
                              SettingChange::of(ChangeKind::afterSleep)}));
    // The lead is passed on in seconds, so five minutes show up as 300.
    EXPECT_EQ(f.reservations->calls, (std::vector<std::string>{"allowSkip on", "allowSkip on", "allowSnooze off",
                                                               "lead 300", "afterSleep skip"}));
}

TEST(AppFlowUpdateHost, QuietTestAndQuitting) {
    FlowFixture f;
    f.feedback = std::make_shared<FakeFeedback>();
    f.make();
    f.flow->openWindow(WindowPage::schedule);
    EXPECT_TRUE(f.flow->isQuiet());  // the window does not count
    // Being quiet is not enough for an update to quit the app; the updater's own consent is needed
    // too, and the checks here vary one at a time.
    f.updates->letsQuit = false;
    EXPECT_FALSE(f.flow->updateMayQuitNow());
    f.updates->letsQuit = true;
    EXPECT_TRUE(f.flow->updateMayQuitNow());
    // Unlike the schedule page, the feedback page does end the quiet, and that outweighs the
    // updater's consent.
    f.flow->openWindow(WindowPage::feedback);
    EXPECT_FALSE(f.flow->isQuiet());
    EXPECT_FALSE(f.flow->updateMayQuitNow());
    f.flow->closeFeedback();
    f.openSheet();
    EXPECT_FALSE(f.flow->isQuiet());
}

}  // namespace
}  // namespace tarnhollow::testing::flow
