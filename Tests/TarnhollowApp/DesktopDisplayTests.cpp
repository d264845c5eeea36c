/*
 * Checks, against a simulated desktop, how display settings reach views, when a window counts as
 * showing and which apps have icons. A settings change goes through a follower to the process-wide
 * display options, to a listener and to a keeper, which passes it on to the view hosts that follow
 * it. Settings already in force apply as the follower is made; for later changes the tests drain
 * the main run loop first. Hosts are rendered before the text their views wrote is compared.
 */
#include "TarnhollowApp/DesktopDisplay.h"

#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Controls.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace views = platform::views;
using platform::dispatch::RunLoop;

class DesktopDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::InstalledApp notes;
        notes.bundleID = "com.example.notes";
        notes.name = "Notes";
        notes.bundlePath = "/Applications/Notes.app";
        desk->install(notes);
        desk->registerSelf({.bundleID = "io.example.self", .name = "Self"});
    }
    // An own window shown at a frame.
    desktop::WindowNumber window(desktop::Rect frame) {
        auto number = desk->createWindow({.bounds = frame});
        // Each new window goes in front of the earlier ones, which the covering test relies on.
        // The check is an EXPECT because a gtest ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(number && desk->orderFront(*number));
        return number.value_or(0);
    }

    platform::dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    // The options are shared by the whole process, so settings left by one test could otherwise
    // reach the next.
    views::ScopedDisplayOptions restore{false, false, false};
};

// What a followed window's views read of the settings, in one text.
struct DisplaySettingsReader final : views::ComponentOf<DisplaySettingsReader> {
    // Only the pointer is kept, so the string must outlive the host that renders this view.
    explicit DisplaySettingsReader(std::string* read) : read(read) {}
    std::string* read;
    views::View body() const override {
        // The text before the bar comes from the host's own environment, the text after it from
        // the shared options, so a host that no longer follows shows a difference between the two.
        // Each word brings its own space, hence the two spaces after the bar in the expected
        // texts.
        const auto& env = environment();
        const auto& options = views::DisplayOptions::shared();
        *read = std::string(env.colorScheme == views::ColorScheme::dark ? "dark" : "light") +
                (env.increaseContrast ? " contrast" : "") + (env.reduceTransparency ? " opaque" : "") +
                (env.reduceMotion ? " still" : "") + " | " + (options.increaseContrast() ? " contrast" : "") +
                (options.reduceTransparency() ? " opaque" : "") + (options.reduceMotion() ? " still" : "");
        return views::Text(*read);
    }
};

TEST_F(DesktopDisplayTest, SettingsReachTheOptionsAndEveryFollowingWindowAtOnceAndOnEachChange) {
    desktop::DesktopSettings dark{.appearance = desktop::Appearance::dark,
                                  .reduceMotion = true,
                                  .reduceTransparency = false,
                                  .increaseContrast = true};
    // Changed before the follower exists, so the checks right after its construction prove that it
    // takes over the current settings without a drain.
    desk->changeSettings(dark);
    ui::DisplayEnvironment keeper;
    std::vector<desktop::DesktopSettings> heard;
    DisplaySettingsFollower follower(
        desk, [&](const desktop::DesktopSettings& s) { heard.push_back(s); }, keeper);
    auto& options = views::DisplayOptions::shared();
    EXPECT_TRUE(options.reduceMotion());
    EXPECT_FALSE(options.reduceTransparency());
    EXPECT_TRUE(options.increaseContrast());

    // A window made now draws its first frame with them; a backdrop stays dark.
    std::string window, backdrop;
    views::ViewHost host(DisplaySettingsReader(&window), {200, 40}, 2, keeper.environment());
    // The returned handle keeps the host following; the environment passed above covers only the
    // first frame.
    auto following = keeper.follow(host);
    views::EnvironmentValues backdropBase;
    views::ViewHost dim(DisplaySettingsReader(&backdrop), {200, 40}, 2,
                        keeper.environment(backdropBase, ui::DisplayEnvironment::Scheme::alwaysDark));
    auto dimFollowing = keeper.follow(dim, backdropBase, ui::DisplayEnvironment::Scheme::alwaysDark);
    host.render();
    dim.render();
    EXPECT_EQ(window, "dark contrast still |  contrast still");
    EXPECT_EQ(backdrop, "dark contrast still |  contrast still");

    // A change the person makes later follows; a clipboard change is no news.
    desktop::DesktopSettings light{.reduceTransparency = true};
    // Every field differs from `dark`, so each option has to flip, and a value left over from
    // before would show.
    desk->changeSettings(light);
    desk->setClipboardText("hello");
    RunLoop::main().drain();
    host.render();
    dim.render();
    EXPECT_FALSE(options.reduceMotion());
    EXPECT_TRUE(options.reduceTransparency());
    EXPECT_FALSE(options.increaseContrast());
    EXPECT_EQ(follower.current(), light);
    // `dark` is heard although it was set before the follower was made; the clipboard change adds
    // no third entry.
    EXPECT_EQ(heard, (std::vector<desktop::DesktopSettings>{dark, light}));
    EXPECT_EQ(window, "light opaque |  opaque");
    // The fixed scheme holds only the colour: the backdrop stays dark but still takes the new
    // transparency and drops contrast and stillness.
    EXPECT_EQ(backdrop, "dark opaque |  opaque");

    // A window that stopped following keeps what it had.
    following = {};
    // Replacing the handle ended the first host's following; the one left is the backdrop's.
    EXPECT_EQ(keeper.followers(), 1u);
    desk->changeSettings(dark);
    RunLoop::main().drain();
    host.render();
    // The environment before the bar is still that of `light`, while the shared options after it
    // have moved on to `dark`.
    EXPECT_EQ(window, "light opaque |  contrast still");
}

