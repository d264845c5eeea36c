// The simulated desktop's state model, with real placeholder processes and a
// clock the tests move by hand.

#include <csignal>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/WindowLevels.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::ActivationPolicy;
using desktop::HotKeyChord;
using desktop::InputKind;
using desktop::LevelKey;
using desktop::NewWindow;
using desktop::NotificationKind;
using desktop::Pid;
using desktop::Rect;
using desktop::WindowInfo;
using desktop::WindowListOptions;
using ::testing::ElementsAre;

// The identifier, name and path all come from id, so "notes" gives com.example.notes and
// /Applications/notes.app. launch() builds the same identifier again and the tests that call
// open() spell the path out, so a change to either pattern has to be made there too.
desktop::InstalledApp appNamed(const std::string& id, std::vector<NewWindow> windows = {NewWindow{}},
                               desktop::AppBehaviour behaviour = {}) {
    desktop::InstalledApp app;
    app.bundleID = "com.example." + id;
    app.name = id;
    app.bundlePath = "/Applications/" + id + ".app";
    app.windows = std::move(windows);
    app.behaviour = behaviour;
    return app;
}

// Windows made here differ in x and level alone. Each is 400 wide, so at(0) and at(500) lie apart
// while at(0) and at(100) overlap. The true in fourth place shows the window from the start; a
// test that passes false there has to order its windows front itself.
NewWindow at(double x, LevelKey level = LevelKey::normal) {
    return NewWindow{Rect{x, 100, 400, 300}, desktop::levelForKey(level), 1.0, true, ""};
}

// Signal 0 delivers nothing and just checks that the pid can be signalled. A zombie still passes
// that check, so a false result after a quit shows that the process was reaped as well as killed.
bool processExists(Pid pid) { return ::kill(pid, 0) == 0; }

// Blocks until a placeholder that was killed from outside is dead, without
// reaping it (the model's host does that).
void awaitDeath(Pid pid) {
    // WNOWAIT leaves the exit status in place for a later wait. Without it this call would itself
    // reap the child, and the host would find no exit to collect in takeExits().
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
}

// The member order matters. The model holds the host and has callbacks that read now and append to
// the two vectors, so it is declared last: it is built after everything it uses and destroyed
// before any of it.
class DesktopModelTest : public ::testing::Test {
protected:
    // Seconds. The model reads this through a lambda, so a new value is seen at its next reading
    // of the clock. Tests go through advance(), which also runs the timers that have come due.
    double now = 1000.0;
    PlaceholderHost host;
    // Launching apps fills this too, so tests clear it after their set-up when they mean to
    // compare the exact list that one step produces.
    std::vector<desktop::Notification> notifications;
    // Gets one entry per registration that hears a press, not one per press: a chord registered
    // twice by its holder adds two.
    std::vector<HotKeyHold> presses;
    DesktopModel model{host, [this] { return now; },
                       ModelSink{[this](const desktop::Notification& n) { notifications.push_back(n); },
                                 [this](const HotKeyHold& hold) { presses.push_back(hold); }}};

    // Returns 0 after recording a failure when the launch fails, so the test goes on with a pid
    // that the model's requests refuse. As activates defaults to true, the app launched last is
    // the one in front, and several tests depend on that order.
    Pid launch(const std::string& id, bool activates = true) {
        auto app = model.launch("com.example." + id, desktop::OpenOptions{activates, {}});
        EXPECT_TRUE(app.has_value()) << (app ? "" : app.error().message);
        return app ? app->pid : 0;
    }

    // Keeps the order of arrival, which lets a test check that, say, a hide is told before the
    // activation that follows from it.
    std::vector<NotificationKind> kinds() const {
        std::vector<NotificationKind> result;
        for (const auto& n : notifications) result.push_back(n.kind);
        return result;
    }

    // One pid per visible window, front-most first, so an app with two windows on screen appears
    // twice. Default list options leave out windows that are off screen.
    std::vector<Pid> onScreenOwners() const {
        std::vector<Pid> result;
        for (const auto& window : model.windows(WindowListOptions{})) result.push_back(window.pid);
        return result;
    }

    // The clock moves before the timers run, so a timer due at exactly the new time fires: a quit
    // delay of 3.0 is over after steps of 2.9 and 0.1. The model sees one jump, not the moments in
    // between.
    void advance(double seconds) {
        now += seconds;
        model.runTimers();
    }

