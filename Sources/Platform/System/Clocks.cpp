/*
 * Reads the kernel clocks, two as whole nanoseconds and the calendar clock as fractional seconds.
 */
#include "Platform/System/Clocks.h"

#include <ctime>

namespace tarnhollow::platform::system {

namespace {
std::uint64_t read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2,000,000,005.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::uint64_t uptimeNanos() { return read(CLOCK_MONOTONIC); }
std::uint64_t monotonicNanos() { return read(CLOCK_BOOTTIME); }

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Around 1.7 billion seconds a double steps by about 0.24 microseconds, so single nanoseconds
    // are lost.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace tarnhollow::platform::system
