// The desktop's screen as an app in this process sees it: its windows' pixels
// composed, input delivered in window coordinates by level and order, the
// keyboard, status items and menus, settings and the clipboard, and the
// desktop's own permission prompts and settings window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "DesktopSim/InProcessDesktop.h"
#include "Support/TempDir.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::DesktopEvent;
using desktop::EventType;
using desktop::Pid;
using desktop::Point;
using desktop::SyntheticInput;
using desktop::WindowKind;
using desktop::WindowNumber;
using desktop::WindowStyle;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using Kind = SyntheticInput::Kind;

// Puts a test's own panels above Notes' window, which has the default level. floating + 1 is used
// where one panel must lie over another.
const desktop::Level floating = desktop::levelForKey(desktop::LevelKey::floating);

// Gives each test a new desktop on which Notes is installed but not yet running, and registers the
// test process itself as the app "Self". Events come in through the main run loop, so a test acts
// on the desktop first and then calls take() to read what that caused.
class DesktopScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::InstalledApp notes;
        notes.bundleID = "com.example.notes";
        notes.name = "Notes";
        notes.bundlePath = "/Applications/Notes.app";
        // Covers x 100 to 700 and y 100 to 500. The tests click at (150, 150) to hit Notes, and
        // place panels at (1000, 600) when they must be clear of it.
        notes.windows = {desktop::NewWindow{{100, 100, 600, 400}}};
        desk->install(notes);
        desk->registerSelf(
            {.bundleID = "io.example.self", .name = "Self", .policy = desktop::ActivationPolicy::accessory});
        subscription = desk->subscribeEvents([this](const DesktopEvent& event) { events.push_back(event); });
    }

    // An own window shown at a frame with a style.
    WindowNumber window(desktop::Rect frame, desktop::Level level, WindowStyle style) {
        // The style is set before the window is ordered front, so it is never on screen with the
        // default style. A window also has to be ordered front to be sure of showing.
        auto number = desk->createWindow({.bounds = frame, .level = level});
        EXPECT_TRUE(number.has_value());
        EXPECT_TRUE(desk->setStyle(*number, style));
        EXPECT_TRUE(desk->orderFront(*number));
        return *number;
    }

    // Returns what has arrived since the last call and leaves the list empty. Tests also call it
    // and ignore the result, to drop the events of their set-up before the step they check.
    std::vector<DesktopEvent> take() {
        // Events wait in the main run loop. Without this they would still be queued when the list
        // is read and would turn up in a later call.
        RunLoop::main().drain();
        return std::exchange(events, {});
    }

    // Events of one type.
    static std::vector<DesktopEvent> only(const std::vector<DesktopEvent>& all, EventType type) {
        std::vector<DesktopEvent> picked;
        for (const auto& event : all) {
            if (event.type == type) picked.push_back(event);
        }
        return picked;
    }

    ManualClock clock;
    std::shared_ptr<InProcessDesktop> desk = makeInProcessDesktop();
    std::vector<DesktopEvent> events;
    // Declared after events, so it is destroyed before the vector that its callback writes to.
    desktop::Subscription subscription;
};

// A click on a window of this style gives it the keyboard while the app in front stays in front,
// so tests can use it next to a running Notes.
const WindowStyle panel{.kind = WindowKind::panel, .canBecomeMain = false, .nonActivating = true};

TEST_F(DesktopScreenTest, SharedPixelsAreComposedAndWrongBuffersRefused) {
    WindowNumber number = window({200, 200, 50, 40}, floating, panel);
    // Twice the window's 50 by 40 points in each direction, as the display is composed at two
    // pixels per point.
    auto buffer = desktop::PixelBuffer::make(100, 80);
    ASSERT_TRUE(buffer.has_value());
    // Each 32-bit word holds alpha, red, green and blue from the top byte down, so 0xFF00FF00 is
    // opaque green.
    std::fill_n(reinterpret_cast<std::uint32_t*>((*buffer)->data()), 100 * 80, 0xFF00FF00u);
    ASSERT_TRUE(desk->attachPixels(number, *buffer).has_value());
    // The damaged area is given in the window's own points, not in buffer pixels: 50 by 40 is the
    // whole window.
    EXPECT_TRUE(desk->damage(number, {{0, 0, 50, 40}}));

    auto screen = desk->composeDisplay(1);
    ASSERT_TRUE(screen.has_value());
    // Pixel (450, 440) is point (225, 220) at two pixels per point, the middle of a window that
    // starts at (200, 200) and measures 50 by 40.
    EXPECT_EQ(screen->pixel(450, 440), platform::graphics::Color::rgb(0.0, 1, 0));
    // The desktop reads the memory itself: a later drawing shows at once.
    std::fill_n(reinterpret_cast<std::uint32_t*>((*buffer)->data()), 100 * 80, 0xFF0000FFu);
    EXPECT_EQ(desk->composeDisplay(1)->pixel(450, 440), platform::graphics::Color::rgb(0.0, 0, 1));

    auto wrong = desktop::PixelBuffer::make(30, 30);
    // A 30 by 30 buffer does not fit a window of 50 by 40 points, so it is refused and the one
    // attached before is not replaced by it.
    EXPECT_FALSE(desk->attachPixels(number, *wrong).has_value());
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    // The list runs from front to back, and Notes' window lies below the floating panel, so the
    // last entry is Notes'. A process may not attach pixels to another one's window.
    WindowNumber others = desk->windowList().back().number;  // the simulated app's
    EXPECT_FALSE(desk->attachPixels(others, *buffer).has_value());
    EXPECT_FALSE(desk->damage(number, {{0, 0, -1, 5}}));
    EXPECT_FALSE(desktop::PixelBuffer::make(0, 10).has_value());
    EXPECT_FALSE(desktop::PixelBuffer::make(20000, 10).has_value());
}

TEST_F(DesktopScreenTest, InsaneFramesAreRefused) {
    WindowNumber number = window({0, 0, 10, 10}, 0, panel);
    // Too wide, negative, too far away, and not a number. NaN deserves its own case because every
    // ordered comparison with it is false, so a check for "greater than the limit" alone would let
    // it through.
    for (desktop::Rect bad : {desktop::Rect{0, 0, 20000, 10}, desktop::Rect{0, 0, -1, 10},
                              desktop::Rect{2e6, 0, 10, 10}, desktop::Rect{0, 0, std::nan(""), 10}}) {
        EXPECT_FALSE(desk->setFrame(number, bad)) << bad.x << " " << bad.width;
        // Creating and moving a window apply the same limits; otherwise a frame that one refuses
        // could get in through the other.
        EXPECT_FALSE(desk->createWindow({.bounds = bad}).has_value());
    }
    // 16384 is still allowed while 20000 is not, so the limit on the width lies between the two or
    // at 16384 itself.
    EXPECT_TRUE(desk->setFrame(number, {0, 0, 16384, 10}));
}