    // Joins the two halves: the host finds the processes that have ended, and the model learns of
    // each through processExited(). A test that kills a process directly calls awaitDeath() first,
    // so that the exit is there to be collected.
    void takeExits() {
        for (Pid pid : host.collectExited()) model.processExited(pid);
    }
};

TEST_F(DesktopModelTest, ScenarioLaunchesProcessesInOrderLastActivatedInFront) {
    auto scenario = parseScenario(R"({
        "installed": [
            {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
             "windows": [{"bounds": {"x": 0, "y": 0, "width": 500, "height": 400}, "title": "Notes"}]},
            {"bundleID": "com.example.mail", "name": "Mail",
             "windows": [{"bounds": {"x": 50, "y": 50, "width": 500, "height": 400}},
                         {"bounds": {"x": 0, "y": 0, "width": 300, "height": 30}, "level": 3}]},
            {"bundleID": "com.apple.dock", "policy": "accessory", "appleSigned": true,
             "windows": [{"bounds": {"x": 0, "y": 1000, "width": 1920, "height": 80}, "level": 20}]}],
        "running": [{"bundleID": "com.apple.dock", "activates": false},
                    {"bundleID": "com.example.mail"}, {"bundleID": "com.example.notes"}],
        "displays": [{"id": 7, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}}]})");
    ASSERT_TRUE(scenario.has_value()) << scenario.error().message;
    ASSERT_TRUE(applyScenario(model, *scenario).has_value());

    // Running apps are listed in the order they were launched, whichever is in front: the dock at
    // 0, mail at 1, notes at 2. The indexes used below rest on this.
    auto apps = model.runningApps();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].bundleID, "com.apple.dock");
    EXPECT_EQ(apps[0].policy, ActivationPolicy::accessory);
    EXPECT_EQ(apps[2].bundleID, "com.example.notes");
    EXPECT_TRUE(apps[2].active);
    EXPECT_EQ(model.frontmost()->pid, apps[2].pid);
    for (const auto& app : apps) {
        EXPECT_TRUE(processExists(app.pid)) << app.pid;
    }
    // The dock's entry sets appleSigned, while mail's leaves the key out and so counts as not
    // signed.
    EXPECT_TRUE(model.isAppleSigned(apps[0].pid));
    EXPECT_FALSE(model.isAppleSigned(apps[1].pid));
    EXPECT_THAT(model.displays(), ElementsAre(desktop::Display{7, Rect{0, 0, 1920, 1080}}));

    // Front-most first: higher levels ahead of lower ones, and within the
    // normal level the app activated last.
    auto windows = model.windows(WindowListOptions{});
    // One window from the dock, two from mail and one from notes. Mail's level 3 window goes ahead
    // of notes' window although notes is the active app, because level is compared before
    // activation.
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].level, 20);
    EXPECT_EQ(windows[1].level, 3);
    EXPECT_EQ(windows[2].pid, apps[2].pid);
    EXPECT_EQ(windows[2].title, "Notes");
    EXPECT_EQ(windows[3].pid, apps[1].pid);
}

// Parsing and applying catch different mistakes. A running entry for an app that is not installed
// parses well and fails when applied, with the identifier in the message. A top level that is not
// an object, an entry without bundleID and an unknown policy already fail to parse.
TEST_F(DesktopModelTest, ScenarioNamingAnAppThatIsNotInstalledFails) {
    auto scenario = parseScenario(R"({"running": [{"bundleID": "com.example.missing"}]})");
    ASSERT_TRUE(scenario.has_value());
    auto applied = applyScenario(model, *scenario);
    ASSERT_FALSE(applied.has_value());
    EXPECT_THAT(applied.error().message, ::testing::HasSubstr("com.example.missing"));
    EXPECT_FALSE(parseScenario("[1, 2]").has_value());
    EXPECT_FALSE(parseScenario(R"({"installed": [{"name": "no bundle id"}]})").has_value());
    EXPECT_FALSE(parseScenario(R"({"installed": [{"bundleID": "a", "policy": "sideways"}]})").has_value());
}

