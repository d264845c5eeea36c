// The update centre: start, user actions, the engine's news, what it shows,
// the snooze moments and the quiet install, on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreTestDoubles.h"
#include "TarnhollowCore/Flow/UpdateCenter.h"
#include "ViewWatch.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using tarnhollow::platform::foundation::Date;
using tarnhollow::platform::foundation::DateComponents;
using WindowKind = UpdateCenter::Window::Kind;

namespace {

// The single note is fixed, so two calls with the same version and importance compare equal.
UpdateOffer offer(std::string version, bool important = false) {
    return UpdateOffer{std::move(version), {"Faster"}, important, std::nullopt};
}

// Service, host and scheduler live through the whole test while make replaces the centre. Logs,
// counters and settings on these doubles therefore carry over from one centre to the next unless a
// test clears them.
struct UpdateCenterTest : ::testing::Test {
    WallClock wallClock = WallClock::fixed("en_US", "Europe/Berlin");
    // Must stay below wallClock: members are initialised in order of declaration, and at reads the
    // wall clock's calendar.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(at(2026, 3, 10, 12, 0));
    std::shared_ptr<FakeUpdateService> service = std::make_shared<FakeUpdateService>();
    std::shared_ptr<FakeUpdateHost> host = std::make_shared<FakeUpdateHost>();
    std::shared_ptr<UpdateCenter> center;

    Date at(int year, int month, int day, int hour, int minute) const {
        return wallClock.calendar().date(DateComponents{year, month, day, hour, minute, 0});
    }
    // Connects the host and the engine's events before start, because start already saves
    // preferences and writes to the log through the host. Passing false gives a centre without an
    // update service.
    std::shared_ptr<UpdateCenter> make(UpdatePreferences preferences = {}, bool withService = true) {
        center = UpdateCenter::make(withService ? service : nullptr, scheduler, wallClock, std::move(preferences));
        center->setHost(host);
        if (withService) service->setEvents(center);
        center->start();
        return center;
    }
    std::optional<WindowKind> shown() const {
        auto window = center->window();
        return window ? std::optional(window->kind) : std::nullopt;
    }
    // An install the user asks for, carried to a ready download.
    void readyAfterAsking(const UpdateOffer& found) {
        center->install();
        EXPECT_EQ(center->updateFound(found, true), UpdateAnswer::install);
        center->update(UpdateEvent::Ready{found});
    }
};

TEST_F(UpdateCenterTest, StartTurnsAnArrivedInstallIntoWhatsNewAndTidies) {
    UpdatePreferences stored;
    // 1.0 is the version running here, so this pending install has arrived. Start moves it to
    // whatsNew, stamps the date, and drops the offer and reminder for the same version as no
    // longer needed.
    stored.incoming = WhatsNew{"1.0", {"New"}, true, std::nullopt};
    stored.offer = offer("1.0");
    stored.reminder = UpdateReminder{"1.0", UpdateReminder::When::afterNextSession()};
    make(stored);
    const auto& p = center->preferences();
    ASSERT_TRUE(p.whatsNew);
    EXPECT_EQ(p.whatsNew->installedAt, scheduler->wallNow());
    EXPECT_EQ(p.lastUpdated, scheduler->wallNow());
    EXPECT_FALSE(p.incoming);
    EXPECT_FALSE(p.offer);
    EXPECT_FALSE(p.reminder);
    EXPECT_TRUE(host->logged("updates: now on 1.0"));
    // The first click opens the window and the second closes it, which also removes the stored
    // notes. Only one sheet is reported for the two clicks.
    EXPECT_TRUE(center->statusItemClicked());
    EXPECT_EQ(shown(), WindowKind::whatsNew);
    EXPECT_TRUE(center->statusItemClicked());
    EXPECT_FALSE(center->preferences().whatsNew);
    EXPECT_EQ(host->sheets, std::vector{SheetSource::other});

    stored = {};
    stored.offer = offer("2.0");
    // A reminder for a version other than the offered one has nothing to remind of, so it goes
    // while the offer stays.
    stored.reminder = UpdateReminder{"3.0", UpdateReminder::When::afterNextSession()};
    make(stored);
    EXPECT_TRUE(center->preferences().offer);
    EXPECT_FALSE(center->preferences().reminder);

    host->saved.clear();
    // The same mismatched reminder is stored again, but without a service start does not tidy it,
    // saves nothing and leaves no timer behind.
    make(stored, false);
    EXPECT_TRUE(host->saved.empty());
    EXPECT_EQ(scheduler->pending(), 0u);
}

TEST_F(UpdateCenterTest, ACheckTheUserAsksForMovesThroughItsStates) {
    make();
    // The service declines to start the check, so the state stays idle and the 60 second limit is
    // never set. Advancing 61 seconds would otherwise log the timeout.
    service->checkStarts = false;
    center->checkNow();
    EXPECT_EQ(center->check(), UpdateCenter::Check::idle());
    scheduler->advance(61);
    EXPECT_FALSE(host->logged("updates: the check never said how it ended"));

    service->checkStarts = true;
    center->checkNow();
    center->update(UpdateEvent::Checking{});
    EXPECT_EQ(center->check(), UpdateCenter::Check::checking());
    center->update(UpdateEvent::UpToDate{});
    EXPECT_EQ(center->card()->line, "Up to date · checked just now");
    // The "just now" result is shown for three seconds and then gives way to idle.
    scheduler->advance(3);
    EXPECT_EQ(center->check(), UpdateCenter::Check::idle());

    // No news from the engine follows this time, so the 60 second limit ends the check by itself.
    center->checkNow();
    scheduler->advance(60);
    EXPECT_TRUE(host->logged("updates: the check never said how it ended"));
    EXPECT_EQ(center->check(), UpdateCenter::Check::idle());

    center->checkNow();
    center->update(UpdateEvent::CheckFailed{UpdateFailure::offline});
    EXPECT_EQ(center->card()->line, "Couldn’t check · you’re offline");
    // One event in all: the timeout above was only logged, while a reported failure is also
    // counted with its code.
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0].parameters().at("code"), "offline");

    host->moment = UpdateMoment::session;
    const int before = service->checks;
    // During a session the request stops in the centre and never reaches the service.
    center->checkNow();
    EXPECT_EQ(service->checks, before);
}

