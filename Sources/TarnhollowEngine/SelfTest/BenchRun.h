#pragma once
// The bench run: every bench operation of one browser family, played
// against a running browser a few rounds over, each checked for doing what
// it says and timed. Prints the check lines, then one figure line per
// operation (runs, median and slowest in milliseconds), then the closing
// line.
//
// Synchronous; Safari needs the script runner, Firefox Accessibility.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::BenchRun {

// `browser` is "chrome", "firefox" or "safari"; 2 for another name, 1 when a
// check failed or Chrome can't be addressed, else 0.
std::int32_t run(const std::string& browser, Pid pid, int rounds = 5,
                 std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::engine::BenchRun
