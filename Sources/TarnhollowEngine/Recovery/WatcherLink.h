#pragma once
// The app's side of the recovery watcher. One link per app process
// (`WatcherLink::shared()`), kept by every session engine: it starts the
// watcher (this executable with "--recover-after <pid> --heartbeat"), holds
// the write end of the pipe on the watcher's standard input, and writes the
// heartbeat into it: "beat <deadline>" every second while a session runs and
// at once when the deadline changes, "end" when the session ends cleanly. A
// watcher that died during a session is started again (at most once per 5 s
// from the beat; at once from ensureRunning()). A watcher that ends is
// reaped at once, so none lingers as a zombie until the next session.
//
// Main thread only. A blocked main thread stops the beats, which is exactly
// what the watcher's stall rule is there to notice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"

namespace tarnhollow::engine {

class WatcherLink {
public:
    // Created on first use with this process's own executable and no relaunch path.
    static WatcherLink& shared();

    // `executable` is started as the watcher; without one no watcher can start.
    WatcherLink(std::optional<std::string> relaunch, std::optional<std::string> executable);
    // Stops beating (without "end") and lets go of the pipe; the watcher, if
    // any, then reads end of input and judges only the owner's exit.
    ~WatcherLink();
    WatcherLink(const WatcherLink&) = delete;
    WatcherLink& operator=(const WatcherLink&) = delete;

    // The app bundle the watcher reopens after it had to put things back.
    // Passed to a watcher only when one is started.
    std::optional<std::string> relaunch;

    // Makes sure the heartbeat runs and a watcher is alive; whether one runs now.
    bool ensureRunning();
    // Ends the watching of the current session: no more beats, then "end".
    // The watcher leaves by itself once the record is gone.
    void stop();

    // The session's planned end, nanoseconds of the monotonic clock (counts
    // sleep); 0 means none. Setting it beats at once while a session is watched.
    platform::system::MonotonicInstant deadline() const { return deadline_; }
    void setDeadline(platform::system::MonotonicInstant deadline);

    // The watcher started last (running or not); -1 when none.
    pid_t watcherPID() const { return lastStarted_; }

private:
    void beat();
    void spawn(bool force);
    void send(const std::string& text);
    bool processRunning();
    void closeBeatFD();

    std::optional<std::string> executable_;
    pid_t process_ = -1;  // -1 once it is known to have ended
    pid_t lastStarted_ = -1;
    int beatFD_ = -1;
    platform::dispatch::SourceHandle timer_;
    platform::dispatch::SourceHandle exit_;  // the running watcher's exit
    bool watching_ = false;
    platform::system::MonotonicInstant deadline_;
    bool loggedSpawnFailure_ = false;
    std::uint64_t lastSpawn_ = 0;
    int spawns_ = 0;
};

// What the engine needs of the recovery watcher link: the process-wide
// WatcherLink in the product, a fake in tests.
class SessionWatcher {
public:
    virtual ~SessionWatcher() = default;
    // The app bundle the watcher reopens after it had to put things back.
    virtual void setRelaunch(std::optional<std::string> bundlePath) = 0;
    // Makes sure a watcher runs and is beaten; whether one runs now.
    virtual bool ensureRunning() = 0;
    // The session ended cleanly: no more beats, then "end".
    virtual void stop() = 0;
    // The planned end on the monotonic clock that counts sleep, nanoseconds;
    // beats at once.
    virtual void setDeadline(platform::system::MonotonicInstant deadline) = 0;
};

// The process-wide watcher link (WatcherLink::shared()) behind the interface.
std::shared_ptr<SessionWatcher> sharedWatcher();

// A watcher link of the caller's own behind the interface, for a process that
// is not the app itself (a test, a demo) and so must name the executable
// started as the watcher (the shared link would start the caller).
class OwnWatcherLink final : public SessionWatcher {
public:
    explicit OwnWatcherLink(std::optional<std::string> executable) : link_(std::nullopt, std::move(executable)) {}
    void setRelaunch(std::optional<std::string> bundlePath) override { link_.relaunch = std::move(bundlePath); }
    bool ensureRunning() override { return link_.ensureRunning(); }
    void stop() override { link_.stop(); }
    void setDeadline(platform::system::MonotonicInstant deadline) override { link_.setDeadline(deadline); }
    // The watcher started last (running or not); -1 when none.
    pid_t pid() const { return link_.watcherPID(); }

private:
    WatcherLink link_;
};

}  // namespace tarnhollow::engine
