/*
 * Holds the process-wide set of browser drivers and the defaults that stand in for absent ones.
 * setBrowserDrivers() fills the gaps and swaps the set under a mutex; browserDrivers() copies it
 * out under the same mutex, so drivers run without the lock held. A copy taken earlier keeps its
 * old functions after a new registration.
 */
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"

#include <mutex>

namespace tarnhollow::engine {

std::optional<ChromeSnapshot::Tab> ChromeSnapshot::Window::activeTab() const {
    if (tabs.empty()) return std::nullopt;
    // The size is cast to signed so that a zero or negative index fails the range test. With three
    // tabs, 3 gives tabs[2], while 0 and 4 give the first tab.
    if (activeTabIndex >= 1 && activeTabIndex <= static_cast<std::int64_t>(tabs.size())) {
        return tabs[static_cast<std::size_t>(activeTabIndex - 1)];
    }
    return tabs.front();
}

std::vector<FirefoxAction> firefoxRestoreActions(const FirefoxSnapshot& snapshot,
                                                 const std::set<std::string>& keepMinimized) {
    std::vector<FirefoxAction> actions;
    for (const auto& window : snapshot.windows) {
        if (window.minimized && !keepMinimized.contains(window.id))
            actions.push_back(FirefoxAction::unminimize(window.id));
    }
    return actions;
}

BrowserDrivers unreachableBrowserDrivers() {
    return BrowserDrivers{
        .chrome = [](Pid, double) -> std::unique_ptr<ChromeDriving> { return nullptr; },
        .readFirefox = [](Pid) -> std::expected<FirefoxSnapshot, FirefoxReadError> {
            return std::unexpected(
                FirefoxReadError{FirefoxReadError::Kind::notResponding, "Firefox isn\u2019t reachable"});
        },
        .firefox = [](Pid) -> std::unique_ptr<FirefoxDriving> { return nullptr; },
    };
}

namespace {

struct Registry {
    std::mutex mutex;
    BrowserDrivers drivers = unreachableBrowserDrivers();
};

Registry& registry() {
    // Never deleted, so the registry stays usable while other static objects are destroyed at
    // exit.
    static auto* instance = new Registry;
    return *instance;
}

}  // namespace

BrowserDrivers browserDrivers() {
    std::lock_guard lock(registry().mutex);
    return registry().drivers;
}

void setBrowserDrivers(BrowserDrivers drivers) {
    // An empty std::function throws when called; filling each gap before storing lets callers
    // invoke any member without a test.
    const BrowserDrivers fallback = unreachableBrowserDrivers();
    if (!drivers.chrome) drivers.chrome = fallback.chrome;
    if (!drivers.readFirefox) drivers.readFirefox = fallback.readFirefox;
    if (!drivers.firefox) drivers.firefox = fallback.firefox;
    std::lock_guard lock(registry().mutex);
    registry().drivers = std::move(drivers);
}

namespace {
// Shared by the optional calls below. It is a plain failure, not a race, so callers don't take it
// as worth repeating.
ChromeDriverError unsupported() { return {ChromeDriverError::Kind::failure, "not supported"}; }
}  // namespace

ChromeDriving::Done ChromeDriving::select(const std::string&, const std::string&) {
    return std::unexpected(unsupported());
}
ChromeDriving::Done ChromeDriving::closeWindow(const std::string&) { return std::unexpected(unsupported()); }
ChromeDriving::Done ChromeDriving::addTab(const std::string&, const std::string&) {
    return std::unexpected(unsupported());
}
ChromeDriving::Done ChromeDriving::activate() { return std::unexpected(unsupported()); }
std::expected<ChromePlace, ChromeDriverError> ChromeDriving::capture() { return std::unexpected(unsupported()); }
std::expected<ChromePlace, ChromeDriverError> ChromeDriving::openWindow(const std::string&) {
    return std::unexpected(unsupported());
}

}  // namespace tarnhollow::engine
