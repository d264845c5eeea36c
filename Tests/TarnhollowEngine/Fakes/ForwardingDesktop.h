/*
 * Implements the Desktop interface by handing each call to the desktop held in inner_ and giving
 * its answer back unchanged. The class stores nothing but that pointer, so all desktop state stays
 * with the inner object. A derived test class overrides the calls it wants to see, does its own
 * work, then carries the request through with the ForwardingDesktop version or with inner_ itself.
 * Calls it leaves alone go straight to the inner desktop.
 */
#pragma once
// A desktop that passes every call to another one; a test derives from it and
// overrides the few calls it wants to watch.

#include <memory>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine::testing {

// Overrides in a derived class see only the calls made through the wrapper. When the inner desktop
// calls one of its own methods, that call stays inside it, because nothing here gives it a way
// back to the wrapper.
class ForwardingDesktop : public platform::desktop::Desktop {
public:
    using Pid = platform::desktop::Pid;
    using WindowNumber = platform::desktop::WindowNumber;
    using Rect = platform::desktop::Rect;

    // The pointer must not be null, since the forwarding calls use it without a check. Ownership
    // is shared: the inner desktop lives at least as long as the wrapper, and a test that keeps
    // its own copy can act on the same desktop without passing through the overrides.
    explicit ForwardingDesktop(std::shared_ptr<platform::desktop::Desktop> inner) : inner_(std::move(inner)) {}