TEST_F(UpdateCenterTest, AnAskedInstallDownloadsRelaunchesAndTimesOut) {
    make();
    const auto found = offer("2.0");
    // The user asks before any version is known. The installing window opens at once, and the
    // engine's later find is answered with install because of this request.
    center->install();
    EXPECT_TRUE(host->logged("updates: installing the newest version (asked)"));
    EXPECT_EQ(host->cleared, 1);
    EXPECT_EQ(shown(), WindowKind::installing);
    EXPECT_EQ(center->updateFound(found, true), UpdateAnswer::install);
    center->update(UpdateEvent::Downloading{found, 0.4});
    ASSERT_EQ(shown(), WindowKind::installing);
    EXPECT_EQ(center->window()->fraction, 0.4);
    scheduler->advance(119);  // every progress report gives another 120 s
    center->update(UpdateEvent::Downloading{found, 0.6});
    // 238 seconds have passed since the first report, well over the limit, but the second report
    // started the 120 seconds again.
    scheduler->advance(119);
    EXPECT_EQ(center->asked(), UpdateCenter::Asked::install());
    center->update(UpdateEvent::Ready{found});
    EXPECT_EQ(shown(), WindowKind::ready);
    ASSERT_TRUE(center->preferences().incoming);
    // Having asked for the download does not mark the install as asked. That happens only when the
    // user chooses to relaunch, and it is recorded so that the next start can read it.
    EXPECT_FALSE(center->preferences().incoming->asked);

    center->relaunchNow();
    EXPECT_EQ(service->installs, 1);
    EXPECT_TRUE(center->preferences().incoming->asked);
    EXPECT_EQ(shown(), WindowKind::relaunching);
    // If the app is still running after 30 seconds, the relaunch did not happen, and the ready
    // window returns so the user can try again.
    scheduler->advance(30);
    EXPECT_EQ(shown(), WindowKind::ready);
}

TEST_F(UpdateCenterTest, AnInstallThatMakesNoProgressStalls) {
    make();
    center->install();
    // With no report at all, the limit runs from the request itself and ends in a failure without
    // a specific cause.
    scheduler->advance(120);
    EXPECT_TRUE(host->logged("updates: the install you asked for stalled"));
    EXPECT_EQ(center->asked(), UpdateCenter::Asked::failed(UpdateFailure::other));
    EXPECT_EQ(shown(), WindowKind::failed);
}

