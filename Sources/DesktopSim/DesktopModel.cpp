/*
 * Keeps the state of a simulated desktop: installed and running apps, windows, displays, hot keys,
 * idle times and timers. Running apps live in apps_, and live_ points from a process id into it,
 * so a record must keep its address while it is live. Changes go to the model first and then out
 * through notify, which hands the sink a snapshot of the state at that moment. Window order isn't
 * stored as a list but worked out from level and stamp whenever it is needed. Time comes from the
 * clock passed in, and delayed work waits until runTimers is called.
 */
#include "DesktopSim/DesktopModel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

#include <fmt/format.h>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Desktop/WindowLimits.h"
#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::desktopsim {

using desktop::ActivationPolicy;
using desktop::DesktopError;
using desktop::NotificationKind;
using desktop::Pid;
using desktop::RunningApp;
using desktop::WindowNumber;

namespace {

constexpr desktop::Rect defaultDisplaySize{0, 0, 1920, 1080};

// A frame the window server can hold: finite and within its limits.
bool saneFrame(const desktop::Rect& r) {
    using desktop::maxWindowOrigin, desktop::maxWindowSide;
    // A zero width or height passes, since only negative sides are refused. A side may equal
    // maxWindowSide, while an origin must stay strictly within maxWindowOrigin in both directions.
    // createWindow and setFrame both rely on this check before they store a frame.
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width >= 0 && r.height >= 0 && r.width <= maxWindowSide && r.height <= maxWindowSide &&
           std::abs(r.x) < maxWindowOrigin && std::abs(r.y) < maxWindowOrigin;
}

}  // namespace

DesktopModel::DesktopModel(ProcessHost& host, Clock clock, ModelSink sink)
    : host_(host), clock_(std::move(clock)), sink_(std::move(sink)) {
    double now = clock_();
    // Idle time counts from the model's creation until the first input, because every kind starts
    // with an event at the present time.
    for (auto kind : desktop::allInputKinds()) {
        lastEvent_[kind] = now;
    }
    displays_.push_back(desktop::Display{1, defaultDisplaySize});
    // Built last, from the member clock_: the parameter clock was moved from in the initialiser
    // list.
    browsers_ = std::make_unique<BrowserModel>(*this, clock_);
}

DesktopModel::~DesktopModel() {
    // Processes the model spawned for launched apps are ended by force with it. Processes that
    // registered themselves aren't the model's, so they are left running.
    for (auto& record : apps_) {
        if (record.placeholder && !record.app.terminated) {
            host_.end(record.app.pid, true);
        }
    }
}

// Installed apps ------------------------------------------------------------

// An app installed again under its bundle identifier replaces the first in
// its place, so the list keeps the order of first installation.
void DesktopModel::install(desktop::InstalledApp app) {
    // The index stored is the list's size before the push, which is the slot the new app is about
    // to take. With two apps installed a third gets index 2; installing the first again finds
    // index 0 and overwrites that slot.
    const auto [place, added] = installedIndex_.try_emplace(app.bundleID, installed_.size());
    if (!added) {
        installed_[place->second] = std::move(app);
        return;
    }
    installed_.push_back(std::move(app));
}

std::optional<desktop::InstalledApp> DesktopModel::installed(const std::string& bundleID) const {
    auto found = installedIndex_.find(bundleID);
    if (found == installedIndex_.end()) {
        return std::nullopt;
    }
    return installed_[found->second];
}

const std::vector<desktop::InstalledApp>& DesktopModel::installedApps() const { return installed_; }

// Running apps --------------------------------------------------------------

std::expected<RunningApp, DesktopError> DesktopModel::launch(
    const std::string& bundleID, const desktop::OpenOptions& options,
    const std::optional<std::vector<desktop::NewWindow>>& windows) {
    auto app = installed(bundleID);
    if (!app) {
        return std::unexpected(DesktopError{"no installed app has the bundle identifier " + bundleID});
    }
    // Nothing is recorded until the process exists, so a failed spawn leaves the model unchanged
    // and only returns the host's error.
    auto pid = host_.spawn(bundleID, options.arguments);
    if (!pid) {
        return std::unexpected(DesktopError{pid.error()});
    }
    AppRecord record;
    record.app.pid = *pid;
    record.app.startTime = host_.startTime(*pid);
    record.app.bundleID = app->bundleID;
    record.app.name = app->name;
    record.app.bundlePath = app->bundlePath;
    record.app.policy = app->policy;
    record.appleSigned = app->appleSigned;
    record.placeholder = true;
    record.behaviour = app->behaviour;
    // Windows given by the caller replace the installed app's own list altogether, and an empty
    // list given means no windows. The first one is kept as the pattern showAWindow uses if the
    // app is later opened with nothing to show.
    const auto& newWindows = windows ? *windows : app->windows;
    if (!newWindows.empty()) {
        record.reopenWindow = newWindows.front();
    }
    apps_.push_back(record);
    // live_ holds the address of the element in apps_, not of the local record, which ends with
    // this call.
    live_[apps_.back().app.pid] = &apps_.back();
    if (!app->behaviour.noWindow) {
        // A window createWindow refuses, for instance for its frame, is skipped and the launch
        // still succeeds.
        for (const auto& newWindow : newWindows) {
            createWindow(*pid, newWindow);
        }
    }
    // Sent after the windows are made, so a listener that looks them up finds them, and before
    // activation, so appLaunched comes ahead of appActivated.
    notify(NotificationKind::appLaunched, live(*pid));
    if (options.activates) {
        activate(*pid, true);
    }
    // Taken last, so that the result already says whether the app is active.
    return snapshot(*live(*pid));
}

