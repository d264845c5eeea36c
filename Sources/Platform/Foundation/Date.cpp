/*
 * Reads the real-time clock as fractional Unix seconds and shifts them to the 2001 reference date.
 */
#include "Platform/Foundation/Date.h"

#include <ctime>

namespace tarnhollow::platform::foundation {

Date Date::now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return fromUnix(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
}

}  // namespace tarnhollow::platform::foundation
