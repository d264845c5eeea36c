#pragma once
// What the session knows about each running app, kept per process id: its
// bundle identifier, whether it is an essential system process (one a session
// never hides), and whether it is an ordinary app with a Dock icon. The
// session engine owns one AppFacts and refreshes it on every reconcile pass.
//
// The Apple-signature check behind "essential" is slow, so verdicts are cached
// per process for as long as it runs, only identifiers beginning with
// "com.apple." are ever checked, and prewarm() does the checks for the apps
// already running off the main thread before a session starts. A session's
// preparation starts those checks (`SignatureChecks`) before its other steps
// and hands them to prewarm() at the end, which then rarely waits: the first
// pass runs on the same turn, ahead of whatever else the main loop has to do.
//
// A process id that a different process took over since the last look (a new
// bundle identifier, or a new start time) starts afresh: it never inherits the
// old app's identifier, essential flag or signature verdict. The start time is
// the one the workspace lists with the app; only for an app listed without one
// is it read from the process.
//
// Main thread only (prewarm's checks run on the pool over a copied list).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Task.h"

namespace tarnhollow::engine {

struct AppFact {
    platform::desktop::RunningApp app;  // as the last look-up listed it
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    bool essential = false;
    bool regular = false;  // activation policy "regular"
    // The process's start time when it was first seen, to recognise a reused id.
    std::optional<std::uint64_t> startTime;
    bool operator==(const AppFact&) const = default;
};

// The signature checks of the "com.apple." apps running when they were
// started, on the pool; their verdicts once done. Made on the main thread.
class SignatureChecks {
public:
    using Verdicts = std::map<std::int32_t, bool>;
    // Lists the running apps now and checks every "com.apple." one whose
    // process id `known` does not already hold a verdict for.
    static std::shared_ptr<SignatureChecks> start(platform::desktop::Workspace& workspace,
                                                  std::function<bool(std::int32_t pid)> check,
                                                  const Verdicts& known = {});
    // The verdicts, awaited on the main thread: at once when the checks are
    // done (or there were none), else on the main loop once they are.
    platform::dispatch::Task<Verdicts> verdicts();

private:
    struct State;
    std::shared_ptr<State> state_;
};

class AppFacts {
public:
    using SignatureCheck = std::function<bool(std::int32_t pid)>;
    using StartTimeReader = std::function<std::optional<std::uint64_t>(std::int32_t pid)>;

    // `workspace` defaults to the process-wide desktop, `signedByApple` to
    // AppleSignature::isApple, `startTime` (for apps listed without a start
    // time) to Processes::startTime.
    explicit AppFacts(std::shared_ptr<platform::desktop::Workspace> workspace = nullptr,
                      SignatureCheck signedByApple = nullptr, StartTimeReader startTime = nullptr);

    // The facts of every running app, in the workspace's order; replaces the
    // cache (facts and verdicts of processes that have gone are dropped).
    std::vector<AppFact> refresh();
    // The same from the running apps just read.
    std::vector<AppFact> refresh(const std::vector<platform::desktop::RunningApp>& apps);
    // The fact of one app: the cached one when its process is known,
    // otherwise a new one, stored.
    AppFact fact(const platform::desktop::RunningApp& app);
    // Whether the process is signed by Apple; false without checking for an
    // identifier that does not begin with "com.apple.".
    bool isApple(std::int32_t pid, const std::optional<std::string>& bundleID);
    // Checks, off the main thread, the running "com.apple." apps that have no
    // verdict yet. Await it on the main thread.
    platform::dispatch::Task<void> prewarm(SignatureCheck check = nullptr);
    // The same with checks already started; a verdict stored meanwhile wins.
    platform::dispatch::Task<void> prewarm(std::shared_ptr<SignatureChecks> checks);

    const std::map<std::int32_t, AppFact>& byPID() const { return byPID_; }

private:
    AppFact makeFact(const platform::desktop::RunningApp& app);
    // The cached fact when it still describes this process.
    const AppFact* sameProcess(const platform::desktop::RunningApp& app);

    std::shared_ptr<platform::desktop::Workspace> workspace_;
    SignatureCheck signedByApple_;
    StartTimeReader startTime_;
    std::map<std::int32_t, AppFact> byPID_;
    std::map<std::int32_t, bool> appleVerdicts_;
};

}  // namespace tarnhollow::engine
