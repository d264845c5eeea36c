#include "TarnhollowCore/Flow/FlowJob.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

namespace {

// Resumes on the main loop ahead of the work already posted to it.
struct ResumeAhead {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        dispatch::RunLoop::main().postAhead([handle] { handle.resume(); });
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