TEST_F(DesktopModelTest, HidingTakesWindowsOffScreenAndPassesTheFrontOn) {
    model.install(appNamed("notes", {at(0), at(500)}));
    model.install(appNamed("mail"));
    Pid mail = launch("mail");
    // Launched second, so notes is in front when it is hidden. With the launches swapped, mail
    // would be active already and no appActivated would follow the hide.
    Pid notes = launch("notes");
    notifications.clear();

    EXPECT_TRUE(model.hide(notes));

    EXPECT_TRUE(model.app(notes)->hidden);
    EXPECT_THAT(onScreenOwners(), ElementsAre(mail));
    // Off screen, but still known to the window server.
    auto all = model.windows(WindowListOptions{false, true});
    // The first option is false here, which adds off-screen windows to the list: notes' two hidden
    // ones and mail's visible one make three.
    EXPECT_EQ(all.size(), 3u);
    for (const auto& window : all) {
        EXPECT_EQ(window.onScreen, window.pid == mail);
        EXPECT_TRUE(model.windowExists(window.number));
    }
    EXPECT_EQ(model.frontmost()->pid, mail);
    // The hide is told first and then the activation of the app that takes over, so entry 0 is
    // about notes and not about mail.
    EXPECT_THAT(kinds(), ElementsAre(NotificationKind::appHidden, NotificationKind::appActivated));
    EXPECT_EQ(notifications[0].app->pid, notes);

    // Unhiding shows the windows again without activating the app.
    EXPECT_TRUE(model.unhide(notes));
    EXPECT_EQ(model.windows(WindowListOptions{}).size(), 3u);
    EXPECT_EQ(model.frontmost()->pid, mail);
    EXPECT_EQ(notifications.back().kind, NotificationKind::appUnhidden);
}

TEST_F(DesktopModelTest, ActivatingUnhidesAndRaisesWithinTheLevelOnly) {
    model.install(appNamed("panel", {at(0, LevelKey::floating)}));
    model.install(appNamed("notes", {at(0), at(100)}));
    model.install(appNamed("mail", {at(200)}));
    Pid panel = launch("panel");
    Pid notes = launch("notes");
    Pid mail = launch("mail");
    // Mail is in front at this point, so hiding notes leaves the active app as it is. The
    // activation below then has to undo the hide and change the front app in one call.
    ASSERT_TRUE(model.hide(notes));
    notifications.clear();

    EXPECT_TRUE(model.activate(notes, false));

    EXPECT_FALSE(model.app(notes)->hidden);
    EXPECT_TRUE(model.app(notes)->active);
    EXPECT_FALSE(model.app(mail)->active);
    // Both of notes' windows pass mail's, yet the panel stays first: raising an app reorders its
    // windows within their own level and does not lift them above a floating one.
    EXPECT_THAT(onScreenOwners(), ElementsAre(panel, notes, notes, mail));
    // The app is shown before it is announced as active. Mail losing its active state brings no
    // notification of its own.
    EXPECT_THAT(kinds(), ElementsAre(NotificationKind::appUnhidden, NotificationKind::appActivated));

    // Activating the app already in front sends nothing.
    notifications.clear();
    // The call still returns true, so the result tells that the request was accepted and not that
    // anything changed.
    EXPECT_TRUE(model.activate(notes, false));
    EXPECT_TRUE(notifications.empty());
}

TEST_F(DesktopModelTest, RequestsForUnknownOrEndedProcessesAreRefused) {
    model.install(appNamed("notes"));
    Pid notes = launch("notes");
    ASSERT_TRUE(model.forceTerminate(notes));
    // An ended process, 0 and -1. To kill(), 0 means the caller's own process group and -1 every
    // process it may signal, so these values must be turned away before they get as far as a
    // signal.
    for (Pid pid : {notes, Pid{0}, Pid{-1}}) {
        EXPECT_FALSE(model.hide(pid)) << pid;
        EXPECT_FALSE(model.unhide(pid)) << pid;
        EXPECT_FALSE(model.activate(pid, true)) << pid;
        EXPECT_FALSE(model.terminate(pid)) << pid;
        EXPECT_FALSE(model.isAppleSigned(pid)) << pid;
    }
    // launch() looks an app up by identifier and open() by path. Both report an unknown app as an
    // error, not as a process with pid 0.
    EXPECT_FALSE(model.launch("com.example.unknown", {}).has_value());
    EXPECT_FALSE(model.open("/Applications/Unknown.app", {}).has_value());
    EXPECT_FALSE(model.windowExists(0));
}

TEST_F(DesktopModelTest, AppThatRefusesToHideStaysVisible) {
    model.install(appNamed("stubborn", {NewWindow{}}, desktop::AppBehaviour{.refusesHide = true}));
    Pid pid = launch("stubborn");
    // The refusal comes back to the caller as false, and neither the hidden flag nor the window
    // list changes.
    EXPECT_FALSE(model.hide(pid));
    EXPECT_FALSE(model.app(pid)->hidden);
    EXPECT_THAT(onScreenOwners(), ElementsAre(pid));
}

