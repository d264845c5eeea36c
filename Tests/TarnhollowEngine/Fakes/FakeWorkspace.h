#pragma once
// A workspace whose running apps are whatever the test lists, for the cases a
// real (simulated) desktop cannot stage: a process id taken over by another
// app, an activation policy that changes under a running app.

#include <vector>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine::testing {

class FakeWorkspace : public platform::desktop::Workspace {
public:
    using RunningApp = platform::desktop::RunningApp;

    std::vector<RunningApp> apps;

    std::vector<RunningApp> runningApps() override { return apps; }
    std::optional<RunningApp> app(platform::desktop::Pid pid) override {
        for (const auto& a : apps) {
            if (a.pid == pid) return a;
        }
        return std::nullopt;
    }
    std::optional<RunningApp> frontmostApp() override {
        for (const auto& a : apps) {
            if (a.active) return a;
        }
        return std::nullopt;
    }
    bool hide(platform::desktop::Pid) override { return false; }
    bool unhide(platform::desktop::Pid) override { return false; }
    bool activate(platform::desktop::Pid) override { return false; }
    bool terminate(platform::desktop::Pid) override { return false; }
    bool forceTerminate(platform::desktop::Pid) override { return false; }
    std::optional<platform::desktop::InstalledApp> installedApp(const std::string&) override { return std::nullopt; }
    std::expected<RunningApp, platform::desktop::DesktopError> openApplication(
        const std::string&, const platform::desktop::OpenOptions&) override {
        return std::unexpected(platform::desktop::DesktopError{"not in the fake"});
    }
    std::expected<RunningApp, platform::desktop::DesktopError> registerSelf(
        const platform::desktop::SelfRegistration&) override {
        return std::unexpected(platform::desktop::DesktopError{"not in the fake"});
    }
    bool setActivationPolicy(platform::desktop::ActivationPolicy) override { return false; }
    platform::desktop::Subscription subscribe(std::function<void(const platform::desktop::Notification&)>) override {
        return {};
    }
};

}  // namespace tarnhollow::engine::testing
