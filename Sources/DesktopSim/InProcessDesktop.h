#pragma once
// The simulated desktop inside the calling process, for fast unit tests and
// the app's embedded default: the same model as the server, called directly.
// The calling process is the desktop's client: its registrations, windows and
// hot keys are its own, and notifications and presses reach it through the
// poster, after the operation that caused them has returned.
//
// Exits of placeholder processes and the model's timed behaviour are taken up
// at the start of every operation as well, so a query always sees them.

#include <memory>
#include <optional>
#include <string>

#include "DesktopSim/Compositor.h"
#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::desktopsim {

// Without a poster the desktop runs on the main run loop: it delivers there,
// reads the loop's clock (so a test's ManualClock moves it) and wakes there for
// exits and timed behaviour. With a poster of their own, callers take those up
// with update() or any operation.
struct InProcessOptions {
    DesktopModel::Clock clock;                         // the main loop's clock when empty
    desktop::Poster poster;                            // the main run loop's when empty
    std::optional<std::string> placeholderExecutable;  // see PlaceholderHost
};

class InProcessDesktop;
std::shared_ptr<InProcessDesktop> makeInProcessDesktop(InProcessOptions options = {});

class InProcessDesktop final : public desktop::Desktop {
public:
    ~InProcessDesktop() override;

    std::expected<void, desktop::DesktopError> load(const Scenario& scenario);
    // Takes up exits and due timers now (every operation does so as well).
    void update();
    // Where the desktop's own words lie and the languages they are said in
    // (none: English, as by default here).
    void setSystemTexts(std::optional<std::filesystem::path> folder, std::vector<std::string> languages);

    // Workspace.
    std::vector<desktop::RunningApp> runningApps() override;
    desktop::RunningAppsAndFront runningAppsAndFront() override;
    std::optional<desktop::RunningApp> app(desktop::Pid pid) override;
    std::optional<desktop::RunningApp> frontmostApp() override;
    bool hide(desktop::Pid pid) override;
    bool unhide(desktop::Pid pid) override;
    bool activate(desktop::Pid pid) override;
    bool terminate(desktop::Pid pid) override;
    bool forceTerminate(desktop::Pid pid) override;
    std::optional<desktop::InstalledApp> installedApp(const std::string& bundleID) override;
    std::vector<desktop::InstalledApp> installedApps() override;
    std::expected<desktop::RunningApp, desktop::DesktopError> openApplication(
        const std::string& bundlePath, const desktop::OpenOptions& options) override;
    std::expected<desktop::RunningApp, desktop::DesktopError> registerSelf(
        const desktop::SelfRegistration& self) override;
    bool setActivationPolicy(desktop::ActivationPolicy policy) override;
    bool setApplicationIconImage(const std::optional<std::vector<std::uint8_t>>& png) override;
    desktop::Subscription subscribe(std::function<void(const desktop::Notification&)> handler) override;

    // Window server, displays, idle time, hot keys, code signatures.
    std::vector<desktop::WindowInfo> windowList(const desktop::WindowListOptions& options) override;
    using desktop::Desktop::windowList;
    bool windowExists(desktop::WindowNumber number) override;
    desktop::WindowsAndDisplays windowsAndDisplays(const desktop::WindowListOptions& options) override;
    std::vector<desktop::Display> displays() override;
    bool mainDisplayAsleep() override;
    std::optional<std::filesystem::path> desktopPicture(desktop::DisplayID display) override;
    double secondsSinceLastEvent(desktop::InputKind kind) override;
    std::vector<double> secondsSinceLastEvents(const std::vector<desktop::InputKind>& kinds) override;
    desktop::HotKeyRegistration registerHotKey(const desktop::HotKeyChord& chord, const std::string& name,
                                               std::function<void()> onPress) override;
    bool isAppleSigned(desktop::Pid pid) override;

    // Own windows.
    std::optional<desktop::WindowNumber> createWindow(const desktop::NewWindow& newWindow) override;
    bool setFrame(desktop::WindowNumber number, const desktop::Rect& frame) override;
    bool setLevel(desktop::WindowNumber number, desktop::Level level) override;
    bool orderFront(desktop::WindowNumber number) override;
    bool orderOut(desktop::WindowNumber number) override;
    bool minimize(desktop::WindowNumber number) override;
    bool closeWindow(desktop::WindowNumber number) override;
    bool isVisible(desktop::WindowNumber number) override;
    bool setStyle(desktop::WindowNumber number, const desktop::WindowStyle& style) override;
    bool setAlpha(desktop::WindowNumber number, double alpha) override;
    bool makeKey(desktop::WindowNumber number) override;
    std::optional<desktop::WindowNumber> keyWindow() override;
    std::expected<void, desktop::DesktopError> attachPixels(desktop::WindowNumber number,
                                                            std::shared_ptr<desktop::PixelBuffer> buffer) override;
    bool damage(desktop::WindowNumber number, const std::vector<desktop::Rect>& rects) override;
    bool setMaterials(desktop::WindowNumber number, const std::vector<desktop::MaterialRegion>& regions) override;