    // Window numbers come from the inner desktop and go back to it untranslated, so a number
    // obtained here also names the same window when the test talks to the inner desktop directly.
    std::optional<WindowNumber> createWindow(const platform::desktop::NewWindow& newWindow) override {
        return inner_->createWindow(newWindow);
    }
    // A false answer comes from the inner desktop and is passed on as it is; the wrapper neither
    // retries nor reports it.
    bool setFrame(WindowNumber number, const Rect& frame) override { return inner_->setFrame(number, frame); }
    bool setLevel(WindowNumber number, platform::desktop::Level level) override {
        return inner_->setLevel(number, level);
    }
    bool orderFront(WindowNumber number) override { return inner_->orderFront(number); }
    bool orderOut(WindowNumber number) override { return inner_->orderOut(number); }
    bool minimize(WindowNumber number) override { return inner_->minimize(number); }
    bool closeWindow(WindowNumber number) override { return inner_->closeWindow(number); }
    bool isVisible(WindowNumber number) override { return inner_->isVisible(number); }
    bool setStyle(WindowNumber number, const platform::desktop::WindowStyle& style) override {
        return inner_->setStyle(number, style);
    }
    bool setAlpha(WindowNumber number, double alpha) override { return inner_->setAlpha(number, alpha); }
    bool makeKey(WindowNumber number) override { return inner_->makeKey(number); }
    std::optional<WindowNumber> keyWindow() override { return inner_->keyWindow(); }
    // The wrapper gives its reference to the buffer away with the move, so it does not prolong the
    // life of the pixels.
    std::expected<void, platform::desktop::DesktopError> attachPixels(
        WindowNumber number, std::shared_ptr<platform::desktop::PixelBuffer> buffer) override {
        return inner_->attachPixels(number, std::move(buffer));
    }
    bool damage(WindowNumber number, const std::vector<Rect>& rects) override { return inner_->damage(number, rects); }
    bool setMaterials(WindowNumber number, const std::vector<platform::desktop::MaterialRegion>& regions) override {
        return inner_->setMaterials(number, regions);
    }
    std::optional<WindowNumber> addStatusItem(double width) override { return inner_->addStatusItem(width); }
    bool setStatusItemWidth(WindowNumber item, double width) override {
        return inner_->setStatusItemWidth(item, width);
    }
    // The menu number in the answer is the inner desktop's own, which is why closeMenu() can pass
    // it back without any lookup.
    std::expected<std::uint64_t, platform::desktop::DesktopError> popUpMenu(const platform::desktop::Menu& menu,
                                                                            const Rect& under) override {
        return inner_->popUpMenu(menu, under);
    }
    bool closeMenu(std::uint64_t menu) override { return inner_->closeMenu(menu); }
    std::expected<std::uint64_t, platform::desktop::DesktopError> setMainMenu(
        const platform::desktop::Menu& menu) override {
        return inner_->setMainMenu(menu);
    }
    // The handler is moved on and the inner desktop's subscription is returned, so the wrapper
    // takes no part in delivery. Events reach the handler directly; a derived class that wants to
    // see them has to override this method and wrap the handler before passing it on.
    platform::desktop::Subscription subscribeEvents(
        std::function<void(const platform::desktop::DesktopEvent&)> handler) override {
        return inner_->subscribeEvents(std::move(handler));
    }
    platform::desktop::Subscription addLocalMonitor(platform::desktop::EventMask mask,
                                                    platform::desktop::LocalMonitor monitor) override {
        return inner_->addLocalMonitor(mask, std::move(monitor));
    }
    platform::desktop::Point mouseLocation() override { return inner_->mouseLocation(); }
    std::uint64_t modifierFlags() override { return inner_->modifierFlags(); }
    platform::desktop::DesktopSettings settings() override { return inner_->settings(); }
    std::optional<std::string> clipboardText() override { return inner_->clipboardText(); }
    bool setClipboardText(const std::string& text) override { return inner_->setClipboardText(text); }
    // The parameter hides the method of the same name inside this body. The call still finds the
    // method because it is made on inner_; changeSettings() below relies on the same rule for its
    // settings parameter.
    std::expected<void, platform::desktop::DesktopError> input(
        const platform::desktop::SyntheticInput& input) override {
        return inner_->input(input);
    }
    std::optional<platform::desktop::OpenMenu> openMenu() override { return inner_->openMenu(); }
    std::expected<void, platform::desktop::DesktopError> chooseMenuItem(const std::string& item) override {
        return inner_->chooseMenuItem(item);
    }
    bool changeSettings(const platform::desktop::DesktopSettings& settings) override {
        return inner_->changeSettings(settings);
    }
    bool publishAccessibility(WindowNumber window, const std::string& tree) override {
        return inner_->publishAccessibility(window, tree);
    }
    // An error travels back as a value inside the expected, so callers see the inner desktop's own
    // DesktopError and not one made here.
    std::expected<std::string, platform::desktop::DesktopError> readAccessibility(Pid pid) override {
        return inner_->readAccessibility(pid);
    }
    std::expected<void, platform::desktop::DesktopError> pressAccessibility(Pid pid, const std::string& id) override {
        return inner_->pressAccessibility(pid, id);
    }
    // Asking for a state and requesting a permission are forwarded separately. A test that
    // overrides only this method changes what is reported here, while requestPermission() still
    // gets the inner desktop's answer.
    platform::desktop::PermissionState permission(platform::desktop::Permission kind) override {
        return inner_->permission(kind);
    }
    platform::desktop::PermissionState requestPermission(platform::desktop::Permission kind) override {
        return inner_->requestPermission(kind);
    }
    platform::desktop::PermissionState automationPermission(const std::string& target) override {
        return inner_->automationPermission(target);
    }
    platform::desktop::PermissionState requestAutomationPermission(const std::string& target) override {
        return inner_->requestAutomationPermission(target);
    }
    std::expected<std::vector<std::uint8_t>, platform::desktop::DesktopError> windowPicture(WindowNumber window,
                                                                                            int maxWidth,
                                                                                            int maxHeight) override {
        return inner_->windowPicture(window, maxWidth, maxHeight);
    }
    bool setPermission(Pid pid, platform::desktop::Permission kind, platform::desktop::PermissionState state) override {
        return inner_->setPermission(pid, kind, state);
    }
    bool setAutomationPermission(Pid pid, const std::string& target,
                                 platform::desktop::PermissionState state) override {
        return inner_->setAutomationPermission(pid, target, state);
    }
    std::expected<void, platform::desktop::DesktopError> answerPrompt(std::uint64_t prompt, bool allow) override {
        return inner_->answerPrompt(prompt, allow);
    }
    std::expected<std::string, platform::desktop::DesktopError> automate(const std::string& request,
                                                                         double timeout) override {
        return inner_->automate(request, timeout);
    }
    std::vector<platform::desktop::RunningApp> runningApps() override { return inner_->runningApps(); }
    std::optional<platform::desktop::RunningApp> app(Pid pid) override { return inner_->app(pid); }
    std::optional<platform::desktop::RunningApp> frontmostApp() override { return inner_->frontmostApp(); }
    // WatchedDesktop shows the intended layering: its hide(42) first runs the hook with 42, then
    // calls ForwardingDesktop::hide(42), which calls inner_->hide(42), and the bool returns the
    // same way. The qualified name matters there, as a plain hide(42) would call the override
    // again without end.
    bool hide(Pid pid) override { return inner_->hide(pid); }
    bool unhide(Pid pid) override { return inner_->unhide(pid); }
    bool activate(Pid pid) override { return inner_->activate(pid); }
    bool terminate(Pid pid) override { return inner_->terminate(pid); }
    bool forceTerminate(Pid pid) override { return inner_->forceTerminate(pid); }
    std::optional<platform::desktop::InstalledApp> installedApp(const std::string& bundleID) override {
        return inner_->installedApp(bundleID);
    }
    // launch() further down does not pass through here, so an override of openApplication() alone
    // does not see apps started by bundle identifier.
    std::expected<platform::desktop::RunningApp, platform::desktop::DesktopError> openApplication(
        const std::string& bundlePath, const platform::desktop::OpenOptions& options) override {
        return inner_->openApplication(bundlePath, options);
    }
    std::expected<platform::desktop::RunningApp, platform::desktop::DesktopError> registerSelf(
        const platform::desktop::SelfRegistration& self) override {
        return inner_->registerSelf(self);
    }
    bool setApplicationIconImage(const std::optional<std::vector<std::uint8_t>>& png) override {
        return inner_->setApplicationIconImage(png);
    }
    bool setActivationPolicy(platform::desktop::ActivationPolicy policy) override {
        return inner_->setActivationPolicy(policy);
    }
    platform::desktop::Subscription subscribe(
        std::function<void(const platform::desktop::Notification&)> handler) override {
        return inner_->subscribe(std::move(handler));
    }
    // Declaring this override hides any other windowList overload of the base from callers that
    // use this type. The using line that follows makes them visible again, and they reach the
    // inner desktop when they call this virtual one.
    std::vector<platform::desktop::WindowInfo> windowList(
        const platform::desktop::WindowListOptions& options) override {
        return inner_->windowList(options);
    }
    using platform::desktop::Desktop::windowList;
    bool windowExists(WindowNumber number) override { return inner_->windowExists(number); }
    std::vector<platform::desktop::Display> displays() override { return inner_->displays(); }
    bool mainDisplayAsleep() override { return inner_->mainDisplayAsleep(); }
    std::optional<std::filesystem::path> desktopPicture(platform::desktop::DisplayID display) override {
        return inner_->desktopPicture(display);
    }
    double secondsSinceLastEvent(platform::desktop::InputKind kind) override {
        return inner_->secondsSinceLastEvent(kind);
    }
    platform::desktop::HotKeyRegistration registerHotKey(const platform::desktop::HotKeyChord& chord,
                                                         const std::string& name,
                                                         std::function<void()> onPress) override {
        return inner_->registerHotKey(chord, name, std::move(onPress));
    }
    bool isAppleSigned(Pid pid) override { return inner_->isAppleSigned(pid); }
    bool install(const platform::desktop::InstalledApp& app) override { return inner_->install(app); }
    std::expected<platform::desktop::RunningApp, platform::desktop::DesktopError> launch(
        const std::string& bundleID, const platform::desktop::OpenOptions& options) override {
        return inner_->launch(bundleID, options);
    }
    void setIdle(double seconds) override { inner_->setIdle(seconds); }
    // Both setIdle overloads are virtual and share a name. A derived class that overrides just one
    // hides the other from calls made through its own type, unless it adds a using declaration.
    void setIdle(platform::desktop::InputKind kind, double seconds) override { inner_->setIdle(kind, seconds); }
    void setDisplaySleep(bool asleep) override { inner_->setDisplaySleep(asleep); }
    std::optional<platform::desktop::Display> addDisplay(std::optional<Rect> bounds) override {
        return inner_->addDisplay(bounds);
    }
    bool removeDisplay(platform::desktop::DisplayID id) override { return inner_->removeDisplay(id); }
    bool moveDisplay(platform::desktop::DisplayID id, const Rect& bounds) override {
        return inner_->moveDisplay(id, bounds);
    }
    std::optional<Pid> press(const platform::desktop::HotKeyChord& chord) override { return inner_->press(chord); }
    std::int32_t holdHotKey(Pid pid, const platform::desktop::HotKeyChord& chord) override {
        return inner_->holdHotKey(pid, chord);
    }
    // This is a separate path from createWindow(), with the owning process named by the caller. A
    // test that watches windows being made has to override both to see both.
    std::optional<WindowNumber> openWindow(Pid pid, const platform::desktop::NewWindow& newWindow) override {
        return inner_->openWindow(pid, newWindow);
    }
    bool closeWindowOf(WindowNumber number) override { return inner_->closeWindowOf(number); }
    bool moveWindow(WindowNumber number, const Rect& frame) override { return inner_->moveWindow(number, frame); }
    bool setWindowOnScreen(WindowNumber number, bool onScreen) override {
        return inner_->setWindowOnScreen(number, onScreen);
    }
    void switchSpace() override { inner_->switchSpace(); }
    void sleepSystem() override { inner_->sleepSystem(); }
    void wakeSystem() override { inner_->wakeSystem(); }
    void setScreenLocked(bool locked) override { inner_->setScreenLocked(locked); }
    std::string dump() override { return inner_->dump(); }

protected:
    // Protected so that a derived class can reach past its own overrides.
    // WatchedDesktop::hideAll() passes *inner_ to the free hideAll(), because passing itself would
    // bring its own overrides back into play after it has already reported each hide.
    std::shared_ptr<platform::desktop::Desktop> inner_;
};

}  // namespace tarnhollow::engine::testing