// Others' unhide requests are declined; coming forward, or its own timer, shows it.
TEST_F(DesktopModelTest, AppThatRefusesToUnhideStaysHiddenUntilItShowsItself) {
    auto scenario = parseScenario(R"({
        "installed": [{"bundleID": "com.example.stubborn", "name": "stubborn", "windows": [{}],
                       "behaviour": {"refusesUnhide": true, "unhidesAfter": 2.0}}],
        "running": [{"bundleID": "com.example.stubborn", "activates": false, "hidden": true}]})");
    ASSERT_TRUE(scenario.has_value()) << scenario.error().message;
    ASSERT_TRUE(applyScenario(model, *scenario).has_value());
    Pid pid = model.runningApps().front().pid;
    notifications.clear();

    // A declined request must leave no trace: the flag stays, no window appears and no
    // notification goes out.
    EXPECT_FALSE(model.unhide(pid));
    EXPECT_TRUE(model.app(pid)->hidden);
    EXPECT_TRUE(onScreenOwners().empty());
    EXPECT_TRUE(notifications.empty());

    // Activation gets past the refusal because the app shows itself as it comes forward;
    // refusesUnhide stops just the plain unhide request.
    ASSERT_TRUE(model.activate(pid, false));
    EXPECT_FALSE(model.app(pid)->hidden);
    EXPECT_THAT(onScreenOwners(), ElementsAre(pid));

    // The clock has not moved yet, so this hide happens at 1000.0 and the app's own timer is due
    // at 1002.0. The advance(2.0) below reaches that time exactly.
    ASSERT_TRUE(model.hide(pid));
    EXPECT_FALSE(model.unhide(pid));
    advance(2.0);
    EXPECT_FALSE(model.app(pid)->hidden);
    EXPECT_TRUE(model.unhide(pid));  // nothing left to refuse
}

TEST_F(DesktopModelTest, AppThatUnhidesItselfComesBackAfterItsDelayOnlyForTheLatestHide) {
    model.install(appNamed("bouncy", {NewWindow{}}, desktop::AppBehaviour{.unhidesAfter = 2.0}));
    Pid pid = launch("bouncy");
    ASSERT_TRUE(model.hide(pid));
    advance(1.0);
    // Shown and hidden again by hand: the first hide's timer must not act.
    ASSERT_TRUE(model.unhide(pid));
    ASSERT_TRUE(model.hide(pid));
    // The clock now reads 1002.5. The first hide's timer would have been due at 1002.0, the second
    // hide was made at 1001.0 and is due at 1003.0, so an app that is still hidden proves that the
    // older timer was dropped.
    advance(1.5);
    EXPECT_TRUE(model.app(pid)->hidden);
    notifications.clear();

    // Reaches 1003.0, the due time of the second hide. The single notification shows that the app
    // comes back once.
    advance(0.5);

    EXPECT_FALSE(model.app(pid)->hidden);
    EXPECT_THAT(onScreenOwners(), ElementsAre(pid));
    EXPECT_THAT(kinds(), ElementsAre(NotificationKind::appUnhidden));
}

TEST_F(DesktopModelTest, AppThatReportsHiddenKeepsItsFrontWindowOnScreen) {
    model.install(appNamed("leaky", {at(0), at(500)}, desktop::AppBehaviour{.hiddenKeepsWindow = true}));
    Pid pid = launch("leaky");
    // Noted before the hide, because both windows belong to the same app and just the number tells
    // afterwards which of them stayed.
    auto front = model.windows(WindowListOptions{}).front().number;

    ASSERT_TRUE(model.hide(pid));

    // The flag and the window list disagree on purpose here. Code that takes hidden to mean that
    // nothing is on screen fails against an app like this one.
    EXPECT_TRUE(model.app(pid)->hidden);
    auto visible = model.windows(WindowListOptions{});
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].number, front);
}

TEST_F(DesktopModelTest, AppThatIgnoresGentleActivationComesForwardWhenOpened) {
    model.install(appNamed("deaf", {NewWindow{}}, desktop::AppBehaviour{.ignoresGentleActivation = true}));
    model.install(appNamed("mail"));
    Pid deaf = launch("deaf");
    Pid mail = launch("mail");

    EXPECT_TRUE(model.activate(deaf, false));  // accepted, and ignored
    EXPECT_EQ(model.frontmost()->pid, mail);

    // open() finds the running copy by its path and brings it forward despite the flag, and it
    // returns that copy's pid. The gentle request above changed nothing although it returned true.
    auto opened = model.open("/Applications/deaf.app", desktop::OpenOptions{true, {}});
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->pid, deaf);
    EXPECT_EQ(model.frontmost()->pid, deaf);
    EXPECT_EQ(model.runningApps().size(), 2u);  // no second copy
}

