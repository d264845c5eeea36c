/*
 * Turns one epoll set into the loop of a thread: each turn waits for a descriptor, a wake-up or
 * the next timer, then fires ready sources, due timers and posted work, in that order. Other
 * threads add work or timers under Impl's mutex and write to an eventfd, which ends the wait.
 * Callbacks run with that mutex released, so they may post, cancel, add timers or run the loop
 * nested. A registration and its SourceHandle share one State, whose cancelled flag is checked
 * before a timer or source fires. advanceClockTo() bypasses turn() and drives the timers from a
 * manual clock.
 */
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/MainThread.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::platform::dispatch {

namespace {

// The default id, which no running thread has, means main() was not called yet: isMainThread() is
// then false on every thread and onMainThreadOrNone() true.
std::atomic<std::thread::id> gMainThread{};

void ignoreSigpipeOnce() {
    static std::once_flag once;
    // Writing to a closed pipe or socket then fails with EPIPE instead of ending the process.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

struct SourceHandle::State {
    std::atomic<bool> cancelled{false};
    // Called once on cancel (from any thread): takes the descriptor out of the
    // loop's epoll set right away, so the caller may close it afterwards.
    std::function<void()> detach;
    std::mutex mutex;
};

void SourceHandle::cancel() {
    if (!state_) return;
    // The exchange lets one caller through, so the descriptor is detached once even when two
    // threads cancel together.
    if (state_->cancelled.exchange(true)) return;
    std::function<void()> detach;
    {
        std::lock_guard lock(state_->mutex);
        detach = std::move(state_->detach);
        state_->detach = nullptr;
    }
    if (detach) detach();
}

bool SourceHandle::active() const { return state_ && !state_->cancelled.load(); }

struct RunLoop::Impl {
    enum class Kind { read, processExit, signal };

    struct Timer {
        std::shared_ptr<SourceHandle::State> state;
        Nanos interval = 0;  // 0: one-shot
        Nanos tolerance = 0;
        // Shared, so that the copy put back for the next beat and the one being run use the same
        // callable.
        std::shared_ptr<std::function<void()>> work;
        std::shared_ptr<std::function<void(const SignalSender&)>> signalWork;
        bool madeOnManualClock = false;
    };

    struct Source {
        std::shared_ptr<SourceHandle::State> state;
        Kind kind = Kind::read;
        std::uint32_t events = EPOLLIN;
        int fd = -1;
        bool ownsFd = false;
        int signo = 0;
        std::shared_ptr<std::function<void()>> work;
        std::shared_ptr<std::function<void(const SignalSender&)>> signalWork;
    };

    std::shared_ptr<const Clock> clock;
    bool manualClock = false;
    std::thread::id owner = std::this_thread::get_id();
    int epfd = -1;
    int wakeFd = -1;

    std::mutex mutex;  // guards posted, timers, sources, nextSeq
    std::deque<std::function<void()>> posted;
    std::deque<std::function<void()>> ahead;  // postAhead(): run before `posted`
    std::atomic<bool> anyAhead{false};        // `ahead` is not empty (checked without the mutex)
    // Keyed by deadline, then by sequence number, so timers due at the same instant fire in the
    // order they were added. cancel() does not remove an entry; it is dropped when its turn comes.
    std::map<std::pair<Nanos, std::uint64_t>, Timer> timers;
    std::unordered_map<std::uint64_t, Source> sources;
    // Shared by timers and sources. It starts at 1 because 0 is kWakeId, the epoll tag of the
    // eventfd.
    std::uint64_t nextSeq = 1;

    // Neither count is atomic or under the mutex, so run() and stop() belong on the loop's thread;
    // another thread can post a call to stop().
    int stopRequests = 0;
    int runDepth = 0;

    static constexpr std::uint64_t kWakeId = 0;

    Nanos now() const { return clock->now(); }

    void wake() {
        std::uint64_t one = 1;
        // When the counter is full the write fails, but then the descriptor is already readable
        // and the loop wakes anyway.
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    SourceHandle addTimer(Nanos delay, Nanos interval, Nanos tolerance, std::function<void()> work) {
        auto state = std::make_shared<SourceHandle::State>();
        {
            std::lock_guard lock(mutex);
            // The clock is read under the mutex because setClock() replaces it under the same one.
            timers.emplace(std::make_pair(now() + delay, nextSeq++),
                           Timer{state, interval, tolerance, std::make_shared<std::function<void()>>(std::move(work)),
                                 nullptr, manualClock});
        }
        // The loop may be asleep on a wait worked out before this timer existed; waking it makes
        // it work out a new one.
        wake();
        return SourceHandle(state);
    }

    SourceHandle addSource(Source source) {
        auto state = std::make_shared<SourceHandle::State>();
        source.state = state;
        std::uint64_t id;
        {
            std::lock_guard lock(mutex);
            id = nextSeq++;
        }
        epoll_event ev{};
        ev.events = source.events;
        ev.data.u64 = id;
        int fd = source.fd;
        bool ownsFd = source.ownsFd;
        // epoll takes a descriptor once per set, so a second source on the same fd (onReadable()
        // and then onUrgent(), say) is refused here and its handle comes back inactive.
        if (epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            if (ownsFd) ::close(fd);
            state->cancelled = true;
            return SourceHandle(state);
        }
        int ep = epfd;
        int signo = source.signo;
        {
            std::lock_guard lock(mutex);
            sources.emplace(id, std::move(source));
        }
        {
            std::lock_guard lock(state->mutex);
            // Captures plain numbers rather than the Impl, so cancelling needs neither the loop's
            // mutex nor its thread. The fd leaves the set before it is closed, while the number
            // still means this file.
            state->detach = [ep, fd, ownsFd, signo] {
                epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                if (ownsFd) ::close(fd);
                (void)signo;
            };
        }
        wake();
        return SourceHandle(state);
    }

    // Fires every timer due now, each once. Under a manual clock "now" only
    // moves when a test advances it, so this fires just what is already due.
    void fireDueTimers() {
        // Read once, so timers that fall due while the callbacks run wait for the next turn.
        Nanos current = now();
        std::vector<Timer> due;
        {
            std::lock_guard lock(mutex);
            while (!timers.empty() && timers.begin()->first.first <= current) {
                auto node = timers.extract(timers.begin());
                Timer timer = std::move(node.mapped());
                if (timer.state->cancelled) continue;
                if (timer.interval > 0) {
                    // Next fire counts from the planned deadline so a repeating
                    // timer doesn't drift; a late loop skips missed beats.
                    Nanos next = node.key().first + timer.interval;
                    // With deadline 100, interval 10 and current 135, the planned 110 has passed,
                    // so the next beat is 145 and the missed ones are not made up.
                    if (next <= current) next = current + timer.interval;
                    // Put back before its callback runs, so a nested loop inside the callback
                    // still sees the next beat.
                    timers.emplace(std::make_pair(next, nextSeq++), timer);
                }
                due.push_back(std::move(timer));
            }
        }
        for (auto& timer : due) runTimer(timer);
    }

    void runTimer(Timer& timer) {
        // An earlier callback of the same batch may have cancelled this one.
        if (timer.state->cancelled) return;
        // A one-shot counts as cancelled before it runs, so its handle is already inactive inside
        // the callback.
        if (timer.interval == 0) timer.state->cancelled = true;
        (*timer.work)();
    }

    // Work posted ahead runs first, and between the items of the batch, so
    // that it never waits behind work taken up before it was posted.
    void drainPosted() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex);
            // Taking the batch whole leaves work posted by its items for a later drain, so work
            // that posts itself again cannot keep sources and timers waiting.
            batch.swap(posted);
        }
        runAhead();
        for (auto& work : batch) {
            work();
            runAhead();
        }
    }

    void runAhead() {
        while (anyAhead.load()) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex);
                if (ahead.empty()) break;
                work = std::move(ahead.front());
                ahead.pop_front();
                anyAhead = !ahead.empty();
            }
            work();
        }
    }

    // Milliseconds-capable timeout until the next timer (or `cap`).
    Nanos waitBudget(Nanos cap) {
        std::lock_guard lock(mutex);
        if (!posted.empty() || !ahead.empty()) return 0;
        Nanos budget = cap;
        // A manual clock says nothing about how long to wait in real time, so its timers do not
        // shorten the wait.
        if (!manualClock && !timers.empty()) {
            std::vector<std::pair<Nanos, Nanos>> pending;
            const Nanos latest = timers.begin()->first.first + cap;
            for (const auto& [key, timer] : timers) {
                if (key.first > latest) break;
                if (!timer.state->cancelled) pending.emplace_back(key.first, timer.tolerance);
            }
            // A deadline already past gives a negative difference, which becomes 0, so the turn
            // polls and goes on to fire it.
            if (auto wake = coalescedWake(pending)) budget = std::min(budget, std::max<Nanos>(*wake - now(), 0));
        }
        return budget;
    }

    void fireSource(std::uint64_t id) {
        Source* found = nullptr;
        std::shared_ptr<SourceHandle::State> state;
        std::shared_ptr<std::function<void()>> work;
        std::shared_ptr<std::function<void(const SignalSender&)>> signalWork;
        Kind kind;
        int fd;
        {
            std::lock_guard lock(mutex);
            auto it = sources.find(id);
            if (it == sources.end()) return;
            found = &it->second;
            // Copied because the callback runs without the mutex, and a nested run may erase the
            // entry meanwhile.
            state = found->state;
            work = found->work;
            signalWork = found->signalWork;
            kind = found->kind;
            fd = found->fd;
            // Cancelled after epoll reported it, for example by an earlier callback of the same
            // turn.
            if (state->cancelled) {
                sources.erase(it);
                return;
            }
        }
        switch (kind) {
            case Kind::read: (*work)(); break;
            case Kind::processExit:
                // Cancelled first because the handle of an exited process stays readable: a nested
                // loop in the callback would otherwise fire it again.
                SourceHandle(state).cancel();
                (*work)();
                break;
            case Kind::signal: {
                signalfd_siginfo info{};
                // The descriptor is non-blocking, so reading ends once no pending signal is left.
                while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                    if (state->cancelled) break;
                    (*signalWork)(SignalSender{pid_t(info.ssi_pid), uid_t(info.ssi_uid)});
                }
                break;
            }
        }
        if (state->cancelled) {
            std::lock_guard lock(mutex);
            sources.erase(id);
        }
    }

    // One turn: wait up to `cap` for something to do, then do it.
    void turn(Nanos cap) {
        Nanos budget = waitBudget(cap);
        timespec ts{static_cast<time_t>(budget / 1'000'000'000), static_cast<long>(budget % 1'000'000'000)};
        epoll_event events[32];
        // Events beyond 32 are not lost: the sources are level-triggered, so what is still ready
        // is reported on a later turn.
        int n = epoll_pwait2(epfd, events, 32, &ts, nullptr);
        if (n < 0 && errno != EINTR) n = 0;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == kWakeId) {
                std::uint64_t value;
                while (::read(wakeFd, &value, sizeof value) > 0) {}
                continue;
            }
            fireSource(events[i].data.u64);
        }
        fireDueTimers();
        // Last, so that work posted by this turn's sources and timers still runs in this turn.
        drainPosted();
    }
};

