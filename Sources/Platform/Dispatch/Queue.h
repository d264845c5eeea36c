#pragma once
// Work queues off the main thread.
//
// SerialQueue runs its work one item at a time, in order, on a thread of its
// own (one per labelled concern: "tarnhollow.browser", "tarnhollow.log" …).
// globalPool() is the shared concurrent pool for work that may overlap.
// Both run on real time. To come back to the main thread, post to
// RunLoop::main() (or co_await resumeOnMain() in a task).
//
// Group and Semaphore are the usual waiting tools, each with a timeout.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarnhollow::platform::dispatch {

class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void async(std::function<void()> work) = 0;
    // Runs `work` after `seconds` (negative and NaN count as 0).
    virtual void after(double seconds, std::function<void()> work) = 0;
};

class SerialQueue final : public WorkQueue {
public:
    explicit SerialQueue(std::string label);
    // Finishes the work already queued (not the delayed work), then stops.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void async(std::function<void()> work) override;
    void after(double seconds, std::function<void()> work) override;
    // Runs `work` on the queue and waits for it. Must not be called from the
    // queue's own thread.
    void sync(const std::function<void()>& work);
    bool isCurrent() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The shared concurrent pool (one thread per core the process may run on,
// as its affinity mask says; at least two).
WorkQueue& globalPool();

// Runs `body(i)` for every i below `iterations`, spread over the calling
// thread and the shared pool, and returns when all have run. The caller
// takes part, so it finishes even when every pool thread is busy (or when
// called from one of them). The first exception a body throws is thrown
// here once the others have finished.
void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body);

// Work handed to the shared pool whose result someone waits for. wait()
// runs it on the waiting thread when no pool thread has begun it yet, so a
// wait never depends on the pool having a thread free, and otherwise waits
// for it to end; an exception it threw is thrown there. Let go, it is
// waited for (an exception then goes unreported). The pool's threads stay,
// so handing work over costs no thread made and ended.
class PoolTask {
public:
    explicit PoolTask(std::function<void()> work);
    ~PoolTask();
    PoolTask(const PoolTask&) = delete;
    PoolTask& operator=(const PoolTask&) = delete;
    PoolTask(PoolTask&&) noexcept = default;
    PoolTask& operator=(PoolTask&&) noexcept;

    void wait();
    // Whether it has run to its end.
    bool done() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Counts outstanding work; wait() returns when the count is back to zero.
class Group {
public:
    void enter();
    void leave();
    // True when the group emptied within `seconds`.
    bool wait(double seconds);
    void wait();
    // Runs `work` on `queue` (or on the main run loop when null) once empty.
    void notify(std::function<void()> work, WorkQueue* queue = nullptr);

private:
    struct State;
    std::shared_ptr<State> state_ = makeState();
    static std::shared_ptr<State> makeState();
};

class Semaphore {
public:
    explicit Semaphore(long value = 0) : value_(value) {}
    void signal();
    // True when a signal was taken within `seconds`.
    bool wait(double seconds);
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
};

// Ends the threads of every queue and of the shared pool, so that none runs
// while the process destroys its static objects: each finishes the work
// already queued to it (delayed work never runs), waiting at most `seconds`
// in all for work in progress. Afterwards, work given to any queue runs on
// the caller's thread. Every program calls it on its way out of main (see
// BackgroundWorkStop); a program that ends with _Exit needs nothing.
void stopBackgroundWork(double seconds = 5);

// Stops the background work when main() returns: declared as main's first
// local, it is destroyed after the others and before static objects.
struct BackgroundWorkStop {
    BackgroundWorkStop() = default;
    BackgroundWorkStop(const BackgroundWorkStop&) = delete;
    BackgroundWorkStop& operator=(const BackgroundWorkStop&) = delete;
    ~BackgroundWorkStop() { stopBackgroundWork(); }
};

// Blocks asynchronous signals in the calling thread, so that signal sources on
// the main loop get them; every worker thread of this layer starts with it.
void blockAsyncSignalsInThisThread();

}  // namespace tarnhollow::platform::dispatch
