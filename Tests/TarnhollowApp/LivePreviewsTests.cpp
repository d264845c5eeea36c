// Window previews: which window a target names, the picture's size, the
// Screen Recording permission and how long one window list serves.

#include <unistd.h>

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowApp/LivePreviews.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using core::PreviewTarget;
using ::testing::ElementsAre;

desktop::WindowInfo window(desktop::WindowNumber number, desktop::Pid pid, std::string title,
                           desktop::Rect bounds = {0, 0, 800, 600}, desktop::Level level = 0) {
    return desktop::WindowInfo{number, pid, level, bounds, 1.0, true, std::move(title)};
}

TEST(LivePreviewsRules, AWindowTitleFitsItsFrontTabExactlyOrBeforeASeparator) {
    for (const auto& [title, fits] : std::vector<std::pair<std::string, bool>>{{"Inbox", true},
                                                                               {"Inbox - Mail", true},
                                                                               {"Inbox \u2014 Mail", true},
                                                                               {"Inbox (3)", false},
                                                                               {"Inboxes", false},
                                                                               {"inbox", false},
                                                                               {"Inbox -Mail", false},
                                                                               {"", false}}) {
        EXPECT_EQ(LivePreviews::titleFits(title, "Inbox"), fits) << title;
    }
}

TEST(LivePreviewsRules, PicturesKeepProportionNeverGrowAndDoubleForPixels) {
    using Size = std::optional<std::pair<int, int>>;
    EXPECT_EQ(LivePreviews::pixelSize(1440, 900, 720), Size({1440, 900}));
    EXPECT_EQ(LivePreviews::pixelSize(400, 300, 720), Size({800, 600}));
    EXPECT_EQ(LivePreviews::pixelSize(900, 1440, 720), Size({900, 1440}));
    EXPECT_EQ(LivePreviews::pixelSize(10000, 100, 720), Size({1440, 14}));
    EXPECT_EQ(LivePreviews::pixelSize(100000, 10, 720), Size({1440, 1})) << "never below one pixel";
    EXPECT_EQ(LivePreviews::pixelSize(INFINITY, 100, 720), std::nullopt);
}

// The target is process 10 ("com.example.Mail"); process 11 is another copy.
class PickTest : public ::testing::Test {
protected:
    LivePreviews::Pick pick(PreviewTarget target, std::optional<std::string> bundleID = "com.example.Mail") {
        return LivePreviews::pick(target, bundleID, content, [this] {
            ++rankReads;
            return ranks;
        });
    }
    std::optional<desktop::WindowNumber> picked(PreviewTarget target) {
        auto result = pick(std::move(target));
        return result.window ? std::optional(result.window->number) : std::nullopt;
    }

    LivePreviews::Content content{{}, {{10, "com.example.Mail"}, {11, "com.example.Mail"}, {12, "com.example.Other"}}};
    LivePreviews::Ranks ranks;
    int rankReads = 0;
};

TEST_F(PickTest, SmallWindowsAndPanelsAreNeverPicked) {
    content.windows = {window(1, 10, "Inbox", {0, 0, 99.5, 600}), window(2, 10, "Inbox", {0, 0, 800, 79}),
                       window(3, 10, "Inbox", {0, 0, 800, 600}, 3)};
    for (const auto& title : std::vector<std::optional<std::string>>{"Inbox", std::nullopt}) {
        auto result = pick({10, title, 1});
        EXPECT_FALSE(result.window);
        EXPECT_EQ(result.reason, "it has no window on this Space");
    }
}

TEST_F(PickTest, TitledTargetsCountMatchesAcrossCopiesOfTheApp) {
    content.windows = {window(1, 10, "Inbox - Mail"), window(2, 10, "Drafts"), window(3, 11, "Inbox"),
                       window(4, 12, "Inbox")};
    EXPECT_EQ(picked({10, "Inbox", 1}), 1u);
    EXPECT_EQ(picked({10, "Drafts", 1}), 2u);
    EXPECT_EQ(picked({11, "Drafts", 1}), 2u) << "found in the other copy when its own windows have none";

    content.windows.push_back(window(5, 10, "Inbox \u2014 Mail"));
    EXPECT_EQ(pick({10, "Inbox", 1}, std::nullopt).reason, "its front tab's title fits 2 windows");
    EXPECT_EQ(pick({10, "Inbox", 1}).reason, "its front tab's title fits 3 windows");

    EXPECT_EQ(pick({10, "Outbox", 1}).reason, "its front tab's title fits none of its 4 window(s) on this Space");
    EXPECT_EQ(rankReads, 0) << "the window order matters only without a title";
}

TEST_F(PickTest, UntitledTargetsTakeTheFrontWindowOnly) {
    content.windows = {window(1, 10, "A"), window(2, 10, "B"), window(3, 10, "C")};
    ranks = {{2, 0}, {3, 1}};
    EXPECT_EQ(picked({10, std::nullopt, 1}), 2u);
    EXPECT_EQ(picked({10, "", 1}), 2u);
    ranks.clear();
    EXPECT_EQ(picked({10, std::nullopt, 1}), 1u) << "listed order when the window server names none";
    auto second = pick({10, std::nullopt, 2});
    EXPECT_FALSE(second.window);
    EXPECT_EQ(second.reason, "not its front window");
}

// ---- Captures on the simulated desktop ---------------------------------------------