std::expected<RunningApp, DesktopError> DesktopModel::open(const std::string& bundlePath,
                                                           const desktop::OpenOptions& options) {
    // The first live instance in launch order is used when several run from the same path.
    auto running = std::ranges::find_if(
        apps_, [&](const AppRecord& record) { return !record.app.terminated && record.app.bundlePath == bundlePath; });
    if (running != apps_.end() && !options.createsNewInstance) {
        Pid pid = running->app.pid;
        if (options.activates) {
            activate(pid, true);
        }
        // A placeholder has no code of its own to react, so the model brings up a window for it.
        if (auto* record = live(pid); record && record->placeholder) {
            showAWindow(*record);
        } else if (record) {
            // A process of its own decides what opening it again shows.
            desktop::DesktopEvent event;
            event.type = desktop::EventType::reopen;
            emit(pid, 0, event);
        }
        return snapshot(*live(pid));
    }
    auto app = std::ranges::find(installed_, bundlePath, &desktop::InstalledApp::bundlePath);
    // An empty path is refused even if the search matched an installed app whose path is empty
    // too.
    if (app == installed_.end() || bundlePath.empty()) {
        return std::unexpected(DesktopError{"there is no app at " + bundlePath});
    }
    return launch(app->bundleID, options);
}

std::expected<RunningApp, DesktopError> DesktopModel::registerProcess(Pid pid,
                                                                       const desktop::SelfRegistration& claimed) {
    if (!platform::system::processExists(pid)) {
        return std::unexpected(DesktopError{fmt::format("process {} does not exist", pid)});
    }
    // The identity is the code's, not the claim's.
    desktop::SelfRegistration self = claimed;
    std::optional<std::string> client;
    // With an identity found, a claim may leave the bundle identifier out but can't contradict it:
    // a process whose code is "a.b" and that claims "a.c" is refused, before anything in the model
    // changes. The identifier and path stored are then those of the code.
    if (auto identity = bundleIdentity(pid)) {
        if (self.bundleID && *self.bundleID != identity->identifier) {
            return std::unexpected(DesktopError{fmt::format("process {} runs the app \"{}\" and can't register as \"{}\"",
                                                            pid, identity->identifier, *self.bundleID)});
        }
        self.bundleID = identity->identifier;
        self.bundlePath = identity->bundle.string();
        client = privacyClient(*identity);
    } else if (!believesClaims_) {
        // With no identity to check against, the claimed bundle identifier and path are dropped,
        // but the claimed name and policy are still used below.
        self.bundleID.reset();
        self.bundlePath.reset();
    }
    // A platform signature is the desktop's to say (its scenario's apps, which
    // it starts itself), never a process's own claim, unless claims are
    // believed.
    const bool claimedSignature = believesClaims_ && self.appleSigned;
    browsers().forgetController(pid);
    // A process with a live record, whether launched here or registered before, is updated in
    // place. It keeps its windows, start time and placeholder flag, and no second appLaunched is
    // sent.
    if (auto* record = live(pid)) {
        record->app.bundleID = self.bundleID;
        record->app.name = self.name;
        record->app.bundlePath = self.bundlePath;
        record->app.policy = self.policy;
        // Unless claims are believed, the flag stays as launch set it, so registering doesn't take
        // the signature away from an app the desktop started.
        if (believesClaims_) record->appleSigned = claimedSignature;
        record->client = client;
        return snapshot(*record);
    }
    AppRecord record;
    record.app.pid = pid;
    record.app.bundleID = self.bundleID;
    record.app.name = self.name;
    record.app.bundlePath = self.bundlePath;
    record.app.policy = self.policy;
    record.appleSigned = claimedSignature;
    record.client = client;
    host_.watch(pid);
    record.app.startTime = host_.startTime(pid);
    apps_.push_back(record);
    live_[apps_.back().app.pid] = &apps_.back();
    notify(NotificationKind::appLaunched, live(pid));
    return snapshot(*live(pid));
}

bool DesktopModel::isPlaceholder(Pid pid) const {
    const auto* record = live(pid);
    return record != nullptr && record->placeholder;
}

bool DesktopModel::setPolicy(Pid pid, ActivationPolicy policy) {
    auto* record = live(pid);
    if (record == nullptr) {
        return false;
    }
    record->app.policy = policy;
    // The policy is stored first, so the app is already prohibited when the next one in front is
    // chosen. Going back to another policy later doesn't return it to the front.
    if (policy == ActivationPolicy::prohibited && front_ == pid) {
        passFrontOn(pid);
    }
    return true;
}

