#pragma once
// End-to-end checks of the Firefox side of the browser guard against a
// running Firefox whose one window already shows the two home pages as tabs
// (opened beforehand by whoever runs the test): steady passes, switching
// between the chosen tabs, a chosen tab sent back, a new tab switched away
// from, a minimized session window brought back, a new window minimized, and
// everything given back at the end.
//
// Synchronous: runs on the calling thread and blocks in its sleeps. The
// process must be trusted for Accessibility; the passes need the live
// browser drivers registered (useLiveBrowsers).

#include <cstdint>
#include <memory>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine::FirefoxSelfTest {

// Only tabs whose title holds this word are looked at for the two pages.
inline constexpr const char* titleWord = "Example";

// Prints the check lines and the closing line; 0 when every check held,
// otherwise 1. With no desktop, the process-wide one.
std::int32_t run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop = nullptr);

}  // namespace tarnhollow::engine::FirefoxSelfTest