TEST_F(DesktopScreenTest, ClickLandsInTheTopWindowInItsOwnCoordinates) {
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    WindowNumber below = window({300, 300, 200, 200}, floating, panel);
    // Covers x 350 to 450 and y 320 to 420, which lies wholly inside the window below it. A click
    // at (360, 330) is therefore over both panels and Notes' window too, and the level decides who
    // gets it.
    WindowNumber above = window({350, 320, 100, 100}, floating + 1, panel);
    take();

    // A click with a count of 2 is two full presses, and the second carries clickCount 2. A
    // mouseDown with a count, by contrast, is a single event.
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = {360, 330}, .count = 2}).has_value());
    auto downs = only(take(), EventType::leftMouseDown);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].window, above);
    // Window coordinates are the screen point less the window's origin: 360 - 350 and 330 - 320.
    // For the window below, the same click is at (60, 30).
    EXPECT_EQ(downs[0].location, (Point{10, 10}));
    EXPECT_EQ(downs[1].clickCount, 2);

    // A panel that ignores the mouse, and one wholly transparent, let the
    // click through to the window below.
    for (auto change : {+[](InProcessDesktop&d, WindowNumber n) {
                            d.setStyle(
                                n, WindowStyle{.kind = WindowKind::panel, .nonActivating = true, .ignoresMouse = true});
                        },
                        +[](InProcessDesktop&d, WindowNumber n) {
                            // Goes back to the plain panel style first. ignoresMouse is then off
                            // again, and the alpha of 0 is all that can let the click through.
                            d.setStyle(n, panel);
                            d.setAlpha(n, 0);
                        }}) {
        // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
        // different types, and the loop's list needs one type for both.
        change(*desk, above);
        desk->input({.kind = Kind::click, .at = {360, 330}});
        auto through = only(take(), EventType::leftMouseDown);
        ASSERT_EQ(through.size(), 1u);
        EXPECT_EQ(through[0].window, below);
        EXPECT_EQ(through[0].location, (Point{60, 30}));
    }
}

TEST_F(DesktopScreenTest, LocalMonitorsSeeOwnInputFirstAndMayConsumeIt) {
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    WindowNumber number = window({300, 300, 200, 200}, floating, panel);
    take();
    std::vector<DesktopEvent> monitored;
    // A monitor is called just for the kinds in its mask. It passes an event on by returning it
    // and consumes it by returning nothing, so here keys go on to the app and clicks stop.
    auto monitor =
        desk->addLocalMonitor(desktop::eventMask(EventType::leftMouseDown) | desktop::eventMask(EventType::keyDown),
                              [&](const DesktopEvent& event) -> std::optional<DesktopEvent> {
                                  monitored.push_back(event);
                                  if (event.type == EventType::keyDown) return event;
                                  return std::nullopt;
                              });
    desk->input({.kind = Kind::click, .at = {310, 320}});
    desk->input({.kind = Kind::key, .keyCode = 53});
    desk->input({.kind = Kind::click, .at = {150, 150}});  // in another app's window
    auto all = take();
    // The panel's click and the key. The click in Notes is not this app's own input, so a local
    // monitor does not hear of it, while the subscriber still gets it marked as in another app.
    ASSERT_EQ(monitored.size(), 2u);
    EXPECT_EQ(monitored[0].window, number);
    EXPECT_EQ(monitored[0].location, (Point{10, 20}));
    EXPECT_EQ(monitored[1].type, EventType::keyDown);
    auto downs = only(all, EventType::leftMouseDown);
    ASSERT_EQ(downs.size(), 1u);  // the click in the panel was consumed
    EXPECT_TRUE(downs[0].inOtherApp);
    EXPECT_EQ(only(all, EventType::keyDown).size(), 1u);
    // The mask covers the press but not the release, so the release of the consumed click still
    // arrives. The click in Notes adds none, because clicks in other apps are told by their press
    // alone.
    EXPECT_EQ(only(all, EventType::leftMouseUp).size(), 1u);

    monitor.cancel();
    desk->input({.kind = Kind::click, .at = {310, 320}});
    // With the monitor cancelled, the same click in the panel reaches the subscriber again.
    EXPECT_EQ(only(take(), EventType::leftMouseDown).size(), 1u);
}

TEST_F(DesktopScreenTest, ClicksInOtherAppsReachGlobalMonitorsOnly) {
    auto notes = desk->launch("com.example.notes", {});
    ASSERT_TRUE(notes.has_value());
    window({1000, 600, 100, 100}, floating, panel);
    take();
    // Reads the uptime clock in seconds. Taken before and after the click, the two readings
    // enclose the event's timestamp, so no tolerance is needed.
    const auto uptime = [] { return platform::dispatch::nanosToSeconds(platform::dispatch::UptimeClock{}.now()); };
    const double before = uptime();
    desk->input({.kind = Kind::click, .at = {150, 150}, .right = true});
    const double after = uptime();
    auto heard = take();
    // A click in another app gives a single event, the press, with no release after it.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, EventType::rightMouseDown);
    EXPECT_TRUE(heard[0].inOtherApp);
    // Stamped with the uptime clock the app reads too, so it can tell how
    // long ago the click was made.
    EXPECT_GE(heard[0].timestamp, before);
    EXPECT_LE(heard[0].timestamp, after);
    // No own window was hit, so the number is 0 and a handler must not look it up. The click does
    // not change which app is in front either.
    EXPECT_EQ(heard[0].window, 0u);
    EXPECT_EQ(desk->frontmostApp()->pid, notes->pid);
}

TEST_F(DesktopScreenTest, NonActivatingPanelTakesTheKeyboardWithoutActivating) {
    auto notes = desk->launch("com.example.notes", {});
    WindowNumber number = window({1000, 600, 100, 100}, floating, panel);
    desk->input({.kind = Kind::click, .at = {1010, 610}});
    // Being key and being in front are separate: the panel has the keyboard while Notes remains
    // the front app.
    EXPECT_EQ(desk->keyWindow(), number);
    EXPECT_EQ(desk->frontmostApp()->pid, notes->pid);
    take();

    desk->input({.kind = Kind::type, .text = "Hi!"});
    desk->input({.kind = Kind::key, .keyCode = 9, .modifiers = desktop::modifierFlag::command});
    auto keys = only(take(), EventType::keyDown);
    // Three keys for the typed text and one for the shortcut. Text is turned into single key
    // presses, so the capital H arrives as its key with Shift held.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].characters, "H");
    EXPECT_EQ(keys[0].keyCode, 4);
    EXPECT_EQ(keys[0].modifiers, desktop::modifierFlag::shift);
    EXPECT_EQ(keys[2].characters, "!");
    // The character without its modifiers is what a shortcut should be matched by, since the plain
    // one is affected by the keys held.
    EXPECT_EQ(keys[3].charactersIgnoringModifiers, "v");
    EXPECT_EQ(keys[3].modifiers, desktop::modifierFlag::command);

    // A panel that never takes the keyboard is never key, and keys then
    // reach nobody.
    desk->setStyle(number, WindowStyle{.kind = WindowKind::panel, .canBecomeKey = false, .nonActivating = true});
    // The panel was key until the style changed. The new style takes the keyboard away at once,
    // without waiting for a click elsewhere, and makeKey() cannot give it back.
    EXPECT_FALSE(desk->keyWindow().has_value());
    EXPECT_FALSE(desk->makeKey(number));
    desk->input({.kind = Kind::key, .keyCode = 53});
    EXPECT_TRUE(only(take(), EventType::keyDown).empty());
}

// The cursor an app makes current shows while it is in front and the pointer
// over one of its windows (or a press that began in one drags on), the arrow
// elsewhere; the dump names the one shown.
TEST_F(DesktopScreenTest, TheFrontAppsCursorShowsOverItsWindowsAndTheDumpNamesIt) {
    window({1000, 600, 200, 200}, 0, WindowStyle{});
    auto notes = desk->launch("com.example.notes", {});
    ASSERT_TRUE(notes);
    // Setting the cursor from the background is accepted, but it does not show until the app is in
    // front.
    ASSERT_TRUE(desk->setCursor(desktop::Cursor::openHand));
    // Cuts the name out of the dump: the label "Cursor: " is 8 characters long, and the name runs
    // to the end of that line. If the line is the last and has no line break, the length is huge
    // and substr stops at the end of the text.
    auto shown = [&] {
        const std::string dump = desk->dump();
        const auto at = dump.find("Cursor: ");
        return at == std::string::npos ? std::string("<none>") : dump.substr(at + 8, dump.find('\n', at) - at - 8);
    };
    desk->input({.kind = Kind::move, .at = {1100, 700}});
    EXPECT_EQ(shown(), "arrow") << "a background app's cursor showed";

    ASSERT_TRUE(desk->activate(::getpid()));
    // The pointer has not moved since the last check, so activation alone is enough to change the
    // cursor shown.
    EXPECT_EQ(shown(), "openHand");
    desk->input({.kind = Kind::move, .at = {300, 300}});
    EXPECT_EQ(shown(), "arrow") << "over Notes' window";

    // A press in the own window keeps its cursor while it drags out.
    desk->input({.kind = Kind::move, .at = {1100, 700}});
    desk->input({.kind = Kind::mouseDown, .at = {1100, 700}});
    // Changed while the button is held. The next move goes over Notes' window, where the arrow
    // would show if the press had not begun in the own window.
    ASSERT_TRUE(desk->setCursor(desktop::Cursor::closedHand));
    desk->input({.kind = Kind::move, .at = {300, 300}});
    EXPECT_EQ(shown(), "closedHand");
    desk->input({.kind = Kind::mouseUp, .at = {300, 300}});
    // The release ends the hold of the pressed window. The pointer is over Notes now, so the arrow
    // returns.
    EXPECT_EQ(shown(), "arrow");
}

