#include "TarnhollowCore/Flow/ChangeWatch.h"

#include <utility>

#include "Platform/Dispatch/RunLoop.h"

namespace tarnhollow::core {

ChangeWatch::ChangeWatch(std::weak_ptr<const void> owner, std::function<void()> reads, std::function<void()> then)
    : owner_(std::move(owner)), reads_(std::move(reads)), then_(std::move(then)), tracker_([this] { changed(); }) {}

std::shared_ptr<ChangeWatch> ChangeWatch::start(std::weak_ptr<const void> owner, std::function<void()> reads,
                                                std::function<void()> then) {
    std::shared_ptr<ChangeWatch> watch(new ChangeWatch(std::move(owner), std::move(reads), std::move(then)));
    watch->self_ = watch;
    watch->arm();
    return watch;
}

void ChangeWatch::arm() {
    tracker_.track([this] { reads_(); });
}

void ChangeWatch::changed() {
    // Inside the mutation: only take note and post the reaction once.
    if (posted_) return;
    posted_ = true;
    platform::dispatch::RunLoop::main().post([weak = self_] {
        auto watch = weak.lock();
        if (!watch) return;
        watch->posted_ = false;
        if (watch->owner_.expired()) {
            watch->tracker_.stop();
            return;
        }
        watch->then_();
        watch->arm();
    });
}

}  // namespace tarnhollow::core