class LivePreviewsTest : public ::testing::Test {
protected:
    desktop::Pid start(const std::string& bundleID, const std::string& name, std::vector<desktop::NewWindow> windows) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = name;
        app.bundlePath = "/Applications/" + name + ".app";
        app.windows = std::move(windows);
        EXPECT_TRUE(desk->install(app));
        auto running = desk->launch(bundleID, desktop::OpenOptions{});
        EXPECT_TRUE(running.has_value());
        return running ? running->pid : 0;
    }
    void allow() {
        ASSERT_TRUE(
            desk->setPermission(::getpid(), desktop::Permission::screenRecording, desktop::PermissionState::granted));
    }
    std::optional<core::WindowImage> capture(PreviewTarget target) { return captureWith(previews, std::move(target)); }
    std::optional<core::WindowImage> captureWith(LivePreviews& adapter, PreviewTarget target,
                                                 dispatch::CancellationToken cancelled = {}) {
        std::optional<std::optional<core::WindowImage>> result;
        bool done = false;
        auto capturing = adapter.capture(std::move(target), 720, std::move(cancelled));
        dispatch::detail::storeResult(std::move(capturing), &result, &done).detach();
        clock.settle();
        EXPECT_TRUE(done);
        return result.value_or(std::nullopt);
    }
    static desktop::NewWindow newWindow(std::string title, double width, double height) {
        return desktop::NewWindow{{40, 60, width, height}, 0, 1.0, true, std::move(title)};
    }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::vector<std::string> lines;
    bool terminated = false;
    LivePreviews previews{LivePreviews::Options{desk, [](std::function<void()> work) { work(); },
                                                [this](const std::string& line) { lines.push_back(line); },
                                                [this] { terminated = true; }, std::string("/opt/tarnhollow/bin")}};
};

TEST_F(LivePreviewsTest, AWindowIsPicturedWithinTheSizeAsked) {
    allow();
    const auto mail = start("com.example.Mail", "Mail", {newWindow("Inbox", 1440, 900), newWindow("Drafts", 400, 300)});
    auto large = capture({mail, "Inbox", 1});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 1440);
    EXPECT_EQ(large->height, 900);
    ASSERT_EQ(large->rgba.size(), 1440u * 900u * 4u);
    EXPECT_EQ(large->rgba[(450u * 1440u + 720u) * 4u + 3u], 255) << "the window's body is opaque";

    auto small = capture({mail, "Drafts", 1});
    ASSERT_TRUE(small);
    EXPECT_EQ(std::pair(small->width, small->height), std::pair(800, 600));
    EXPECT_THAT(lines, ElementsAre("previews: Mail windows captured", "previews: Mail windows captured"))
        << "each line goes to the log-once sink";
}

TEST_F(LivePreviewsTest, WithoutScreenRecordingNothingIsCaptured) {
    const auto mail = start("com.example.Mail", "Mail", {newWindow("Inbox", 200, 150)});
    EXPECT_FALSE(previews.isAllowed());
    EXPECT_FALSE(capture({mail, "Inbox", 1}));
    EXPECT_FALSE(capture({mail, std::nullopt, 1}));
    EXPECT_THAT(lines, ElementsAre("previews: Screen Recording isn't allowed for this copy",
                                   "previews: Screen Recording isn't allowed for this copy"));

    previews.requestAccess();
    EXPECT_FALSE(previews.isAllowed()) << "asking only shows the prompt";
    allow();
    EXPECT_TRUE(previews.isAllowed());
    EXPECT_TRUE(capture({mail, "Inbox", 1}));
}

TEST_F(LivePreviewsTest, OneWindowListServesCapturesForTwoSeconds) {
    allow();
    const auto mail = start("com.example.Mail", "Mail", {newWindow("Inbox", 200, 150)});
    ASSERT_TRUE(capture({mail, "Inbox", 1}));
    clock.advance(1.5);
    ASSERT_TRUE(desk->openWindow(mail, newWindow("Later", 200, 150)));
    EXPECT_FALSE(capture({mail, "Later", 1}));
    EXPECT_EQ(
        lines.back(),
        "previews: no picture of a Mail window: its front tab's title fits none of its 1 window(s) on this Space");
    clock.advance(0.5);
    EXPECT_TRUE(capture({mail, "Later", 1}));
}

// A capture its caller cancelled gives no picture and says nothing more:
// cancelled before it looks for the window, or while the picture is made.
TEST_F(LivePreviewsTest, ACancelledCaptureGivesNoPicture) {
    allow();
    const auto mail = start("com.example.Mail", "Mail", {newWindow("Inbox", 200, 150)});
    dispatch::CancellationSource before;
    before.cancel();
    EXPECT_FALSE(captureWith(previews, {mail, "Inbox", 1}, before.token()));
    EXPECT_TRUE(lines.empty()) << lines.front();

    std::vector<std::function<void()>> held;
    LivePreviews holding{LivePreviews::Options{desk, [&held](std::function<void()> work) { held.push_back(work); },
                                               [this](const std::string& line) { lines.push_back(line); }}};
    dispatch::CancellationSource during;
    std::optional<std::optional<core::WindowImage>> result;
    bool done = false;
    auto capturing = holding.capture({mail, "Inbox", 1}, 720, during.token());
    dispatch::detail::storeResult(std::move(capturing), &result, &done).detach();
    clock.settle();
    ASSERT_EQ(held.size(), 1u) << "the picture is being made";
    during.cancel();
    held.front()();
    clock.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_THAT(lines, ElementsAre("previews: Mail windows captured"));

    EXPECT_TRUE(capture({mail, "Inbox", 1})) << "an uncancelled capture still pictures the window";
}

TEST_F(LivePreviewsTest, AnUnknownProcessIsNamedAsAnApp) {
    allow();
    EXPECT_FALSE(capture({999999, std::nullopt, 1}));
    EXPECT_THAT(lines, ElementsAre("previews: no picture of a an app window: it has no window on this Space"));
}

TEST_F(LivePreviewsTest, RelaunchAsksTheAppToQuit) {
    previews.relaunch();
    EXPECT_TRUE(terminated);
}

}  // namespace
}  // namespace tarnhollow::app
