// The window server's limits on a window's frame, in points: the server (the
// simulated desktop) refuses a frame outside them, and a client checks a
// frame against the same numbers before handing it over.
#pragma once

namespace tarnhollow::platform::desktop {

// Each side of a frame: 0 up to this.
inline constexpr double maxWindowSide = 16384;
// A frame's origin: less than this from zero on each axis.
inline constexpr double maxWindowOrigin = 1'000'000;

}  // namespace tarnhollow::platform::desktop
