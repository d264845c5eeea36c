#pragma once
// End-to-end acceptance of the browser guard with several windows of one
// running browser: through the family's bench it opens its own windows,
// locks two windows of chosen tabs and one whole window with a guard, drives
// the guard as a session would, plays a user who navigates, opens tabs and
// windows, minimizes and raises, and checks what the guard does after each
// step. The windows it opened are closed at the end.
//
// Runs on the main loop (a coroutine); needs the live browser drivers
// registered (useLiveBrowsers) and, for Safari, the script runner.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::MultiWindowSelfTest {

// `browser` is exactly "chrome", "firefox" or "safari". Answers 0 when every
// check held, 1 when one failed or Chrome can't be addressed, 2 for another
// browser name. With no desktop, the process-wide one.
platform::dispatch::Task<std::int32_t> run(std::string browser, Pid pid,
                                           std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::engine::MultiWindowSelfTest
