// Fades and glides one panel on the main loop's clock: its alpha stepped 60
// times a second on the platform's default timing curve, its frame stepped
// 120 times a second on an ease-out curve (`ease`). While a glide runs the
// panel's anchors are not applied (`SurfacePanel::gliding`); when it ends
// the panel is anchored again. A new fade or glide takes over from the one
// running. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Graphics/Geometry.h"
#include "TarnhollowUI/Panels/SurfacePanel.h"

namespace tarnhollow::ui {

class SurfaceAnimator {
public:
    explicit SurfaceAnimator(SurfacePanel& panel);
    // Stops both, without running a fade's completion.
    ~SurfaceAnimator();
    SurfaceAnimator(const SurfaceAnimator&) = delete;
    SurfaceAnimator& operator=(const SurfaceAnimator&) = delete;

    // Fades the alpha from where it stands to `to` over `length` seconds,
    // then runs `completion`. A fade this one replaces completes now.
    void fade(double to, double length, std::function<void()> completion);
    // Ends the running fade where it stands and runs its completion.
    void finishFade();

    // Moves the frame from `start` by `offset` over `length` seconds, then
    // anchors the panel again. Sets the panel's `gliding`.
    void glide(const Rect& start, platform::graphics::Point offset, double length);
    // Stops a glide where it stands (the caller decides about the anchors).
    void stopGlide();
    bool gliding() const;

    // The glide's timing curve: a cubic Bézier through (0.22, 0.8) and (0.24, 1.0).
    static double ease(double t);
    // The fade's: the platform's default timing of an animation group.
    static double defaultTiming(double t);
    static constexpr double stepInterval = 1.0 / 120;
    static constexpr double fadeInterval = 1.0 / 60;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tarnhollow::ui