RunLoop& RunLoop::main() {
    // Never deleted, so the loop still exists while static objects are destroyed.
    static RunLoop* loop = [] {
        ignoreSigpipeOnce();
        auto* created = new RunLoop();
        gMainThread = std::this_thread::get_id();
        return created;
    }();
    return *loop;
}

bool RunLoop::isMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

bool onMainThreadOrNone() {
    auto owner = gMainThread.load();
    return owner == std::thread::id{} || owner == std::this_thread::get_id();
}

void mainThreadViolation(std::source_location where) {
    std::fprintf(stderr, "%s:%u: %s called off the main thread\n", where.file_name(),
                 static_cast<unsigned>(where.line()), where.function_name());
    std::abort();
}

RunLoop::RunLoop(std::shared_ptr<const Clock> clock) : impl_(std::make_unique<Impl>()) {
    impl_->clock = clock ? std::move(clock) : std::make_shared<UptimeClock>();
    // Any clock that is not an UptimeClock counts as manual, and its timers then wait for the
    // clock to be moved.
    impl_->manualClock = dynamic_cast<const UptimeClock*>(impl_->clock.get()) == nullptr;
    impl_->epfd = epoll_create1(EPOLL_CLOEXEC);
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = Impl::kWakeId;
    epoll_ctl(impl_->epfd, EPOLL_CTL_ADD, impl_->wakeFd, &ev);
}

