/*
 * Runs a piece of work under a tracker and queues another run when something it read changes. The
 * scheduled flag folds many changes into one queued run, and the running flag cancels runs once
 * the loop is stopped.
 */
#include "TarnhollowUI/Panels/ObservationLoop.h"

#include <optional>
#include <string>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/CatchException.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui {

namespace dispatch = platform::dispatch;
namespace foundation = platform::foundation;

std::shared_ptr<ObservationLoop> ObservationLoop::start(std::function<void()> apply) {
    // The object must belong to a shared pointer before the first run, since a change takes a weak
    // pointer from it.
    std::shared_ptr<ObservationLoop> loop(new ObservationLoop(std::move(apply)));
    loop->run();
    return loop;
}

ObservationLoop::ObservationLoop(std::function<void()> apply)
    : apply_(std::move(apply)), tracker_([this] { changed(); }) {}

ObservationLoop::~ObservationLoop() = default;

void ObservationLoop::stop() {
    running_ = false;
    tracker_.stop();
}

void ObservationLoop::run() {
    std::optional<std::string> raised;
    // The exception is caught inside the tracked call, so what was read before the throw still
    // counts and a later change can retry the work.
    tracker_.track([&] { raised = foundation::catchException(apply_); });
    if (raised) uiLog().fault("surface update raised " + *raised);
}

void ObservationLoop::changed() {
    // Told inside the mutation, once per change: schedule one run for the
    // whole burst.
    if (scheduled_ || !running_) return;
    scheduled_ = true;
    dispatch::RunLoop::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the run, so that a change made during it can queue another.
        self->scheduled_ = false;
        if (self->running_) self->run();
    });
}

}  // namespace tarnhollow::ui