std::vector<RunningApp> DesktopModel::runningApps() const {
    std::vector<RunningApp> result;
    result.reserve(apps_.size());
    for (const auto& record : apps_) {
        // Process ids can be reused, so apps_ may hold several records for one. Comparing
        // addresses lets through just the record listed picks: with an ended and a live record for
        // pid 70, the live one is shown and the ended one left out.
        if (listed(record.app.pid) == &record) {
            result.push_back(snapshot(record));
        }
    }
    return result;
}

std::optional<RunningApp> DesktopModel::app(Pid pid) const {
    // An ended app can still be looked up for as long as listed keeps it, with terminated set in
    // the result.
    if (const auto* record = live(pid)) {
        return snapshot(*record);
    }
    if (const auto* record = listed(pid)) {
        return snapshot(*record);
    }
    return std::nullopt;
}

std::optional<RunningApp> DesktopModel::frontmost() const {
    if (!front_) {
        return std::nullopt;
    }
    return app(*front_);
}

bool DesktopModel::hide(Pid pid) {
    auto* record = live(pid);
    if (record == nullptr || record->app.policy == ActivationPolicy::prohibited || record->behaviour.refusesHide) {
        return false;
    }
    // Hiding an app that is already hidden succeeds without a new notification, generation or
    // timer.
    if (record->app.hidden) {
        return true;
    }
    record->app.hidden = true;
    // Numbers this hiding so that a timer from an earlier one can tell it is out of date. With
    // unhidesAfter at 5, an app hidden at 0, unhidden at 2 and hidden again at 4 ignores the timer
    // due at 5, whose generation is one behind, and comes back at 9.
    std::uint64_t generation = ++record->hideGeneration;
    record->keptWindow.reset();
    if (record->behaviour.hiddenKeepsWindow) {
        // zOrdered goes front to back, so the first match is the app's front-most ordered-in
        // window. onScreen then lets that one through while the app is hidden.
        for (const auto* window : zOrdered()) {
            if (window->pid == pid && window->shown) {
                record->keptWindow = window->number;
                break;
            }
        }
    }
    notify(NotificationKind::appHidden, record);
    // The next app is chosen after appHidden is sent, so listeners hear of the hiding before the
    // new appActivated.
    if (front_ == pid) {
        passFrontOn(pid);
    }
    if (auto delay = record->behaviour.unhidesAfter) {
        after(*delay, [this, pid, generation] {
            auto* again = live(pid);
            if (again != nullptr && again->app.hidden && again->hideGeneration == generation) {
                showAgain(*again);
            }
        });
    }
    return true;
}

bool DesktopModel::unhide(Pid pid) {
    auto* record = live(pid);
    // Refusing applies only while the app is hidden; unhiding an app that is already showing
    // succeeds and does nothing.
    if (record == nullptr || (record->app.hidden && record->behaviour.refusesUnhide)) {
        return false;
    }
    showAgain(*record);
    return true;
}

// Unhides whatever the app's behaviour says about requests from others: its
// own timer and activation come here directly.
void DesktopModel::showAgain(AppRecord& record) {
    if (!record.app.hidden) {
        return;
    }
    record.app.hidden = false;
    record.keptWindow.reset();
    notify(NotificationKind::appUnhidden, &record);
}

bool DesktopModel::activate(Pid pid, bool force) {
    auto* record = live(pid);
    if (record == nullptr || record->app.policy == ActivationPolicy::prohibited) {
        return false;
    }
    // Reports success though nothing changes: the request was accepted, and the app chose to
    // ignore it. With force the behaviour isn't consulted.
    if (!force && record->behaviour.ignoresGentleActivation) {
        return true;
    }
    // The order decides what listeners see: appUnhidden comes first, and by the time appActivated
    // is sent the windows are already raised.
    showAgain(*record);
    raiseWindowsOf(pid);
    setFront(pid);
    return true;
}

bool DesktopModel::terminate(Pid pid) {
    auto* record = live(pid);
    if (record == nullptr) {
        return false;
    }
    // A second request during a quit delay succeeds without queuing another quit.
    if (record->quitting) {
        return true;
    }
    record->quitting = true;
    // A process of its own is only asked to end. Its record stays live, with its windows, until
    // processExited reports that it has gone.
    if (!record->placeholder) {
        host_.end(pid, false);
        return true;
    }
    auto quit = [this, pid] {
        // The app may have ended during the delay, for example by forceTerminate, and then there
        // is nothing left to end. This is why the pid is captured and looked up again instead of
        // keeping the record's pointer.
        if (live(pid) == nullptr) {
            return;
        }
        host_.end(pid, false);
        markTerminated(pid);
    };
    if (record->behaviour.quitDelay > 0) {
        after(record->behaviour.quitDelay, quit);
    } else {
        quit();
    }
    return true;
}

bool DesktopModel::forceTerminate(Pid pid) {
    auto* record = live(pid);
    if (record == nullptr) {
        return false;
    }
    bool placeholder = record->placeholder;
    host_.end(pid, true);
    // A placeholder is marked as ended at once; for other processes the record waits for
    // processExited.
    if (placeholder) {
        markTerminated(pid);
    }
    return true;
}

