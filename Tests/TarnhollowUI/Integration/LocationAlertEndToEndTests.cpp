// A copy of the app started from where it must not run (here the randomized
// read-only copy the system runs a quarantined download from) shows the
// platform's alert on the desktop, in front with a Dock icon, and quits once
// the person presses its one button; nothing else of the app appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TarnhollowUI/Integration/AppOnDesktop.h"
#include "TarnhollowUI/Panels/AlertWindow.h"

namespace tarnhollow::ui {
namespace {

class LocationAlertEndToEnd : public uitest::AppOnDesktop {
protected:
    // A copy of the build's bundle under `folder` of the test's home: its
    // information, the executable linked in (or copied).
    void launchFrom(const std::filesystem::path& folder) {
        const auto bundle = home.path() / folder / "Tarnhollow.app";
        std::filesystem::create_directories(bundle / "bin");
        std::error_code error;
        std::filesystem::copy_file(testing::builtExecutable("Tarnhollow.app/Info.json"), bundle / "Info.json", error);
        ASSERT_FALSE(error) << error.message();
        bundledExecutable = bundle / "bin" / "tarnhollow";
        const auto built = testing::builtExecutable("Tarnhollow.app/bin/tarnhollow");
        std::filesystem::create_hard_link(built, bundledExecutable, error);
        if (error) std::filesystem::copy_file(built, bundledExecutable, error);
        ASSERT_FALSE(error) << error.message();
        launch();
    }
    // Whether the app's process has ended, and how.
    std::optional<int> exitStatus() {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(LocationAlertEndToEnd, ARandomizedCopyOfADownloadShowsTheAlertAndQuitsOnItsButton) {
    serve(R"({"installed": [], "running": []})");
    if (HasFatalFailure()) return;
    launchFrom(std::filesystem::path("AppTranslocation") / "6D1E2F" / "d");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitFor(alertWindowIdentifier, "alert-title", "Move Tarnhollow to Applications")) << [&] {
        printLog();
        return "no alert";
    }();
    EXPECT_TRUE(shows(alertWindowIdentifier, "alert-text",
                      "Drag Tarnhollow into your Applications folder, then open it from there. It can\u2019t run from "
                      "the disk image or a download folder."));
    EXPECT_TRUE(shows(alertWindowIdentifier, "alert-button", "Quit"));
    const auto app = [&]() -> std::optional<platform::desktop::RunningApp> {
        for (const auto& running : desk->runningApps()) {
            if (running.pid == pid) return running;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->policy, platform::desktop::ActivationPolicy::regular) << "no Dock icon for the alert";
    EXPECT_TRUE(app->active) << "the alert's app is not in front";
    EXPECT_FALSE(window("tarnhollow-status-item")) << "the app started beside its alert";

    // The alert takes its clicks once it has faded in.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(matchesCommittedScreen("location-alert-desktop"));
    click(alertWindowIdentifier, "alert-button");
    EXPECT_TRUE(waitUntil([&] { return exitStatus() == 0; }, 20)) << "the app did not quit with status 0";
}

}  // namespace
}  // namespace tarnhollow::ui
