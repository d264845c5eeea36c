/*
 * Builds both motions as plain view modifiers and keeps no state: callers pass the place, the
 * shown flag or the counter, and Motion::reduce() is asked on each call.
 */
#include "TarnhollowUI/Islands/IslandMotion.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

// Index 0 waits 0.06 s, index 9 waits 0.06 + 0.034 * 9 = 0.366 s.
double staggerDelay(int index) { return 0.06 + 0.034 * index; }

Animation staggerAnimation(int index, bool shown) {
    // Hiding skips the delay too, so no row lingers.
    if (!shown) return Animation::linear(0);
    const Animation curve = Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.36, 0.85);
    return curve.delay(staggerDelay(index));
}

View stagger(View content, int index, bool shown) {
    const bool still = Motion::reduce();
    return content.opacity(shown ? 1 : 0)
        .offset(0, shown || still ? 0 : -6)
        .blur(shown || still ? 0 : 4)
        .animation(staggerAnimation(index, shown), shown);
}

KeyframeTrack shakeTrack() {
    // The last keyframe must be 0, or the content would rest off centre.
    return KeyframeTrack({Keyframe::spring(-7, 0.07), Keyframe::spring(6, 0.08), Keyframe::spring(-4, 0.08),
                          Keyframe::spring(2, 0.07), Keyframe::spring(0, 0.12)});
}

View shake(View content, std::int64_t count) {
    if (Motion::reduce()) return content;
    return KeyframeAnimator(count, 0, shakeTrack(), [content](double x) { return content.offset(x, 0); });
}

}  // namespace tarnhollow::ui
