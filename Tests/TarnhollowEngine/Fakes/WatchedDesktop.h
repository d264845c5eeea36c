#pragma once
// A desktop that passes every call on to another one (usually the in-process
// simulated desktop) and lets a test see the workspace requests as they are
// made: a hook runs before each hide, unhide, activate and open goes through,
// so a test can check what else was true at that moment (for example that
// the recovery record on disk already lists the app being hidden).

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine::testing {

class WatchedDesktop final : public platform::desktop::Desktop {
public:
    using Pid = platform::desktop::Pid;
    enum class Request { hide, unhide, activate, open };

    explicit WatchedDesktop(std::shared_ptr<platform::desktop::Desktop> inner) : inner_(std::move(inner)) {}

    // Runs before the request goes to the inner desktop. `pid` is 0 for an
    // open; `path` is empty for the others.
    std::function<void(Request request, Pid pid, const std::string& path)> beforeRequest;

    using RunningApp = platform::desktop::RunningApp;
    using DesktopError = platform::desktop::DesktopError;

    std::vector<RunningApp> runningApps() override { return inner_->runningApps(); }
    std::optional<RunningApp> app(Pid pid) override { return inner_->app(pid); }
    std::optional<RunningApp> frontmostApp() override { return inner_->frontmostApp(); }
    bool hide(Pid pid) override {
        notify(Request::hide, pid, {});
        return inner_->hide(pid);
    }
    bool unhide(Pid pid) override {
        notify(Request::unhide, pid, {});
        return inner_->unhide(pid);
    }
    bool activate(Pid pid) override {
        notify(Request::activate, pid, {});
        return inner_->activate(pid);
    }
    bool terminate(Pid pid) override { return inner_->terminate(pid); }
    bool forceTerminate(Pid pid) override { return inner_->forceTerminate(pid); }
    std::optional<platform::desktop::InstalledApp> installedApp(const std::string& bundleID) override {
        return inner_->installedApp(bundleID);
    }
    std::expected<RunningApp, DesktopError> openApplication(const std::string& bundlePath,
                                                            const platform::desktop::OpenOptions& options) override {
        notify(Request::open, 0, bundlePath);
        return inner_->openApplication(bundlePath, options);
    }
    std::expected<RunningApp, DesktopError> registerSelf(const platform::desktop::SelfRegistration& self) override {
        return inner_->registerSelf(self);
    }
    bool setActivationPolicy(platform::desktop::ActivationPolicy policy) override {
        return inner_->setActivationPolicy(policy);
    }
    platform::desktop::Subscription subscribe(std::function<void(const platform::desktop::Notification&)> handler) override {
        return inner_->subscribe(std::move(handler));
    }

    std::vector<platform::desktop::WindowInfo> windowList(const platform::desktop::WindowListOptions& options) override {
        return inner_->windowList(options);
    }
    using platform::desktop::Desktop::windowList;
    bool windowExists(platform::desktop::WindowNumber number) override { return inner_->windowExists(number); }
    std::vector<platform::desktop::Display> displays() override { return inner_->displays(); }
    bool mainDisplayAsleep() override { return inner_->mainDisplayAsleep(); }
    double secondsSinceLastEvent(platform::desktop::InputKind kind) override {
        return inner_->secondsSinceLastEvent(kind);
    }
    platform::desktop::HotKeyRegistration registerHotKey(const platform::desktop::HotKeyChord& chord,
                                                         const std::string& name,
                                                         std::function<void()> onPress) override {
        return inner_->registerHotKey(chord, name, std::move(onPress));
    }
    bool isAppleSigned(Pid pid) override { return inner_->isAppleSigned(pid); }

    std::optional<platform::desktop::WindowNumber> createWindow(const platform::desktop::WindowSpec& spec) override {
        return inner_->createWindow(spec);
    }
    bool setFrame(platform::desktop::WindowNumber number, const platform::desktop::Rect& frame) override {
        return inner_->setFrame(number, frame);
    }
    bool setLevel(platform::desktop::WindowNumber number, platform::desktop::Level level) override {
        return inner_->setLevel(number, level);
    }
    bool orderFront(platform::desktop::WindowNumber number) override { return inner_->orderFront(number); }
    bool orderOut(platform::desktop::WindowNumber number) override { return inner_->orderOut(number); }
    bool closeWindow(platform::desktop::WindowNumber number) override { return inner_->closeWindow(number); }
    bool isVisible(platform::desktop::WindowNumber number) override { return inner_->isVisible(number); }

    bool install(const platform::desktop::InstalledApp& app) override { return inner_->install(app); }
    std::expected<RunningApp, DesktopError> launch(const std::string& bundleID,
                                                   const platform::desktop::OpenOptions& options) override {
        return inner_->launch(bundleID, options);
    }
    void setIdle(double seconds) override { inner_->setIdle(seconds); }
    void setIdle(platform::desktop::InputKind kind, double seconds) override { inner_->setIdle(kind, seconds); }
    void setDisplaySleep(bool asleep) override { inner_->setDisplaySleep(asleep); }
    std::optional<platform::desktop::Display> addDisplay(std::optional<platform::desktop::Rect> bounds) override {
        return inner_->addDisplay(bounds);
    }
    bool removeDisplay(platform::desktop::DisplayID id) override { return inner_->removeDisplay(id); }
    bool moveDisplay(platform::desktop::DisplayID id, const platform::desktop::Rect& bounds) override {
        return inner_->moveDisplay(id, bounds);
    }
    std::optional<Pid> press(const platform::desktop::HotKeyChord& chord) override { return inner_->press(chord); }
    std::int32_t holdHotKey(Pid pid, const platform::desktop::HotKeyChord& chord) override {
        return inner_->holdHotKey(pid, chord);
    }
    std::optional<platform::desktop::WindowNumber> openWindow(Pid pid, const platform::desktop::WindowSpec& spec) override {
        return inner_->openWindow(pid, spec);
    }
    bool closeWindowOf(platform::desktop::WindowNumber number) override { return inner_->closeWindowOf(number); }
    bool moveWindow(platform::desktop::WindowNumber number, const platform::desktop::Rect& frame) override {
        return inner_->moveWindow(number, frame);
    }
    bool setWindowOnScreen(platform::desktop::WindowNumber number, bool onScreen) override {
        return inner_->setWindowOnScreen(number, onScreen);
    }
    void switchSpace() override { inner_->switchSpace(); }
    void sleepSystem() override { inner_->sleepSystem(); }
    void wakeSystem() override { inner_->wakeSystem(); }
    std::string dump() override { return inner_->dump(); }

private:
    void notify(Request request, Pid pid, const std::string& path) {
        if (beforeRequest) beforeRequest(request, pid, path);
    }

    std::shared_ptr<platform::desktop::Desktop> inner_;
};

}  // namespace tarnhollow::engine::testing