    // Menu bar, input, settings.
    std::optional<desktop::WindowNumber> addStatusItem(double width) override;
    bool setStatusItemWidth(desktop::WindowNumber item, double width) override;
    std::expected<std::uint64_t, desktop::DesktopError> popUpMenu(const desktop::Menu& menu,
                                                                  const desktop::Rect& under) override;
    bool closeMenu(std::uint64_t menu) override;
    std::expected<std::uint64_t, desktop::DesktopError> setMainMenu(const desktop::Menu& menu) override;
    std::expected<std::uint64_t, desktop::DesktopError> beginOpenPanel(const desktop::OpenPanelOptions& options) override;
    // The menu bar's titles as the model lays them out, for tests that click them.
    std::vector<DesktopModel::MenuBarTitle> menuBarTitles();
    desktop::Subscription subscribeEvents(std::function<void(const desktop::DesktopEvent&)> handler) override;
    desktop::Subscription addLocalMonitor(desktop::EventMask mask, desktop::LocalMonitor monitor) override;
    desktop::Point mouseLocation() override;
    std::uint64_t modifierFlags() override;
    bool setCursor(desktop::Cursor cursor) override;
    desktop::DesktopSettings settings() override;
    std::optional<std::string> clipboardText() override;
    std::optional<std::filesystem::path> systemTextsFolder() override;
    bool setClipboardText(const std::string& text) override;
    bool announce(const std::string& text, int priority) override;

    // Accessibility and privacy.
    bool publishAccessibility(desktop::WindowNumber window, const std::string& tree) override;
    std::expected<std::string, desktop::DesktopError> readAccessibility(desktop::Pid pid) override;
    std::expected<void, desktop::DesktopError> pressAccessibility(desktop::Pid pid,
                                                                  const std::string& identifier) override;
    desktop::PermissionState permission(desktop::Permission kind) override;
    desktop::PermissionState requestPermission(desktop::Permission kind) override;
    desktop::PermissionState automationPermission(const std::string& target) override;
    desktop::PermissionState requestAutomationPermission(const std::string& target) override;
    bool openSettings(desktop::Permission page, const std::string& target) override;
    std::expected<std::vector<std::uint8_t>, desktop::DesktopError> windowPicture(desktop::WindowNumber window,
                                                                                  int maxWidth, int maxHeight) override;

    // Pictures of the screen, with the pixels this process gave its windows.
    std::expected<graphics::Image, desktop::DesktopError> composeDisplay(desktop::DisplayID display,
                                                                         double scale = Compositor::defaultScale);
    std::expected<graphics::Image, desktop::DesktopError> captureWindow(desktop::WindowNumber number,
                                                                        double scale = Compositor::defaultScale);

    // Apple events and accessibility, answered at once; a hung app's time-out
    // comes back at once too, as nothing here can wait for it.
    std::expected<std::string, desktop::DesktopError> automate(const std::string& request, double timeout) override;

    // Scripting.
    bool install(const desktop::InstalledApp& app) override;
    std::expected<desktop::RunningApp, desktop::DesktopError> launch(const std::string& bundleID,
                                                                     const desktop::OpenOptions& options) override;
    void setIdle(double seconds) override;
    void setIdle(desktop::InputKind kind, double seconds) override;
    void setDisplaySleep(bool asleep) override;
    std::optional<desktop::Display> addDisplay(std::optional<desktop::Rect> bounds) override;
    bool removeDisplay(desktop::DisplayID id) override;
    bool moveDisplay(desktop::DisplayID id, const desktop::Rect& bounds) override;
    std::optional<desktop::Pid> press(const desktop::HotKeyChord& chord) override;
    std::int32_t holdHotKey(desktop::Pid pid, const desktop::HotKeyChord& chord) override;
    std::optional<desktop::WindowNumber> openWindow(desktop::Pid pid, const desktop::NewWindow& newWindow) override;
    bool closeWindowOf(desktop::WindowNumber number) override;
    bool moveWindow(desktop::WindowNumber number, const desktop::Rect& frame) override;
    bool setWindowOnScreen(desktop::WindowNumber number, bool onScreen) override;
    std::expected<void, desktop::DesktopError> input(const desktop::SyntheticInput& input) override;
    std::optional<desktop::OpenMenu> openMenu() override;
    std::expected<void, desktop::DesktopError> chooseMenuItem(const std::string& identifierOrTitle) override;
    bool changeSettings(const desktop::DesktopSettings& settings) override;
    bool setPermission(desktop::Pid pid, desktop::Permission kind, desktop::PermissionState state) override;
    bool setAutomationPermission(desktop::Pid pid, const std::string& target, desktop::PermissionState state) override;
    std::expected<void, desktop::DesktopError> answerPrompt(std::uint64_t prompt, bool allow) override;
    void switchSpace() override;
    void sleepSystem() override;
    void wakeSystem() override;
    void setScreenLocked(bool locked) override;
    std::string dump() override;
    // Where the desktop finds a running app's icon (what it set, its bundle).
    IconSource appIcon(desktop::Pid pid);

private:
    struct State;
    explicit InProcessDesktop(InProcessOptions options);
    friend std::shared_ptr<InProcessDesktop> makeInProcessDesktop(InProcessOptions options);

    template <typename Operation>
    auto locked(Operation&& operation);
    bool ownWindow(desktop::WindowNumber number);

    std::shared_ptr<State> state_;
};

}  // namespace tarnhollow::desktopsim
