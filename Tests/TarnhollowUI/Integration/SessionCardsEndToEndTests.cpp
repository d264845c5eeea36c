// A running session as a person works it, on a served desktop, only through
// the desktop's input: a session started from the main window, the session
// menu opened from the menu-bar item with the time left and its highlight
// led by the pointer and the arrow keys, the exit confirmation of the
// difficulty (Escape keeps focusing), and then, by difficulty, the session
// ended early to a summary whose details fold and unfold (easy), ended once
// the passage is typed and never by a paste (typing), no way out
// (impossible), or a break taken and ended from its card (breaks); the
// safety exit of breaks and impossible, closed and then open once the
// target keeps closing, and never offered by typing's card; and the heads-up card of a
// coming reservation in each situation it can meet.
#include <gtest/gtest.h>

#include <ctime>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Domain/ExitFlow.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

const char* const sessionCardsScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

std::string sessionCardsPreferences(core::ExitMode mode) {
    return uitest::preferencesText(uitest::settledPerson(mode));
}

// A one-off half-hour reservation of `app` starting at the whole minute
// `start` (seconds since 1970, UTC, as the app's clock runs in the tests),
// with the heads-up `lead` ahead; sessions in the easy difficulty.
std::string sessionCardsReserving(const core::ReservedApp& app, std::time_t start,
                                  core::HeadsUpLead lead = core::HeadsUpLead::fiveMinutes) {
    core::Preferences preferences = uitest::settledPerson();
    std::tm utc{};
    ::gmtime_r(&start, &utc);
    core::Reservation reservation;
    reservation.id = platform::foundation::UUID::random();
    reservation.app = app;
    reservation.day = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
    reservation.firstDay = reservation.day;
    reservation.start = utc.tm_hour * 60 + utc.tm_min;
    reservation.length = 30;
    reservation.repeats = core::ReservationRepeat::never();
    preferences.reservations = {reservation};
    preferences.reservationSettings.headsUpLead = lead;
    return uitest::preferencesText(preferences);
}

// The first whole minute at least `lead` seconds from now.
std::time_t sessionCardsMinuteAfter(int lead) {
    const std::time_t at = std::time(nullptr) + lead;
    return (at + 59) / 60 * 60;
}

// The fixed part of a text that ends in a time: what comes before it.
std::string sessionCardsBeforeTime(const std::string& text) { return text.substr(0, text.find('\x01')); }

class SessionCardsEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override { serve(sessionCardsScenario); }

    // From the main window: Notes picked by searching (the search typed, or
    // pasted from the desktop's clipboard), then started.
    void startOnNotes(bool pasteSearch = false) {
        ASSERT_TRUE(waitFor("main-window", "window-page-focus-now")) << "the window did not open";
        ASSERT_TRUE(opaque("main-window")) << "the window stayed see-through";
        click("main-window", "focus-now-search");
        if (pasteSearch) {
            ASSERT_TRUE(desk->setClipboardText("notes"));
            paste();
        } else {
            type("notes");
        }
        ASSERT_TRUE(waitFor("main-window", "window-page-focus-now", "1 apps"));
        key(36);
        ASSERT_TRUE(waitFor("main-window", "focus-now-start", "Start focus"));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        click("main-window", "focus-now-start");
        bool started = waitUntil([&] { return hidden("com.example.mail"); }, 30);
        if (!started && waitFor("main-window", "focus-now-start", "Start focus", 1)) {
            click("main-window", "focus-now-start");
            started = waitUntil([&] { return hidden("com.example.mail"); }, 30);
        }
        if (!started) printLog();
        ASSERT_TRUE(started) << "no session started";
    }
    // Clicks `id` until `done` holds: a press the loaded machine drew too
    // late to take is made again, as a person would.
    bool press(const std::string& name, const std::string& id, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!shows(name, id)) break;
            click(name, id);
            if (waitUntil(done, 8)) return true;
        }
        return done();
    }
    // Waits until the desktop shows `window` fully: a surface fades in, and
    // while it is see-through the pointer and clicks pass to what lies under it.
    bool opaque(const std::string& name) {
        return waitUntil(
            [&] {
                auto entry = window(name);
                if (!entry) return false;
                const auto number = entry->value("window", platform::desktop::WindowNumber{0});
                for (const auto& info : desk->windowList()) {
                    if (info.number == number) return info.onScreen && info.alpha >= 1;
                }
                return false;
            },
            10);
    }
    void openSessionMenu() {
        const auto item = frameOf("tarnhollow-status-item");
        ASSERT_GT(item.width, 0) << "no menu-bar item";
        clickAt({item.x + item.width / 2, item.y + item.height / 2});
        ASSERT_TRUE(waitFor("surface-menu", "menu-time-left", " left", 10)) << "the session menu did not open";
        ASSERT_TRUE(opaque("surface-menu")) << "the session menu stayed see-through";
    }
    void paste() { key(9, platform::desktop::modifierFlag::command); }  // Command-V
    void movePointer(platform::desktop::Point to) {
        ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = to}).has_value());
    }
    // Whether element `id` of `window` reads as selected.
    bool selected(const std::string& name, const std::string& id) {
        auto entry = window(name);
        const json* node = entry ? find((*entry)["tree"], id) : nullptr;
        return node && node->value("selected", false);
    }
    // What the typing challenge's field holds.
    std::string fieldText() {
        auto entry = window("surface-confirm");
        const json* node = entry ? find((*entry)["tree"], "typing-field") : nullptr;
        const json* field = node ? editable(*node) : nullptr;
        return field ? field->value("value", "") : "<no field>";
    }
    static const json* editable(const json& node) {
        if (node.value("role", "") == "textField") return &node;
        auto children = node.find("children");
        if (children == node.end() || !children->is_array()) return nullptr;
        for (const auto& child : *children) {
            if (const json* found = editable(child)) return found;
        }
        return nullptr;
    }
    bool enabled(const std::string& name, const std::string& id) {
        auto entry = window(name);
        const json* node = entry ? find((*entry)["tree"], id) : nullptr;
        return node && node->value("enabled", true);
    }
    void openConfirmation(const std::string& mode) {
        // A press the loaded machine drew too late to take is made again,
        // as a person would.
        for (int attempt = 0; attempt < 2; ++attempt) {
            openSessionMenu();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            click("surface-menu", "menu-end");
            if (waitFor("surface-confirm", "confirm-" + mode, "", 10)) {
                ASSERT_TRUE(opaque("surface-confirm")) << "the card stayed see-through";
                return;
            }
        }
        printLog();
        FAIL() << "no confirmation for " << mode;
    }
};

TEST_F(SessionCardsEndToEnd, TheMenuHighlightFollowsThePointerAndTheArrowKeys) {
    writePreferences(sessionCardsPreferences(core::ExitMode::easy));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openSessionMenu();
    if (HasFatalFailure()) return;
    EXPECT_FALSE(selected("surface-menu", "menu-end")) << "a row lit before the pointer or a key came";

    // The pointer over the row lights it; over the status part it goes out.
    const auto row = centre("surface-menu", "menu-end");
    const auto status = centre("surface-menu", "menu-time-left");
    ASSERT_TRUE(row && status);
    movePointer(*row);
    EXPECT_TRUE(waitUntil([&] { return selected("surface-menu", "menu-end"); }, 10)) << "the pointer did not light it";
    movePointer(*status);
    EXPECT_TRUE(waitUntil([&] { return !selected("surface-menu", "menu-end"); }, 10)) << "the highlight stayed";

    // Down lights the first row, Up stays within the rows, Return runs it.
    key(125);
    EXPECT_TRUE(waitUntil([&] { return selected("surface-menu", "menu-end"); }, 10)) << "Down lit no row";
    key(126);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(selected("surface-menu", "menu-end")) << "Up left the rows";
    key(36);
    EXPECT_TRUE(waitFor("surface-confirm", "confirm-easy", "", 10)) << "Return did not run the lit row";
}

