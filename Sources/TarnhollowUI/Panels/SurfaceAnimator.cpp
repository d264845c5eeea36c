/*
 * Moves a panel's alpha and frame from repeating timers on the main loop. Each tick works out its
 * position from the time elapsed, not from a count of ticks, so a late tick jumps ahead and the
 * length holds. The timers reach the shared `State` through weak pointers, and the destructor
 * clears the panel pointer in it, so a tick that comes late finds nothing to move. Fade and glide
 * have separate timers and can run together.
 */
#include "TarnhollowUI/Panels/SurfaceAnimator.h"

#include <algorithm>
#include <utility>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/TimingCurve.h"

namespace tarnhollow::ui {

namespace dispatch = platform::dispatch;
using platform::graphics::Point;

namespace {

double uptime() { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); }

// How far through a change of `length` seconds begun at `began` (1 and more
// at its end).
double progress(double began, double length) { return (uptime() - began) / std::max(length, 0.01); }

}  // namespace

struct SurfaceAnimator::State {
    SurfacePanel* panel = nullptr;  // none once the animator is gone

    struct Fade {
        double from = 0, to = 0, began = 0, length = 0;
        std::function<void()> completion;
        dispatch::SourceHandle timer;
    };
    std::shared_ptr<Fade> fade;

    struct Glide {
        double began = 0, length = 0;
        Rect start;
        Point offset;
    };
    dispatch::SourceHandle glideTimer;

    void stepFade(const std::shared_ptr<Fade>& running) {
        // `progress` counts a length below 0.01 as 0.01. With a length of 0, a first tick after
        // 1/60 second gives about 1.67, and the fade goes straight to its end.
        const double t = progress(running->began, running->length);
        if (t < 1) {
            panel->setAlpha(running->from + (running->to - running->from) * defaultTiming(t));
            return;
        }
        running->timer.cancel();
        panel->setAlpha(running->to);
        // Cleared before the completion runs: a completion that starts a new fade would otherwise
        // find this one still running and complete it twice.
        fade.reset();
        if (running->completion) running->completion();
    }

    void stepGlide(const Glide& glide) {
        const double t = progress(glide.began, glide.length);
        // Written as a negation so that a progress that is not a number also ends the glide.
        if (!(t < 1)) {
            glideTimer.cancel();
            glideTimer = {};
            panel->reanchor();
            return;
        }
        const double e = ease(t);
        // The size stays that of `start`; only the origin moves. With an offset of (0, 14) and an
        // eased value of 0.5, the frame stands 7 points along.
        panel->setFrameDirect(Rect::make(glide.start.x + e * glide.offset.x, glide.start.y + e * glide.offset.y,
                                         glide.start.width, glide.start.height),
                              "direct");
    }
};

SurfaceAnimator::SurfaceAnimator(SurfacePanel& panel) : state_(std::make_shared<State>()) { state_->panel = &panel; }

SurfaceAnimator::~SurfaceAnimator() {
    state_->glideTimer.cancel();
    if (state_->fade) state_->fade->timer.cancel();
    state_->panel = nullptr;
}

double SurfaceAnimator::ease(double t) { return platform::views::cubicBezierTiming(t, 0.22, 0.8, 0.24, 1.0); }

double SurfaceAnimator::defaultTiming(double t) { return platform::views::cubicBezierTiming(t, 0.25, 0.1, 0.25, 1.0); }

void SurfaceAnimator::finishFade() {
    // Taken out of the state first, so a completion that calls `fade` or `finishFade` does not
    // meet the same fade again.
    if (auto previous = std::exchange(state_->fade, nullptr)) {
        previous->timer.cancel();
        if (previous->completion) previous->completion();
    }
}

void SurfaceAnimator::fade(double to, double length, std::function<void()> completion) {
    // Must come before the alpha is read, because the replaced fade's completion may change it.
    finishFade();
    auto running = std::make_shared<State::Fade>();
    running->from = state_->panel->alpha();
    running->to = to;
    running->began = uptime();
    running->length = length;
    running->completion = std::move(completion);
    state_->fade = running;
    std::weak_ptr<State> weakState = state_;
    std::weak_ptr<State::Fade> weakFade = running;
    // The fade owns this timer, so the callback holds it weakly to avoid a cycle. The last test
    // drops a tick that belongs to a fade already replaced.
    running->timer = dispatch::RunLoop::main().every(fadeInterval, 0, [weakState, weakFade] {
        auto state = weakState.lock();
        auto fade = weakFade.lock();
        if (!state || !state->panel || !fade || state->fade != fade) return;
        state->stepFade(fade);
    });
}

void SurfaceAnimator::glide(const Rect& start, Point offset, double length) {
    stopGlide();
    state_->panel->gliding = true;
    std::weak_ptr<State> weakState = state_;
    const State::Glide glide{uptime(), length, start, offset};
    // The callback carries its own copy of the glide, so a later one cannot alter its start or
    // offset.
    state_->glideTimer = dispatch::RunLoop::main().every(stepInterval, 0, [weakState, glide] {
        auto state = weakState.lock();
        if (state && state->panel) state->stepGlide(glide);
    });
}

void SurfaceAnimator::stopGlide() {
    state_->glideTimer.cancel();
    state_->glideTimer = {};
}

bool SurfaceAnimator::gliding() const { return state_->glideTimer.active(); }

}  // namespace tarnhollow::ui
