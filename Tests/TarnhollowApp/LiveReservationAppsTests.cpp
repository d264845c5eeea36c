// Opening a reserved app when its reservation starts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowApp/LiveReservationApps.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using ::testing::ElementsAre;

class LiveReservationAppsTest : public ::testing::Test {
protected:
    void install(const std::string& bundleID, const std::string& name) {
        desktop::InstalledApp app;
        app.bundleID = bundleID;
        app.name = name;
        app.bundlePath = "/Applications/" + name + ".app";
        app.windows = {desktop::NewWindow{}};
        ASSERT_TRUE(desk->install(app));
    }
    bool open(const std::string& bundleID) {
        std::optional<bool> opened;
        bool done = false;
        auto opening = apps.open(bundleID);
        dispatch::detail::storeResult(std::move(opening), &opened, &done).detach();
        for (int step = 0; step < 100 && !done; ++step) clock.advance(0.2);
        EXPECT_TRUE(done);
        return opened.value_or(false);
    }
    std::optional<desktop::RunningApp> running(const std::string& bundleID) {
        for (const auto& app : desk->runningApps()) {
            if (app.bundleID == bundleID && !app.terminated) return app;
        }
        return std::nullopt;
    }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::vector<std::string> lines;
    LiveReservationApps apps{LiveReservationApps::Options{desk, [this](const std::string& l) { lines.push_back(l); }}};
};

TEST_F(LiveReservationAppsTest, AnInstalledAppIsOpenedAndARunningOneLeftWhereItIs) {
    install("com.example.notes", "Notes");
    install("com.example.mail", "Mail");
    EXPECT_TRUE(apps.isInstalled("com.example.notes"));
    EXPECT_FALSE(apps.isInstalled("com.example.none"));

    EXPECT_TRUE(open("com.example.notes"));
    ASSERT_TRUE(running("com.example.notes"));
    ASSERT_TRUE(desk->launch("com.example.mail", desktop::OpenOptions{true, {}}));
    EXPECT_TRUE(open("com.example.notes")) << "already running";
    EXPECT_TRUE(running("com.example.mail")->active) << "a running app is not brought forward";
    EXPECT_THAT(lines, ElementsAre("reservations: opening com.example.notes"));

    EXPECT_FALSE(open("com.example.none"));
    EXPECT_EQ(lines.size(), 1u) << "a missing app is not logged";
}

}  // namespace
}  // namespace tarnhollow::app