// A registered chord typed on the keyboard goes to its holder, whichever app
// is in front and whatever window is key, and never to that window; any other
// key, or the same key with other modifiers, reaches the key window as usual.
TEST_F(DesktopScreenTest, TypedHotKeyChordsReachTheirHolderInsteadOfTheKeyWindow) {
    using namespace desktop::modifierFlag;
    // These chords hold their modifiers as one number. As the cases below show, 0x1B00 is met by
    // Control, Option, Command and Shift together, and 0x0900 by Option and Command.
    const desktop::HotKeyChord emergency{14, 0x1B00}, reserve{15, 0x0900};
    int pressed = 0;
    auto own = desk->registerHotKey(emergency, "emergency", [&] { ++pressed; });
    ASSERT_TRUE(own.isRegistered());
    auto notes = desk->launch("com.example.notes", {});
    ASSERT_TRUE(notes.has_value());
    // Held in Notes' name, so its presses go to Notes and not to a callback here. The event must
    // still be kept from the key window.
    ASSERT_EQ(desk->holdHotKey(notes->pid, reserve), desktop::hotKeyStatus::ok);
    WindowNumber number = window({1000, 600, 100, 100}, floating, panel);
    // Gives ordinary keys somewhere to go. Without a key window no keyDown would arrive in any
    // case, and the rows that expect none would prove nothing.
    ASSERT_TRUE(desk->makeKey(number));
    take();

    struct Case {
        std::uint16_t key;
        std::uint64_t modifiers;
        // A running total and not a count for the row: the 2 in the second row means one more
        // press, and the 2 in the rows after it means none.
        int pressedAfter;   // our chord's presses so far
        bool reachesWindow;
    };
    const Case cases[] = {
        {14, control | option | command | shift, 1, false},
        {14, control | option | command | shift | capsLock, 2, false},  // Caps Lock does not count
        {14, control | option | command, 2, true},                      // one modifier short
        {14, 0, 2, true},
        {15, option | command, 2, false},  // Notes holds it: nobody here hears it
        {15, option | command | shift, 2, true},
    };
    for (const auto& c : cases) {
        desk->input({.kind = Kind::key, .keyCode = c.key, .modifiers = c.modifiers});
        auto keys = only(take(), EventType::keyDown);
        EXPECT_EQ(pressed, c.pressedAfter) << c.key << " " << c.modifiers;
        EXPECT_EQ(keys.size(), c.reachesWindow ? 1u : 0u) << c.key << " " << c.modifiers;
    }
    // Six keys later Notes is still in front: a chord reaches its holder without activating it.
    EXPECT_EQ(desk->frontmostApp()->pid, notes->pid);

    // Typed text never makes a chord, and a released chord is an ordinary key.
    desk->input({.kind = Kind::type, .text = "E"});
    // Key 14 is the one in the chord, and typing a capital E holds Shift at most, so the full set
    // of modifiers is never there.
    EXPECT_EQ(only(take(), EventType::keyDown).size(), 1u);
    own.release();
    desk->input({.kind = Kind::key, .keyCode = 14, .modifiers = control | option | command | shift});
    EXPECT_EQ(only(take(), EventType::keyDown).size(), 1u);
    // The chord was released before the last press, so the total stays where the table left it.
    EXPECT_EQ(pressed, 2);
}

TEST_F(DesktopScreenTest, DragsFollowThePressedWindowAndScrollsTheOneUnder) {
    WindowNumber number = window({100, 100, 100, 100}, floating, panel);
    take();
    desk->input({.kind = Kind::drag, .at = {110, 110}, .to = {300, 150}});
    auto all = take();
    auto drags = only(all, EventType::leftMouseDragged);
    // How many steps a drag is split into is left open; just the last one is compared, since it
    // must end at the target point.
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.back().window, number);
    // 300 - 100 and 150 - 100. The window is 100 wide, so an x of 200 lies beyond its edge, and
    // handlers must expect such values during a drag.
    EXPECT_EQ(drags.back().location, (Point{200, 50}));  // outside the window, still its own
    ASSERT_EQ(only(all, EventType::leftMouseUp).size(), 1u);
    EXPECT_EQ(only(all, EventType::mouseExited).size(), 1u);

    // The drag ended outside the window, but a scroll carries its own point. At (150, 150) it is
    // over the panel and goes there without a press.
    desk->input({.kind = Kind::scroll,
                 .at = {150, 150},
                 .deltaY = -12.5,
                 .precise = true,
                 .phase = desktop::ScrollPhase::began});
    auto scrolls = only(take(), EventType::scrollWheel);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].deltaY, -12.5);
    EXPECT_TRUE(scrolls[0].precise);
    EXPECT_EQ(scrolls[0].phase, desktop::ScrollPhase::began);
    // A position that is not a number is refused as an error, before it can be compared with any
    // window's frame.
    EXPECT_FALSE(desk->input({.kind = Kind::move, .at = {std::nan(""), 0}}).has_value());
}

// A person's button held down, moved and let go, one event each.
TEST_F(DesktopScreenTest, HeldButtonDragsAndACountedPressIsOneEvent) {
    WindowNumber number = window({100, 100, 100, 100}, floating, panel);
    take();
    ASSERT_TRUE(
        desk->input({.kind = Kind::mouseDown, .at = {110, 110}, .count = 2, .modifiers = desktop::modifierFlag::shift})
            .has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::mouseUp, .at = {110, 110}}).has_value());
    auto all = take();
    auto downs = only(all, EventType::leftMouseDown);
    // One press with clickCount 2, where a click with the same count sends two presses. A caller
    // that replays a person's input sends each press itself and gives its place in the series.
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].clickCount, 2);
    EXPECT_EQ(downs[0].modifiers, desktop::modifierFlag::shift);
    EXPECT_EQ(only(all, EventType::leftMouseUp).size(), 1u);
    EXPECT_TRUE(only(all, EventType::leftMouseDragged).empty());  // let go where pressed: no drag

    ASSERT_TRUE(desk->input({.kind = Kind::mouseDown, .at = {120, 120}}).has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::move, .at = {250, 130}}).has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::mouseUp, .at = {260, 140}}).has_value());
    all = take();
    auto drags = only(all, EventType::leftMouseDragged);
    // The move gives one drag, and the release at a new point gives another before the button goes
    // up, so the window learns the last position even without a separate move.
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[0].window, number);
    // 250 - 100 and 130 - 100, in the coordinates of the window where the press began.
    EXPECT_EQ(drags[0].location, (Point{150, 30}));  // outside the window, still its own
    ASSERT_EQ(only(all, EventType::leftMouseUp).size(), 1u);

    // Let go, moves hover again; a fourth click in a row is refused.
    ASSERT_TRUE(desk->input({.kind = Kind::move, .at = {150, 150}}).has_value());
    EXPECT_EQ(only(take(), EventType::mouseMoved).size(), 1u);
    EXPECT_FALSE(desk->input({.kind = Kind::mouseDown, .at = {150, 150}, .count = 4}).has_value());
}

