#include "Platform/Dispatch/Queue.h"

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/RunLoop.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <csignal>
#include <deque>
#include <exception>
#include <map>
#include <thread>
#include <vector>

namespace tarnhollow::platform::dispatch {

namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point deadlineAfter(double seconds) {
    return SteadyClock::now() + std::chrono::nanoseconds(secondsToNanos(seconds));
}

// The cores this process may run on (its affinity mask, as `taskset` sets
// it), not every core the machine has: more pool threads than that only
// take turns on the same cores.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int count = CPU_COUNT(&set); count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// A list of immediate and delayed work served by one or more threads.
// Every worker is listed in a process-wide registry, so that
// stopBackgroundWork() can end all their threads before static objects go.
class Worker {
public:
    explicit Worker(std::size_t threads);
    ~Worker();

    void push(std::function<void()> work) {
        std::unique_lock lock(core_->mutex);
        if (core_->live == 0) {
            // No thread serves this worker any more (the process is exiting):
            // the caller runs the work itself.
            lock.unlock();
            work();
            return;
        }
        core_->ready.push_back(std::move(work));
        lock.unlock();
        core_->cv.notify_one();
    }

    void pushAt(SteadyClock::time_point when, std::function<void()> work) {
        {
            std::lock_guard lock(core_->mutex);
            // Kept even once the threads have ended: never run, but what it
            // holds stays reachable.
            core_->delayed.emplace(when, std::move(work));
        }
        core_->cv.notify_all();
    }

    bool isWorkerThread() const {
        auto self = std::this_thread::get_id();
        return std::any_of(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == self; });
    }

    // What the threads share; outlives the Worker while a thread still runs.
    struct Core {
        std::mutex mutex;
        std::condition_variable cv;
        std::condition_variable ended;
        std::deque<std::function<void()>> ready;
        std::multimap<SteadyClock::time_point, std::function<void()>> delayed;
        bool stopping = false;
        std::size_t live = 0;

        // Asks the threads to finish the queued work and end; true when all
        // have ended by `deadline`.
        bool stop(SteadyClock::time_point deadline) {
            std::unique_lock lock(mutex);
            stopping = true;
            cv.notify_all();
            return ended.wait_until(lock, deadline, [&] { return live == 0; });
        }
    };

private:
    static void loop(const std::shared_ptr<Core>& core);

    std::shared_ptr<Core> core_ = std::make_shared<Core>();
    std::vector<std::thread> threads_;
};

struct WorkerRegistry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Worker::Core>> cores;
    bool stopped = false;
};

// Never destroyed: workers register and leave while the process exits.
WorkerRegistry& workerRegistry() {
    static auto* registry = new WorkerRegistry;
    return *registry;
}

Worker::Worker(std::size_t threads) {
    auto& registry = workerRegistry();
    std::lock_guard registered(registry.mutex);
    std::erase_if(registry.cores, [](const auto& weak) { return weak.expired(); });
    registry.cores.push_back(core_);
    // Made after the background work stopped: no threads, callers run the work.
    if (registry.stopped) return;
    core_->live = threads;
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([core = core_] { loop(core); });
    }
}

Worker::~Worker() {
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->cv.notify_all();
    for (auto& t : threads_) t.join();
}

void Worker::loop(const std::shared_ptr<Core>& core) {
    blockAsyncSignalsInThisThread();
    auto& c = *core;
    std::unique_lock lock(c.mutex);
    for (;;) {
        auto now = SteadyClock::now();
        while (!c.stopping && !c.delayed.empty() && c.delayed.begin()->first <= now) {
            c.ready.push_back(std::move(c.delayed.begin()->second));
            c.delayed.erase(c.delayed.begin());
        }
        if (!c.ready.empty()) {
            auto work = std::move(c.ready.front());
            c.ready.pop_front();
            lock.unlock();
            work();
            work = nullptr;  // what it captured goes while the thread still counts
            lock.lock();
            continue;
        }
        if (c.stopping) break;
        if (c.delayed.empty()) {
            c.cv.wait(lock);
        } else {
            c.cv.wait_until(lock, c.delayed.begin()->first);
        }
    }
    --c.live;
    c.ended.notify_all();
}

class Pool final : public WorkQueue {
public:
    Pool() : worker_(std::max(2u, usableCores())) {}
    void async(std::function<void()> work) override { worker_.push(std::move(work)); }
    void after(double seconds, std::function<void()> work) override {
        worker_.pushAt(deadlineAfter(seconds), std::move(work));
    }

private:
    Worker worker_;
};

}  // namespace

