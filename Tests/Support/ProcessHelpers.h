#pragma once
// Small process helpers shared by tests.

#include <cstdint>
#include <string>

namespace tarnhollow::testing {

// Reads a descriptor to its end (retrying on EINTR) and returns what came.
std::string readAll(int fd);

// A process id that belonged to a process that has ended (and was reaped).
std::int32_t deadPid();

}  // namespace tarnhollow::testing
