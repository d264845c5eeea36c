/*
 * Builds a fact for each running app and reuses it while the process id still belongs to the same
 * process. Both refresh() and fact() ask sameProcess() first and call makeFact() only when it
 * finds nothing; makeFact() gets the signature verdict through isApple(), which caches it in
 * appleVerdicts_. SignatureChecks fills that cache ahead of time: a pool thread computes verdicts
 * into a shared State, and prewarm() merges them on the main thread. The two maps have no lock, so
 * only the main thread may touch them.
 */
#include "TarnhollowEngine/Foundation/AppFacts.h"

#include <algorithm>
#include <coroutine>
#include <mutex>
#include <utility>

#include "Platform/Dispatch/MainThread.h"
#include "Platform/Dispatch/Queue.h"
#include "TarnhollowEngine/Foundation/AppleSignature.h"
#include "TarnhollowEngine/Foundation/Essentials.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

namespace {
constexpr std::string_view applePrefix = "com.apple.";
}

AppFacts::AppFacts(std::shared_ptr<desktop::Workspace> workspace, SignatureCheck signedByApple,
                   StartTimeReader startTime)
    : workspace_(workspace ? std::move(workspace) : desktop::sharedDesktop())
    , signedByApple_(signedByApple ? std::move(signedByApple)
                                   : SignatureCheck(static_cast<bool (*)(std::int32_t)>(AppleSignature::isApple)))
    , startTime_(startTime ? std::move(startTime) : StartTimeReader(Processes::startTime)) {}

// The cache is keyed by process id alone, so it relies on sameProcess() to erase the verdict when
// an id changes hands.
bool AppFacts::isApple(std::int32_t pid, const std::optional<std::string>& bundleID) {
    if (!bundleID || !bundleID->starts_with(applePrefix)) return false;
    if (auto it = appleVerdicts_.find(pid); it != appleVerdicts_.end()) return it->second;
    const bool verdict = signedByApple_(pid);
    appleVerdicts_[pid] = verdict;
    return verdict;
}

AppFact AppFacts::makeFact(const desktop::RunningApp& app) {
    AppFact fact;
    fact.app = app;
    fact.pid = app.pid;
    fact.bundleID = app.bundleID;
    fact.startTime = app.startTime ? app.startTime : startTime_(app.pid);
    // Essentials is asked first, so the slow signature check is skipped for apps that are not on
    // its list.
    fact.essential = Essentials::contains(app.bundleID) && isApple(app.pid, app.bundleID);
    fact.regular = app.policy == desktop::ActivationPolicy::regular;
    return fact;
}

// The pointer leads into byPID_ and holds only until that entry is erased or the map replaced, so
// callers copy the fact at once. For an id not in byPID_ any verdict is left alone, which lets
// makeFact() use one that prewarm() stored.
const AppFact* AppFacts::sameProcess(const desktop::RunningApp& app) {
    auto it = byPID_.find(app.pid);
    if (it == byPID_.end()) return nullptr;
    const AppFact& known = it->second;
    const bool sameBundle = known.bundleID == app.bundleID;
    // The workspace's own start time, when it gives one, saves reading the
    // process's each time (a read per app per pass adds up).
    const bool sameStart = !known.startTime || (app.startTime ? app.startTime : startTime_(app.pid)) == known.startTime;
    if (sameBundle && sameStart) return &known;
    // Another process took the id over: nothing recorded for the old one holds.
    appleVerdicts_.erase(app.pid);
    byPID_.erase(it);
    return nullptr;
}

std::vector<AppFact> AppFacts::refresh() { return refresh(workspace_->runningApps()); }

std::vector<AppFact> AppFacts::refresh(const std::vector<desktop::RunningApp>& apps) {
    platform::dispatch::requireMainThread();
    std::vector<AppFact> facts;
    // Collected apart from byPID_, which sameProcess() still searches during the loop. Ids that
    // are not listed again drop out at the swap.
    std::map<std::int32_t, AppFact> next;
    for (const auto& app : apps) {
        AppFact fact;
        if (const AppFact* known = sameProcess(app)) {
            fact = *known;
            // A running app can change its activation policy, so these two fields are renewed; the
            // essential flag and start time stay as first recorded.
            fact.app = app;
            fact.regular = app.policy == desktop::ActivationPolicy::regular;
        } else {
            fact = makeFact(app);
        }
        next[app.pid] = fact;
        facts.push_back(std::move(fact));
    }
    byPID_ = std::move(next);
    // Has to follow the swap, because it keeps just the verdicts whose ids are in the new byPID_.
    std::erase_if(appleVerdicts_, [this](const auto& entry) { return !byPID_.contains(entry.first); });
    return facts;
}

