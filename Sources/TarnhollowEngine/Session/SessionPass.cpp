// Starting a session and the reconcile pass: the one operation that looks at
// the live state of the desktop, compares it with what the session wants and
// acts. The steps that decide about targets, hiding, holding the target in
// front and masking live in their own files; this one holds them together in
// their order.

#include <fmt/format.h>

#include "Platform/Dispatch/MainThread.h"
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
    platform::dispatch::requireMainThread();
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

    paceTimer(false);

    hotKey_->action = [weak] {
        auto self = weak.lock();
        if (!self || self->ended_) return;
        if (auto receiver = self->delegate_.lock()) receiver->engineExitHotKeyPressed(*self);
    };

    reconcile(true);
    for (const auto& [pid, fact] : facts_.byPID()) hideNotes_.runningAtStart.emplace(pid, fact.startTime);
}

void SessionEngine::adoptEarlierRecord() {
    auto record = Recovery::read(myPID_, recoveryFolder());
    if (!record || !record->sameBoot()) return;

    record_.pendingRestores.clear();
    if (record->browser) record_.pendingRestores.push_back(*record->browser);
    record_.pendingRestores.insert(record_.pendingRestores.end(), record->pending.begin(), record->pending.end());

    std::map<Pid, std::optional<std::string>> running;
    for (const auto& app : desktop().runningApps()) running.emplace(app.pid, app.bundleID);
    for (const auto& entry : record->hidden) {
        auto it = running.find(entry.pid);
        // A process id that now belongs to another app, or a process that is
        // gone, is not ours to give back.
        const bool ours =
            it != running.end() ? it->second == entry.bundleID : platform::system::processExists(entry.pid);
        if (!ours) continue;
        hiding_.recorded[entry.pid] = entry.bundleID;
        hiding_.hiddenByUs.insert(entry.pid);
    }
}

void SessionEngine::onNotification(const desktop::Notification& notification) {
    if (ended_) return;
    switch (notification.kind) {
        case desktop::NotificationKind::appLaunched:
            if (notification.app && !ranAtStart(*notification.app)) {
                hideNotes_.launchedDuringSession.insert(notification.app->pid);
            }
            reconcile(true);
            break;
        case desktop::NotificationKind::appActivated:
        case desktop::NotificationKind::appUnhidden:
        case desktop::NotificationKind::appTerminated:
        case desktop::NotificationKind::activeSpaceChanged:
        case desktop::NotificationKind::didWake:
        case desktop::NotificationKind::screenParametersChanged: reconcile(true); break;
        case desktop::NotificationKind::appHidden:
        case desktop::NotificationKind::willSleep:
        case desktop::NotificationKind::screensDidWake:
        case desktop::NotificationKind::screenLocked:
        case desktop::NotificationKind::screenUnlocked: break;
    }
}

// The desktop's notices reach the engine through the main loop, so one
// queued before the start (an app launched just before the click) can arrive
// after it; the same process id with the same start time (or one not known)
// is that app.
bool SessionEngine::ranAtStart(const desktop::RunningApp& app) const {
    auto found = hideNotes_.runningAtStart.find(app.pid);
    if (found == hideNotes_.runningAtStart.end()) return false;
    return !found->second || !app.startTime || *found->second == *app.startTime;
}

// ---- The tick ----------------------------------------------------------------------

void SessionEngine::tick() {
    // During a break no pass runs, so nothing needs the user's idle time.
    if (!started_ || paused_ || ended_) return;
    const EngineMoment moment = now();
    // While the user is away the passes run at most once a second, a tick
    // within the timer's tolerance of the second counting as a second on (a
    // repeating timer that fired late fires its next tick that much sooner).
    // Their return is seen at the next tick, a second later at most; what
    // they do on return (an app brought forward, launched or shown) is a
    // notice, which runs a full pass at once.
    const bool away = userIdleSeconds() > idleThreshold;
    paceTimer(away);
    if (away && secondsBetween(lastTick_, moment) < idleTickInterval - tickTolerance) return;
    lastTick_ = moment;
    reconcile(secondsBetween(lastFullPass_, moment) >= fullPassInterval);
}

