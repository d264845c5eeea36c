#include "TarnhollowEngine/Session/SessionEngine.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <unistd.h>

#include <fmt/format.h>

#include "TarnhollowEngine/Foundation/AppleSignature.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/Processes.h"

namespace tarnhollow::engine {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;

namespace {

std::mutex defaultGuardsMutex;
BrowserGuardFactory& defaultGuardsSlot() {
    static BrowserGuardFactory factory;
    return factory;
}

const std::string recordUnwritable =
    "Tarnhollow can\u2019t save its safety record, so it won\u2019t lock your Mac. Check there\u2019s free disk space, "
    "then try again.";
const std::string chordTaken =
    "Another app is using \u2303\u2325\u2318\u21E7E, Tarnhollow\u2019s emergency exit, so it won\u2019t lock your Mac. "
    "Quit that app, then try again.";
const std::string watcherFailed =
    "Tarnhollow couldn\u2019t start its safety watcher, so it won\u2019t lock your Mac. Try again; if it keeps "
    "happening, reinstall Tarnhollow.";

std::string withoutAppSuffix(std::string text) {
    for (auto at = text.find(".app"); at != std::string::npos; at = text.find(".app", at)) text.erase(at, 4);
    return text;
}

// One browser's tab locks, in the order they were met.
struct TabGroup {
    BrowserApp browser;
    std::vector<BrowserLock> locks;
};

// The parts an environment leaves out: the process-wide desktop, the
// default browser guards, the recovery folder, the shared watcher link, and
// the desktop's hot keys.
void fillDefaults(SessionEnvironment& environment) {
    if (!environment.desktop) environment.desktop = desktop::sharedDesktop();
    if (!environment.browserGuards) environment.browserGuards = SessionEnvironment::defaultBrowserGuards();
    if (!environment.recoveryFolder) environment.recoveryFolder = Recovery::directory();
    if (!environment.watcher) environment.watcher = sharedWatcher();
    if (!environment.hotKeys) environment.hotKeys = environment.desktop;
}

// Waits for the launch-time recovery and stops the leftover retries, so
// that nothing of an earlier session is being put back while this one
// takes the screen; outside a dry run, also for other watchers to finish,
// then checks that the safety record can be written. Why it may not start.
dispatch::Task<std::optional<std::string>> settleEarlierSessions(std::string folder, bool dryRun) {
    (void)co_await Recovery::launchRecoveryFinished();
    co_await Recovery::stopRetryingLeftovers();
    if (dryRun) co_return std::nullopt;
    auto waiting = Recovery::waitForOtherWatchers(25.0, folder);
    co_await std::move(waiting);
    if (!Recovery::canWrite(folder)) co_return recordUnwritable;
    co_return std::nullopt;
}

// Adds a tab target's lock to its browser's group; two copies of one
// browser can't both be held.
std::optional<std::string> addToGroup(std::vector<TabGroup>& groups, const BrowserLock& lock) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const TabGroup& g) { return g.browser.bundleID == lock.browser.bundleID; });
    if (group == groups.end()) {
        groups.push_back(TabGroup{lock.browser, {lock}});
    } else if (group->locks.front().pid != lock.pid) {
        return "Two copies of " + lock.browser.name + " are running. Quit the extra one and try again.";
    } else {
        group->locks.push_back(lock);
    }
    return std::nullopt;
}

// The browser guards made ready so far, and the first failure (which stops
// the preparing).
struct ReadyGuards {
    std::vector<std::shared_ptr<BrowserGuardPort>> prepared;
    std::optional<std::string> failure;
};

