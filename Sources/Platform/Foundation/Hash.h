// Hash combining for value records that hash "over the same fields, in the
// same order" as their equality compares them.
#pragma once

#include <cstddef>
#include <functional>

namespace tarnhollow::platform::foundation {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    // The boost recipe: order-sensitive and cheap.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashAppend(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

template <class... T>
std::size_t hashValues(const T&... values) {
    std::size_t seed = 0;
    (hashAppend(seed, values), ...);
    return seed;
}

}  // namespace tarnhollow::platform::foundation