TEST_F(UpdateCenterTest, DuringASessionNothingIsCheckedShownOrInstalled) {
    make();
    center->install();
    host->moment = UpdateMoment::session;
    EXPECT_FALSE(center->mayCheckForUpdates());
    // The session outranks the request: the answer is later and the request is dropped, but the
    // offer is stored so that it can be shown afterwards.
    EXPECT_EQ(center->updateFound(offer("2.0", true), true), UpdateAnswer::later);
    EXPECT_FALSE(center->asked());
    EXPECT_EQ(center->preferences().offer, offer("2.0", true));
    EXPECT_TRUE(host->logged("updates: 2.0 is out; a session started meanwhile, so not now"));
    EXPECT_FALSE(center->window());
    // The summary lies between the two: checks are allowed and the offer can be read through
    // summaryOffer, but no window opens until the moment is quiet.
    host->moment = UpdateMoment::summary;
    EXPECT_TRUE(center->mayCheckForUpdates());
    EXPECT_FALSE(center->window());
    EXPECT_EQ(center->summaryOffer(), offer("2.0", true));
    host->moment = UpdateMoment::quiet;
    EXPECT_EQ(shown(), WindowKind::important);
}

TEST_F(UpdateCenterTest, WindowChoiceFollowsTheAttentionRules) {
    struct Case {
        const char* label;
        bool important;
        bool notify;
        bool skipped;
        bool automatic;
        std::optional<UpdateReminder::When> reminder;
        UpdateMoment moment;
        std::optional<WindowKind> expected;
    };
    const auto afterNext = UpdateReminder::When::afterNextSession();
    // An important offer gets past notify being off and past a skip, but not past a busy moment,
    // automatic installs or a reminder still ahead. Date{1} lies long before the scheduler's 2026
    // date and Date{9e9} long after it.
    const std::vector<Case> cases{
        {"ordinary", false, true, false, false, std::nullopt, UpdateMoment::quiet, WindowKind::available},
        {"busy", true, true, false, false, std::nullopt, UpdateMoment::busy, std::nullopt},
        {"notify off", false, false, false, false, std::nullopt, UpdateMoment::quiet, std::nullopt},
        {"notify off, important", true, false, false, false, std::nullopt, UpdateMoment::quiet, WindowKind::important},
        {"skipped", false, true, true, false, std::nullopt, UpdateMoment::quiet, std::nullopt},
        {"skipped important", true, true, true, false, std::nullopt, UpdateMoment::quiet, WindowKind::important},
        {"automatic", true, true, false, true, std::nullopt, UpdateMoment::quiet, std::nullopt},
        {"after next session", false, true, false, false, afterNext, UpdateMoment::quiet, std::nullopt},
        {"reminder due", false, true, false, false, UpdateReminder::When::at(Date{1}), UpdateMoment::quiet,
         WindowKind::available},
        {"reminder ahead", true, true, false, false, UpdateReminder::When::at(Date{9e9}), UpdateMoment::quiet,
         std::nullopt},
    };
    for (const auto& c : cases) {
        UpdatePreferences stored;
        stored.offer = offer("2.0", c.important);
        stored.notify = c.notify;
        if (c.skipped) stored.skipped = "2.0";
        if (c.reminder) stored.reminder = UpdateReminder{"2.0", *c.reminder};
        // Set in each round, since the service is shared and a value left from the row before
        // would change the result.
        service->automaticValue = c.automatic;
        // Each centre starts in a quiet moment and the row's own moment is set afterwards, so only
        // the choice of window depends on it.
        host->moment = UpdateMoment::quiet;
        make(stored);
        host->moment = c.moment;
        EXPECT_EQ(shown(), c.expected) << c.label;
    }
}

TEST_F(UpdateCenterTest, PinningKeepsTheShownOfferWhenSwitchingToAutomatic) {
    UpdatePreferences stored;
    stored.offer = offer("2.0");
    make(stored);
    // Automatic installs normally keep the offer window closed. Pinning the version on display
    // stops the window from vanishing while the user is changing the setting in it.
    center->setAutomatic(true);
    EXPECT_EQ(center->pinned(), "2.0");
    EXPECT_EQ(shown(), WindowKind::available);
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0].parameters().at("value"), "true");
    center->setAutomatic(true);
    // Setting the value it already has changes nothing and sends no second event.
    EXPECT_EQ(host->events.size(), 1u);
    // Putting the offer off releases the pin, so the window closes.
    center->later(UpdateLater::afterNextSession);
    EXPECT_FALSE(center->pinned());
    EXPECT_FALSE(center->window());
}

