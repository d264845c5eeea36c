#pragma once
// Runs a risky platform call and turns an exception it throws into a line the
// caller can log, so the caller can go on instead of the process ending.
// Only exceptions of the standard hierarchy are caught; anything else (and
// the cancellation of a thread) travels on.

#include <functional>
#include <optional>
#include <string>

namespace tarnhollow::platform::foundation {

// Calls `work` once, on this thread. Nothing when it returns normally;
// otherwise the exception's type name, ": " and its message ("std::
// out_of_range: vector::_M_range_check…").
std::optional<std::string> catchException(const std::function<void()>& work);

}  // namespace tarnhollow::platform::foundation