TEST_F(DesktopScreenTest, StatusItemsLineUpRightToLeftAndOpenMenus) {
    auto first = desk->addStatusItem(30);
    auto second = desk->addStatusItem(50);
    ASSERT_TRUE(first && second);
    // Looks the frame up again each time, because the desktop moves the items by itself. An
    // unknown number gives an empty frame, which fails the comparison.
    auto frameOf = [&](WindowNumber number) {
        for (const auto& info : desk->windowList()) {
            if (info.number == number) return info.bounds;
        }
        return desktop::Rect{};
    };
    // The first item ends 12 points from the right edge: 1920 - 12 - 30 = 1878. The next one goes
    // 8 points to its left: 1878 - 8 - 50 = 1820.
    EXPECT_EQ(frameOf(*first), (desktop::Rect{1920 - 12 - 30, 0, 30, 24}));
    EXPECT_EQ(frameOf(*second), (desktop::Rect{1920 - 12 - 30 - 8 - 50, 0, 50, 24}));
    EXPECT_TRUE(desk->setStatusItemWidth(*first, 40));
    // Widening the first item by 10 pushes the second one left by 10, from 1820 to 1810, as the
    // first keeps its right edge.
    EXPECT_EQ(frameOf(*second).x, 1920 - 12 - 40 - 8 - 50);
    EXPECT_FALSE(desk->setFrame(*first, {0, 0, 10, 10}));  // the desktop places status items
    ASSERT_TRUE(desk->moveDisplay(1, {0, 0, 1440, 900}));  // and moves them with the primary display's edge
    EXPECT_EQ(frameOf(*first), (desktop::Rect{1440 - 12 - 40, 0, 40, 24}));
    // Put back because the click below and the menus count from a width of 1920.
    ASSERT_TRUE(desk->moveDisplay(1, {0, 0, 1920, 1080}));

    // The first item is now 40 wide and covers x 1868 to 1908, so 1888 is its middle.
    desk->input({.kind = Kind::click, .at = {1920 - 12 - 20, 10}});
    auto clicks = only(take(), EventType::leftMouseDown);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].window, *first);

    desktop::Menu menu{{{.title = "Open", .identifier = "menu-open"},
                        {.separator = true},
                        {.title = "Off", .identifier = "menu-off", .enabled = false},
                        {.title = "Quit", .identifier = "menu-quit", .keyEquivalent = "q"}}};
    // Expects exactly one choice since the last take(). With none it returns an empty event, so
    // the caller's comparison fails instead of reading from an empty list.
    auto chosen = [&] {
        auto choices = only(take(), EventType::menuChosen);
        EXPECT_EQ(choices.size(), 1u);
        return choices.empty() ? DesktopEvent{} : choices[0];
    };

    // Chosen through the control path by identifier, then by title.
    auto id = desk->popUpMenu(menu, frameOf(*first));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(desk->openMenu()->menu, menu);
    // A refused choice, be it an unknown or a disabled item, leaves the menu open: the next call
    // still chooses from the same one.
    EXPECT_FALSE(desk->chooseMenuItem("menu-nothing").has_value());
    EXPECT_FALSE(desk->chooseMenuItem("menu-off").has_value());
    ASSERT_TRUE(desk->chooseMenuItem("menu-quit").has_value());
    auto event = chosen();
    EXPECT_EQ(event.menu, *id);
    EXPECT_EQ(event.identifier, "menu-quit");
    // Choosing closes the menu, which is why each way of choosing below begins by opening it
    // again.
    EXPECT_FALSE(desk->openMenu().has_value());
    desk->popUpMenu(menu, frameOf(*first));
    ASSERT_TRUE(desk->chooseMenuItem("Open").has_value());
    // Indexes count from 0 over the whole menu, separators included, so Quit would be 3.
    EXPECT_EQ(chosen().itemIndex, 0);

    // By keys: down skips the separator and the disabled item.
    desk->popUpMenu(menu, frameOf(*first));
    // 125 moves down and 36 takes the selected item. Nothing is selected at first: one step goes
    // to Open, and the second passes the separator and Off and lands on Quit.
    for (std::uint16_t key : {125, 125, 36}) desk->input({.kind = Kind::key, .keyCode = key});
    EXPECT_EQ(chosen().identifier, "menu-quit");

    // By a click on its row; a click outside dismisses it and goes nowhere.
    desk->popUpMenu(menu, frameOf(*first));
    auto open = desk->openMenu();
    // An open menu is the front-most window, so its frame is the first in the list. The click
    // lands 16 points below its top, inside the first row.
    auto menuFrame = desk->windowList().front().bounds;
    desk->input({.kind = Kind::click, .at = {menuFrame.x + 20, menuFrame.y + 5 + 11}});
    EXPECT_EQ(chosen().identifier, "menu-open");
    desk->popUpMenu(menu, frameOf(*first));
    desk->input({.kind = Kind::click, .at = {500, 500}});
    auto dismissed = take();
    // The outside click closes the menu and is used up by that, so no press reaches this app or
    // counts as a click elsewhere.
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].type, EventType::menuChosen);
    // Dismissal comes as the same event type as a choice and differs in having no item index. A
    // handler must look at the index before it acts.
    EXPECT_FALSE(dismissed[0].itemIndex.has_value());
    EXPECT_FALSE(desk->popUpMenu({}, frameOf(*first)).has_value());
}

TEST_F(DesktopScreenTest, MainMenuKeyEquivalentsChooseItemsWhileClosed) {
    using namespace desktop::modifierFlag;
    WindowNumber number = window({300, 300, 200, 200}, floating, panel);
    // Keys that match no item go to this window, which is how the rows with an empty result are
    // checked.
    ASSERT_TRUE(desk->makeKey(number));
    // An item without keyModifiers answers to Command. Hide Others names its own set, which
    // replaces that default: Command and H alone must not choose it.
    desktop::Menu menu{{{.title = "Settings…", .identifier = "settings", .keyEquivalent = ","},
                        {.separator = true},
                        {.title = "Close", .identifier = "close", .keyEquivalent = "w", .enabled = false},
                        {.title = "Redo", .identifier = "redo", .keyEquivalent = "Z"},
                        {.title = "Hide Others",
                         .identifier = "hide-others",
                         .keyEquivalent = "h",
                         .keyModifiers = command | option}}};
    auto id = desk->setMainMenu(menu);
    ASSERT_TRUE(id.has_value());
    take();
    // Each row is one key press against the closed menu, with the identifier that it should
    // choose.
    struct Case {
        std::uint16_t key;
        std::uint64_t modifiers;
        const char* chosen;  // empty: the key reaches the window
    };
    const Case cases[] = {
        {43, command, "settings"}, {43, 0, ""},                   // no Command, no equivalent
        {13, command, ""},         {6, command | shift, "redo"},  // disabled; upper case asks for Shift
        {6, command, ""},          {4, command | option, "hide-others"},
        {4, command, ""},          {43, command | capsLock, "settings"},  // Caps Lock does not count
    };
    for (const auto& c : cases) {
        desk->input({.kind = Kind::key, .keyCode = c.key, .modifiers = c.modifiers});
        auto all = take();
        auto chosen = only(all, EventType::menuChosen);
        if (*c.chosen == 0) {
            EXPECT_TRUE(chosen.empty()) << c.key;
            EXPECT_EQ(only(all, EventType::keyDown).size(), 1u) << c.key;
            continue;
        }
        ASSERT_EQ(chosen.size(), 1u) << c.key;
        EXPECT_EQ(chosen[0].identifier, c.chosen);
        EXPECT_EQ(chosen[0].menu, *id);
        // A key that chose an item is used up and must not reach the window as well, or one press
        // would act twice.
        EXPECT_TRUE(only(all, EventType::keyDown).empty()) << c.key;
    }
    // An empty menu is accepted here, although popUpMenu() refuses one, and it takes the old key
    // equivalents away: Command with key 43 is an ordinary key again.
    ASSERT_TRUE(desk->setMainMenu({}).has_value());
    desk->input({.kind = Kind::key, .keyCode = 43, .modifiers = command});
    EXPECT_EQ(only(take(), EventType::keyDown).size(), 1u);
}