TEST_F(UpdateCenterTest, CardLinesFollowTheFirstMatchingState) {
    make();
    EXPECT_EQ(center->card()->title, "Tarnhollow 1.0");
    EXPECT_EQ(center->card()->line, "Not checked for updates yet");
    service->lastCheckDate = scheduler->wallNow() - 3600;
    // An hour before the scheduler's noon is still the same day, hence "today".
    EXPECT_EQ(center->card()->line, "Up to date · checked today at " + wallClock.string(scheduler->wallNow() - 3600));

    UpdatePreferences stored;
    stored.offer = offer("2.0");
    stored.skipped = "2.0";
    make(stored);
    EXPECT_EQ(center->card()->line, "Version 2.0 skipped");
    // A skipped version can still be installed from the card; the skip only keeps its window away.
    EXPECT_EQ(center->card()->control, UpdateCard::Control::update);
    // Choosing a reminder replaces the skip, so the line changes from skipped to available.
    center->later(UpdateLater::tomorrowMorning);
    EXPECT_EQ(center->card()->line, "Version 2.0 is available · reminder tomorrow");
    center->later(UpdateLater::tonight);
    EXPECT_EQ(center->card()->line, "Version 2.0 is available · reminder tonight");

    service->automaticValue = true;
    stored = {};
    stored.lastUpdated = scheduler->wallNow() - 86400;
    make(stored);
    EXPECT_EQ(center->card()->line, "Updates install automatically · last yesterday");
    center->update(UpdateEvent::DownloadingByItself{offer("2.1")});
    EXPECT_EQ(center->card()->line, "Downloading 2.1 · installs when idle");
    // A download the engine started by itself leaves the user nothing to press.
    EXPECT_EQ(center->card()->control, UpdateCard::Control::none);
    center->update(UpdateEvent::Ready{offer("2.1")});
    EXPECT_EQ(center->card()->line, "2.1 installs when idle");
    // Moves the install from the next idle moment to the quit, and the line follows.
    center->relaunchWhenIQuit();
    EXPECT_EQ(center->card()->line, "2.1 installs when you quit");
}

TEST_F(UpdateCenterTest, ReminderMomentsFollowTheCalendar) {
    make();
    struct Case {
        UpdateLater choice;
        Date now;
        Date expected;
    };
    // Tonight means 19:00 or an hour from now, whichever is later. At 17:59 an hour gives 18:59,
    // so 19:00 wins; at 18:00 both agree; at 23:30 it becomes 0:30 the next day. A week keeps the
    // time of day, so 14:05 stays 14:05 although the clock change makes that week an hour shorter.
    const std::vector<Case> cases{
        {UpdateLater::tonight, at(2026, 3, 10, 17, 59), at(2026, 3, 10, 19, 0)},
        {UpdateLater::tonight, at(2026, 3, 10, 18, 0), at(2026, 3, 10, 19, 0)},
        {UpdateLater::tonight, at(2026, 3, 10, 23, 30), at(2026, 3, 11, 0, 30)},
        {UpdateLater::tomorrowMorning, at(2026, 3, 10, 23, 30), at(2026, 3, 11, 9, 0)},
        {UpdateLater::inAWeek, at(2026, 3, 25, 14, 5), at(2026, 4, 1, 14, 5)},  // across the clock change
    };
    for (const auto& c : cases) {
        scheduler->setWall(c.now);
        EXPECT_EQ(center->reminderDate(c.choice), UpdateReminder::When::at(c.expected));
    }
    // An important update can be put off only until tonight.
    EXPECT_EQ(center->laterChoices(offer("2.0", true)), std::vector{UpdateLater::tonight});
}

TEST_F(UpdateCenterTest, QuietInstallWaitsForAbsenceAndTriesOncePerHalfHour) {
    service->automaticValue = true;
    service->away = 300;
    make();
    // Just under the 300 seconds required, so becoming ready does not install yet.
    service->idle = 299.9;
    center->update(UpdateEvent::Ready{offer("2.0")});
    EXPECT_EQ(service->installs, 0);
    service->idle = 300.7;
    scheduler->advance(60);  // the watch tick
    EXPECT_EQ(service->installs, 1);
    // The log gives whole seconds, cut and not rounded: 300.7 becomes 300.
    EXPECT_TRUE(host->logged("updates: installing 2.0 (quiet; away 300 s)"));
    // 1740 seconds are 29 minutes after the first try, too soon for another. The next 60 make
    // 1800, the full half hour.
    scheduler->advance(1740);
    EXPECT_EQ(service->installs, 1);
    scheduler->advance(60);
    EXPECT_EQ(service->installs, 2);

    host->moment = UpdateMoment::summary;
    center->update(UpdateEvent::Ready{offer("2.1")});  // a new ready clears the last try
    // The summary is not a quiet moment, so nothing is installed even though the user is away long
    // enough.
    EXPECT_EQ(service->installs, 2);
    host->moment = UpdateMoment::quiet;
    center->installIfQuiet();
    // It runs at once, without the half hour, because the new version cleared the time of the last
    // try.
    EXPECT_EQ(service->installs, 3);
}