RunLoop::~RunLoop() {
    std::vector<std::shared_ptr<SourceHandle::State>> states;
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& [id, source] : impl_->sources) states.push_back(source.state);
    }
    // Detaching uses the epoll descriptor, so it comes before the closes below. Afterwards a
    // handle that outlives the loop finds nothing left to detach.
    for (auto& state : states) SourceHandle(state).cancel();
    ::close(impl_->wakeFd);
    ::close(impl_->epfd);
}

void RunLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->posted.push_back(std::move(work));
    }
    impl_->wake();
}

void RunLoop::postAhead(std::function<void()> work) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ahead.push_back(std::move(work));
        impl_->anyAhead = true;
    }
    impl_->wake();
}

SourceHandle RunLoop::after(double seconds, std::function<void()> work) {
    return impl_->addTimer(secondsToNanos(seconds), 0, 0, std::move(work));
}

SourceHandle RunLoop::every(double interval, double tolerance, std::function<void()> work) {
    Nanos step = secondsToNanos(interval);
    // The check on step catches a positive interval that converts to no nanoseconds; an interval
    // of 0 would make the timer a one-shot.
    if (!std::isfinite(interval) || !(interval > 0) || step <= 0) {
        auto state = std::make_shared<SourceHandle::State>();
        state->cancelled = true;
        return SourceHandle(state);
    }
    return impl_->addTimer(step, step, secondsToNanos(tolerance), std::move(work));
}