TEST_F(DesktopScreenTest, SpaceSwitchKeepsOnlyWindowsOnAllSpaces) {
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    WindowNumber everywhere =
        window({300, 300, 200, 200}, floating, WindowStyle{.kind = WindowKind::panel, .joinsAllSpaces = true});
    WindowNumber here = window({600, 300, 200, 200}, floating, panel);
    auto item = desk->addStatusItem(30);
    ASSERT_TRUE(item.has_value());
    // Lists what is visible on the current space, as the default window list leaves out windows on
    // the other one.
    auto shown = [&] {
        std::vector<WindowNumber> numbers;
        for (const auto& info : desk->windowList()) numbers.push_back(info.number);
        return numbers;
    };
    // Notes' window has the lowest level of the four, so it is the last in a list that runs from
    // front to back.
    const WindowNumber notes = desk->windowList().back().number;
    EXPECT_THAT(shown(), ::testing::IsSupersetOf({everywhere, here, *item, notes}));

    desk->switchSpace();
    // The new space holds none of the windows opened before, except the one that joins all spaces
    // and the status item.
    EXPECT_THAT(shown(), ::testing::UnorderedElementsAre(everywhere, *item));
    EXPECT_FALSE(desk->isVisible(here));
    // The point lies inside the frames of both the panel and Notes' window, but both were left on
    // the other space, so the click gives the keyboard to no window.
    desk->input({.kind = Kind::click, .at = {610, 310}});  // nothing there on this space
    take();
    EXPECT_FALSE(desk->keyWindow().has_value());

    // Ordered in again, a window comes to the space the person is on.
    ASSERT_TRUE(desk->orderFront(here));
    // This returns to the first space. Notes' window is there again, while the panel was ordered
    // front on the second space and has stayed behind.
    desk->switchSpace();
    EXPECT_THAT(shown(), ::testing::IsSupersetOf({everywhere, *item, notes}));
    EXPECT_THAT(shown(), ::testing::Not(::testing::Contains(here)));
}

TEST_F(DesktopScreenTest, SettingsAndClipboardChangesAreAnnounced) {
    EXPECT_EQ(desk->settings(), desktop::DesktopSettings{});
    desktop::DesktopSettings dark{.appearance = desktop::Appearance::dark, .reduceMotion = true};
    // Changes are compared with the current settings: two calls with the same values give one
    // event, so listeners need not filter repeats.
    desk->changeSettings(dark);
    desk->changeSettings(dark);  // unchanged: no second event
    EXPECT_EQ(desk->settings(), dark);
    EXPECT_EQ(only(take(), EventType::settingsChanged).size(), 1u);

    EXPECT_FALSE(desk->clipboardText().has_value());
    desk->setClipboardText("copied");
    EXPECT_EQ(desk->clipboardText(), "copied");
    // A clipboard change uses the same event type as a settings change. The identifier "clipboard"
    // is what tells the two apart.
    EXPECT_EQ(only(take(), EventType::settingsChanged).at(0).identifier, "clipboard");
}

TEST_F(DesktopScreenTest, PublishedTreesAreReadAndPressedOnlyWhenTrusted) {
    WindowNumber number = window({100, 100, 200, 100}, floating, panel);
    const std::string tree = R"({"role": "AXGroup", "identifier": "sheet", "children": [
        {"role": "AXButton", "identifier": "start", "label": "Start", "actions": ["AXPress"]},
        {"role": "AXStaticText", "identifier": "caption", "value": "25 minutes"}]})";
    ASSERT_TRUE(desk->publishAccessibility(number, tree));
    // Children that are no list and text that is not JSON are both refused, and the tree published
    // before stays: the read below still finds the Start button.
    EXPECT_FALSE(desk->publishAccessibility(number, R"({"children": 3})"));
    EXPECT_FALSE(desk->publishAccessibility(number, "not json"));

    const auto self = ::getpid();
    auto read = desk->readAccessibility(self);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    auto parsed = nlohmann::json::parse(*read);
    EXPECT_EQ(parsed["windows"][0]["tree"]["children"][0]["label"], "Start");
    // A press does nothing to the element itself. It is sent to the app as an event with the
    // window and the identifier, and the app has to act on it.
    ASSERT_TRUE(desk->pressAccessibility(self, "start").has_value());
    auto presses = only(take(), EventType::accessibilityPress);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].identifier, "start");
    EXPECT_EQ(presses[0].window, number);
    // The caption lists no AXPress among its actions, so it is refused although it exists in the
    // tree.
    EXPECT_FALSE(desk->pressAccessibility(self, "caption").has_value());  // no press action
    EXPECT_FALSE(desk->pressAccessibility(self, "nothing").has_value());

    // The right belongs to the process that reads. Once it is denied, this process cannot read or
    // press even in its own windows.
    ASSERT_TRUE(desk->setPermission(self, desktop::Permission::accessibility, desktop::PermissionState::denied));
    EXPECT_EQ(desk->permission(desktop::Permission::accessibility), desktop::PermissionState::denied);
    EXPECT_FALSE(desk->readAccessibility(self).has_value());
    EXPECT_FALSE(desk->pressAccessibility(self, "start").has_value());
    EXPECT_EQ(only(take(), EventType::permissionsChanged).size(), 1u);
}

TEST_F(DesktopScreenTest, WindowPicturesNeedScreenRecordingAskedThroughAPrompt) {
    WindowNumber number = window({100, 100, 400, 200}, floating, panel);
    using desktop::PermissionState;
    EXPECT_EQ(desk->permission(desktop::Permission::screenRecording), PermissionState::notDetermined);
    EXPECT_FALSE(desk->windowPicture(number, 200, 200).has_value());
    // Asking shows the prompt and returns the state as it is at that moment. The answer comes
    // later through a permissionsChanged event, so a caller must not take this result as a
    // refusal.
    EXPECT_EQ(desk->requestPermission(desktop::Permission::screenRecording), PermissionState::notDetermined);
    desk->requestPermission(desktop::Permission::screenRecording);  // one prompt, however often asked

    // Prompts are numbered from 1, so 99 names none. An answered prompt is gone too, and the
    // second answer to 1 fails for that reason.
    EXPECT_FALSE(desk->answerPrompt(99, true).has_value());
    ASSERT_TRUE(desk->answerPrompt(1, true).has_value());
    EXPECT_FALSE(desk->answerPrompt(1, true).has_value());  // answered once
    EXPECT_EQ(only(take(), EventType::permissionsChanged).size(), 1u);
    auto png = desk->windowPicture(number, 200, 200);
    ASSERT_TRUE(png.has_value()) << png.error().message;
    auto picture = platform::graphics::Image::decodePNG(*png);
    ASSERT_TRUE(picture.has_value());
    // The two sizes given are a box to fit into with the proportions kept. 400 by 200 is scaled by
    // the smaller of 200/400 and 200/200, which gives 200 by 100.
    EXPECT_EQ(picture->pixelWidth(), 200);  // fitted: 400×200 points into 200 pixels wide
    EXPECT_EQ(picture->pixelHeight(), 100);
    EXPECT_FALSE(desk->windowPicture(number, 0, 10).has_value());
    EXPECT_FALSE(desk->windowPicture(9999, 10, 10).has_value());
}