bool DesktopModel::isAppleSigned(Pid pid) const {
    const auto* record = live(pid);
    return record != nullptr && record->appleSigned;
}

void DesktopModel::processExited(Pid pid) {
    // Does nothing for a pid that isn't live, such as a placeholder terminate has already marked.
    // The prompts below are still gone through, since a process can have asked without being
    // registered as an app.
    markTerminated(pid);
    // A question asked by a process known by its id alone can no longer be
    // answered for it.
    const std::string asker = "pid " + std::to_string(pid);
    if (std::erase_if(prompts_, [&](const Prompt& prompt) { return prompt.controller == asker; }) > 0) {
        refreshDialogs();
    }
}

std::vector<Pid> DesktopModel::selfRegisteredApps() const {
    std::vector<Pid> result;
    for (const auto& [pid, record] : live_) {
        if (!record->placeholder) result.push_back(pid);
    }
    return result;
}

void DesktopModel::markTerminated(Pid pid) {
    // The pointer stays usable after live_.erase below, because the record itself remains in apps_
    // until prune drops it.
    auto* record = live(pid);
    if (record == nullptr) {
        return;
    }
    record->app.terminated = true;
    record->app.hidden = false;
    // Starts the retention time during which listed still returns this record and prune leaves it
    // alone.
    record->terminatedAt = clock_();
    if (record->icon) {  // the icon it set goes with it
        record->icon.reset();
        ++iconGeneration_;
    }
    // From here live finds nothing for this pid, so calls further down that look the app up treat
    // it as gone.
    live_.erase(pid);
    cursors_.erase(pid);
    closeWindowsOf(pid);
    mainMenus_.erase(pid);
    std::erase_if(hotKeys_, [pid](const HotKeyHold& hold) { return hold.owner == pid; });
    std::erase(activation_, pid);
    // Uses the pointer at hand, as the pid no longer leads to a live record. Terminated is already
    // set, so the snapshot says the app isn't active even while front_ still names it.
    notify(NotificationKind::appTerminated, record);
    if (front_ == pid) {
        passFrontOn(pid);
    }
    reopenIfAsked(pid);
}

// Windows -------------------------------------------------------------------

std::vector<desktop::WindowInfo> DesktopModel::windows(const desktop::WindowListOptions& options) const {
    const desktop::Level desktopLevel = desktop::levelForKey(desktop::LevelKey::desktop);
    std::vector<desktop::WindowInfo> result;
    // One process's windows are sorted alone: the order is by level and
    // recency, so it is theirs in the whole list.
    auto ordered = zOrdered(options.owner);
    result.reserve(ordered.size());
    for (const auto* window : ordered) {
        // Levels compare as numbers, so this drops the desktop's own level and whatever lies below
        // it.
        if (options.excludeDesktopElements && window->level <= desktopLevel) {
            continue;
        }
        bool visible = onScreen(*window);
        if (options.onScreenOnly && !visible) {
            continue;
        }
        result.push_back(desktop::WindowInfo{window->number, window->pid, window->level, window->bounds, window->alpha,
                                             visible, window->title});
    }
    return result;
}

bool DesktopModel::windowExists(WindowNumber number) const { return window(number) != nullptr; }

std::optional<Pid> DesktopModel::windowOwner(WindowNumber number) const {
    const auto* found = window(number);
    if (found == nullptr) {
        return std::nullopt;
    }
    return found->pid;
}

std::optional<WindowNumber> DesktopModel::createWindow(Pid owner, const desktop::NewWindow& newWindow) {
    if (nextWindow_ == 0 || !saneFrame(newWindow.bounds)) {
        return std::nullopt;  // every number has been used, or no window can have that frame
    }
    // The new window takes the newest stamp as well, which puts it in front of the others on its
    // level, and it belongs to the space now showing.
    WindowNumber number = nextWindow_++;
    windows_[number] = Window{
        number,       owner, newWindow.level, newWindow.bounds, newWindow.alpha, newWindow.onScreen, newWindow.title,
        nextStamp_++, {},    space_};
    return number;
}

bool DesktopModel::closeWindow(WindowNumber number) {
    if (windows_.erase(number) == 0) return false;
    forgetWindow(number);
    return true;
}

void DesktopModel::closeWindowsOf(Pid pid) {
    // The panel is ended before its owner's windows are gathered, so that the list is made from
    // what remains afterwards.
    if (openPanel_ && openPanel_->shown.owner == pid) endOpenPanel(std::nullopt, false);
    std::vector<WindowNumber> gone;
    for (const auto& [number, window] : windows_) {
        if (window.pid == pid) gone.push_back(number);
    }
    // Closing erases from windows_, which would break a loop running over it; the numbers are
    // therefore collected first.
    for (WindowNumber number : gone) closeWindow(number);
}

bool DesktopModel::setFrame(WindowNumber number, const desktop::Rect& frame) {
    auto* found = window(number);
    // A status item's frame can't be set from here; layOutStatusItems runs whenever the displays
    // change.
    if (found == nullptr || !saneFrame(frame) || found->style.kind == desktop::WindowKind::statusItem) {
        return false;
    }
    found->bounds = frame;
    return true;
}