TEST_F(DesktopDisplayTest, FollowerStopsWhenGone) {
    ui::DisplayEnvironment keeper;
    { DisplaySettingsFollower follower(desk, {}, keeper); }
    // The follower ended with its block, so even after the drain neither the options nor the
    // keeper may take this change.
    desk->changeSettings({.reduceMotion = true});
    RunLoop::main().drain();
    EXPECT_FALSE(views::DisplayOptions::shared().reduceMotion());
    EXPECT_FALSE(keeper.settings().reduceMotion);
}

TEST_F(DesktopDisplayTest, WindowShowsUnlessHiddenOrWhollyCovered) {
    // Spans x 100 to 300 and y 100 to 200. The left cover reaches x 90 to 210 and leaves 210 to
    // 300 in view; the right one, x 200 to 320, closes that gap. Both span y 90 to 210.
    auto own = window({100, 100, 200, 100});
    EXPECT_TRUE(windowShows(*desk, own));
    // Two windows in front that together cover it leave nothing to see.
    auto left = window({90, 90, 120, 120});
    EXPECT_TRUE(windowShows(*desk, own));
    auto right = window({200, 90, 120, 120});
    EXPECT_FALSE(windowShows(*desk, own));
    // A clear window in front hides nothing.
    desk->setAlpha(right, 0);
    EXPECT_TRUE(windowShows(*desk, own));
    // Opaque again, so the window is covered once more and only the new order can make it show.
    desk->setAlpha(right, 1);
    // Brought to the front it shows again; ordered out or unknown it does not.
    desk->orderFront(own);
    EXPECT_TRUE(windowShows(*desk, own));
    desk->orderOut(own);
    EXPECT_FALSE(windowShows(*desk, own));
    // 0 is also what the fixture's window() gives when no window could be made.
    EXPECT_FALSE(windowShows(*desk, 0));
    EXPECT_FALSE(windowShows(*desk, 999999));
    (void)left;
}

TEST_F(DesktopDisplayTest, IconsOfInstalledAppsOnly) {
    auto source = desktopIconSource(desk);
    auto icon = source("com.example.notes", 64);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 64);
    EXPECT_EQ(icon->pixel(32, 6).alpha, 1);  // the tile
    EXPECT_EQ(icon->pixel(1, 1).alpha, 0);   // its rounded corner
    EXPECT_FALSE(source("com.example.unknown", 64));
    std::weak_ptr<desktop::Desktop> gone;
    {
        auto other = desktopsim::makeInProcessDesktop();
        gone = other;
    }
    // The source is handed a weak pointer whose desktop went with the block above, and it must
    // answer with no icon.
    EXPECT_FALSE(desktopIconSource(gone)("com.example.notes", 64));
}

}  // namespace
}  // namespace tarnhollow::app