TEST_F(DesktopModelTest, SlowQuitKeepsTheAppRunningUntilItsDelayIsOver) {
    model.install(appNamed("slow", {NewWindow{}}, desktop::AppBehaviour{.quitDelay = 3.0}));
    Pid pid = launch("slow");

    // True means the quit request was taken. The process lives on until the delay has passed:
    // asked at 1000.0, it ends at 1003.0, so at 1002.9 it must still be there.
    EXPECT_TRUE(model.terminate(pid));
    advance(2.9);
    EXPECT_FALSE(model.app(pid)->terminated);
    EXPECT_TRUE(processExists(pid));

    advance(0.1);
    EXPECT_TRUE(model.app(pid)->terminated);
    EXPECT_FALSE(processExists(pid));  // killed and reaped, not a zombie
    // The notification carries the app's record as it stands after the end, with terminated
    // already set, so a listener need not ask the model again.
    EXPECT_EQ(notifications.back().kind, NotificationKind::appTerminated);
    EXPECT_TRUE(notifications.back().app->terminated);
}

TEST_F(DesktopModelTest, AppWithoutWindowShowsNoneEvenWhenOpenedAgain) {
    model.install(appNamed("agent", {NewWindow{}}, desktop::AppBehaviour{.noWindow = true}));
    Pid pid = launch("agent");
    // Both options are false, which lists off-screen windows and desktop elements as well. An
    // empty result therefore means that no window exists, not that one is hidden. The app was
    // installed with one window, which noWindow overrides.
    EXPECT_TRUE(model.windows(WindowListOptions{false, false}).empty());
    ASSERT_TRUE(model.open("/Applications/agent.app", desktop::OpenOptions{true, {}}).has_value());
    EXPECT_TRUE(model.windows(WindowListOptions{false, false}).empty());
    // An app can be in front without owning a window.
    EXPECT_EQ(model.frontmost()->pid, pid);
}

TEST_F(DesktopModelTest, OpeningARunningAppWithNothingOnScreenBringsUpAWindow) {
    model.install(appNamed("notes", {at(0)}));
    Pid pid = launch("notes");
    auto first = model.windows(WindowListOptions{}).front().number;

    // A window ordered out (minimized) comes back rather than a new one.
    ASSERT_TRUE(model.orderOut(first));
    // Ordering a window out leaves it in existence, so reopening can show the same one again. The
    // unchanged number below is the proof.
    ASSERT_TRUE(model.open("/Applications/notes.app", desktop::OpenOptions{true, {}}).has_value());
    auto shown = model.windows(WindowListOptions{});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].number, first);

    // With every window closed a new one like the first opens.
    ASSERT_TRUE(model.closeWindow(first));
    ASSERT_TRUE(model.open("/Applications/notes.app", desktop::OpenOptions{true, {}}).has_value());
    shown = model.windows(WindowListOptions{});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].number, first);
    // The replacement has a new number but takes its frame from the window the app was installed
    // with, and it belongs to the same process.
    EXPECT_EQ(shown[0].bounds, at(0).bounds);
    EXPECT_EQ(shown[0].pid, pid);
}

TEST_F(DesktopModelTest, OpeningANewInstanceStartsAnotherProcessOfTheApp) {
    model.install(appNamed("notes", {at(0)}));
    const Pid first = launch("notes");
    // Without createsNewInstance an app that is already running is reused, so the same pid comes
    // back. The next call differs in that one flag.
    auto again = model.open("/Applications/notes.app", desktop::OpenOptions{.activates = false});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->pid, first);
    auto other =
        model.open("/Applications/notes.app", desktop::OpenOptions{.activates = false, .createsNewInstance = true});
    ASSERT_TRUE(other.has_value()) << other.error().message;
    EXPECT_NE(other->pid, first);
    EXPECT_FALSE(model.app(first)->terminated);
    EXPECT_EQ(onScreenOwners().size(), 2u);  // each with its window
}