// A click on the dark area beside Notes leaves Notes in front and the
// keyboard where it was: the backdrop takes neither the focus nor the keyboard.
TEST_F(SessionCardsEndToEnd, AClickOnTheBackdropLeavesTheTargetInFrontAndKey) {
    writePreferences(sessionCardsPreferences(core::ExitMode::easy));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    const auto notes = [&]() -> platform::desktop::Pid {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == "com.example.notes" && !app.terminated) return app.pid;
        }
        return 0;
    };
    const auto keyLine = [&] {
        const std::string dump = desk->dump();
        const auto at = dump.find("Key window: ");
        return at == std::string::npos ? std::string("<none>") : dump.substr(at, dump.find('\n', at) - at);
    };
    const auto inFront = [&] {
        const auto front = desk->frontmostApp();
        return front && front->pid == notes();
    };
    // Below Notes' window (100,100 800x600), where only the backdrop lies
    // once the app's own window has gone.
    const platform::desktop::Point dark{1000, 800};
    const auto onlyTheBackdropThere = [&] {
        for (const auto& info : desk->windowList()) {
            const auto& b = info.bounds;
            if (!info.onScreen || b.x > dark.x || b.y > dark.y || b.x + b.width < dark.x || b.y + b.height < dark.y) continue;
            return info.pid == pid && info.level < 0;  // the frontmost window there
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return inFront() && onlyTheBackdropThere(); }, 20)) << desk->dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string key = keyLine();
    const auto inFrontAndKey = [&] { return inFront() && keyLine() == key; };
    clickAt(dark);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(inFrontAndKey()) << "0.3 s after the click\n" << desk->dump();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(inFrontAndKey()) << "2.3 s after the click\n" << desk->dump();
    if (HasFailure()) printLog();
}

TEST_F(SessionCardsEndToEnd, EasyEndsEarlyToItsSummaryAfterEscapeKeptFocusing) {
    writePreferences(sessionCardsPreferences(core::ExitMode::easy));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("easy");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows("surface-confirm", "end-now"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key(53);  // Escape keeps focusing
    EXPECT_TRUE(waitUntil([&] { return !shows("surface-confirm", "confirm-easy"); }, 10));
    EXPECT_TRUE(hidden("com.example.mail")) << "the session goes on";

    openConfirmation("easy");
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-confirm", "end-now", [&] { return shows("surface-summary", "summary"); }))
        << "no summary after ending";
    EXPECT_TRUE(waitUntil([&] { return !hidden("com.example.mail"); }, 20)) << "Mail was not given back";

    // What the session handled unfolds under its row and folds away again.
    EXPECT_FALSE(shows("surface-summary", "summary-handled")) << "the details start open";
    EXPECT_TRUE(opaque("surface-summary"));
    EXPECT_TRUE(press("surface-summary", "summary-details", [&] {
        return shows("surface-summary", "summary-handled");
    })) << "the details did not unfold";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-summary", "summary-details", [&] {
        return !shows("surface-summary", "summary-handled");
    })) << "the details did not fold";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-summary", "summary-done", [&] { return !shows("surface-summary", "summary"); }))
        << "the summary stayed";
}