// Checks every target in order: an app must be installed, a browser's
// front page is prepared at once, tabs are grouped by browser; then each
// group's guard is prepared. `config` and `environment` are the caller's,
// which awaits this at once.
dispatch::Task<ReadyGuards> prepareGuards(const EngineConfig& config, const SessionEnvironment& environment) {
    ReadyGuards ready;
    auto makeGuard = [&](const BrowserApp& browser) -> std::shared_ptr<BrowserGuardPort> {
        if (!environment.browserGuards) return nullptr;
        return environment.browserGuards(browser, config.dryRun, config.browserPID);
    };
    // Without a browser guard implementation a browser cannot be held.
    auto noGuard = [](const BrowserApp& browser) {
        return "Tarnhollow can\u2019t supervise " + browser.name + " here, so it won\u2019t lock your Mac.";
    };

    std::vector<TabGroup> groups;
    for (const auto& target : config.targets) {
        if (ready.failure) break;
        if (const auto* app = std::get_if<EngineTarget::App>(&target.value)) {
            if (!environment.desktop->installedApp(app->bundleID)) {
                ready.failure = "Can\u2019t find the app " + app->bundleID + ".";
            }
        } else if (const auto* tab = std::get_if<EngineTarget::BrowserTab>(&target.value)) {
            ready.failure = addToGroup(groups, tab->lock);
        } else if (const auto* front = std::get_if<EngineTarget::BrowserFront>(&target.value)) {
            auto guard = makeGuard(front->browser);
            if (!guard) {
                ready.failure = noGuard(front->browser);
                break;
            }
            auto preparing = guard->prepareFront(front->pages);
            if (auto message = co_await std::move(preparing)) {
                ready.failure = std::move(message);
            } else {
                ready.prepared.push_back(std::move(guard));
            }
        }
    }

    for (const auto& group : groups) {
        if (ready.failure) break;
        auto guard = makeGuard(group.browser);
        if (!guard) {
            ready.failure = noGuard(group.browser);
            break;
        }
        auto preparing = guard->prepare(group.locks);
        if (auto message = co_await std::move(preparing)) {
            ready.failure = std::move(message);
        } else {
            ready.prepared.push_back(std::move(guard));
        }
    }
    co_return ready;
}

// Makes sure the watcher runs, with the app it opens again after a crash
// (none: it opens none). Why the session may not start.
std::optional<std::string> startWatcher(SessionWatcher& watcher, std::optional<std::string> relaunchAfterCrash) {
    watcher.setRelaunch(std::move(relaunchAfterCrash));
    if (watcher.ensureRunning()) return std::nullopt;
    watcher.stop();
    return watcherFailed;
}

}  // namespace

void SessionEnvironment::setDefaultBrowserGuards(BrowserGuardFactory factory) {
    std::lock_guard lock(defaultGuardsMutex);
    defaultGuardsSlot() = std::move(factory);
}

BrowserGuardFactory SessionEnvironment::defaultBrowserGuards() {
    std::lock_guard lock(defaultGuardsMutex);
    return defaultGuardsSlot();
}

// ---- Construction --------------------------------------------------------------

SessionEngine::SessionEngine(Passkey, EngineConfig config, std::vector<std::shared_ptr<BrowserGuardPort>> browsers,
                             std::shared_ptr<BackdropContentFactory> content, std::shared_ptr<HotKey> hotKey,
                             SessionEnvironment environment)
    : env_(std::move(environment))
    , config_(std::move(config))
    , browsers_(std::move(browsers))
    , facts_(env_.desktop, [desk = env_.desktop](std::int32_t pid) { return AppleSignature::isApple(pid, *desk); })
    , myPID_(static_cast<Pid>(::getpid()))
    , hotKey_(std::move(hotKey))
    , cover_{BackdropManager(env_.desktop, std::move(content)), MaskManager(env_.desktop), {}, {}}
    , record_{.watcher = env_.watcher} {
    bindings_.assign(browsers_.size(), {});

    for (const auto& target : config_.targets) {
        if (const auto* app = std::get_if<EngineTarget::App>(&target.value)) {
            if (std::find(appTargets_.begin(), appTargets_.end(), app->bundleID) == appTargets_.end()) {
                appTargets_.push_back(app->bundleID);
            }
        }
    }

    for (const auto& target : config_.targets) {
        if (auto row = BrowserApp::with(target.bundleID())) {
            if (row->family == BrowserFamily::safari) targetUsesSystemPiP_ = true;
        }
    }

    for (const auto& target : config_.targets) {
        const std::string& bundleID = target.bundleID();
        if (std::holds_alternative<EngineTarget::App>(target.value)) {
            if (auto installed = env_.desktop->installedApp(bundleID)) {
                names_[bundleID] = withoutAppSuffix(installed->name);
            } else if (auto row = BrowserApp::with(bundleID)) {
                names_[bundleID] = row->name;
            } else {
                names_[bundleID] = bundleID;
            }
        } else {
            names_[bundleID] = target.browser()->name;
        }
    }

    std::vector<std::string> seen;
    std::string joined;
    for (const auto& target : config_.targets) {
        const std::string& bundleID = target.bundleID();
        if (std::find(seen.begin(), seen.end(), bundleID) != seen.end()) continue;
        seen.push_back(bundleID);
        if (!joined.empty()) joined += ", ";
        joined += names_[bundleID];
    }
    targetName_ = std::move(joined);
}

SessionEngine::~SessionEngine() {
    if (timer_) timer_->cancel();
}

