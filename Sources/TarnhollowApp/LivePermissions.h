// The browser permissions a session needs. Firefox-family browsers
// ("org.mozilla." identifiers) are read and driven through Accessibility,
// every other browser through automation (Apple events), both kept by the
// desktop. The adapter reports the state without asking, asks (opening a
// browser that is not running in the background first, so that its
// automation prompt can be shown), says where the permission is granted, and
// lists the installed browsers of the engine's table.
//
// Main thread only; the blocking automation request runs off it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

class LivePermissions final : public core::PermissionService {
public:
    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        // Runs blocking work away from the main thread; the shared pool when empty.
        std::function<void(std::function<void()>)> offload;
        // What "open settings" says where the desktop has no settings
        // window to open; the app's log when empty.
        std::function<void(const std::string&)> note;
    };

    LivePermissions() : LivePermissions(Options{}) {}
    explicit LivePermissions(Options options);

    core::BrowserAccess access(const core::BrowserRef& browser) override;
    core::Task<core::BrowserAccess> request(core::BrowserRef browser) override;
    void openSettings(const core::BrowserRef& browser) override;
    std::vector<core::BrowserRef> installedBrowsers() override;

    // The state of one browser's permission, without asking.
    core::BrowserAccess access(const std::string& bundleID);
    // An automation answer (0, -1743, -1744, -600, other) as the core's state.
    static core::BrowserAccess fromAutomationStatus(int status);
    static bool needsAccessibility(const std::string& bundleID);

    static constexpr const char* accessibilitySettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr const char* automationSettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

    // Whether Accessibility was asked for in this process, which tells a
    // refusal from a question never asked.
    static bool askedAccessibility();
    static void forgetAskingForTests();

private:
    core::Task<core::BrowserAccess> requestAccessibility();
    core::Task<bool> launchInBackground(std::string bundleID);
    bool runs(const std::string& bundleID);

    Options options_;
};

}  // namespace tarnhollow::app