TEST_F(SessionCardsEndToEnd, TypingEndsOnlyOnceThePassageIsTypedNeverByAPaste) {
    writePreferences(sessionCardsPreferences(core::ExitMode::typing));
    launch();
    // The search takes a paste, so the desktop's paste reaches the app's fields.
    startOnNotes(true);
    if (HasFatalFailure()) return;
    openConfirmation("typing");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(shows("surface-confirm", "typing-field"));
    EXPECT_FALSE(enabled("surface-confirm", "end-typed")) << "ending before the passage is typed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click("surface-confirm", "typing-field");

    const std::string passage(core::ExitRules::passage);
    ASSERT_TRUE(desk->setClipboardText(passage));
    paste();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(enabled("surface-confirm", "end-typed")) << "a pasted passage enabled ending";
    // Input comes in order: once the first typed character is all the field
    // holds, the paste before it was handled and added nothing.
    type(passage.substr(0, 1));
    EXPECT_TRUE(waitUntil([&] { return fieldText() == passage.substr(0, 1); }, 10))
        << "the field holds \"" << fieldText() << "\"";

    type(passage.substr(1));
    EXPECT_TRUE(waitUntil([&] { return enabled("surface-confirm", "end-typed"); }, 20))
        << "the typed passage did not enable ending";
    EXPECT_TRUE(press("surface-confirm", "end-typed", [&] { return shows("surface-summary", "summary"); }))
        << "no summary after the typed passage";
}

TEST_F(SessionCardsEndToEnd, ImpossibleOffersNoWayOutWhileNothingIsWrong) {
    writePreferences(sessionCardsPreferences(core::ExitMode::impossible));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("impossible");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(shows("surface-confirm", "keep-focusing"));
    for (const char* way : {"end-now", "end-typed", "take-break", "end-safety"}) {
        EXPECT_FALSE(shows("surface-confirm", way)) << way;
    }
    EXPECT_TRUE(
        press("surface-confirm", "keep-focusing", [&] { return !shows("surface-confirm", "confirm-impossible"); }));
    EXPECT_TRUE(hidden("com.example.mail")) << "the session goes on";
}

TEST_F(SessionCardsEndToEnd, BreaksTakesABreakAndEndsItFromItsCard) {
    writePreferences(sessionCardsPreferences(core::ExitMode::breaks));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    openConfirmation("breaks");
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(press("surface-confirm", "take-break", [&] { return shows("surface-breakCard", "break-card"); }))
        << "no break card";
    EXPECT_TRUE(shows("surface-breakCard", "break-time"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(press("surface-breakCard", "back-to-focus", [&] { return !shows("surface-breakCard", "break-card"); }))
        << "the break did not end";
    EXPECT_TRUE(waitUntil([&] { return hidden("com.example.mail"); }, 20)) << "focus did not come back";
}

// The countdown before a reservation: its title counts down to the start,
// and halfway through the five-minute lead the ring is half drawn.
TEST_F(SessionCardsEndToEnd, AHeadsUpCountdownHalfwayThroughItsLeadDrawsHalfItsRing) {
    // Far enough ahead to see the card before the half-way mark.
    writePreferences(sessionCardsReserving({"com.example.notes", "Notes", false}, sessionCardsMinuteAfter(170)));
    launch();
    ASSERT_TRUE(waitFor("surface-headsUp", "heads-up-title", "", 60)) << "no heads-up card";
    EXPECT_TRUE(shows("surface-headsUp", "heads-up", sessionCardsBeforeTime(core::Copy::headsUpDetail("\x01"))));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-ring"));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-snooze"));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-start"));

    // Title and ring read from one look at the card.
    const std::string half = core::Copy::headsUpTitle("Notes", "2:30");
    std::string ring;
    const bool seen = waitUntil(
        [&] {
            auto entry = window("surface-headsUp");
            if (!entry) return false;
            const json* title = find((*entry)["tree"], "heads-up-title");
            const json* drawn = find((*entry)["tree"], "heads-up-ring");
            if (!title || !drawn || title->value("label", "") != half) return false;
            ring = drawn->value("value", "");
            return true;
        },
        120);
    ASSERT_TRUE(seen) << "the countdown never read 2:30";
    EXPECT_EQ(ring, "50%");
}

