/*
 * Keeps all browser state in one shared object, with drivers that hold only a pointer to it and a
 * process id. Each read or action looks its browser up again under the shared mutex, so several
 * drivers for one process see the same windows. Chrome is read through its driver and Firefox
 * through the readFirefox function, but both apply actions through the same helper, which can only
 * unminimize.
 */
#pragma once
// Chrome and Firefox drivers over an in-memory picture of browser windows,
// for tests of recovery and of anything else that talks to the drivers. A
// FakeBrowsers object holds the browsers by process id; drivers() gives the
// record to register with setBrowserDrivers() (BrowserDriversScope does that
// for the length of a test and puts the previous drivers back).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"

namespace tarnhollow::engine::testing {

struct FakeBrowserWindow {
    std::string id;
    bool minimized = false;
    bool operator==(const FakeBrowserWindow&) const = default;
};

// Has to be owned by a shared_ptr before drivers() is called, since shared_from_this throws
// otherwise.
class FakeBrowsers : public std::enable_shared_from_this<FakeBrowsers> {
public:
    struct Browser {
        std::vector<FakeBrowserWindow> windows;
        int snapshotFailures = 0;          // the next reads that fail (Chrome: races; Firefox: not responding)
        bool refuses = false;              // every action fails
        std::vector<std::string> applied;  // "unminimize <id>", in order
    };

    // Guards the maps and the read count. A test that touches them while another thread may use a
    // driver has to hold it too.
    std::mutex mutex;
    std::map<Pid, Browser> chrome;
    std::map<Pid, Browser> firefox;
    // Counts the reads of both browsers, including those made to fail.
    int snapshots = 0;

    BrowserDrivers drivers();
};

// Registers fake drivers for one test.
class BrowserDriversScope {
public:
    // The member is initialised before the body runs, so previous_ holds the old drivers by the
    // time the new ones are set.
    explicit BrowserDriversScope(BrowserDrivers drivers) : previous_(browserDrivers()) {
        setBrowserDrivers(std::move(drivers));
    }
    ~BrowserDriversScope() { setBrowserDrivers(previous_); }

private:
    BrowserDrivers previous_;
};

namespace detail {

// The caller must hold the mutex, as nothing is locked here. An empty result means success; gone
// is the start of the message for a window that isn't there, and the id is added to it.
inline std::string applyUnminimize(FakeBrowsers::Browser& browser, const std::string& window, const char* gone) {
    // Checked before the search, so a refusing browser changes no window and records nothing.
    if (browser.refuses) return "the browser refused";
    for (auto& w : browser.windows) {
        // Only the first window with the id is changed. One that isn't minimized still succeeds
        // and is recorded.
        if (w.id != window) continue;
        w.minimized = false;
        browser.applied.push_back("unminimize " + window);
        return {};
    }
    return gone + window;
}

class FakeChromeDriver : public ChromeDriving {
public:
    FakeChromeDriver(std::shared_ptr<FakeBrowsers> world, Pid pid) : world_(std::move(world)), pid_(pid) {}

    // Both arguments are ignored: the fake fills in only the id and minimized state of each
    // window.
    std::expected<ChromeSnapshot, ChromeDriverError> snapshot(const std::function<bool(const std::string&)>&,
                                                              bool) override {
        std::lock_guard lock(world_->mutex);
        ++world_->snapshots;
        // Indexing adds an empty browser if the process id has left the map since the driver was
        // made, so the read then succeeds with no windows.
        auto& browser = world_->chrome[pid_];
        // Each failed read uses up one failure: with 2 set, two reads report a race and the third
        // succeeds.
        if (browser.snapshotFailures > 0) {
            --browser.snapshotFailures;
            return std::unexpected(ChromeDriverError{ChromeDriverError::Kind::race, "windows changed while reading"});
        }
        ChromeSnapshot snapshot;
        for (const auto& w : browser.windows) snapshot.windows.push_back({.id = w.id, .minimized = w.minimized});
        return snapshot;
    }

