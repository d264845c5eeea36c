#pragma once
// Acts on one running Firefox through Accessibility, in the terms of the
// Firefox reader: windows and tabs are named by registry ids. It minimizes and
// restores windows, switches tabs, types an address into a window's address
// field, opens a tab or a window on an address, closes windows, and shows a
// tab to read the address it holds. Every wait for Firefox polls a bounded
// number of times with fixed pauses and gives up with a plain-English failure.
//
// Keys are posted to the Firefox process alone, never to the front app; the
// driver checks beforehand which window will get them, and checks that the
// address field holds the focus before it presses Return, so a Return never
// lands in a page's form.
//
// A driver is cheap: make one for a pass or a single step and drop it. Every
// operation reads Firefox afresh and blocks the caller. One caller at a time;
// the only shared state is the registry, which locks itself.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserDrivers.h"
#include "TarnhollowEngine/Browsers/FirefoxReader.h"

namespace tarnhollow::engine {

// A failed driver operation: a failure of its own, or a read inside it that
// failed, passed on as it came (with its kind).
struct FirefoxDriverError {
    std::string description;
    std::optional<FirefoxReadError::Kind> read;
    bool operator==(const FirefoxDriverError&) const = default;
};

// What the start-page step needs of a Firefox driver.
class FirefoxStarting {
public:
    template <class T>
    using Result = std::expected<T, FirefoxDriverError>;
    using Opened = std::pair<std::string, std::string>;  // window id, tab id

    virtual ~FirefoxStarting() = default;
    virtual Result<FirefoxSnapshot> read() = 0;
    virtual Result<Opened> openWindow(const std::string& url) = 0;
    virtual Result<Opened> openTab(const std::string& window, const std::string& url) = 0;
    virtual Result<void> press(const std::string& tab) = 0;
    // Shows the tab and answers the address it shows (the empty one too), or
    // nothing when it shows none within 1.5 seconds.
    virtual Result<std::optional<std::string>> shownAddress(const std::string& tab, const std::string& window) = 0;
    virtual Result<void> close(const std::string& window) = 0;
};

class FirefoxDriver final : public FirefoxDriving, public FirefoxStarting {
public:
    FirefoxDriver(Pid pid, FirefoxRegistry& registry, FirefoxAccess access);

    Pid pid() const override { return pid_; }
    std::int64_t sendBacksDone() const override { return sendBacksDone_; }

    Result<FirefoxSnapshot> read() override;
    Result<void> press(const std::string& tab) override;
    // Performs the actions in order, stopping at the first failure; answers
    // the window and tab of the last tab or window it opened. A send-back
    // types only when, at that moment, its tab is still selected and shows an
    // address outside its scope.
    std::expected<std::optional<OpenedTab>, std::string> apply(const std::vector<FirefoxAction>& actions) override;
    Result<std::optional<OpenedTab>> perform(const std::vector<FirefoxAction>& actions);
    // Types an address into the window. False when typing would not reach the
    // window and it may not be raised.
    Result<bool> navigate(const std::string& window, const std::string& url, bool raise);
    Result<Opened> openTab(const std::string& window, const std::string& url) override;
    // Opens a window by the new-window keys. When it fails after the keys,
    // the new windows it can tell are unused (one blank tab) are closed again.
    Result<Opened> openWindow(const std::string& url) override;
    Result<void> close(const std::string& window) override;
    Result<std::optional<std::string>> shownAddress(const std::string& tab, const std::string& window) override;
    // Shows the tab and answers its address once it shows a non-empty one
    // (within 3 seconds), or nothing.
    Result<std::optional<std::string>> address(const std::string& tab, const std::string& window);

    // The one window of `snapshot` that is not in `before` and has its tab
    // selected; nothing while none has; a failure when several appeared.
    static Result<std::optional<FirefoxSnapshot::Window>> newWindow(const FirefoxSnapshot& snapshot,
                                                                    const std::set<std::string>& before);
    // The new windows with a single tab showing nothing or an "about:" page.
    static std::vector<std::string> unusedNewWindows(const FirefoxSnapshot& snapshot,
                                                     const std::set<std::string>& before);

private:
    Result<LiveFirefoxNode> element(const std::string& id) const;
    Result<bool> canType(const LiveFirefoxNode& window, const std::string& id, bool raise);
    bool isKeyWindow(const LiveFirefoxNode& window) const;
    void postKey(std::uint16_t code, std::uint64_t flags) const;
    Result<Opened> openWindowAfterKeys(const std::string& url, const std::set<std::string>& before);
    Result<void> sendBack(const FirefoxAction::SendBack& action);
    Result<std::optional<std::string>> shown(const std::string& tab, const std::string& window, double budget,
                                             const std::function<bool(const std::string&)>& accept);

    Pid pid_;
    FirefoxRegistry& registry_;
    FirefoxAccess access_;
    std::int64_t sendBacksDone_ = 0;
};

namespace firefox_tabs {

// The address of each listed tab of a window (showing each in turn), then the
// tab that was selected at the start is selected again, also after a failure.
std::expected<std::map<std::string, std::string>, FirefoxDriverError> addresses(Pid pid, const std::string& window,
                                                                                const std::vector<std::string>& tabs,
                                                                                FirefoxRegistry& registry,
                                                                                const FirefoxAccess& access);

}  // namespace firefox_tabs

}  // namespace tarnhollow::engine