TEST_F(DesktopModelTest, OpeningARunningProcessOfItsOwnAsksItToReopen) {
    // A process that joined by itself draws its own windows: opening it
    // again brings it forward and tells it so, and the desktop makes none.
    std::vector<EventDelivery> delivered;
    // A second model on the same host, since the fixture's sink has no event callback. The vector
    // is declared ahead of it because the callback writes there.
    DesktopModel own{host, [this] { return now; },
                     ModelSink{.event = [&](const EventDelivery& d) { delivered.push_back(d); }}};
    // The test process stands in for an app that the host did not launch: it is alive, so it can
    // register, and no placeholder windows belong to it.
    const Pid self = ::getpid();
    ASSERT_TRUE(own.registerProcess(
        self, desktop::SelfRegistration{.bundleID = "io.example.self", .bundlePath = "/Applications/Self.app"}));
    ASSERT_TRUE(own.open("/Applications/Self.app", desktop::OpenOptions{true, {}}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].target, std::optional<Pid>(self));
    EXPECT_EQ(delivered[0].event.type, desktop::EventType::reopen);
    EXPECT_TRUE(own.windows(WindowListOptions{false, false}).empty());
    EXPECT_EQ(own.frontmost()->pid, self);
}

TEST_F(DesktopModelTest, AppKilledFromOutsideIsSeenAsTerminatedThenDropped) {
    model.install(appNamed("notes"));
    model.install(appNamed("mail"));
    Pid mail = launch("mail");
    Pid notes = launch("notes");
    ASSERT_EQ(model.hotKeys().size(), 0u);
    // Held so that its release can be seen below: when a process dies, its chords must become free
    // without anyone unregistering them.
    ASSERT_EQ(model.registerHotKey(notes, 0, HotKeyChord{14, 0x1B00}, "").status, desktop::hotKeyStatus::ok);
    notifications.clear();

    // kill() can return before the process is dead. Without the wait that follows, takeExits()
    // could run too early and find nothing to report.
    ASSERT_EQ(::kill(notes, SIGKILL), 0);
    awaitDeath(notes);
    takeExits();

    auto app = model.app(notes);
    ASSERT_TRUE(app.has_value());
    EXPECT_TRUE(app->terminated);
    EXPECT_FALSE(app->active);
    EXPECT_THAT(onScreenOwners(), ElementsAre(mail));
    EXPECT_TRUE(model.hotKeys().empty());  // its chord is free again
    EXPECT_EQ(model.frontmost()->pid, mail);
    EXPECT_THAT(kinds(), ElementsAre(NotificationKind::appTerminated, NotificationKind::appActivated));

    // The record of an ended app is kept for this long, so that readers can still see it as
    // terminated. Once it reaches that age it is dropped, and mail alone is left.
    advance(DesktopModel::terminatedRetention);
    EXPECT_FALSE(model.app(notes).has_value());
    EXPECT_EQ(model.runningApps().size(), 1u);
}

TEST_F(DesktopModelTest, ProcessThatJoinsByItselfIsARunningAppUntilItExits) {
    // The child does nothing but sleep and then leaves through _exit, so it never runs the rest of
    // the test or the test program's own shutdown.
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    auto joined = model.registerProcess(child, desktop::SelfRegistration{"io.velmorra.tarnhollow", "Tarnhollow",
                                                                         std::nullopt, ActivationPolicy::accessory});
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(model.app(child)->policy, ActivationPolicy::accessory);
    EXPECT_EQ(notifications.back().kind, NotificationKind::appLaunched);

    // Registering again updates the record instead of listing a second app.
    ASSERT_TRUE(model.registerProcess(child, desktop::SelfRegistration{"io.velmorra.tarnhollow"}).has_value());
    EXPECT_EQ(model.runningApps().size(), 1u);
    // The second registration gives no policy, and the record goes back to regular instead of
    // keeping accessory: registering again replaces the values and does not merge them.
    EXPECT_EQ(model.app(child)->policy, ActivationPolicy::regular);

    ::kill(child, SIGKILL);
    awaitDeath(child);
    takeExits();
    EXPECT_TRUE(model.app(child)->terminated);
    ::waitpid(child, nullptr, 0);

    // The child has been reaped by now, so its pid names no process and cannot be registered.
    EXPECT_FALSE(model.registerProcess(child, {}).has_value());  // gone for good
}