// ---- Preparation -----------------------------------------------------------------

dispatch::Task<SessionEngine::PrepareResult> SessionEngine::prepare(EngineConfig config,
                                                                    std::shared_ptr<BackdropContentFactory> content,
                                                                    SessionEnvironment environment) {
    // Arguments passed by value to a coroutine inside a co_await expression
    // are destroyed twice by this compiler, so every such task below is made
    // first and awaited as a named local.
    // On the main thread already, it goes straight on: a hop would let the
    // work queued meanwhile (the interface's answer to the click) run first.
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    fillDefaults(environment);

    // The signature checks of the running Apple apps, for the engine's facts
    // at the end, start now on the pool: by then they are done, and waiting
    // for them does not give up the main loop's turn. They only read.
    auto signatures = SignatureChecks::start(*environment.desktop, [desk = environment.desktop](std::int32_t pid) {
        return AppleSignature::isApple(pid, *desk);
    });

    auto settling = settleEarlierSessions(*environment.recoveryFolder, config.dryRun);
    if (auto refused = co_await std::move(settling)) co_return std::unexpected(EngineStartError{*refused});

    std::shared_ptr<HotKey> hotKey = HotKey::emergency(environment.hotKeys);
    if (!hotKey->isRegistered()) {
        hotKey->invalidate();
        co_return std::unexpected(EngineStartError{chordTaken});
    }

    auto preparing = prepareGuards(config, environment);
    ReadyGuards guards = co_await std::move(preparing);
    if (!guards.failure && !config.dryRun) {
        guards.failure = startWatcher(*environment.watcher, config.relaunchAfterCrash);
    }
    if (guards.failure) {
        for (const auto& guard : guards.prepared) co_await guard->abandon();
        hotKey->invalidate();
        co_return std::unexpected(EngineStartError{*guards.failure});
    }

    // The signature verdicts of the apps already running are there before
    // the first pass needs them.
    auto engine = std::make_shared<SessionEngine>(Passkey{}, std::move(config), std::move(guards.prepared),
                                                  std::move(content), std::move(hotKey), std::move(environment));
    auto prewarm = engine->facts_.prewarm(std::move(signatures));
    co_await std::move(prewarm);
    co_return engine;
}

// ---- Small accessors and tests ------------------------------------------------------

const std::optional<std::string>& SessionEngine::fallbackMessage() const { return cover_.backdrops.message(); }

void SessionEngine::setFallbackMessage(std::optional<std::string> message) {
    if (!config_.dryRun) {
        cover_.backdrops.setMessage(std::move(message));
        return;
    }
    if (message) logOnce("[dry run] screen message: " + *message);
}

std::string SessionEngine::name(const std::optional<std::string>& bundleID) const {
    if (!bundleID) return "app";
    if (auto it = names_.find(*bundleID); it != names_.end()) return it->second;
    return *bundleID;
}

std::string SessionEngine::describe(const desktop::RunningApp& app) {
    std::string text = app.name.value_or("app");
    text += " (";
    if (app.bundleID) text += *app.bundleID + ", ";
    text += fmt::format("pid {})", app.pid);
    return text;
}

bool SessionEngine::isTarget(const AppFact& fact) const {
    if (!fact.bundleID) return false;
    if (std::find(appTargets_.begin(), appTargets_.end(), *fact.bundleID) != appTargets_.end()) return true;
    for (const auto& guard : browsers_) {
        if (guard->browser().bundleID == *fact.bundleID && guard->pinnedPID() == fact.pid) return true;
    }
    return false;
}

bool SessionEngine::isBlocked(const AppFact& fact) const {
    if (!fact.bundleID) return false;
    for (const auto& guard : browsers_) {
        if (guard->browser().bundleID == *fact.bundleID && guard->pinnedPID() == fact.pid) return !guard->healthy();
    }
    return false;
}

std::optional<AppFact> SessionEngine::preferred(const std::vector<AppFact>& targets) const {
    if (targets.empty()) return std::nullopt;
    for (const auto& target : config_.targets) {
        for (const auto& fact : targets) {
            if (fact.bundleID == target.bundleID()) return fact;
        }
    }
    return targets.front();
}

EngineMoment SessionEngine::now() { return dispatch::RunLoop::main().now(); }

std::optional<std::uint64_t> SessionEngine::ownStart() {
    static const std::optional<std::uint64_t> start = Processes::startTime(static_cast<std::int32_t>(::getpid()));
    return start;
}

}  // namespace tarnhollow::engine
