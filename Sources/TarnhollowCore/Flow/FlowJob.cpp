#include "TarnhollowCore/Flow/FlowJob.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

void FlowJob::launch(dispatch::Task<void> body) { run(state_, std::move(body)).detach(); }

dispatch::Task<void> FlowJob::run(std::shared_ptr<State> state, dispatch::Task<void> body) {
    co_await dispatch::resumeOnMain();
    co_await std::move(body);
    state->done = true;
    auto waiters = std::move(state->waiters);
    for (auto handle : waiters) dispatch::RunLoop::main().post([handle] { handle.resume(); });
}

}  // namespace tarnhollow::core