bool DesktopModel::setLevel(WindowNumber number, desktop::Level level) {
    auto* found = window(number);
    if (found == nullptr) {
        return false;
    }
    // A changed level puts the window in front of those already on the new level. Setting the
    // level it has leaves its place untouched.
    if (found->level != level) {
        found->level = level;
        found->stamp = nextStamp_++;
    }
    return true;
}

bool DesktopModel::orderFront(WindowNumber number) {
    auto* found = window(number);
    if (found == nullptr) {
        return false;
    }
    // Only the window's own state changes: its app isn't activated and an app that is hidden stays
    // hidden, so the window may still not be on screen.
    found->shown = true;
    found->minimized = false;
    found->stamp = nextStamp_++;
    found->space = space_;  // ordered in on the space the person is on
    return true;
}

bool DesktopModel::orderOut(WindowNumber number) {
    auto* found = window(number);
    if (found == nullptr) {
        return false;
    }
    found->shown = false;
    // A window ordered out can't stay the key window, and a menu whose window goes is dismissed
    // without a choice.
    if (keyWindow_ == number) keyWindow_.reset();
    if (menu_ && menu_->open.window == number) dismissMenu(std::nullopt);
    return true;
}

bool DesktopModel::minimize(WindowNumber number) {
    if (!orderOut(number)) return false;
    window(number)->minimized = true;
    return true;
}

bool DesktopModel::setTitle(WindowNumber number, const std::string& title) {
    auto* found = window(number);
    if (found == nullptr) {
        return false;
    }
    found->title = title;
    return true;
}

std::string DesktopModel::windowTitle(WindowNumber number) const {
    const auto* found = window(number);
    return found == nullptr ? std::string() : found->title;
}

bool DesktopModel::isVisible(WindowNumber number) const {
    const auto* found = window(number);
    return found != nullptr && onScreen(*found);
}

// Displays ------------------------------------------------------------------

std::vector<desktop::Display> DesktopModel::displays() const { return displays_; }

bool DesktopModel::setDisplays(std::vector<desktop::Display> displays) {
    // The whole list is checked before displays_ is touched, so a zero id, an empty frame or a
    // repeated id leaves the old arrangement in place. An empty list passes.
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].id == 0 || displays[i].bounds.isEmpty()) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (displays[j].id == displays[i].id) {
                return false;
            }
        }
    }
    displays_ = std::move(displays);
    // Pictures are kept by display id, so those of displays that have gone are dropped; otherwise
    // a later display with the same id would take them over.
    std::erase_if(displayPictures_, [this](const auto& entry) {
        return std::ranges::find(displays_, entry.first, &desktop::Display::id) == displays_.end();
    });
    layOutStatusItems();
    return true;
}

std::optional<desktop::Display> DesktopModel::addDisplay(std::optional<desktop::Rect> bounds) {
    desktop::DisplayID id = 1;
    double right = 0;
    for (const auto& display : displays_) {
        // The new display gets one more than the highest id, and by default stands to the right of
        // the others with its top at 0. With display 1 ending at x 1920 and display 4 ending at
        // 3840, it becomes display 5 at x 3840. With no displays it is number 1 at the origin.
        id = std::max(id, display.id + 1);
        right = std::max(right, display.bounds.maxX());
    }
    desktop::Rect frame = bounds.value_or(desktop::Rect{right, 0, defaultDisplaySize.width, defaultDisplaySize.height});
    if (frame.isEmpty()) {
        return std::nullopt;
    }
    displays_.push_back(desktop::Display{id, frame});
    layOutStatusItems();
    notify(NotificationKind::screenParametersChanged);
    return displays_.back();
}

bool DesktopModel::removeDisplay(desktop::DisplayID id) {
    // The first display in the list is the primary one, so removing it makes the next in the list
    // primary.
    if (std::erase_if(displays_, [id](const desktop::Display& display) { return display.id == id; }) == 0) {
        return false;
    }
    displayPictures_.erase(id);
    layOutStatusItems();
    notify(NotificationKind::screenParametersChanged);
    return true;
}

bool DesktopModel::setDisplayPicture(desktop::DisplayID id, std::optional<std::filesystem::path> file) {
    if (std::ranges::find(displays_, id, &desktop::Display::id) == displays_.end()) return false;
    if (file) {
        displayPictures_[id] = std::move(*file);
    } else {
        displayPictures_.erase(id);
    }
    return true;
}

std::optional<std::filesystem::path> DesktopModel::displayPicture(desktop::DisplayID id) const {
    auto found = displayPictures_.find(id);
    if (found == displayPictures_.end()) return std::nullopt;
    return found->second;
}

bool DesktopModel::moveDisplay(desktop::DisplayID id, const desktop::Rect& bounds) {
    auto found = std::ranges::find(displays_, id, &desktop::Display::id);
    if (found == displays_.end() || bounds.isEmpty()) {
        return false;
    }
    found->bounds = bounds;
    layOutStatusItems();
    notify(NotificationKind::screenParametersChanged);
    return true;
}

