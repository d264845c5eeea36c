// For classes that live on the main loop's thread: a debug build stops at the
// first call from any other thread and names the caller, where the race it
// would start shows only later and elsewhere. Release builds check nothing.
// Until the main loop exists, any thread counts as its thread.
#pragma once

#include <source_location>

namespace tarnhollow::platform::dispatch {

// True on the main loop's thread, and on any thread before it exists.
bool onMainThreadOrNone();
[[noreturn]] void mainThreadViolation(std::source_location where);

inline void requireMainThread([[maybe_unused]] std::source_location where = std::source_location::current()) {
#ifndef NDEBUG
    if (!onMainThreadOrNone()) mainThreadViolation(where);
#endif
}

}  // namespace tarnhollow::platform::dispatch
