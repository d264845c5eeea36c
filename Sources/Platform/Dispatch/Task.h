#pragma once
// Coroutine tasks for asynchronous operations.
//
// A Task<T> is lazy: it starts when awaited (co_await std::move(task)) or
// when detached (std::move(task).detach(), fire and forget). Work hops
// between threads explicitly:
//   co_await resumeOnMain();          // continue on the main run loop
//   co_await resumeOn(queue);         // continue on a serial queue or the pool
//   bool slept = co_await sleepFor(15, token);   // false when cancelled
// Callback-style operations become awaitable through withContinuation<T>():
// the callback gets a Continuation<T> that must be resumed exactly once (a
// second resume is a programming error, caught by an assertion in debug
// builds and ignored otherwise). A continuation awaited on the main thread
// resumes its task on the main run loop, whichever thread resumes it.
//
// blockOn(task) runs the main run loop until the task finishes; it is for
// tests and process entry points, on the main thread only.

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"

#include <atomic>
#include <cassert>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarnhollow::platform::dispatch {

// ---- Cancellation ------------------------------------------------------

namespace detail {
struct CancelState {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

// Observes a CancellationSource. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    bool isCancelled() const;
    // Runs `callback` once when cancelled (at once, on this thread, if already
    // cancelled, returning 0). Returns an id for removeCallback.
    std::uint64_t onCancel(std::function<void()> callback) const;
    void removeCallback(std::uint64_t id) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancelState> state_;
};

class CancellationSource {
public:
    CancellationSource() : state_(std::make_shared<detail::CancelState>()) {}
    CancellationToken token() const { return CancellationToken(state_); }
    // Idempotent; callbacks run on the calling thread.
    void cancel();
    bool isCancelled() const { return token().isCancelled(); }

private:
    std::shared_ptr<detail::CancelState> state_;
};

// ---- Task ---------------------------------------------------------------

template <class T>
class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    bool detached = false;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            PromiseBase& promise = handle.promise();
            if (promise.detached) {
                handle.destroy();
                return std::noop_coroutine();
            }
            if (promise.continuation) return promise.continuation;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() {
        if (detached) std::terminate();
        error = std::current_exception();
    }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }

    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle handle;
            bool await_ready() noexcept { return !handle || handle.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
                handle.promise().continuation = caller;
                return handle;
            }
            T await_resume() { return handle.promise().take(); }
        };
        return Awaiter{handle_};
    }

    // Starts the task now; it frees itself when it finishes.
    void detach() && {
        Handle handle = std::exchange(handle_, {});
        if (!handle) return;
        handle.promise().detached = true;
        handle.resume();
    }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// ---- Hops and sleeps ----------------------------------------------------

struct ResumeOnMain {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        RunLoop::main().post([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
inline ResumeOnMain resumeOnMain() { return {}; }

struct ResumeOnQueue {
    WorkQueue& queue;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        queue.async([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};
inline ResumeOnQueue resumeOn(WorkQueue& queue) { return {queue}; }

// Sleeps on the main run loop's clock (so the manual clock drives it in
// tests) and resumes on the main loop. Yields true when the time passed,
// false when the token was cancelled first (the sleep then ends at once).
class SleepAwaiter {
public:
    SleepAwaiter(double seconds, CancellationToken token) : seconds_(seconds), token_(std::move(token)) {}
    bool await_ready() const { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const { return state_ ? !state_->cancelled : !token_.isCancelled(); }

private:
    struct State {
        std::atomic<bool> finished{false};
        bool cancelled = false;
        std::coroutine_handle<> handle;
        SourceHandle timer;
        std::uint64_t callbackId = 0;
    };
    double seconds_;
    CancellationToken token_;
    std::shared_ptr<State> state_;
};
inline SleepAwaiter sleepFor(double seconds, CancellationToken token = {}) { return {seconds, std::move(token)}; }

// Sleeps `seconds` of time that keeps counting while the machine sleeps
// (CLOCK_BOOTTIME), resuming on the main loop. The loop's own timers stop
// during a sleep, so this wakes at least once a second to notice time spent
// asleep: after a long sleep it ends within a second of waking. On a manual
// clock the loop's clock is the measure. Yields false when cancelled.
Task<bool> sleepCounting(double seconds, CancellationToken token = {});

// ---- Continuations -------------------------------------------------------

namespace detail {
template <class T>
struct ContinuationState {
    std::atomic<bool> resumed{false};
    std::optional<T> value;
    std::coroutine_handle<> handle;
    bool onMain = false;
};
template <>
struct ContinuationState<void> {
    std::atomic<bool> resumed{false};
    std::coroutine_handle<> handle;
    bool onMain = false;
};

template <class State>
bool claimResume(State& state) {
    bool already = state.resumed.exchange(true);
    assert(!already && "continuation resumed twice");
    return !already;
}

template <class State>
void resumeWaiter(const std::shared_ptr<State>& state) {
    if (state->onMain) {
        RunLoop::main().post([state] { state->handle.resume(); });
    } else {
        state->handle.resume();
    }
}
}  // namespace detail

template <class T>
class Continuation {
public:
    explicit Continuation(std::shared_ptr<detail::ContinuationState<T>> state) : state_(std::move(state)) {}
    void resume(T value) const {
        if (!detail::claimResume(*state_)) return;
        state_->value.emplace(std::move(value));
        detail::resumeWaiter(state_);
    }

private:
    std::shared_ptr<detail::ContinuationState<T>> state_;
};

template <>
class Continuation<void> {
public:
    explicit Continuation(std::shared_ptr<detail::ContinuationState<void>> state) : state_(std::move(state)) {}
    void resume() const {
        if (!detail::claimResume(*state_)) return;
        detail::resumeWaiter(state_);
    }

private:
    std::shared_ptr<detail::ContinuationState<void>> state_;
};

template <class T, class Start>
auto withContinuation(Start start) {
    struct Awaiter {
        Start start;
        std::shared_ptr<detail::ContinuationState<T>> state = std::make_shared<detail::ContinuationState<T>>();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            state->handle = handle;
            state->onMain = RunLoop::isMainThread();
            start(Continuation<T>(state));
        }
        T await_resume() {
            if constexpr (!std::is_void_v<T>) return std::move(*state->value);
        }
    };
    return Awaiter{std::move(start)};
}

// ---- Blocking on a task ----------------------------------------------------

namespace detail {
template <class T>
Task<void> storeResult(Task<T> task, std::optional<T>* out, bool* done) {
    out->emplace(co_await std::move(task));
    *done = true;
}
inline Task<void> storeResult(Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}
}  // namespace detail

template <class T>
T blockOn(Task<T> task) {
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        detail::storeResult(std::move(task), &done).detach();
        RunLoop::main().runUntil([&] { return done; }, std::numeric_limits<double>::infinity());
    } else {
        std::optional<T> result;
        detail::storeResult(std::move(task), &result, &done).detach();
        RunLoop::main().runUntil([&] { return done; }, std::numeric_limits<double>::infinity());
        return std::move(*result);
    }
}

}  // namespace tarnhollow::platform::dispatch
