#pragma once
// The run loop of a thread: posted work, one-shot and repeating timers,
// read and urgent-data sources on file descriptors, process-exit sources and signal sources,
// all delivered on the loop's own thread, one at a time.
//
// RunLoop::main() is the loop of the main thread (the thread that first asks
// for it). Every model, the engine and the views live there; other threads
// reach it only through post() (or postAhead()), which is safe from anywhere.
//
// The one rule a caller must know: the loop can be run nested (runFor,
// runUntil) from inside one of its own callbacks; timers and sources keep
// firing inside the nested run, and the outer run carries on afterwards.
//
// Handles returned for timers and sources do not cancel on destruction: a
// timer or source stops only through cancel() (or, for a one-shot timer or a
// process-exit source, by firing). Keep the handle as long as you may need to
// stop it.

#include "Platform/Dispatch/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnhollow::platform::dispatch {

class RunLoop;

// Cancels one timer or source. Copies share the registration; cancel() is
// idempotent and may be called from any thread.
class SourceHandle {
public:
    SourceHandle() = default;
    void cancel();
    bool active() const;

private:
    friend class RunLoop;
    struct State;
    explicit SourceHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Who sent a signal: its process (0 when the kernel sent it, as for a
// terminal's interrupt key) and that process's user.
struct SignalSender {
    pid_t pid = 0;
    uid_t uid = 0;
};

class RunLoop {
public:
    // The main thread's loop, created on first use. SIGPIPE is ignored
    // process-wide from then on.
    static RunLoop& main();
    // True on the thread that owns the main loop.
    static bool isMainThread();

    explicit RunLoop(std::shared_ptr<const Clock> clock = nullptr);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Safe from any thread: runs `work` on this loop's thread, in order.
    void post(std::function<void()> work);
    // The same, but ahead of all work posted with post(), even work the loop
    // has already taken up for this turn: it runs as soon as the callback
    // that is running now returns. For the few steps a person waits on more
    // than on what the views do in answer to the same input.
    void postAhead(std::function<void()> work);

    // Runs `work` once, `seconds` from now (negative and NaN count as 0).
    SourceHandle after(double seconds, std::function<void()> work);
    // Runs `work` every `interval` seconds until cancelled. An interval that is
    // not a finite positive number never spins: such a timer never fires and
    // its handle comes back inactive. `tolerance` (seconds) lets the loop fire
    // it up to that much later so that one wake-up serves several timers
    // (coalescedWake); it never fires early.
    SourceHandle every(double interval, double tolerance, std::function<void()> work);

    // Runs `onReadable` whenever `fd` has data (or is closed), until cancelled.
    // The loop does not own the descriptor.
    SourceHandle onReadable(int fd, std::function<void()> onReadable);
    // Runs `onUrgent` whenever `fd` signals an urgent condition (POLLPRI),
    // as a pressure-stall trigger does when it fires and a kernel status file
    // does when it changed; the callback must read or re-arm what woke it, or
    // it runs again on every turn. The loop does not own the descriptor.
    SourceHandle onUrgent(int fd, std::function<void()> onUrgent);
    // Runs `onExit` once when process `pid` has exited. For a child of this
    // process the child is NOT reaped here; the callback may reap it. Returns an
    // inactive handle when the process does not exist.
    SourceHandle onProcessExit(pid_t pid, std::function<void()> onExit);
    // Runs `onSignal` on this loop for each delivery of `signo` (blocked for
    // ordinary delivery in the calling thread; call it on the loop's thread
    // before other threads start, as main() does for the signals it handles).
    SourceHandle onSignal(int signo, std::function<void()> onSignal);
    // The same, told who sent each one.
    SourceHandle onSignal(int signo, std::function<void(const SignalSender&)> onSignal);

    // Runs until stop(). Nested runs are allowed.
    void run();
    // Makes the innermost run() return after the current callback.
    void stop();
    // Runs for `seconds`, firing timers and sources; returns when the time is up.
    void runFor(double seconds);
    // Runs until `done()` is true (checked after every callback) or `timeout`
    // seconds have passed; returns done().
    bool runUntil(const std::function<bool()>& done, double timeout);
    // Runs whatever is ready now (posted work, due timers, ready sources)
    // without waiting.
    void drain();

    // This loop's clock reading.
    Nanos now() const;
    // A clock other than the real one is in place (tests).
    bool hasManualClock() const;
    bool isCurrentThread() const;

    // Replaces the clock (tests). While a clock other than the real one is in
    // place, timers fire only when that clock is advanced through advanceTo().
    void setClock(std::shared_ptr<const Clock> clock);
    // For manual clocks: fires, in deadline order, every timer due at or before
    // `target`, presenting each timer's own deadline as the time while it runs.
    void advanceClockTo(Nanos target, const std::function<void(Nanos)>& setTime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// When a loop next wakes for its timers, given each timer's deadline and
// tolerance in deadline order: the latest deadline that still lies within
// the tolerance of every earlier timer, so that one wake-up fires them all,
// none early and none later than its tolerance allows. A lone timer wakes
// the loop at its own deadline. Nothing for no timers.
std::optional<Nanos> coalescedWake(const std::vector<std::pair<Nanos, Nanos>>& deadlinesAndTolerances);

}  // namespace tarnhollow::platform::dispatch