    std::expected<std::optional<OpenedTab>, ChromeDriverError> apply(
        const std::vector<ChromeAction>& actions) override {
        std::lock_guard lock(world_->mutex);
        auto& browser = world_->chrome[pid_];
        // Actions run in order and stop at the first error. Those already applied stay applied and
        // recorded.
        for (const auto& action : actions) {
            const auto* unminimize = std::get_if<ChromeAction::Unminimize>(&action.value);
            if (unminimize == nullptr) return std::unexpected(ChromeDriverError{{}, "not supported by the fake"});
            auto error = applyUnminimize(browser, unminimize->window, "can't find window ");
            if (!error.empty()) return std::unexpected(ChromeDriverError{ChromeDriverError::Kind::failure, error});
        }
        // Success without an opened tab, as unminimizing opens none.
        return std::optional<OpenedTab>{};
    }

private:
    std::shared_ptr<FakeBrowsers> world_;
    Pid pid_;
};

class FakeFirefoxDriver : public FirefoxDriving {
public:
    FakeFirefoxDriver(std::shared_ptr<FakeBrowsers> world, Pid pid) : world_(std::move(world)), pid_(pid) {}
    Pid pid() const override { return pid_; }
    std::int64_t sendBacksDone() const override { return 0; }
    std::expected<std::optional<OpenedTab>, std::string> apply(const std::vector<FirefoxAction>& actions) override {
        std::lock_guard lock(world_->mutex);
        auto& browser = world_->firefox[pid_];
        for (const auto& action : actions) {
            const auto* unminimize = std::get_if<FirefoxAction::Unminimize>(&action.value);
            if (unminimize == nullptr) return std::unexpected(std::string("not supported by the fake"));
            auto error = applyUnminimize(browser, unminimize->window, "Firefox element ");
            // The prefix tells a missing window from a refusal: the first becomes "Firefox element
            // 7 is gone" for window "7", the second passes unchanged.
            if (!error.empty())
                return std::unexpected(error.starts_with("Firefox element ") ? error + " is gone" : error);
        }
        return std::optional<OpenedTab>{};
    }

private:
    std::shared_ptr<FakeBrowsers> world_;
    Pid pid_;
};

}  // namespace detail

inline BrowserDrivers FakeBrowsers::drivers() {
    // Each function below holds this pointer, so the browsers live as long as the record or a
    // driver made from it.
    auto self = shared_from_this();
    return BrowserDrivers{
        .chrome = [self](Pid pid, double) -> std::unique_ptr<ChromeDriving> {
            std::lock_guard lock(self->mutex);
            // An unknown process gets no Chrome driver. The check uses contains because indexing
            // would create the browser it looks for.
            if (!self->chrome.contains(pid)) return nullptr;
            return std::make_unique<detail::FakeChromeDriver>(self, pid);
        },
        .readFirefox = [self](Pid pid) -> std::expected<FirefoxSnapshot, FirefoxReadError> {
            std::lock_guard lock(self->mutex);
            ++self->snapshots;
            auto it = self->firefox.find(pid);
            // An unknown process fails on every read, just like a browser with failures left, but
            // only the latter has a counter to lower.
            if (it == self->firefox.end() || it->second.snapshotFailures > 0) {
                if (it != self->firefox.end()) --it->second.snapshotFailures;
                return std::unexpected(
                    FirefoxReadError{FirefoxReadError::Kind::notResponding, "Firefox isn\u2019t responding"});
            }
            FirefoxSnapshot snapshot;
            for (const auto& w : it->second.windows) snapshot.windows.push_back({.id = w.id, .minimized = w.minimized});
            return snapshot;
        },
        .firefox = [self](Pid pid) -> std::unique_ptr<FirefoxDriving> {
            // Made for any process id, known or not; unlike Chrome's function it looks nothing up,
            // so it needs no lock.
            return std::make_unique<detail::FakeFirefoxDriver>(self, pid);
        },
    };
}

}  // namespace tarnhollow::engine::testing