void DesktopModel::setDisplaySleep(bool asleep) {
    if (displayAsleep_ == asleep) {
        return;
    }
    displayAsleep_ = asleep;
    // Only waking has a notification here; going to sleep just changes the flag.
    if (!asleep) {
        notify(NotificationKind::screensDidWake);
    }
}

// Input idle time -----------------------------------------------------------

double DesktopModel::idleSeconds(desktop::InputKind kind) const {
    auto found = lastEvent_.find(kind);
    if (found == lastEvent_.end()) {
        return 0;
    }
    // Held at zero in case the clock reads earlier than the recorded event.
    return std::max(0.0, clock_() - found->second);
}

void DesktopModel::setIdle(double seconds) {
    for (auto kind : desktop::allInputKinds()) {
        setIdle(kind, seconds);
    }
}

void DesktopModel::setIdle(desktop::InputKind kind, double seconds) {
    // Moves the last event back instead of storing an idle time, so the idle time goes on growing
    // by itself. At clock 100, setting 30 stores 70; at clock 105 idleSeconds gives 35. A negative
    // value counts as zero.
    lastEvent_[kind] = clock_() - std::max(0.0, seconds);
}

// Hot keys ------------------------------------------------------------------

DesktopModel::HotKeyResult DesktopModel::registerHotKey(Pid owner, std::uint64_t client,
                                                        const desktop::HotKeyChord& chord, const std::string& name) {
    for (const auto& hold : hotKeys_) {
        // A chord belongs to one process at a time. The same owner may register it again and gets
        // a further hold with its own id, to be released separately.
        if (hold.chord == chord && hold.owner != owner) {
            return HotKeyResult{desktop::hotKeyStatus::exists, 0};
        }
    }
    std::uint64_t id = nextHotKey_++;
    hotKeys_.push_back(HotKeyHold{id, owner, chord, name, client});
    return HotKeyResult{desktop::hotKeyStatus::ok, id};
}

bool DesktopModel::unregisterHotKey(std::uint64_t id, Pid owner) {
    // The owner must match as well as the id, so a process can't release another's hot key by its
    // number.
    return std::erase_if(hotKeys_, [&](const HotKeyHold& hold) { return hold.id == id && hold.owner == owner; }) > 0;
}

void DesktopModel::releaseHotKeysOfClient(std::uint64_t client) {
    std::erase_if(hotKeys_, [client](const HotKeyHold& hold) { return hold.client == client; });
}

std::optional<Pid> DesktopModel::press(const desktop::HotKeyChord& chord) {
    double now = clock_();
    // A press counts as input whether or not a hot key takes it, and the modifiers are counted as
    // changed even for a chord without any.
    lastEvent_[desktop::InputKind::keyDown] = now;
    lastEvent_[desktop::InputKind::flagsChanged] = now;
    return offerToHotKeys(chord);
}

std::optional<Pid> DesktopModel::offerToHotKeys(const desktop::HotKeyChord& chord) {
    std::vector<HotKeyHold> held;
    for (const auto& hold : hotKeys_) {
        if (hold.chord == chord) {
            // Holds are copied before the sink is called, since the sink may register or release
            // hot keys, which would disturb a loop over hotKeys_.
            held.push_back(hold);
        }
    }
    if (held.empty()) {
        return std::nullopt;
    }
    for (const auto& hold : held) {
        if (sink_.hotKeyPressed) {
            sink_.hotKeyPressed(hold);
        }
    }
    // registerHotKey keeps a chord to a single owner, so the first hold's owner stands for them
    // all.
    return held.front().owner;
}

std::vector<HotKeyHold> DesktopModel::hotKeys() const { return hotKeys_; }

// The system ----------------------------------------------------------------

void DesktopModel::switchSpace() {
    // Spaces count from 1 and wrap round: with three of them, 1 goes to 2, 2 to 3, and 3 % 3 + 1
    // back to 1.
    space_ = space_ % spaceCount + 1;
    if (hovered_) {
        // The window under the pointer may have stayed behind on the space just left, or no longer
        // exist; then nothing is hovered.
        if (const auto* left = window(*hovered_); left == nullptr || !onScreen(*left)) hovered_.reset();
    }
    notify(NotificationKind::activeSpaceChanged);
}

void DesktopModel::sleepSystem() {
    // Sent before the display flag changes, so listeners hear of the sleep while the display still
    // counts as awake.
    notify(NotificationKind::willSleep);
    displayAsleep_ = true;
}

void DesktopModel::wakeSystem() {
    displayAsleep_ = false;
    notify(NotificationKind::didWake);
    notify(NotificationKind::screensDidWake);
}

void DesktopModel::setScreenLocked(bool locked) {
    if (locked == screenLocked_) return;
    screenLocked_ = locked;
    notify(locked ? NotificationKind::screenLocked : NotificationKind::screenUnlocked);
}

// Timers --------------------------------------------------------------------

std::optional<double> DesktopModel::nextTimer() const {
    // The result is a time on the model's clock, not a delay, and is the earlier of the browsers'
    // next timer and the first one here.
    auto browserTimer = browsers_->nextTimer();
    if (timers_.empty()) {
        return browserTimer;
    }
    return browserTimer ? std::min(*browserTimer, timers_.begin()->first) : timers_.begin()->first;
}