SourceHandle RunLoop::onReadable(int fd, std::function<void()> onReadable) {
    Impl::Source source;
    source.kind = Impl::Kind::read;
    source.fd = fd;
    source.work = std::make_shared<std::function<void()>>(std::move(onReadable));
    return impl_->addSource(std::move(source));
}

SourceHandle RunLoop::onUrgent(int fd, std::function<void()> onUrgent) {
    Impl::Source source;
    source.kind = Impl::Kind::read;
    source.events = EPOLLPRI;
    source.fd = fd;
    source.work = std::make_shared<std::function<void()>>(std::move(onUrgent));
    return impl_->addSource(std::move(source));
}

SourceHandle RunLoop::onProcessExit(pid_t pid, std::function<void()> onExit) {
    int pidfd = pid > 0 ? system::openProcessHandle(pid) : -1;
    if (pidfd < 0) {
        auto state = std::make_shared<SourceHandle::State>();
        state->cancelled = true;
        return SourceHandle(state);
    }
    Impl::Source source;
    source.kind = Impl::Kind::processExit;
    source.fd = pidfd;
    // The handle was opened here, so cancelling closes it, and so does addSource() when it cannot
    // register it.
    source.ownsFd = true;
    source.work = std::make_shared<std::function<void()>>(std::move(onExit));
    return impl_->addSource(std::move(source));
}

SourceHandle RunLoop::onSignal(int signo, std::function<void()> onSignal) {
    return this->onSignal(signo, std::function<void(const SignalSender&)>(
                                     [onSignal = std::move(onSignal)](const SignalSender&) { onSignal(); }));
}

SourceHandle RunLoop::onSignal(int signo, std::function<void(const SignalSender&)> onSignal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    // A signal must be blocked for signalfd to receive it; otherwise its ordinary disposition
    // applies. Only the calling thread's mask changes, and threads it starts later inherit it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        auto state = std::make_shared<SourceHandle::State>();
        state->cancelled = true;
        return SourceHandle(state);
    }
    Impl::Source source;
    source.kind = Impl::Kind::signal;
    source.fd = fd;
    source.ownsFd = true;
    source.signo = signo;
    source.signalWork = std::make_shared<std::function<void(const SignalSender&)>>(std::move(onSignal));
    return impl_->addSource(std::move(source));
}

void RunLoop::run() {
    // Stop requests are looked at between turns, so the present turn still finishes its other
    // callbacks. Each return uses up one request, so ending a nested run() leaves the outer one
    // running.
    ++impl_->runDepth;
    while (impl_->stopRequests == 0) impl_->turn(secondsToNanos(3600));
    --impl_->stopRequests;
    --impl_->runDepth;
}

void RunLoop::stop() {
    // Keeps requests from piling up: at depth 1 the first stop() raises the count to 1 and a
    // second changes nothing. With no run in progress it does nothing.
    if (impl_->runDepth > impl_->stopRequests) ++impl_->stopRequests;
}