// A reservation coming while an easy session runs: the card says what is
// next and offers to wait or switch; waiting puts it away and the session
// goes on.
TEST_F(SessionCardsEndToEnd, AHeadsUpDuringASessionOffersToWaitOrSwitch) {
    writePreferences(sessionCardsReserving({"com.example.mail", "Mail", false}, sessionCardsMinuteAfter(240)));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor("surface-headsUp", "heads-up-title", core::Copy::headsUpWaitingTitle("Mail"), 30))
        << "no card for the coming reservation";
    EXPECT_TRUE(
        shows("surface-headsUp", "heads-up", sessionCardsBeforeTime(core::Copy::headsUpWaitingDetail("\x01", true))));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-ring"));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-switch"));
    EXPECT_FALSE(shows("surface-headsUp", "heads-up-start"));
    ASSERT_TRUE(opaque("surface-headsUp"));
    EXPECT_TRUE(press("surface-headsUp", "heads-up-later", [&] { return !shows("surface-headsUp", "heads-up"); }))
        << "waiting left the card up";
    EXPECT_TRUE(hidden("com.example.mail")) << "the session did not go on";
}

// The start sheet still open when a reservation's time comes: the card says
// it is ready, and starting it from the card starts its session.
TEST_F(SessionCardsEndToEnd, AHeadsUpOverTheOpenSheetStartsTheReservation) {
    writePreferences(sessionCardsReserving({"com.example.notes", "Notes", false}, sessionCardsMinuteAfter(60),
                                           core::HeadsUpLead::oneMinute));
    launch();
    ASSERT_TRUE(waitFor("main-window", "window-page-focus-now")) << "the window did not open";
    const auto item = frameOf("tarnhollow-status-item");
    ASSERT_GT(item.width, 0) << "no menu-bar item";
    clickAt({item.x + item.width / 2, item.y + item.height / 2});
    ASSERT_TRUE(waitUntil([&] { return window("surface-sheet").has_value(); }, 20)) << "the sheet did not open";

    ASSERT_TRUE(waitFor("surface-headsUp", "heads-up-title", core::Copy::headsUpReadyTitle("Notes"), 150))
        << "no card when the reservation came";
    EXPECT_TRUE(shows("surface-headsUp", "heads-up", sessionCardsBeforeTime(core::Copy::headsUpReadyDetail("\x01"))));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-ring"));
    EXPECT_TRUE(shows("surface-headsUp", "heads-up-later"));
    ASSERT_TRUE(opaque("surface-headsUp"));
    EXPECT_TRUE(press("surface-headsUp", "heads-up-start", [&] { return hidden("com.example.mail"); }))
        << "starting from the card started no session";
}

// A reserved app that is not installed: the warning card with its full ring
// and one button, which puts the card away.
TEST_F(SessionCardsEndToEnd, AHeadsUpForAMissingAppWarnsAndGoesOnOK) {
    writePreferences(sessionCardsReserving({"com.example.gone", "Gone", false}, sessionCardsMinuteAfter(600)));
    launch();
    ASSERT_TRUE(waitFor("surface-headsUp", "heads-up-title", core::Copy::appMissing("Gone"), 60)) << "no warning";
    EXPECT_TRUE(shows("surface-headsUp", "heads-up", sessionCardsBeforeTime(core::Copy::headsUpMissingDetail("\x01"))));
    auto ring = [&] {
        auto entry = window("surface-headsUp");
        const json* node = entry ? find((*entry)["tree"], "heads-up-ring") : nullptr;
        return node ? node->value("value", "") : std::string("none");
    };
    EXPECT_EQ(ring(), "100%");
    for (const char* absent : {"heads-up-start", "heads-up-snooze", "heads-up-later"}) {
        EXPECT_FALSE(shows("surface-headsUp", absent)) << absent;
    }
    ASSERT_TRUE(opaque("surface-headsUp"));
    EXPECT_TRUE(press("surface-headsUp", "heads-up-ok", [&] { return !shows("surface-headsUp", "heads-up"); }))
        << "OK left the card up";
}

