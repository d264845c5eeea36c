// Division that rounds toward negative infinity, and the remainder that goes
// with it (never negative for a positive divisor): days before an epoch and
// weeks before a start still fall into the right slot.
#pragma once

#include <cstdint>

namespace tarnhollow::core {

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

}  // namespace tarnhollow::core