TEST_F(DesktopModelTest, HotKeysAreExclusiveBetweenProcessesAndPressesReachTheirHolder) {
    const HotKeyChord emergency{14, 0x1B00};
    const HotKeyChord reserve{15, 0x0900};
    // 100 and 200 are bare numbers with no app behind them; the hot key table does not need a
    // running app. The second argument is the client, which tells apart several registrations made
    // by one process.
    auto first = model.registerHotKey(100, 1, emergency, "emergency");
    ASSERT_EQ(first.status, desktop::hotKeyStatus::ok);

    // Exclusive means between processes. Pid 200 is turned away, while pid 100 may register the
    // same chord again for another client.
    EXPECT_EQ(model.registerHotKey(200, 2, emergency, "").status, desktop::hotKeyStatus::exists);
    EXPECT_EQ(model.registerHotKey(100, 3, emergency, "again").status, desktop::hotKeyStatus::ok);
    EXPECT_EQ(model.registerHotKey(200, 2, reserve, "reserve").status, desktop::hotKeyStatus::ok);

    EXPECT_EQ(model.press(emergency), Pid{100});
    ASSERT_EQ(presses.size(), 2u);  // both of its registrations hear it
    EXPECT_EQ(presses[0].id, first.id);
    EXPECT_EQ(presses[0].client, 1u);
    // The same key with other modifiers is a different chord. Nobody holds it, so no pid comes
    // back and the list of presses does not grow.
    EXPECT_EQ(model.press(HotKeyChord{14, 0}), std::nullopt);
    EXPECT_EQ(presses.size(), 2u);

    // Only the owner releases; once all of its registrations are gone the
    // chord is free for another process.
    EXPECT_FALSE(model.unregisterHotKey(first.id, 200));
    // This leaves the registration of client 3, which still holds the chord for pid 100. It has to
    // go as well before pid 200 can register.
    EXPECT_TRUE(model.unregisterHotKey(first.id, 100));
    model.releaseHotKeysOfClient(3);
    EXPECT_EQ(model.registerHotKey(200, 2, emergency, "").status, desktop::hotKeyStatus::ok);
}

TEST_F(DesktopModelTest, PressCountsAsKeyboardInput) {
    // Without a kind, the idle time is set for the other kinds checked here too, and it grows with
    // the clock: 30 and 5 seconds give 35. The call with a kind changes that one alone, and the
    // press resets keyDown to 0 while the mouse stays at 35.
    model.setIdle(30);
    advance(5);
    EXPECT_DOUBLE_EQ(model.idleSeconds(InputKind::mouseMoved), 35);
    model.setIdle(InputKind::scrollWheel, 3);
    EXPECT_DOUBLE_EQ(model.idleSeconds(InputKind::scrollWheel), 3);
    model.press(HotKeyChord{14, 0x1B00});
    EXPECT_DOUBLE_EQ(model.idleSeconds(InputKind::keyDown), 0);
    EXPECT_DOUBLE_EQ(model.idleSeconds(InputKind::leftMouseDown), 35);
}

TEST_F(DesktopModelTest, DisplaysArePluggedUnpluggedAndMovedWithNotifications) {
    ASSERT_TRUE(model.setDisplays({{1, Rect{0, 0, 1440, 900}}, {4, Rect{1440, 0, 1920, 1080}}}));
    // Two displays with one id are refused, and so is the id 0 below. The list set before stays in
    // force, as the new display's id and place show.
    EXPECT_FALSE(model.setDisplays({{1, Rect{0, 0, 10, 10}}, {1, Rect{10, 0, 10, 10}}}));
    EXPECT_FALSE(model.setDisplays({{0, Rect{0, 0, 10, 10}}}));

    auto added = model.addDisplay(std::nullopt);
    ASSERT_TRUE(added.has_value());
    // One past the highest id in use, which is 4. Its frame starts at 1440 + 1920 = 3360, the
    // right edge of the display furthest to the right, with a size of 1920 by 1080 when none is
    // given.
    EXPECT_EQ(added->id, 5u);
    EXPECT_EQ(added->bounds, (Rect{3360, 0, 1920, 1080}));  // to the right of the rightmost
    EXPECT_TRUE(model.moveDisplay(4, Rect{-1920, 0, 1920, 1080}));
    // Display 1 was the first in the list, so taking it away makes display 4 the primary one.
    // Removing it again fails because the id is no longer known.
    EXPECT_TRUE(model.removeDisplay(1));
    EXPECT_FALSE(model.removeDisplay(1));
    EXPECT_FALSE(model.moveDisplay(4, Rect{0, 0, 0, 0}));

    auto displays = model.displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].id, 4u);  // the new primary
    EXPECT_THAT(kinds(),
                ElementsAre(NotificationKind::screenParametersChanged, NotificationKind::screenParametersChanged,
                            NotificationKind::screenParametersChanged));
}

