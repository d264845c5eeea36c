// The islands' two motions. `stagger` drops the open face's header and rows
// in one after another when the island opens (each falls 6 points into
// place while it fades in and sharpens, after a delay growing with its
// place) and makes them vanish at once when it closes. `shake` shakes the
// whole island sideways each time its counter changes (a send-back): left,
// right, left, right with shrinking amplitude, back to rest in 0.42 s; a
// change during a shake starts it again. Under Reduce Motion the entrance
// only fades (with its delays) and the shake does nothing.
#pragma once

#include <cstdint>

#include "Platform/Views/Animation.h"
#include "Platform/Views/View.h"

namespace tarnhollow::ui {

// Seconds before the view at `index` starts its entrance.
double staggerDelay(int index);
// The animation of a change of `shown` to the given value.
platform::views::Animation staggerAnimation(int index, bool shown);
platform::views::View stagger(platform::views::View content, int index, bool shown);

// The shake's track of horizontal offsets.
platform::views::KeyframeTrack shakeTrack();
platform::views::View shake(platform::views::View content, std::int64_t count);

}  // namespace tarnhollow::ui
