// The handle of one asynchronous main-thread job of the app flow (a launch,
// a catalogue load, a queued session step): others can ask whether it is
// done, wait for it, or mark it cancelled. Cancelling only raises a flag the
// job checks when it resumes; nothing is torn down under it.
//
// `start` runs the body on a later turn of the main run loop, never inside
// the call that starts it, so the caller can store the handle first.
// `startAhead` does the same but runs ahead of the work already posted to
// the loop (the views' updates after the same click), as soon as the call
// that starts it has returned to the loop: for a job whose first steps a
// person waits on more than on the interface's answer.
#pragma once

#include <coroutine>
#include <memory>
#include <vector>

#include "Platform/Dispatch/Task.h"

namespace tarnhollow::core {

class FlowJob {
public:
    struct State {
        bool done = false;
        bool cancelled = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // A job not started yet, so its body can be handed the job's state.
    FlowJob() : state_(std::make_shared<State>()) {}
    // Runs `body` on the main run loop's next turn; once per job.
    void launch(platform::dispatch::Task<void> body);
    static FlowJob start(platform::dispatch::Task<void> body) {
        FlowJob job;
        job.launch(std::move(body));
        return job;
    }
    // Runs `body` on the main run loop ahead of the work posted to it
    // (`RunLoop::postAhead`); once per job.
    static FlowJob startAhead(platform::dispatch::Task<void> body);

    bool isDone() const { return state_->done; }
    bool isCancelled() const { return state_->cancelled; }
    void cancel() { state_->cancelled = true; }
    const std::shared_ptr<State>& state() const { return state_; }

    // Resumes on the main run loop once the job is done (at once when it is).
    auto wait() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{state_};
    }

private:
    static platform::dispatch::Task<void> run(std::shared_ptr<State> state, platform::dispatch::Task<void> body,
                                              bool ahead);

    std::shared_ptr<State> state_;
};

}  // namespace tarnhollow::core
