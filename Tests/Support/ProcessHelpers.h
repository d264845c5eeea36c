#pragma once
// Small process helpers shared by tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::testing {

// Reads a descriptor to its end (retrying on EINTR) and returns what came.
std::string readAll(int fd);

// A process id that belonged to a process that has ended (and was reaped).
std::int32_t deadPid();

// This process's environment ("K=V") without the variables whose entry starts
// with `prefix`, for a child that is given its own values of them.
std::vector<std::string> environmentWithout(std::string_view prefix);

}  // namespace tarnhollow::testing