TEST_F(DesktopScreenTest, AutomationIsAskedPerTargetAndSharedWithTheBrowsers) {
    using desktop::PermissionState;
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    const Pid self = ::getpid();
    ASSERT_TRUE(desk->setAutomationPermission(self, "com.example.notes", PermissionState::notDetermined));
    // Mail is neither installed nor running here. The record is kept by identifier, so an answer
    // can be on file for an app that is not there.
    ASSERT_TRUE(desk->setAutomationPermission(self, "com.example.mail", PermissionState::granted));
    EXPECT_FALSE(desk->setAutomationPermission(self, "", PermissionState::granted));
    take();

    EXPECT_EQ(desk->automationPermission("com.example.notes"), PermissionState::notDetermined);
    EXPECT_EQ(desk->requestAutomationPermission("com.example.notes"), PermissionState::notDetermined);
    EXPECT_EQ(desk->requestAutomationPermission("com.example.notes"), PermissionState::notDetermined);  // one prompt
    EXPECT_EQ(desk->requestAutomationPermission("com.example.mail"), PermissionState::granted);         // no prompt
    // Prompt 1 is the one for Notes. That no prompt 2 exists shows that the repeated request and
    // the one for mail, already granted, opened none.
    ASSERT_TRUE(desk->answerPrompt(1, false).has_value());
    EXPECT_FALSE(desk->answerPrompt(2, true).has_value());
    auto changed = only(take(), EventType::permissionsChanged);
    ASSERT_EQ(changed.size(), 1u);
    // One event type covers several permissions, and the identifier says which one changed. The
    // target app is not in it, so a listener asks again for those it cares about.
    EXPECT_EQ(changed[0].identifier, "automation");
    EXPECT_EQ(desk->automationPermission("com.example.notes"), PermissionState::denied);
    EXPECT_EQ(desk->automationPermission("com.example.mail"), PermissionState::granted);

    // The Apple-event check of a running target reads the same record.
    auto status = desk->automate(R"({"op": "automationPermission", "bundleID": "com.example.notes", "ask": false})", 1);
    ASSERT_TRUE(status.has_value());
    EXPECT_THAT(*status, ::testing::HasSubstr("-1743"));
}

}  // namespace
}  // namespace tarnhollow::desktopsim

