/*
 * Answers whether a browser may be read and driven, and asks for that permission when told to. The
 * bundle identifier picks one of two routes: Accessibility, which is granted to this app as a
 * whole, or automation, which is granted per browser. State queries never prompt; a request may
 * launch the browser, prompt and then wait without blocking the main thread. Accessibility
 * requests also set a process-wide flag that later state queries depend on.
 */
#include "TarnhollowApp/LivePermissions.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/ScriptingBridge/ScriptingBridge.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
using core::BrowserAccess;

namespace {
// Shared by all instances and not stored, so a new process starts as never having asked.
bool asked = false;
}

bool LivePermissions::askedAccessibility() { return asked; }
void LivePermissions::forgetAskingForTests() { asked = false; }

// Fills each empty option, so the other methods use them without checking.
LivePermissions::LivePermissions(Options options) : options_(std::move(options)) {
    if (!options_.desktop) options_.desktop = platform::desktop::sharedDesktop();
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
    if (!options_.note) options_.note = [](const std::string& line) { engine::log(line); };
}

bool LivePermissions::needsAccessibility(const std::string& bundleID) { return bundleID.starts_with("org.mozilla."); }

// 0 means allowed and -1743 refused. Other codes, such as -1744 (consent still needed) and -600
// (not running), stay undetermined, so the person can still be asked.
BrowserAccess LivePermissions::fromAutomationStatus(int status) {
    switch (status) {
        case 0: return BrowserAccess::granted;
        case -1743: return BrowserAccess::denied;
        default: return BrowserAccess::notDetermined;  // not asked, not running, or unknown
    }
}

BrowserAccess LivePermissions::access(const core::BrowserRef& browser) { return access(browser.bundleID); }

BrowserAccess LivePermissions::access(const std::string& bundleID) {
    // The Accessibility route also requires the browser to be in the engine's table; other
    // identifiers go to the automation query.
    if (engine::BrowserApp::with(bundleID) && needsAccessibility(bundleID)) {
        if (platform::accessibility::isProcessTrusted(options_.desktop)) return BrowserAccess::granted;
        // The trust check says only yes or no, so the flag decides what a no means.
        return asked ? BrowserAccess::denied : BrowserAccess::notDetermined;
    }
    // The last argument, false, means the query doesn't prompt.
    return fromAutomationStatus(platform::scripting::determinePermissionToAutomate(options_.desktop, bundleID, false));
}

bool LivePermissions::runs(const std::string& bundleID) {
    for (const auto& app : options_.desktop->runningApps()) {
        if (app.bundleID == bundleID && !app.terminated) return true;
    }
    return false;
}

// Gives false when the browser is not installed or fails to open. Success means only that the open
// call worked; the caller waits for the process itself.
core::Task<bool> LivePermissions::launchInBackground(std::string bundleID) {
    auto installed = options_.desktop->installedApp(bundleID);
    if (!installed) co_return false;
    platform::desktop::OpenOptions open;
    open.activates = false;
    co_return options_.desktop->openApplication(installed->bundlePath, open).has_value();
}

core::Task<BrowserAccess> LivePermissions::requestAccessibility() {
    // Set before the prompt, so a state query made during the wait below already reads as denied
    // until trust is given.
    asked = true;
    // The desktop's prompt sends the person to the settings, where they
    // switch the app on; a minute at most.
    if (platform::accessibility::isProcessTrustedWithOptions(options_.desktop, {.prompt = true})) {
        co_return BrowserAccess::granted;
    }
    // 120 polls of 0.5 seconds make the minute. Trust is read again after each pause, so a switch
    // turned on partway ends the wait early.
    for (int poll = 0; poll < 120; ++poll) {
        (void)co_await dispatch::sleepFor(0.5);
        if (platform::accessibility::isProcessTrusted(options_.desktop)) co_return BrowserAccess::granted;
    }
    // Denied here means not granted in time; a later state query still reports granted once the
    // app is switched on.
    co_return BrowserAccess::denied;
}

core::Task<BrowserAccess> LivePermissions::request(core::BrowserRef browser) {
    const std::string bundleID = browser.bundleID;
    if (needsAccessibility(bundleID)) {
        auto asking = requestAccessibility();
        co_return co_await std::move(asking);
    }
    auto desktop = options_.desktop;
    // A query without a prompt finds out whether the browser runs at all. -600 means it doesn't,
    // and only then is it launched.
    if (platform::scripting::determinePermissionToAutomate(desktop, bundleID, false) == -600) {
        auto launching = launchInBackground(bundleID);
        // 40 passes of 0.25 seconds make the ten seconds. If the launch fails the wait is skipped,
        // and the request below is still made.
        if (co_await std::move(launching)) {
            // A prompt needs the browser running; up to ten seconds for it.
            for (int pass = 0; pass < 40 && !runs(bundleID); ++pass) (void)co_await dispatch::sleepFor(0.25);
        }
    }
    // The request may wait for the person to answer the prompt.
    auto asking = dispatch::withContinuation<int>(
        [offload = options_.offload, desktop, bundleID](dispatch::Continuation<int> done) {
            // The blocking call goes to the offload worker, and its raw status resumes this
            // coroutine. The closure holds its own reference to the desktop, so the desktop
            // outlives the call.
            offload([desktop, bundleID, done]() mutable {
                done.resume(platform::scripting::determinePermissionToAutomate(desktop, bundleID, true));
            });
        });
    const int status = co_await asking;
    co_return fromAutomationStatus(status);
}

void LivePermissions::openSettings(const core::BrowserRef& browser) {
    const bool accessibility = needsAccessibility(browser.bundleID);
    using platform::desktop::Permission;
    const bool opened = options_.desktop->openSettings(accessibility ? Permission::accessibility : Permission::automation,
                                                       accessibility ? std::string() : browser.bundleID);
    // Where the desktop has no settings window, the log says what to allow.
    if (opened) return;
    // Names the browser only for automation, because Accessibility is allowed for this app and not
    // per browser.
    options_.note(std::string("permissions: allow ") +
                  (accessibility ? "Accessibility" : "Automation of " + browser.name) + " (" +
                  (accessibility ? accessibilitySettings : automationSettings) + ")");
}

std::vector<core::BrowserRef> LivePermissions::installedBrowsers() {
    std::vector<core::BrowserRef> found;
    // Firefox-family browsers too: the tour asks for their Accessibility.
    for (const auto& browser : engine::BrowserApp::all()) {
        // Browsers that are not installed are skipped; the rest keep the order of the engine's
        // table.
        if (!options_.desktop->installedApp(browser.bundleID)) continue;
        found.push_back(core::BrowserRef{browser.bundleID, browser.name, browser.fullName});
    }
    return found;
}

}  // namespace tarnhollow::app
