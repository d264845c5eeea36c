// Starting a session and the reconcile pass: the one operation that looks at
// the live state of the desktop, compares it with what the session wants and
// acts. The steps that decide about targets, hiding, holding the target in
// front and masking live in their own files; this one holds them together in
// their order.

#include <fmt/format.h>

#include "Platform/System/Clocks.h"
#include "Platform/System/ProcessFacts.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

namespace {

constexpr double tickInterval = 0.25;
constexpr double tickTolerance = 0.05;
constexpr double fullPassInterval = 2.0;
constexpr double idleThreshold = 20.0;
constexpr double idleTickInterval = 1.0;
constexpr double slowPassMillis = 50.0;
constexpr double slowPassLogInterval = 60.0;

}  // namespace

// ---- Starting ----------------------------------------------------------------------

void SessionEngine::start() {
    if (started_ || ended_) return;
    started_ = true;
    log("session started: " + targetName_ + (config_.dryRun ? " (DRY RUN)" : ""));
    activity_ = ActivityToken{0x00EFFFFF, "Tarnhollow session"};

    if (!config_.dryRun) {
        adoptEarlierRecord();
        (void)saveRecovery();
    }

    std::weak_ptr<SessionEngine> weak = weak_from_this();
    observers_.push_back(desktop().subscribe([weak](const desktop::Notification& notification) {
        if (auto self = weak.lock()) self->onNotification(notification);
    }));

    timer_ = dispatch::RunLoop::main().every(tickInterval, tickTolerance, [weak] {
        if (auto self = weak.lock()) self->tick();
    });

    hotKey_->action = [weak] {
        auto self = weak.lock();
        if (!self || self->ended_) return;
        if (auto receiver = self->delegate_.lock()) receiver->engineExitHotKeyPressed(*self);
    };

    reconcile(true);
}

void SessionEngine::adoptEarlierRecord() {
    auto record = Recovery::read(myPID_, recoveryFolder());
    if (!record || !record->sameBoot()) return;

    pendingRestores_.clear();
    if (record->browser) pendingRestores_.push_back(*record->browser);
    pendingRestores_.insert(pendingRestores_.end(), record->pending.begin(), record->pending.end());

    std::map<Pid, std::optional<std::string>> running;
    for (const auto& app : desktop().runningApps()) running.emplace(app.pid, app.bundleID);
    for (const auto& entry : record->hidden) {
        auto it = running.find(entry.pid);
        // A process id that now belongs to another app, or a process that is
        // gone, is not ours to give back.
        const bool ours = it != running.end() ? it->second == entry.bundleID : platform::system::processExists(entry.pid);
        if (!ours) continue;
        hiddenApps_[entry.pid] = entry.bundleID;
        hiddenByUs_.insert(entry.pid);
    }
}

void SessionEngine::onNotification(const desktop::Notification& notification) {
    if (ended_) return;
    switch (notification.kind) {
        case desktop::NotificationKind::appLaunched:
            if (notification.app) launchedDuringSession_.insert(notification.app->pid);
            reconcile(true);
            break;
        case desktop::NotificationKind::appActivated:
        case desktop::NotificationKind::appUnhidden:
        case desktop::NotificationKind::appTerminated:
        case desktop::NotificationKind::activeSpaceChanged:
        case desktop::NotificationKind::didWake:
        case desktop::NotificationKind::screenParametersChanged:
            reconcile(true);
            break;
        case desktop::NotificationKind::appHidden:
        case desktop::NotificationKind::willSleep:
        case desktop::NotificationKind::screensDidWake:
            break;
    }
}

// ---- The tick ----------------------------------------------------------------------

void SessionEngine::tick() {
    const EngineMoment moment = now();
    // While the user is away the passes run at most once a second.
    if (userIdleSeconds() > idleThreshold && secondsBetween(lastTick_, moment) < idleTickInterval) return;
    lastTick_ = moment;
    reconcile(secondsBetween(lastFullPass_, moment) >= fullPassInterval);
}

// ---- The pass ------------------------------------------------------------------------

