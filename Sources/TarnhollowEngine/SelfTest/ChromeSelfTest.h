#pragma once
// End-to-end checks of the Chromium side of the browser guard against a
// running Chrome: a test driver of its own sets up windows and tabs and plays
// the user, while the guard's one-pass operation enforces a lock the test
// carries from pass to pass. Two scenarios: one locked tab beside another
// tab and another window, then one window of two chosen tabs.
//
// Synchronous: runs on the calling thread and blocks in its waits. Needs the
// live browser drivers registered (useLiveBrowsers) for the passes.

#include <cstdint>
#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::ChromeSelfTest {

// Prints the check lines and the closing line; 0 when every check held,
// otherwise 1. With no desktop, the process-wide one.
std::int32_t run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::engine::ChromeSelfTest
