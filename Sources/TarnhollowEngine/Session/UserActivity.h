#pragma once
// How long the user has left the keyboard and pointer alone, read from the
// desktop's per-event idle times. No state: every read asks the desktop.
// The engine's tick slows down on idleSeconds(); the browser guards pace
// themselves on idleSeconds() and judge input on inputIdleSeconds().

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine {

namespace UserActivity {

// Seconds since the last pointer movement, click, key, modifier, scroll or drag.
double idleSeconds(platform::desktop::InputIdle& source);
// Seconds since the last click, key or scroll: movement and modifier keys
// do not count.
double inputIdleSeconds(platform::desktop::InputIdle& source);

// The same, read from the process-wide desktop.
double idleSeconds();
double inputIdleSeconds();

}  // namespace UserActivity

}  // namespace tarnhollow::engine