void DesktopModel::runTimers() {
    // The time is read once, so timers that fall due while the actions run wait for the next call.
    double now = clock_();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        // The action is taken out and its entry erased before it runs, because it may add timers
        // of its own through after.
        auto action = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        action();
    }
    browsers_->runTimers();
    prune();
}

void DesktopModel::after(double seconds, std::function<void()> action) {
    timers_.emplace(clock_() + std::max(0.0, seconds), std::move(action));
}

// Helpers -------------------------------------------------------------------

DesktopModel::AppRecord* DesktopModel::live(Pid pid) { return const_cast<AppRecord*>(std::as_const(*this).live(pid)); }

const DesktopModel::AppRecord* DesktopModel::live(Pid pid) const {
    auto found = live_.find(pid);
    return found == live_.end() ? nullptr : found->second;
}

// The record a listing shows for a process id: the live one, else the most
// recent one that ended within the retention time.
const DesktopModel::AppRecord* DesktopModel::listed(Pid pid) const {
    if (const auto* record = live(pid)) {
        return record;
    }
    double now = clock_();
    // Searched from the newest record back, so a reused pid gives its latest run. Records past the
    // retention time are passed over here even if prune hasn't removed them yet.
    for (auto it = apps_.rbegin(); it != apps_.rend(); ++it) {
        if (it->app.pid == pid && now - it->terminatedAt < terminatedRetention) {
            return &*it;
        }
    }
    return nullptr;
}

DesktopModel::Window* DesktopModel::window(WindowNumber number) {
    auto found = windows_.find(number);
    return found == windows_.end() ? nullptr : &found->second;
}

const DesktopModel::Window* DesktopModel::window(WindowNumber number) const {
    auto found = windows_.find(number);
    return found == windows_.end() ? nullptr : &found->second;
}

bool DesktopModel::onActiveSpace(const Window& window) const {
    using desktop::WindowKind;
    // Status items, menus, windows that join all spaces and those at the desktop's level or below
    // show whichever space is active.
    return window.space == space_ || window.style.joinsAllSpaces || window.style.kind == WindowKind::statusItem ||
           window.style.kind == WindowKind::menu || window.level <= desktop::levelForKey(desktop::LevelKey::desktop);
}

bool DesktopModel::onScreen(const Window& window) const {
    if (!window.shown || !onActiveSpace(window)) {
        return false;
    }
    const auto* owner = live(window.pid);
    if (owner == nullptr || !owner->app.hidden) {
        return true;
    }
    // For a hidden app just the window kept by hide still shows. With none kept, the empty
    // optional equals no number and all its windows are off screen.
    return owner->keptWindow == window.number;
}

std::vector<const DesktopModel::Window*> DesktopModel::zOrdered(std::optional<Pid> owner) const {
    std::vector<const Window*> ordered;
    ordered.reserve(owner ? 16 : windows_.size());
    for (const auto& [number, window] : windows_) {
        if (!owner || window.pid == *owner) ordered.push_back(&window);
    }
    // A higher level comes first, and within a level the newer stamp. A window at level 3 with
    // stamp 2 stands ahead of two at level 0 with stamps 9 and 5, which follow in that order. The
    // pointers go into windows_, so they are good only until their windows are erased.
    std::ranges::sort(ordered, [](const Window* a, const Window* b) {
        if (a->level != b->level) {
            return a->level > b->level;
        }
        return a->stamp > b->stamp;
    });
    return ordered;
}

RunningApp DesktopModel::snapshot(const AppRecord& record) const {
    RunningApp app = record.app;
    // Active is worked out from front_ for each snapshot, so the value in the stored record isn't
    // the one to rely on.
    app.active = !app.terminated && front_ == app.pid;
    return app;
}

void DesktopModel::notify(NotificationKind kind, const AppRecord* record) {
    if (!sink_.notification) {
        return;
    }
    desktop::Notification notification{kind, std::nullopt};
    if (record != nullptr) {
        // The sink gets a copy made now, which is why callers change the record and front_ before
        // they notify.
        notification.app = snapshot(*record);
    }
    sink_.notification(notification);
}

void DesktopModel::setFront(Pid pid) {
    // Erasing before inserting keeps one entry per app, with the most recent first, which is the
    // order passFrontOn goes by. This happens even if the app is already in front, though no
    // notification is sent then.
    std::erase(activation_, pid);
    activation_.insert(activation_.begin(), pid);
    if (front_ == pid) {
        return;
    }
    front_ = pid;
    notify(NotificationKind::appActivated, live(pid));
}

// The app in front went away (hidden, quit): the most recently active regular
// app that still shows itself comes to the front, as the platform does.
void DesktopModel::passFrontOn(Pid leaving) {
    // If no app qualifies, front_ stays empty and no notification is sent.
    front_.reset();
    for (Pid pid : activation_) {
        if (pid == leaving) {
            continue;
        }
        const auto* record = live(pid);
        if (record != nullptr && !record->app.hidden && record->app.policy == ActivationPolicy::regular) {
            setFront(pid);
            // The loop has to end here: setFront has just rearranged activation_, the list being
            // gone through.
            return;
        }
    }
}