// The safety exit: once the session's target keeps closing (the app is
// killed until it is no longer reopened) and that has lasted long enough
// (the app's clock moved on rather than waited for), the card of each
// difficulty that cannot simply end but typing offers "End now" beside its
// own way out, and that ends the session; typing's card stays as it was.
class SafetyExitEndToEnd : public SessionCardsEndToEnd, public ::testing::WithParamInterface<core::ExitMode> {
protected:
    void SetUp() override {
        SessionCardsEndToEnd::SetUp();
        launchEnvironment.emplace_back("TARNHOLLOW_TEST_CLOCK", (home.path() / "test-clock").string());
    }
    std::optional<platform::desktop::Pid> running(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID) return app.pid;
        }
        return std::nullopt;
    }
};

TEST_P(SafetyExitEndToEnd, OpensOnceTheTargetKeepsClosing) {
    const core::ExitMode mode = GetParam();
    const std::string name(core::rawValue(mode));
    writePreferences(sessionCardsPreferences(mode));
    launch();
    startOnNotes();
    if (HasFatalFailure()) return;

    // Closed: the difficulty's own way out alone.
    openConfirmation(name);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(shows("surface-confirm", "end-safety")) << "open before anything went wrong";
    key(53);
    ASSERT_TRUE(waitUntil([&] { return !shows("surface-confirm", "confirm-" + name); }, 10));

    // Notes killed each time it is reopened, until it is left closed.
    bool leftClosed = false;
    auto notes = running("com.example.notes");
    for (int kill = 0; kill < 12 && notes && !leftClosed; ++kill) {
        const auto killed = *notes;
        desk->forceTerminate(killed);
        leftClosed = !waitUntil(
            [&] {
                notes = running("com.example.notes");
                return notes && *notes != killed;
            },
            15);
    }
    ASSERT_TRUE(leftClosed) << "Notes was reopened every time";
    testing::writeTestClock(home.path() / "test-clock", 200);  // longer than the wait for a target that keeps closing

    // The covered screen leaves the emergency chord (typed twice on the
    // desktop's keyboard) as the way to the card, as its message says.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ctl({"key", "14", "control+option+command+shift"});
        ctl({"key", "14", "control+option+command+shift"});
        opened = waitFor("surface-confirm", "confirm-" + name, "", 10);
    }
    ASSERT_TRUE(opened) << "the chord opened no card";
    ASSERT_TRUE(opaque("surface-confirm"));
    if (mode == core::ExitMode::typing) {
        // The typed passage stays typing's only early way out: its card
        // looks as it did while the safety exit was closed.
        EXPECT_FALSE(waitFor("surface-confirm", "end-safety", "", 3)) << "typing offered the safety exit";
        EXPECT_TRUE(shows("surface-confirm", "typing-field"));
        return;
    }
    EXPECT_TRUE(waitFor("surface-confirm", "end-safety", "", 10)) << "the safety exit stayed closed";
    EXPECT_TRUE(enabled("surface-confirm", "end-safety"));
    EXPECT_TRUE(shows("surface-confirm", "keep-focusing"));
    switch (mode) {
        case core::ExitMode::breaks: EXPECT_TRUE(enabled("surface-confirm", "take-break")); break;
        default: break;
    }
    // The card takes its new title, text and button in one change of size:
    // the button is pressed once it has stopped moving, as a person would.
    ASSERT_TRUE(reveal("surface-confirm", "end-safety", 10)) << "the safety exit kept moving";
    const bool ended = press("surface-confirm", "end-safety", [&] { return shows("surface-summary", "summary"); });
    if (!ended) printLog();
    EXPECT_TRUE(ended) << "the safety exit did not end the session";
}

INSTANTIATE_TEST_SUITE_P(EachDifficultyThatCannotSimplyEnd, SafetyExitEndToEnd,
                         ::testing::Values(core::ExitMode::typing, core::ExitMode::breaks, core::ExitMode::impossible),
                         [](const auto& info) { return std::string(core::rawValue(info.param)); });

}  // namespace
}  // namespace tarnhollow::ui
