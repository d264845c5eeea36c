/*
 * Cancels and times coroutine work on the main run loop. A cancel takes the registered callbacks
 * out under the lock and calls them after releasing it. A sleeping coroutine arms both a timer and
 * such a callback, and the shared finished flag lets just one of them resume it.
 */
#include "Platform/Dispatch/Task.h"

#include <algorithm>
#include <vector>

namespace tarnhollow::platform::dispatch {

bool CancellationToken::isCancelled() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

std::uint64_t CancellationToken::onCancel(std::function<void()> callback) const {
    if (!state_) return 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            std::uint64_t id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    // Already cancelled: the callback runs at once on the caller's thread, and 0 says there is
    // nothing to remove.
    callback();
    return 0;
}

void CancellationToken::removeCallback(std::uint64_t id) const {
    if (!state_ || id == 0) return;
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id);
}

void CancellationSource::cancel() {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        callbacks.swap(state_->callbacks);
    }
    for (auto& [id, callback] : callbacks) callback();
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
    state_ = std::make_shared<State>();
    state_->handle = handle;
    auto state = state_;
    state->timer = RunLoop::main().after(seconds_, [state, token = token_] {
        if (state->finished.exchange(true)) return;
        token.removeCallback(state->callbackId);
        state->handle.resume();
    });
    state->callbackId = token_.onCancel([state] {
        if (state->finished.exchange(true)) return;
        state->cancelled = true;
        // Posted because the cancel may come from another thread, or at once inside
        // await_suspend(), and the coroutine must resume on the main loop.
        RunLoop::main().post([state] {
            state->timer.cancel();
            state->handle.resume();
        });
    });
}

namespace {

Nanos countingNow() {
    RunLoop& loop = RunLoop::main();
    if (loop.hasManualClock()) return loop.now();
    return BootClock().now();
}

}  // namespace

Task<bool> sleepCounting(double seconds, CancellationToken token) {
    const Nanos deadline = countingNow() + secondsToNanos(seconds);
    for (;;) {
        const Nanos left = deadline - countingNow();
        if (left <= 0) co_return true;
        // Short slices compare with countingNow() again about every second, in case that clock ran
        // ahead of the timers: 2.5 seconds sleeps about 1, 1 and 0.5.
        const double slice = std::min(nanosToSeconds(left), 1.0);
        if (!co_await sleepFor(slice, token)) co_return false;
    }
}

}  // namespace tarnhollow::platform::dispatch