void DesktopModel::raiseWindowsOf(Pid pid) {
    std::vector<Window*> own;
    for (auto& [number, window] : windows_) {
        if (window.pid == pid) {
            own.push_back(&window);
        }
    }
    // Going from the oldest stamp to the newest keeps the windows' order among themselves. Stamps
    // 3 and 7 become 10 and 11 when the next stamp is 10, so the second is still in front of the
    // first.
    std::ranges::sort(own, {}, &Window::stamp);
    for (auto* window : own) {
        window->stamp = nextStamp_++;
    }
}

// An app opened again while it shows no window brings one up: its front-most
// ordered-out window, or a new one like its first.
void DesktopModel::showAWindow(AppRecord& record) {
    if (record.behaviour.noWindow) {
        return;
    }
    Pid pid = record.app.pid;
    const Window* hiddenWindow = nullptr;
    for (const auto* window : zOrdered()) {
        if (window->pid != pid) {
            continue;
        }
        // One window on screen is enough, and nothing changes then.
        if (onScreen(*window)) {
            return;
        }
        // Only an ordered-out window is a candidate. One that is ordered in but on another space
        // is passed over, so an app with nothing else gets a new window.
        if (hiddenWindow == nullptr && !window->shown) {
            hiddenWindow = window;
        }
    }
    if (hiddenWindow != nullptr) {
        orderFront(hiddenWindow->number);
        return;
    }
    // An app launched without windows has no pattern to follow and gets a default NewWindow.
    createWindow(pid, record.reopenWindow.value_or(desktop::NewWindow{}));
}

void DesktopModel::prune() {
    double now = clock_();
    // Uses the same limit as listed, so a record goes once it can no longer be shown.
    // markTerminated took it out of live_ as it set terminated, so no pointer there leads to a
    // record erased here.
    std::erase_if(apps_, [now](const AppRecord& record) {
        return record.app.terminated && now - record.terminatedAt >= terminatedRetention;
    });
}

// The readable picture ------------------------------------------------------

std::string DesktopModel::dump() const {
    std::string out;
    auto appText = [](const RunningApp& app) {
        return fmt::format("{} ({}, pid {})", app.name.value_or("app"), app.bundleID.value_or("no bundle"), app.pid);
    };
    out += "Apps (launch order):\n";
    for (const auto& app : runningApps()) {
        std::string flags;
        if (app.active) flags += " front";
        if (app.hidden) flags += " hidden";
        if (app.terminated) flags += " terminated";
        out += fmt::format("  {} {}{}\n", appText(app), toText(app.policy), flags);
    }
    out += "Windows (front to back):\n";
    // Both filters are off, so the dump also has windows that are off screen and those at the
    // desktop's level.
    for (const auto& info : windows(desktop::WindowListOptions{false, false})) {
        // A window's owner may have no live record; the line then gives the bare pid in place of a
        // name.
        const auto* owner = live(info.pid);
        std::string who = owner != nullptr ? appText(owner->app) : fmt::format("pid {}", info.pid);
        out += fmt::format("  #{} {} level {} at {},{} {}x{} alpha {} {}{}\n", info.number, who, info.level,
                           info.bounds.x, info.bounds.y, info.bounds.width, info.bounds.height, info.alpha,
                           info.onScreen ? "on screen" : "off screen",
                           info.title.empty() ? "" : fmt::format(" \"{}\"", info.title));
    }
    out += fmt::format("Displays (first is primary){}:\n", displayAsleep_ ? ", main display asleep" : "");
    for (const auto& display : displays_) {
        out += fmt::format("  {} at {},{} {}x{}\n", display.id, display.bounds.x, display.bounds.y,
                           display.bounds.width, display.bounds.height);
    }
    out += "Hot keys:\n";
    for (const auto& hold : hotKeys_) {
        out += fmt::format("  key {} modifiers 0x{:04x} held by pid {}{}\n", hold.chord.keyCode, hold.chord.modifiers,
                           hold.owner, hold.name.empty() ? "" : fmt::format(" \"{}\"", hold.name));
    }
    out += "Spoken (oldest first):\n";
    for (const auto& said : spoken_) {
        const auto* owner = live(said.pid);
        std::string who = owner != nullptr ? appText(owner->app) : fmt::format("pid {}", said.pid);
        out += fmt::format("  {} priority {}: \"{}\"\n", who, said.priority, said.text);
    }
    out += dumpMenuBarAndPanel();
    out += browsers_->dump();
    const auto key = keyWindow();
    out += fmt::format("Key window: {}\n", key ? fmt::format("#{}", *key) : std::string("none"));
    out += fmt::format("Cursor: {}\n", desktop::toText(shownCursor()));
    out += fmt::format("Idle: {:.1f} s since the last mouse move, {:.1f} s since the last key\n",
                       idleSeconds(desktop::InputKind::mouseMoved), idleSeconds(desktop::InputKind::keyDown));
    return out;
}

}  // namespace tarnhollow::desktopsim
