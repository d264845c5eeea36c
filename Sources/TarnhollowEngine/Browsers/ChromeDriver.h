#pragma once
// Reads and acts on one running Chromium-family browser process through the
// Scripting Bridge stand-in, addressed by process id. It knows nothing of
// locks or sessions: it turns the bridge's loosely typed, failure-prone
// answers into plain records, notices when the browser changed while it was
// read (a race, worth repeating), and turns every platform failure into a
// ChromeDriverError.
//
// Every call is checked: a raised platform exception outranks an Apple-event
// failure reported to the driver (the bridge's delegate), which outranks what
// the call itself concluded. Not safe for concurrent use; all calls block up
// to the reply time limit.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/ScriptingBridge/ScriptingBridge.h"
#include "TarnhollowEngine/Browsers/BrowserDrivers.h"

namespace tarnhollow::engine {

class ChromeDriver final : public ChromeDriving {
public:
    template <class T>
    using Result = std::expected<T, ChromeDriverError>;

    using Place = ChromePlace;

    // Null when the desktop runs no app with this pid. `timeout` is the reply
    // time limit in seconds.
    static std::unique_ptr<ChromeDriver> make(Pid pid, double timeout,
                                              std::shared_ptr<platform::desktop::Desktop> desktop);
    ~ChromeDriver() override;

    Result<ChromeSnapshot> snapshot(const std::function<bool(const std::string& windowID)>& includeTabs,
                                    bool titles) override;
    Result<ChromeSnapshot> snapshot() {
        return snapshot([](const std::string&) { return true; }, false);
    }
    // The front window, its active tab and that tab's address.
    Result<Place> capture() override;
    // Opens a window on `url`; when that fails after the window appeared, the
    // window is closed again.
    Result<Place> openWindow(const std::string& url) override;
    Result<void> addTab(const std::string& window, const std::string& url) override;
    Result<std::string> addWindow(bool incognito);
    Result<void> closeWindow(const std::string& window) override;
    // Shows the window with the tab active, in front, and the browser active.
    Result<void> select(const std::string& window, const std::string& tab) override;
    Result<void> activate() override;
    Result<void> navigate(const std::string& window, const std::string& tab, const std::string& url);
    Result<void> activateTab(const std::string& window, std::int64_t index);
    Result<void> setMinimized(const std::string& window, bool minimized);
    // Performs the actions in order and stops at the first failure. A reset
    // re-checks its tab's address at the moment it acts.
    Result<std::optional<OpenedTab>> apply(const std::vector<ChromeAction>& actions) override;

    // Resets of the last apply() that really navigated.
    std::int64_t resetsDone() const;
    std::set<std::string> resetTabsDone() const override;
    Pid pid() const;

private:
    struct Impl;
    explicit ChromeDriver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// How the driver reads the bridge's loosely typed values: ids and texts (a
// number by its decimal text, nothing as ""), and a window's bounds (a
// rectangle of some size, or four numbers left, top, right, bottom).
std::string chromeText(const platform::scripting::SBValue& value);
std::optional<Rect> chromeBounds(const platform::scripting::SBValue& value);

// Whether the browser's managed preferences disable incognito windows.
bool chromeIncognitoDisabled(const std::shared_ptr<platform::desktop::Desktop>& desktop, const std::string& bundleID);

}  // namespace tarnhollow::engine