void RunLoop::runFor(double seconds) {
    // Real time rather than the loop's clock, so the run ends even while a manual clock stands
    // still.
    UptimeClock real;
    Nanos deadline = real.now() + secondsToNanos(seconds);
    ++impl_->runDepth;
    for (;;) {
        Nanos left = deadline - real.now();
        if (left <= 0) break;
        impl_->turn(left);
    }
    // Picks up what was posted since the last turn; with a duration of 0 no turn happens and this
    // is all that runs.
    impl_->drainPosted();
    --impl_->runDepth;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeout) {
    UptimeClock real;
    Nanos deadline = real.now() + secondsToNanos(timeout);
    ++impl_->runDepth;
    while (!done()) {
        Nanos left = deadline - real.now();
        if (left <= 0) break;
        impl_->turn(left);
    }
    --impl_->runDepth;
    // Asked again after the last check, so done() must bear repeated calls.
    return done();
}

void RunLoop::drain() { impl_->turn(0); }

Nanos RunLoop::now() const { return impl_->now(); }

bool RunLoop::hasManualClock() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->manualClock;
}

bool RunLoop::isCurrentThread() const { return impl_->owner == std::this_thread::get_id(); }

void RunLoop::setClock(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(impl_->mutex);
    if (!clock) {
        clock = std::make_shared<UptimeClock>();
        // Back to the real clock (a test's manual clock went): the timers made
        // on the manual one go with it, so that no later test fires them.
        std::erase_if(impl_->timers, [](const auto& entry) {
            if (!entry.second.madeOnManualClock) return false;
            entry.second.state->cancelled = true;
            return true;
        });
    }
    // Timers keep their remaining time across the switch.
    Nanos oldNow = impl_->clock->now();
    Nanos newNow = clock->now();
    decltype(impl_->timers) moved;
    for (auto& [key, timer] : impl_->timers) {
        // A timer due at 150 when the old clock reads 100 has 50 left, so with the new clock at
        // 1000 it moves to 1050. The sequence number stays, which keeps the order of equal
        // deadlines.
        moved.emplace(std::make_pair(key.first - oldNow + newNow, key.second), std::move(timer));
    }
    impl_->timers.swap(moved);
    impl_->manualClock = dynamic_cast<const UptimeClock*>(clock.get()) == nullptr;
    impl_->clock = std::move(clock);
}

void RunLoop::advanceClockTo(Nanos target, const std::function<void(Nanos)>& setTime) {
    // One timer per pass, with the map read afresh, so a timer added by a callback also fires if
    // it is due by the target.
    for (;;) {
        Impl::Timer timer;
        Nanos deadline;
        {
            std::lock_guard lock(impl_->mutex);
            auto it = impl_->timers.begin();
            while (it != impl_->timers.end() && it->second.state->cancelled) it = impl_->timers.erase(it);
            if (it == impl_->timers.end() || it->first.first > target) break;
            auto node = impl_->timers.extract(it);
            deadline = node.key().first;
            timer = std::move(node.mapped());
            if (timer.interval > 0) {
                // Counted from the deadline without skipping beats, unlike fireDueTimers(): with
                // interval 10, first deadline 10 and target 35, it fires at 10, 20 and 30 and is
                // left at 40.
                impl_->timers.emplace(std::make_pair(deadline + timer.interval, impl_->nextSeq++), timer);
            }
        }
        setTime(deadline);
        impl_->runTimer(timer);
        // Work the timer posted runs while the clock still shows that timer's deadline.
        impl_->drainPosted();
    }
    setTime(target);
    impl_->drainPosted();
}

std::optional<Nanos> coalescedWake(const std::vector<std::pair<Nanos, Nanos>>& deadlinesAndTolerances) {
    std::optional<Nanos> wake;
    Nanos limit = std::numeric_limits<Nanos>::max();
    // Takes (100, 20), (110, 5), (118, 0) like this: 100 sets the limit to 120, 110 fits and
    // lowers it to 115, 118 lies beyond, so the wake is 110. Stopping at the first misfit relies
    // on the deadlines being sorted.
    for (const auto& [deadline, tolerance] : deadlinesAndTolerances) {
        if (deadline > limit) break;
        wake = deadline;
        limit = std::min(limit, deadline + std::max<Nanos>(tolerance, 0));
    }
    return wake;
}

}  // namespace tarnhollow::platform::dispatch