void blockAsyncSignalsInThisThread() {
    sigset_t set;
    sigfillset(&set);
    for (int sync : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&set, sync);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

struct SerialQueue::Impl {
    std::string label;
    Worker worker{1};
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_shared<Impl>()) { impl_->label = std::move(label); }

SerialQueue::~SerialQueue() = default;

const std::string& SerialQueue::label() const { return impl_->label; }

void SerialQueue::async(std::function<void()> work) { impl_->worker.push(std::move(work)); }

void SerialQueue::after(double seconds, std::function<void()> work) {
    impl_->worker.pushAt(deadlineAfter(seconds), std::move(work));
}

void SerialQueue::sync(const std::function<void()>& work) {
    assert(!isCurrent() && "SerialQueue::sync from its own thread would deadlock");
    if (isCurrent()) {
        work();
        return;
    }
    Semaphore done;
    impl_->worker.push([&] {
        work();
        done.signal();
    });
    done.wait();
}

bool SerialQueue::isCurrent() const { return impl_->worker.isWorkerThread(); }

void stopBackgroundWork(double seconds) {
    const auto deadline = deadlineAfter(seconds);
    std::vector<std::shared_ptr<Worker::Core>> cores;
    {
        auto& registry = workerRegistry();
        std::lock_guard lock(registry.mutex);
        registry.stopped = true;
        for (const auto& weak : registry.cores) {
            if (auto core = weak.lock()) cores.push_back(std::move(core));
        }
    }
    // Work on one queue may still queue work on another: ask them all first,
    // then wait for each.
    for (const auto& core : cores) {
        std::lock_guard lock(core->mutex);
        core->stopping = true;
        core->cv.notify_all();
    }
    for (const auto& core : cores) (void)core->stop(deadline);
}

WorkQueue& globalPool() {
    static Pool* pool = new Pool();  // never destroyed: work may still run at exit
    return *pool;
}

void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body) {
    if (iterations == 0) return;
    // Helpers queued on the pool may start after the caller has returned: what
    // they touch is shared and kept alive by them; they find nothing left to
    // claim and leave without calling `body`.
    struct Shared {
        const std::function<void(std::size_t)>* body;
        std::size_t iterations;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t done = 0;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    shared->body = &body;
    shared->iterations = iterations;
    auto work = [](Shared& s) {
        for (;;) {
            std::size_t i = s.next.fetch_add(1);
            if (i >= s.iterations) return;
            std::exception_ptr failure;
            try {
                (*s.body)(i);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(s.mutex);
            if (failure && !s.failure) s.failure = failure;
            if (++s.done == s.iterations) s.finished.notify_all();
        }
    };
    static const unsigned cores = usableCores();
    const std::size_t helpers = std::min<std::size_t>(iterations - 1, cores);
    for (std::size_t h = 0; h < helpers; ++h) globalPool().async([shared, work] { work(*shared); });
    work(*shared);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->iterations; });
    if (shared->failure) std::rethrow_exception(shared->failure);
}

struct PoolTask::State {
    std::mutex mutex;
    std::condition_variable ended;
    enum class Stage { waiting, running, done } stage = Stage::waiting;
    std::function<void()> work;
    std::exception_ptr failure;

    // Runs the work here if nobody has begun it; false when someone has.
    bool claimAndRun() {
        {
            std::lock_guard lock(mutex);
            if (stage != Stage::waiting) return false;
            stage = Stage::running;
        }
        std::exception_ptr thrown;
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::function<void()> spent = std::move(work);
        spent = nullptr;  // what it captured goes before it counts as done
        std::lock_guard lock(mutex);
        failure = thrown;
        stage = Stage::done;
        ended.notify_all();
        return true;
    }
};

PoolTask::PoolTask(std::function<void()> work) : state_(std::make_shared<State>()) {
    state_->work = std::move(work);
    globalPool().async([state = state_] { state->claimAndRun(); });
}

PoolTask::~PoolTask() {
    if (!state_) return;
    try {
        wait();
    } catch (...) {  // NOLINT(bugprone-empty-catch): nobody is left to tell
    }
}

PoolTask& PoolTask::operator=(PoolTask&& other) noexcept {
    if (this != &other) {
        PoolTask gone(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

void PoolTask::wait() {
    if (!state_) return;
    if (!state_->claimAndRun()) {
        std::unique_lock lock(state_->mutex);
        state_->ended.wait(lock, [&] { return state_->stage == State::Stage::done; });
    }
    // Done, and set once before that under the lock: read without it here.
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

bool PoolTask::done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->stage == State::Stage::done;
}

struct Group::State {
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
    std::vector<std::pair<std::function<void()>, WorkQueue*>> waiters;
};

std::shared_ptr<Group::State> Group::makeState() { return std::make_shared<State>(); }

void Group::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void Group::leave() {
    // Once the count is back to zero a waiter may return and destroy this
    // group: from the decrement on, only the shared state is touched, kept
    // alive by this copy, and the waiters are woken while the lock is held.
    const std::shared_ptr<State> state = state_;
    std::vector<std::pair<std::function<void()>, WorkQueue*>> waiters;
    {
        std::lock_guard lock(state->mutex);
        assert(state->count > 0 && "Group::leave without enter");
        if (state->count == 0) return;
        if (--state->count != 0) return;
        waiters.swap(state->waiters);
        state->cv.notify_all();
    }
    for (auto& [work, queue] : waiters) {
        if (queue) {
            queue->async(std::move(work));
        } else {
            RunLoop::main().post(std::move(work));
        }
    }
}

bool Group::wait(double seconds) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_until(lock, deadlineAfter(seconds), [&] { return state_->count == 0; });
}

void Group::wait() {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return state_->count == 0; });
}

void Group::notify(std::function<void()> work, WorkQueue* queue) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count != 0) {
            state_->waiters.emplace_back(std::move(work), queue);
            return;
        }
    }
    if (queue) {
        queue->async(std::move(work));
    } else {
        RunLoop::main().post(std::move(work));
    }
}

void Semaphore::signal() {
    // Woken under the lock: the waiter may destroy the semaphore (one on its
    // stack, as sync() makes) as soon as it returns.
    std::lock_guard lock(mutex_);
    ++value_;
    cv_.notify_one();
}

bool Semaphore::wait(double seconds) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, deadlineAfter(seconds), [&] { return value_ > 0; })) return false;
    --value_;
    return true;
}

void Semaphore::wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return value_ > 0; });
    --value_;
}

}  // namespace tarnhollow::platform::dispatch