AppFact AppFacts::fact(const desktop::RunningApp& app) {
    // A known app's fact comes back as stored; refresh() is what renews its `app` and `regular`.
    if (const AppFact* known = sameProcess(app)) return *known;
    AppFact fact = makeFact(app);
    byPID_[app.pid] = fact;
    return fact;
}

// ---- Signature checks ahead of time ---------------------------------------------

// Shared by the pool thread that checks and the main thread that waits: the
// waiting coroutine, when it had to wait, is resumed on the main loop.
struct SignatureChecks::State {
    std::mutex mutex;
    bool done = false;
    Verdicts verdicts;
    std::coroutine_handle<> waiting;
};

std::shared_ptr<SignatureChecks> SignatureChecks::start(desktop::Workspace& workspace,
                                                        std::function<bool(std::int32_t pid)> check,
                                                        const Verdicts& known) {
    platform::dispatch::requireMainThread();
    if (!check) check = static_cast<bool (*)(std::int32_t)>(AppleSignature::isApple);
    std::vector<std::int32_t> pids;
    for (const auto& app : workspace.runningApps()) {
        if (!app.bundleID || !app.bundleID->starts_with(applePrefix)) continue;
        if (known.contains(app.pid)) continue;
        if (std::find(pids.begin(), pids.end(), app.pid) != pids.end()) continue;
        pids.push_back(app.pid);
    }
    auto checks = std::shared_ptr<SignatureChecks>(new SignatureChecks);
    checks->state_ = std::make_shared<State>();
    if (pids.empty()) {
        checks->state_->done = true;
        return checks;
    }
    // The checks run on the pool over a copy of the list and touch nothing
    // shared but the state they hand their verdicts over in.
    dispatch::globalPool().async([state = checks->state_, pids = std::move(pids), check = std::move(check)] {
        Verdicts found;
        for (auto pid : pids) found[pid] = check(pid);
        std::coroutine_handle<> waiting;
        {
            // The slow checks are finished before the lock is taken, so the main thread never
            // waits on them here. Setting `done` and taking the handle under one lock means a
            // waiter either sees `done` or has its handle found; no wake-up is lost.
            std::lock_guard lock(state->mutex);
            state->verdicts = std::move(found);
            state->done = true;
            waiting = std::exchange(state->waiting, {});
        }
        // Posted rather than resumed here, since the coroutine would otherwise continue on the
        // pool thread and prewarm() would write appleVerdicts_ from there.
        if (waiting) dispatch::RunLoop::main().post([waiting] { waiting.resume(); });
    });
    return checks;
}

dispatch::Task<SignatureChecks::Verdicts> SignatureChecks::verdicts() {
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> handle) {
            std::lock_guard lock(state->mutex);
            if (state->done) return false;  // finished since await_ready: go on
            state->waiting = handle;
            return true;
        }
        void await_resume() const noexcept {}
    };
    // This copy lives in the coroutine's frame and keeps the State alive while it is suspended.
    auto state = state_;
    Awaiter done{state};
    co_await done;
    std::lock_guard lock(state->mutex);
    co_return state->verdicts;
}

// ---- Prewarming ---------------------------------------------------------------------

dispatch::Task<void> AppFacts::prewarm(SignatureCheck check) {
    // Passing appleVerdicts_ as the known verdicts keeps processes that already have one from
    // being checked again.
    auto checks = SignatureChecks::start(*workspace_, std::move(check), appleVerdicts_);
    auto merging = prewarm(std::move(checks));
    co_await std::move(merging);
}

dispatch::Task<void> AppFacts::prewarm(std::shared_ptr<SignatureChecks> checks) {
    platform::dispatch::requireMainThread();
    // A named local: see SessionEngine::prepare.
    auto waiting = checks->verdicts();
    const auto verdicts = co_await std::move(waiting);
    // Back on the main thread: a verdict stored meanwhile wins.
    for (const auto& [pid, verdict] : verdicts) appleVerdicts_.try_emplace(pid, verdict);
}

}  // namespace tarnhollow::engine
