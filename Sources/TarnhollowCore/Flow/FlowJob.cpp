#include "TarnhollowCore/Flow/FlowJob.h"

#include <atomic>
#include <memory>

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

namespace {

// Resumes from a timer due at once: the loop fires its due timers before it
// runs the work posted to it. The same resumption is posted too, and runs
// only if the timer did not: a test's manual clock takes the timers made on
// it along when it goes, and the job must still run (and free itself).
struct ResumeAhead {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto resume = [handle, once = std::make_shared<std::atomic<bool>>(false)] {
            if (!once->exchange(true)) handle.resume();
        };
        auto& loop = dispatch::RunLoop::main();
        (void)loop.after(0, resume);
        loop.post(std::move(resume));
    }
    void await_resume() const noexcept {}
};

}  // namespace

void FlowJob::launch(dispatch::Task<void> body) { run(state_, std::move(body), false).detach(); }

FlowJob FlowJob::startAhead(dispatch::Task<void> body) {
    FlowJob job;
    run(job.state_, std::move(body), true).detach();
    return job;
}

dispatch::Task<void> FlowJob::run(std::shared_ptr<State> state, dispatch::Task<void> body, bool ahead) {
    if (ahead) {
        co_await ResumeAhead{};
    } else {
        co_await dispatch::resumeOnMain();
    }
    co_await std::move(body);
    state->done = true;
    auto waiters = std::move(state->waiters);
    for (auto handle : waiters) dispatch::RunLoop::main().post([handle] { handle.resume(); });
}

}  // namespace tarnhollow::core