void SessionEngine::reconcile(bool full) {
    if (!started_ || paused_ || ended_) return;
    const std::uint64_t t0 = platform::system::uptimeNanos();

    for (const auto& guard : browsers_) guard->refreshPin(full);

    auto windows = ScreenWindow::current(desktop());

    // Ties each supervised browser's session windows to window-server numbers.
    std::map<Pid, std::vector<SessionMatch>> matches;
    const auto exists = [this](WindowNumber number) { return ScreenWindow::exists(desktop(), number); };
    for (std::size_t i = 0; i < browsers_.size(); ++i) {
        const auto pinned = browsers_[i]->pinnedPID();
        if (!pinned) continue;
        const auto sessionWindows = browsers_[i]->sessionWindows();
        if (bindings_[i].size() != sessionWindows.size()) bindings_[i].assign(sessionWindows.size(), {});
        std::vector<ScreenWindow> targetWindows;
        for (const auto& window : windows) {
            if (window.pid == *pinned) targetWindows.push_back(window);
        }
        std::vector<SessionMatch> found;
        for (std::size_t j = 0; j < sessionWindows.size(); ++j) {
            found.push_back(bindings_[i][j].update(sessionWindows[j], targetWindows, exists));
        }
        matches[*pinned] = std::move(found);
    }
    windows = ScreenWindow::markingForeign(windows, matches);

    const auto displays = Coverage::currentDisplays(desktop());

    // The running apps: re-read on a full pass, or when an app appeared or a
    // target's process died; otherwise the cache serves.
    bool reread = full;
    if (!reread) {
        const auto& cached = facts_.byPID();
        for (const auto& window : windows) {
            if (window.layer != 0 || !window.substantial() || window.pid == myPID_) continue;
            if (!cached.contains(window.pid) && !notApps_.contains(window.pid)) {
                reread = true;
                break;
            }
        }
        if (!reread) {
            for (const auto& [pid, fact] : cached) {
                if (isTarget(fact) && !platform::system::processExists(fact.pid)) {
                    reread = true;
                    break;
                }
            }
        }
    }
    std::vector<AppFact> candidates;
    if (reread) {
        for (auto& fact : facts_.refresh()) {
            if (fact.pid != myPID_) candidates.push_back(std::move(fact));
        }
        lastFullPass_ = now();
        notApps_.clear();
        for (const auto& window : windows) {
            if (!facts_.byPID().contains(window.pid)) notApps_.insert(window.pid);
        }
    } else {
        std::set<Pid> visible;
        for (const auto& window : windows) {
            if (window.substantial()) visible.insert(window.pid);
        }
        for (const auto& [pid, fact] : facts_.byPID()) {
            if (pid != myPID_ && (visible.contains(pid) || isTarget(fact))) candidates.push_back(fact);
        }
    }
    const auto& byPID = facts_.byPID();

    const TargetChoice choice = chooseTargets(candidates);

    const auto usableTarget = [&](Pid pid) {
        auto it = byPID.find(pid);
        return it != byPID.end() && isTarget(it->second) && !isBlocked(it->second);
    };
    std::vector<ScreenWindow> own;
    for (const auto& window : windows) {
        if (!window.foreign) own.push_back(window);
    }
    const auto found = Coverage::uncoveredDisplays(own, displays, usableTarget);
    if (!found.empty()) lastTargetDisplays_ = found;

    trackTargetOffScreen(choice.front, windows);

    const auto open = Coverage::uncoveredDisplays(windows, displays, [&](Pid pid) {
        auto it = byPID.find(pid);
        if (it == byPID.end()) return false;
        const AppFact& fact = it->second;
        return fact.essential || (fact.bundleID && config_.allowed.contains(*fact.bundleID));
    });

    logPromptOwners(windows, byPID);

    auto uncovered = Coverage::targetDisplays(found, choice.front.has_value(), lastTargetDisplays_, displays);
    uncovered.insert(open.begin(), open.end());

    std::vector<Rect> targetFrames;
    if (choice.front) {
        for (const auto& window : own) {
            if (window.layer == 0 && window.substantial() && usableTarget(window.pid)) targetFrames.push_back(window.bounds);
        }
    }

    if (!config_.dryRun) backdrops_.sync(displays, uncovered, targetFrames);

    const auto foundHidden = hideApps(candidates, choice.live, windows, displays, uncovered);
    hideStrayWindows(windows, uncovered, displays, byPID);
    blackOutUnhideable(windows, displays, uncovered, byPID);
    traceFrontmost();
    setGuardsMayActivate(choice.front);

    // While the record cannot be written no guard acts on its browser.
    if (journalOK_ || config_.dryRun) {
        for (const auto& guard : browsers_) guard->tick();
    }

    unhideFoundHidden(foundHidden);
    if (choice.front) {
        bringToFront(choice.front->app);
        restoreIfOffScreen(choice.front->app);
    }

    const PassProblem problem = restartGoneTargets(choice.live, choice.front.has_value());

    publish(EngineStatus{problem.problem, problem.problemApp, std::move(targetFrames), tabWindows(matches)});
    reportSendBacks();
    (void)saveRecovery();
    notePassTime(t0, full);
}

void SessionEngine::notePassTime(std::uint64_t since, bool full) {
    const double elapsed = static_cast<double>(platform::system::uptimeNanos() - since) / 1e6;
    if (elapsed <= slowPassMillis) return;
    const EngineMoment moment = now();
    if (secondsBetween(lastSlowPassLog_, moment) <= slowPassLogInterval) return;
    lastSlowPassLog_ = moment;
    log(fmt::format("slow pass: {} ms ({})", static_cast<std::int64_t>(elapsed), full ? "full" : "light"));
}

}  // namespace tarnhollow::engine