namespace tarnhollow::desktopsim {
namespace {

// The desktop's own tree (its prompts and settings), as an assistive reader sees it.
nlohmann::json dialogTrees(InProcessDesktop& desk) {
    // Pid 0 stands for the desktop itself. The reading process must be trusted for accessibility,
    // so this helper fails while a test has that permission denied.
    auto tree = desk.readAccessibility(0);
    EXPECT_TRUE(tree.has_value());
    // An empty list on failure lets the callers loop over nothing after the failure has been
    // recorded.
    return tree ? nlohmann::json::parse(*tree)["windows"] : nlohmann::json::array();
}

// Element `id` of the desktop's own windows: its node and its centre on the desktop.
std::optional<std::pair<nlohmann::json, Point>> dialogElement(InProcessDesktop& desk, const std::string& id) {
    // An element's frame is a list of x, y, width and height relative to its window, so the
    // window's origin is added to reach a point that can be clicked. A window at (100, 50) and an
    // element of 20, 10, 80, 30 give (160, 75).
    for (const auto& entry : dialogTrees(desk)) {
        const auto frame = entry["frame"].get<desktop::Rect>();
        for (const auto& node : entry["tree"]["children"]) {
            if (node.value("identifier", "") != id) continue;
            const auto& f = node["frame"];
            // The node is copied into the result, because the trees it comes from are gone when
            // this function returns.
            return std::pair{node, Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                                         frame.y + f[1].get<double>() + f[3].get<double>() / 2}};
        }
    }
    return std::nullopt;
}

// The desktop's own words come from its tables in the person's language:
// the prompt, the settings pane and the quit alert, whose Quit & Reopen
// quits the app and opens it again.
TEST_F(DesktopScreenTest, ScreenRecordingWindowsSpeakTheTablesAndQuitAndReopenOpensTheAppAgain) {
    using desktop::Permission;
    using desktop::PermissionState;
    tarnhollow::testing::TempDir folder;
    // Writes one table in two languages. The English part has none of the keys in use, so a German
    // text on screen can have come from the "de" part alone.
    auto table = [&](const std::string& name, const nlohmann::json& strings) {
        std::filesystem::create_directories((folder.path() / name).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the desktop reads it.
        std::ofstream(folder.path() / name) << nlohmann::json{{"en", {{"unused", "x"}}}, {"de", strings}}.dump();
    };
    // The desktop puts the app's name in place of %@, which gives "Self möchte aufnehmen." for the
    // app of this test.
    table("Prompts/Localizable.loctable", {{"message.title.formatter.screencapture", "%@ m\u00F6chte aufnehmen."},
                                           {"message.details.standard", "Erlaube es in den Einstellungen."}});
    table("Prompts/SecurityWarning.loctable", {{"933.title", "Einstellungen"}, {"940.title", "Ablehnen"}});
    table("PrivacySettings/InfoPlist.loctable", {{"CFBundleDisplayName", "Datenschutz"}});
    table("PrivacySettings/Localizable.loctable", {{"SCREEN_CAPTURE_HEADER", "Bildschirmaufnahme"},
                                                   {"SCREEN_CAPTURE_SUMMARY", "Diese Apps d\u00FCrfen aufnehmen."},
                                                   {"SCREEN_CAPTURE_QUIT_ALLOW_TITLE", "%@ erst nach dem Beenden."},
                                                   {"QUIT_APP", "Beenden & \u00F6ffnen"},
                                                   {"QUIT_LATER", "Sp\u00E4ter"}});
    // The language asked for is de-DE while the tables have just "de", so the lookup must fall
    // back from the region to the plain language.
    desk->setSystemTexts(folder.path(), {"de-DE"});
    const auto label = [&](const std::string& id) {
        auto found = dialogElement(*desk, id);
        return found ? found->first.value("label", "") : std::string("<none>");
    };
    // Searches the whole dump as text. This works for umlauts because dump() writes them as they
    // are and does not escape them.
    const auto said = [&](const std::string& text) { return dialogTrees(*desk).dump().find(text) != std::string::npos; };

    desk->requestPermission(Permission::screenRecording);
    EXPECT_TRUE(said("Self m\u00F6chte aufnehmen.")) << dialogTrees(*desk).dump();
    EXPECT_TRUE(said("Erlaube es in den Einstellungen."));
    EXPECT_EQ(label("prompt-open-settings"), "Einstellungen");
    EXPECT_EQ(label("prompt-deny"), "Ablehnen");
    // Opening the settings takes the prompt away and shows the settings window, so the texts
    // checked next come from the other two tables.
    ASSERT_TRUE(desk->pressAccessibility(0, "prompt-open-settings").has_value());
    EXPECT_TRUE(said("Datenschutz"));
    EXPECT_TRUE(said("Bildschirmaufnahme"));
    EXPECT_TRUE(said("Diese Apps d\u00FCrfen aufnehmen."));

    // Notes, running and listed with its switch off, is switched on.
    auto notes = desk->launch("com.example.notes", {});
    ASSERT_TRUE(notes);
    // A denied record is what gives Notes a row on the page. The row's switch is named after the
    // app's bundle identifier.
    ASSERT_TRUE(desk->setPermission(notes->pid, Permission::screenRecording, PermissionState::denied));
    ASSERT_TRUE(desk->pressAccessibility(0, "settings-switch:com.example.notes").has_value());
    EXPECT_TRUE(said("Notes erst nach dem Beenden.")) << dialogTrees(*desk).dump();
    EXPECT_EQ(label("quit-later"), "Sp\u00E4ter");
    ASSERT_EQ(label("quit-reopen"), "Beenden & \u00F6ffnen");
    ASSERT_TRUE(desk->pressAccessibility(0, "quit-reopen").has_value());
    EXPECT_FALSE(dialogElement(*desk, "quit-reopen"));
    std::optional<desktop::RunningApp> again;
    // Quitting and opening again take several turns of the run loop, so each turn drains it and
    // lets the desktop update. The limit of 50 makes a copy that never comes a failure and not an
    // endless loop.
    for (int turn = 0; turn < 50 && !again; ++turn) {
        RunLoop::main().drain();
        desk->update();
        for (const auto& app : desk->runningApps()) {
            // The identifier alone is not enough, since the old process may still be listed: the
            // new copy must have another pid and must not have ended.
            if (app.bundleID == "com.example.notes" && app.pid != notes->pid && !app.terminated) again = app;
        }
    }
    ASSERT_TRUE(again) << "Notes was not opened again";
    // Passes when the old process is no longer listed or is listed as terminated, as the record of
    // an ended app may be kept for a while.
    EXPECT_FALSE(desk->app(notes->pid).has_value() && !desk->app(notes->pid)->terminated) << "the old Notes runs on";
    // Self was denied when its prompt was left through the settings button. Switching Notes on
    // must not change another app's record.
    EXPECT_EQ(desk->permission(Permission::screenRecording), PermissionState::denied) << "Self's own answer stands";
}

TEST_F(DesktopScreenTest, ThePromptAndTheSettingsWindowAnswerClicksAndAccessibilityPresses) {
    using desktop::Permission;
    using desktop::PermissionState;
    EXPECT_TRUE(dialogTrees(*desk).empty());
    desk->requestPermission(Permission::screenRecording);
    auto openSettings = dialogElement(*desk, "prompt-open-settings");
    ASSERT_TRUE(openSettings.has_value()) << dialogTrees(*desk).dump();
    // The first child of the prompt's tree is its message. No tables were set in this test, so the
    // built-in English text appears, with the app's name in it.
    EXPECT_EQ(dialogTrees(*desk)[0]["tree"]["children"][0]["label"],
              "\u201CSelf\u201D would like to record this computer\u2019s screen and audio.");
    take();

    // "Open System Settings" answers the prompt and opens the page, the app's switch off.
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = openSettings->second}).has_value());
    EXPECT_FALSE(dialogElement(*desk, "prompt-open-settings"));
    // Going to the settings counts as denied until the switch is turned on there, and so the
    // switch below reads "0".
    EXPECT_EQ(desk->permission(Permission::screenRecording), PermissionState::denied);
    EXPECT_TRUE(dialogElement(*desk, "settings-page-screenRecording")->first.value("selected", false));
    auto appSwitch = dialogElement(*desk, "settings-switch:io.example.self");
    ASSERT_TRUE(appSwitch.has_value()) << dialogTrees(*desk).dump();
    EXPECT_EQ(appSwitch->first["value"], "0");
    // The click reached no app window and moved no keyboard.
    EXPECT_TRUE(only(take(), EventType::leftMouseUp).empty());

    // Turned on through accessibility: the same record and event as the control tool's.
    ASSERT_TRUE(desk->pressAccessibility(0, "settings-switch:io.example.self").has_value());
    // The switch takes effect on the record at once, even though the desktop then asks to quit and
    // reopen the app.
    EXPECT_EQ(desk->permission(Permission::screenRecording), PermissionState::granted);
    EXPECT_EQ(dialogElement(*desk, "settings-switch:io.example.self")->first["value"], "1");
    EXPECT_EQ(only(take(), EventType::permissionsChanged).size(), 1u);
    // It runs: the desktop asks it to quit and reopen; Later leaves it.
    ASSERT_TRUE(dialogElement(*desk, "quit-later").has_value()) << dialogTrees(*desk).dump();
    ASSERT_TRUE(desk->pressAccessibility(0, "quit-later").has_value());
    EXPECT_FALSE(dialogElement(*desk, "quit-reopen"));
    // "Later" closes the question and leaves the app running with its new permission.
    EXPECT_TRUE(desk->app(::getpid()).has_value());

    // Automation: the prompt names the target; "Allow" grants it, and the
    // Automation page lists it switched on under the app.
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    ASSERT_TRUE(desk->setAutomationPermission(::getpid(), "com.example.notes", PermissionState::notDetermined));
    desk->requestAutomationPermission("com.example.notes");
    EXPECT_TRUE(dialogElement(*desk, "prompt-deny").has_value());
    auto allow = dialogElement(*desk, "prompt-allow");
    ASSERT_TRUE(allow.has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = allow->second}).has_value());
    EXPECT_EQ(desk->automationPermission("com.example.notes"), PermissionState::granted);
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = dialogElement(*desk, "settings-page-automation")->second})
                    .has_value());
    // On the Automation page a switch belongs to a pair, so its identifier joins the asking app
    // and the target with a colon. Its label is the target's name, since the asking app stands
    // above it.
    auto notesSwitch = dialogElement(*desk, "settings-switch:io.example.self:com.example.notes");
    ASSERT_TRUE(notesSwitch.has_value()) << dialogTrees(*desk).dump();
    EXPECT_EQ(notesSwitch->first["value"], "1");
    EXPECT_EQ(notesSwitch->first["label"], "Notes");
    // The switch was on, so a click turns it off. Granting through the prompt and switching here
    // work on the same record.
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = notesSwitch->second}).has_value());
    EXPECT_EQ(desk->automationPermission("com.example.notes"), PermissionState::denied);

    // Opened by the app at a page; closed by its button.
    EXPECT_TRUE(desk->openSettings(Permission::accessibility, {}));
    // The settings window is already open on the Automation page, and opening it at another page
    // moves it there.
    EXPECT_TRUE(dialogElement(*desk, "settings-page-accessibility")->first.value("selected", false));
    EXPECT_TRUE(dialogElement(*desk, "settings-switch:io.example.self").has_value());
    ASSERT_TRUE(desk->pressAccessibility(0, "settings-close").has_value());
    EXPECT_TRUE(dialogTrees(*desk).empty());
    // The window went away with the first press, so its button can no longer be found and the
    // second press fails.
    EXPECT_FALSE(desk->pressAccessibility(0, "settings-close").has_value());
}