TEST_F(UpdateCenterTest, APostponedRelaunchRunsOnceThenIsDropped) {
    service->automaticValue = true;
    make();
    host->moment = UpdateMoment::busy;
    int relaunches = 0;
    // False tells the engine to wait, and the centre keeps the action it was given. With no offer
    // known, the ready state is built from the version alone, without notes.
    EXPECT_FALSE(center->updateMayRelaunch("2.0", [&] { ++relaunches; }));
    EXPECT_EQ(center->progress(), UpdateCenter::Progress::ready(UpdateOffer{"2.0", {}, false, std::nullopt}));
    host->moment = UpdateMoment::quiet;
    service->idle = 500;
    // The kept action is run in place of a new install request, so the service is not asked here.
    center->installIfQuiet();
    EXPECT_EQ(relaunches, 1);
    center->relaunchNow();  // the kept action is gone: the engine is asked instead
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(service->installs, 1);
    EXPECT_TRUE(center->updateMayRelaunch("2.0", [] {}));  // the relaunching window allows it
}

TEST_F(UpdateCenterTest, FailuresReachTheWindowOrTheCard) {
    make();
    center->install();
    center->updateFound(offer("2.0"), true);
    center->update(UpdateEvent::Failed{UpdateFailure::securityCheck});
    EXPECT_EQ(center->asked(), UpdateCenter::Asked::failed(UpdateFailure::securityCheck));
    // The failure ends the install but not the offer, which stays stored for another attempt.
    EXPECT_EQ(center->preferences().offer, offer("2.0"));
    EXPECT_EQ(host->events.back().parameters().at("code"), "securityCheck");
    center->update(UpdateEvent::Cancelled{});
    EXPECT_EQ(shown(), WindowKind::failed);  // a failure stays

    service->automaticValue = true;
    make();
    center->checkNow();
    // With automatic installs on, a check from settings leads straight to a download. It is marked
    // as coming from settings, so its failure appears on the card and not in a window.
    EXPECT_EQ(center->updateFound(offer("2.0"), true), UpdateAnswer::install);
    EXPECT_TRUE(center->downloadFromSettings());
    center->update(UpdateEvent::Failed{UpdateFailure::offline});
    EXPECT_EQ(center->card()->line, "Couldn’t update · you’re offline");
    center->retry();
    // Retry turns the failed download into an install the user asked for.
    EXPECT_EQ(center->asked(), UpdateCenter::Asked::install());
}

TEST_F(UpdateCenterTest, AViewReadingTheCentreSeesEveryChangeItTells) {
    make();
    int windowReruns = 0;
    // Tracks only what window reads, so the count stays at zero while checks and settings change.
    // This keeps the window from being redrawn for state it does not show.
    tarnhollow::platform::foundation::ObservationTracker windowView([&] { ++windowReruns; });
    windowView.track([&] { (void)center->window(); });
    // Reads the centre's state widely, so that a change it tells but nobody here reads ends up in
    // unread. A newly observed property needs its reader added to this list.
    ViewWatch watch(*center, [&] {
        (void)center->card();
        (void)center->summaryOffer();
        (void)center->showsWhatsNew();
        (void)center->onlyWhenYouCheck();
        (void)center->automatic();
        (void)center->check();
        (void)center->progress();
        (void)center->preferences();
        (void)center->clock();
        (void)center->asked();
        (void)center->whatsNewOpen();
        (void)center->heldForQuit();
        (void)center->pinned();
        (void)center->lastOffer();
        (void)center->downloadFromSettings();
    });
    center->setAutomatic(true);
    center->checkNow();
    center->update(UpdateEvent::Checking{});
    EXPECT_EQ(windowReruns, 0);  // the window reads none of that
    readyAfterAsking(offer("2.0"));
    EXPECT_GT(windowReruns, 0);
    center->relaunchWhenIQuit();
    // A lower bound is enough, as the exact number of changes told may vary. It makes sure that
    // the check for unread ones below had something to look at.
    EXPECT_GE(watch.told.size(), 5u);
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
}

}  // namespace
