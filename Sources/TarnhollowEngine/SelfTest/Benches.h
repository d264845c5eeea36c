#pragma once
// The benches: one small adapter per browser family through which the
// multi-window self-test and the bench run play the user at a running
// browser (open windows with pages, read what a window shows, navigate, add
// and select tabs, minimize, raise and close windows). The scenario is
// written once against Bench and runs unchanged on Safari (one script run
// per operation), the Chromium family (the Chrome driver) and Firefox (the
// Firefox driver and reader through Accessibility).
//
// Every operation blocks until the browser answered and throws BenchFailure
// when it could not be done; the self-tests turn that into one failed check.
// Windows and tabs are named by texts whose form depends on the family:
// Safari's own window id and the tab's 1-based position, the Chrome driver's
// ids, or the Firefox registry's ids.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"

namespace tarnhollow::engine {

struct BenchFailure {
    std::string description;
};

class Bench {
public:
    struct Opened {
        std::string window;
        std::vector<std::string> tabs;
    };

    virtual ~Bench() = default;
    // A new window whose tabs show the addresses in order, the first in front.
    virtual Opened openWindow(const std::vector<std::string>& urls) = 0;
    virtual std::optional<std::string> tabURL(const std::string& window, const std::string& tab) = 0;
    virtual std::optional<std::string> frontURL(const std::string& window) = 0;
    virtual std::optional<std::string> frontTab(const std::string& window) = 0;
    virtual bool tabExists(const std::string& window, const std::string& tab) = 0;
    virtual void navigateFront(const std::string& window, const std::string& url) = 0;
    // The new tab's identifier when it can be told.
    virtual std::optional<std::string> addTab(const std::string& window, const std::string& url) = 0;
    virtual void selectTab(const std::string& window, const std::string& tab) = 0;
    // No value when the window is not found.
    virtual std::optional<bool> minimized(const std::string& window) = 0;
    virtual void minimize(const std::string& window) = 0;
    virtual void unminimize(const std::string& window) = 0;
    virtual void raise(const std::string& window) = 0;
    virtual void close(const std::string& window) = 0;
};

// Safari through one-shot scripts (runOSA), the app addressed by its pid.
class SafariBench final : public Bench {
public:
    explicit SafariBench(Pid pid) : pid_(pid) {}

    Opened openWindow(const std::vector<std::string>& urls) override;
    std::optional<std::string> tabURL(const std::string& window, const std::string& tab) override;
    std::optional<std::string> frontURL(const std::string& window) override;
    std::optional<std::string> frontTab(const std::string& window) override;
    bool tabExists(const std::string& window, const std::string& tab) override;
    void navigateFront(const std::string& window, const std::string& url) override;
    std::optional<std::string> addTab(const std::string& window, const std::string& url) override;
    void selectTab(const std::string& window, const std::string& tab) override;
    std::optional<bool> minimized(const std::string& window) override;
    void minimize(const std::string& window) override;
    void unminimize(const std::string& window) override;
    void raise(const std::string& window) override;
    void close(const std::string& window) override;

    // The window and tab count of openWindow's reply ("<id>|<count>").
    static Opened parseOpened(const std::string& reply);

private:
    std::string js(const std::string& body, const std::vector<std::string>& arguments) const;
    Pid pid_;
};

// The Chromium family through a Chrome driver bound to the process.
class ChromeBench final : public Bench {
public:
    explicit ChromeBench(std::unique_ptr<ChromeDriver> driver) : driver_(std::move(driver)) {}

    Opened openWindow(const std::vector<std::string>& urls) override;
    std::optional<std::string> tabURL(const std::string& window, const std::string& tab) override;
    std::optional<std::string> frontURL(const std::string& window) override;
    std::optional<std::string> frontTab(const std::string& window) override;
    bool tabExists(const std::string& window, const std::string& tab) override;
    void navigateFront(const std::string& window, const std::string& url) override;
    std::optional<std::string> addTab(const std::string& window, const std::string& url) override;
    void selectTab(const std::string& window, const std::string& tab) override;
    std::optional<bool> minimized(const std::string& window) override;
    void minimize(const std::string& window) override;
    void unminimize(const std::string& window) override;
    void raise(const std::string& window) override;
    void close(const std::string& window) override;

private:
    std::optional<ChromeSnapshot::Window> window(const std::string& id);
    std::unique_ptr<ChromeDriver> driver_;
};

// Firefox through the Firefox driver and reader on the shared registry.
class FirefoxBench final : public Bench {
public:
    FirefoxBench(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop);

    Opened openWindow(const std::vector<std::string>& urls) override;
    std::optional<std::string> tabURL(const std::string& window, const std::string& tab) override;
    std::optional<std::string> frontURL(const std::string& window) override;
    std::optional<std::string> frontTab(const std::string& window) override;
    bool tabExists(const std::string& window, const std::string& tab) override;
    void navigateFront(const std::string& window, const std::string& url) override;
    std::optional<std::string> addTab(const std::string& window, const std::string& url) override;
    void selectTab(const std::string& window, const std::string& tab) override;
    std::optional<bool> minimized(const std::string& window) override;
    void minimize(const std::string& window) override;
    void unminimize(const std::string& window) override;
    void raise(const std::string& window) override;
    void close(const std::string& window) override;

private:
    std::optional<FirefoxSnapshot::Window> window(const std::string& id);
    std::optional<OpenedTab> apply(const FirefoxAction& action);
    Pid pid_;
    FirefoxAccess access_;
    FirefoxDriver driver_;
};

}  // namespace tarnhollow::engine