TEST_F(DesktopModelTest, SleepAndWakeReachTheMainDisplayAndTheSubscribers) {
    // Sending the display to sleep brings no notification: the list at the end begins with the
    // wake.
    model.setDisplaySleep(true);
    EXPECT_TRUE(model.mainDisplayAsleep());
    model.setDisplaySleep(false);
    model.sleepSystem();
    EXPECT_TRUE(model.mainDisplayAsleep());
    // Waking the system sends two notifications, didWake and then screensDidWake, because the
    // system's sleep had put the display to sleep as well.
    model.wakeSystem();
    model.switchSpace();
    EXPECT_FALSE(model.mainDisplayAsleep());
    // Locking twice tells once.
    model.setScreenLocked(true);
    model.setScreenLocked(true);
    model.setScreenLocked(false);
    EXPECT_THAT(kinds(),
                ElementsAre(NotificationKind::screensDidWake, NotificationKind::willSleep, NotificationKind::didWake,
                            NotificationKind::screensDidWake, NotificationKind::activeSpaceChanged,
                            NotificationKind::screenLocked, NotificationKind::screenUnlocked));
}

TEST_F(DesktopModelTest, OwnWindowsAreCreatedOrderedOutAndListedAtTheirLevels) {
    model.install(appNamed("notes"));
    Pid notes = launch("notes");
    // This process owns the windows directly. It was neither launched nor registered with the
    // model, and creating windows does not call for that.
    const Pid me = ::getpid();
    auto backdrop = model.createWindow(me, NewWindow{Rect{0, 0, 1920, 1080}, -1, 1.0, false, ""});
    auto cover = model.createWindow(me, NewWindow{Rect{0, 0, 1920, 1080}, 26, 1.0, false, ""});
    ASSERT_TRUE(backdrop && cover);
    EXPECT_NE(*backdrop, *cover);
    // Both windows were created with false for being shown, so they exist and have numbers but
    // stay out of the on-screen list until they are ordered front.
    EXPECT_THAT(onScreenOwners(), ElementsAre(notes));
    EXPECT_TRUE(model.windowExists(*backdrop));
    EXPECT_FALSE(model.isVisible(*backdrop));

    ASSERT_TRUE(model.orderFront(*backdrop));
    ASSERT_TRUE(model.orderFront(*cover));
    // The cover at level 26 comes first and the backdrop at -1 last, with notes' window between
    // them, so this process appears at both ends.
    EXPECT_THAT(onScreenOwners(), ElementsAre(me, notes, me));

    // Moving the cover below normal windows puts it with the backdrop.
    ASSERT_TRUE(model.setLevel(*cover, -1));
    ASSERT_TRUE(model.setFrame(*cover, Rect{1920, 0, 1280, 800}));
    auto windows = model.windows(WindowListOptions{});
    ASSERT_EQ(windows.size(), 3u);
    // The order is now notes, cover, backdrop. Cover and backdrop share level -1, and the cover
    // stays ahead of the backdrop.
    EXPECT_EQ(windows[1].number, *cover);
    EXPECT_EQ(windows[1].bounds, (Rect{1920, 0, 1280, 800}));

    ASSERT_TRUE(model.orderOut(*cover));
    EXPECT_FALSE(model.isVisible(*cover));
    model.closeWindowsOf(me);
    EXPECT_FALSE(model.windowExists(*backdrop));
    // The windows are gone once their owner's are closed, so a stale number is refused instead of
    // moving some other window.
    EXPECT_FALSE(model.setFrame(*backdrop, Rect{}));
}

TEST_F(DesktopModelTest, DesktopElementsAreLeftOutOnRequest) {
    model.install(appNamed(
        "finder", {NewWindow{Rect{0, 0, 1920, 1080}, desktop::levelForKey(LevelKey::desktop), 1.0, true, ""}, at(0)}));
    launch("finder");
    // The second option leaves out windows at the desktop level, so just the ordinary one counts.
    // The call below lists both, with the desktop window at the back.
    EXPECT_EQ(model.windows(WindowListOptions{true, true}).size(), 1u);
    auto all = model.windows(WindowListOptions{true, false});
    ASSERT_EQ(all.size(), 2u);
    // Written out as a number instead of asked from levelForKey(), so the test also holds that
    // function to this value.
    EXPECT_EQ(all.back().level, -2147483627);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