// The trust check with the prompt option, as a person answers it. Untrusted,
// the app cannot read the desktop's tree, so the test clicks where the pure
// layout puts each control in the window of that title.
TEST_F(DesktopScreenTest, TheTrustPromptSendsThePersonToTheAccessibilitySwitch) {
    using desktop::Permission;
    using desktop::PermissionState;
    // True just when the answer is the JSON value true. A failed call counts as not trusted.
    const auto trusted = [&](bool prompt) {
        auto answer = desk->automate(nlohmann::json{{"op", "accessibilityTrusted"}, {"prompt", prompt}}.dump(), 1);
        return answer && nlohmann::json::parse(*answer) == true;
    };
    const auto prompts = [&] { return nlohmann::json::parse(*desk->automate(R"({"op": "prompts"})", 1)); };
    // Finds the window by title and the control in the computed layout, and clicks the control's
    // centre. The assertions leave this lambda and not the test, so a window that is not found is
    // reported and the test runs on.
    const auto clickIn = [&](const std::string& title, const Dialog& dialog, const std::string& id) {
        const auto windows = desk->windowList();
        auto window = std::ranges::find(windows, title, &desktop::WindowInfo::title);
        auto element = std::ranges::find(dialog.elements, id, &DialogElement::identifier);
        ASSERT_NE(element, dialog.elements.end()) << id;
        ASSERT_NE(window, windows.end()) << "no window " << title;
        ASSERT_TRUE(desk->input({.kind = Kind::click,
                                 .at = {window->bounds.x + element->frame.midX(), window->bounds.y + element->frame.midY()}})
                        .has_value());
    };
    // Computed from the same values that the desktop uses for its prompt, so the controls are in
    // the same places. It serves for both prompts below.
    const Dialog prompt = promptDialog({.app = "Self", .permission = Permission::accessibility});

    // Trusted already: no prompt.
    EXPECT_TRUE(trusted(true));
    EXPECT_TRUE(prompts().empty());
    // The app starts out trusted, so the permission has to be denied first; otherwise no prompt
    // would appear.
    ASSERT_TRUE(desk->setPermission(::getpid(), Permission::accessibility, PermissionState::denied));
    take();
    // A plain check never asks; asking shows one prompt, however often.
    EXPECT_FALSE(trusted(false));
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(trusted(true));
    EXPECT_FALSE(trusted(true));
    ASSERT_EQ(prompts().size(), 1u) << prompts().dump();
    EXPECT_EQ(prompts()[0]["permission"], "accessibility");
    // Counts windows and not just entries in the list of prompts: asking twice must not put a
    // second window on screen.
    EXPECT_EQ(std::ranges::count(desk->windowList(), "Self", &desktop::WindowInfo::title), 1);

    // "Deny" only closes it.
    clickIn("Self", prompt, "prompt-deny");
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(trusted(false));
    // The state was denied before and is denied after, so closing the prompt changes nothing and
    // sends no event.
    EXPECT_TRUE(only(take(), EventType::permissionsChanged).empty());

    // "Open System Settings" opens the Accessibility page, the app's switch
    // off; the switch is what trusts it.
    EXPECT_FALSE(trusted(true));
    clickIn("Self", prompt, "prompt-open-settings");
    EXPECT_TRUE(prompts().empty());
    EXPECT_FALSE(trusted(false));
    // Has to describe the page as the desktop shows it, with a single row for Self. Another number
    // of rows could put the switch elsewhere and the click would miss.
    const SettingsPage page{.page = Permission::accessibility,
                            .switches = {{.controller = "io.example.self", .controllerName = "Self"}}};
    clickIn("Privacy & Security", settingsDialog(page), "settings-switch:io.example.self");
    EXPECT_TRUE(trusted(false));
    EXPECT_EQ(only(take(), EventType::permissionsChanged).size(), 1u);
    // The app is trusted from here on, so the tree can be read again and the page is checked
    // directly.
    EXPECT_TRUE(dialogElement(*desk, "settings-page-accessibility")->first.value("selected", false));
    EXPECT_EQ(dialogElement(*desk, "settings-switch:io.example.self")->first["value"], "1");
}

// The settings window shows an app's icon before its name: the one it set
// while it is set, else its bundle's, else a plain tile.
TEST_F(DesktopScreenTest, TheSettingsWindowShowsTheIconAnAppSet) {
    // Opened before any icon is set, so the later checks also show that an open window follows the
    // change.
    ASSERT_TRUE(desk->openSettings(desktop::Permission::screenRecording, {}));
    std::optional<desktop::WindowInfo> settings;
    for (const auto& w : desk->windowList({.onScreenOnly = true})) {
        if (w.title == "Privacy & Security") settings = w;
    }
    ASSERT_TRUE(settings);
    std::optional<desktop::Rect> name;
    // Held in a variable because the loop below runs over a part of it. Looping straight over the
    // result of the call could leave that part without its owner.
    const auto trees = dialogTrees(*desk);
    for (const auto& node : trees[0]["tree"]["children"]) {
        if (node.value("role", "") == "AXStaticText" && node.value("label", "") == "Self") {
            const auto& f = node["frame"];
            name = desktop::Rect{f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>()};
        }
    }
    ASSERT_TRUE(name) << trees.dump();
    // The icon's corner, left of the name: clear of the tile's letter.
    const int x = int(name->minX() - 28 + 5), y = int(name->midY() - 10 + 5);
    // Takes a new picture each time and reads one pixel, 23 points left of the name and 5 above
    // its middle. At scale 1 a point is a pixel, so the frame from the tree can be used as it is.
    auto shown = [&] {
        auto picture = desk->captureWindow(settings->number, 1);
        EXPECT_TRUE(picture.has_value());
        return picture ? picture->argb(x, y) : 0u;
    };
    const auto tile = shown();
    // The opaque grey of the plain tile. Self registered without a bundle path, so there is no
    // bundle icon to show in its place.
    EXPECT_EQ(tile, 0xFF8E8E93u) << std::hex << tile;

    auto red = graphics::Image::create(32, 32);
    graphics::Canvas(red).clear(graphics::Color::hex(0xFF0000));
    ASSERT_TRUE(desk->setApplicationIconImage(*red.encodePNG()));
    EXPECT_EQ(shown(), 0xFFFF0000u) << std::hex << shown();
    // Bytes that are no picture are refused, and the icon set before stays, as the next line
    // checks.
    EXPECT_FALSE(desk->setApplicationIconImage(std::vector<std::uint8_t>{1, 2, 3})) << "no picture";
    EXPECT_EQ(shown(), 0xFFFF0000u);
    // Setting nothing withdraws the icon, and the row goes back to the tile it showed at the
    // start.
    ASSERT_TRUE(desk->setApplicationIconImage(std::nullopt));
    EXPECT_EQ(shown(), tile);
}

// Every page and prompt keeps its controls inside the window and apart.
TEST(SystemDialogs, ControlsLieInsideTheWindowAndApart) {
    using desktop::Permission;
    std::vector<Dialog> dialogs;
    for (Permission kind : {Permission::screenRecording, Permission::automation, Permission::accessibility}) {
        dialogs.push_back(promptDialog({.app = "Tarnhollow", .permission = kind, .target = "Safari"}));
        // No row, one row, and three rows that belong to two apps. With the prompt this makes four
        // dialogs for each of the three permissions.
        for (std::size_t count : {0u, 1u, 3u}) {
            SettingsPage page{.page = kind};
            for (std::size_t i = 0; i < count; ++i) {
                // The first two rows have controller "a" and the third "b", so the longest page
                // has a group of two and a second group. On the Automation page the targets t0, t1
                // and t2 keep the rows apart.
                page.switches.push_back({.controller = i < 2 ? "a" : "b", .controllerName = "A",
                                         .target = kind == Permission::automation ? "t" + std::to_string(i) : "",
                                         .targetName = "T"});
            }
            dialogs.push_back(settingsDialog(page));
        }
    }
    for (const auto& dialog : dialogs) {
        std::vector<desktop::Rect> controls;
        for (const auto& element : dialog.elements) {
            const auto& f = element.frame;
            // Every element must fit in the window, text included, since whatever lies outside is
            // cut off.
            EXPECT_TRUE(f.minX() >= 0 && f.minY() >= 0 && f.maxX() <= dialog.size.width &&
                        f.maxY() <= dialog.size.height)
                << dialog.identifier << " " << element.label;
            // Just the controls that can be pressed are compared with each other: where two of
            // them overlap, a click could reach the wrong one.
            if (element.pressable()) controls.push_back(f);
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Starts after i, so each pair is compared once and no control with itself: three
            // controls give the pairs 0-1, 0-2 and 1-2.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(controls[i].intersects(controls[j])) << dialog.identifier;
            }
        }
    }
    // Automation asks with "Don’t Allow" and "Allow"; Screen Recording with
    // "Open System Settings" and "Deny".
    auto labels = [](const Dialog& dialog) {
        // Labels keep the order of the dialog's elements, so the checks below fix the order of the
        // buttons as well as their words.
        std::vector<std::string> found;
        for (const auto& element : dialog.elements) {
            if (element.pressable()) found.push_back(element.label);
        }
        return found;
    };
    EXPECT_THAT(labels(promptDialog({.app = "A", .permission = Permission::automation, .target = "B"})),
                ::testing::ElementsAre("Don\u2019t Allow", "Allow"));
    EXPECT_THAT(labels(promptDialog({.app = "A", .permission = Permission::screenRecording})),
                ::testing::ElementsAre("Open System Settings", "Deny"));
}

}  // namespace
}  // namespace tarnhollow::desktopsim