void SessionEngine::paceTimer(bool away) {
    if (timer_ && timerSlowed_ == away) return;
    if (timer_) timer_->cancel();
    timerSlowed_ = away;
    std::weak_ptr<SessionEngine> weak = weak_from_this();
    timer_ = dispatch::RunLoop::main().every(away ? idleTickInterval : tickInterval, tickTolerance, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

// ---- The pass ------------------------------------------------------------------------

void SessionEngine::reconcile(bool full) {
    platform::dispatch::requireMainThread();
    if (!started_ || paused_ || ended_) return;
    const std::uint64_t startedAt = platform::system::uptimeNanos();
    reads_.begin(desktop());

    for (const auto& guard : browsers_) guard->refreshPin(full);
    const PassScene scene = readScene();
    const std::vector<AppFact> candidates = passCandidates(full, scene.windows);
    const auto& byPID = facts_.byPID();
    const TargetChoice choice = chooseTargets(candidates);
    trackTargetOffScreen(choice.front, scene.windows);
    logPromptOwners(scene.windows, byPID);

    PassCover cover = coverDisplays(scene, choice.front.has_value());
    const auto foundHidden = hideApps(candidates, choice.live, scene.windows, scene.displays, cover.uncovered);
    hideStrayWindows(scene.windows, cover.uncovered, scene.displays, byPID);
    blackOutUnhideable(scene.windows, scene.displays, cover.uncovered, byPID, scene.shown);
    traceFrontmost();
    setGuardsMayActivate(choice.front);
    tickGuards();
    unhideFoundHidden(foundHidden);
    holdFront(choice.front);
    const PassProblem problem = restartGoneTargets(choice.live, choice.front.has_value());

    publish(
        EngineStatus{problem.problem, problem.problemApp, std::move(cover.targetFrames), tabWindows(scene.matches)});
    reportSendBacks();
    (void)saveRecovery();
    reads_.end();
    notePassTime(startedAt, full);
}

// ---- Steps of the pass ----------------------------------------------------------------

SessionEngine::PassScene SessionEngine::readScene() {
    PassScene scene;
    auto both = desktop().windowsAndDisplays(ScreenWindow::listOptions());
    scene.windows = ScreenWindow::fromList(both.windows);
    for (const auto& window : scene.windows) scene.shown.insert(window.number);
    scene.matches = bindSessionWindows(scene.windows);
    scene.windows = ScreenWindow::markingForeign(scene.windows, scene.matches);
    scene.displays = Coverage::displaysFrom(both.displays);
    return scene;
}

std::map<Pid, std::vector<SessionMatch>> SessionEngine::bindSessionWindows(const std::vector<ScreenWindow>& windows) {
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
    return matches;
}

bool SessionEngine::needsFreshFacts(const std::vector<ScreenWindow>& windows) const {
    const auto& cached = facts_.byPID();
    for (const auto& window : windows) {
        if (window.layer != 0 || !window.substantial() || window.pid == myPID_) continue;
        if (!cached.contains(window.pid) && !hideNotes_.notApps.contains(window.pid)) return true;
    }
    for (const auto& [pid, fact] : cached) {
        if (isTarget(fact) && !platform::system::processExists(fact.pid)) return true;
    }
    return false;
}

std::vector<AppFact> SessionEngine::passCandidates(bool full, const std::vector<ScreenWindow>& windows) {
    std::vector<AppFact> candidates;
    if (full || needsFreshFacts(windows)) {
        auto read = desktop().runningAppsAndFront();
        reads_.took(read);
        for (auto& fact : facts_.refresh(read.apps)) {
            if (fact.pid != myPID_) candidates.push_back(std::move(fact));
        }
        lastFullPass_ = now();
        hideNotes_.notApps.clear();
        for (const auto& window : windows) {
            if (!facts_.byPID().contains(window.pid)) hideNotes_.notApps.insert(window.pid);
        }
        return candidates;
    }
    std::set<Pid> visible;
    for (const auto& window : windows) {
        if (window.substantial()) visible.insert(window.pid);
    }
    for (const auto& [pid, fact] : facts_.byPID()) {
        if (pid != myPID_ && (visible.contains(pid) || isTarget(fact))) candidates.push_back(fact);
    }
    return candidates;
}

SessionEngine::PassCover SessionEngine::coverDisplays(const PassScene& scene, bool hasFront) {
    const auto& byPID = facts_.byPID();
    const auto usableTarget = [&](Pid pid) {
        auto it = byPID.find(pid);
        return it != byPID.end() && isTarget(it->second) && !isBlocked(it->second);
    };
    // A browser's foreign windows never keep its display open.
    std::vector<ScreenWindow> own;
    for (const auto& window : scene.windows) {
        if (!window.foreign) own.push_back(window);
    }
    const auto found = Coverage::uncoveredDisplays(own, scene.displays, usableTarget);
    if (!found.empty()) cover_.lastTargetDisplays = found;

    const auto open = Coverage::uncoveredDisplays(scene.windows, scene.displays, [&](Pid pid) {
        auto it = byPID.find(pid);
        if (it == byPID.end()) return false;
        const AppFact& fact = it->second;
        return fact.essential || (fact.bundleID && config_.allowed.contains(*fact.bundleID));
    });

    PassCover cover;
    cover.uncovered = Coverage::targetDisplays(found, hasFront, cover_.lastTargetDisplays, scene.displays);
    cover.uncovered.insert(open.begin(), open.end());
    if (hasFront) {
        for (const auto& window : own) {
            if (window.layer == 0 && window.substantial() && usableTarget(window.pid)) {
                cover.targetFrames.push_back(window.bounds);
            }
        }
    }
    if (!config_.dryRun) {
        cover_.backdrops.sync(scene.displays, cover.uncovered, cover.targetFrames,
                              BackdropManager::PassView{&scene.displays, &scene.shown});
    }
    return cover;
}

void SessionEngine::tickGuards() {
    if (!record_.writable && !config_.dryRun) return;
    for (const auto& guard : browsers_) guard->tick();
    // A guard may have brought its browser forward.
    if (!browsers_.empty()) reads_.frontMayHaveChanged();
}

void SessionEngine::holdFront(const std::optional<AppFact>& front) {
    if (!front) return;
    bringToFront(front->app);
    restoreIfOffScreen(front->app);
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
