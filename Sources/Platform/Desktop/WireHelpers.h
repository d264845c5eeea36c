// Helpers shared by the desktop protocol's value types when they turn
// themselves into and out of JSON: name tables for enumerations and fields
// that may be missing. Private to Platform/Desktop.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::desktop::wire {

template <typename Enum, std::size_t N>
std::string_view textOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [key, text] : table) {
        if (key == value) return text;
    }
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view text) {
    for (const auto& [key, name] : table) {
        if (name == text) return key;
    }
    return std::nullopt;
}

// Reads `key` into `out` when it is there and not null; keeps `out`
// otherwise. An integer goes through the checked whole-number conversion.
template <typename T>
void readIfPresent(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = foundation::json::valueAs<T>(*it, key);
}

// The integer `key`, which must be there, through the checked conversion.
template <typename T>
T wholeNumberAt(const nlohmann::json& j, const char* key) {
    return foundation::json::wholeNumberAt<T>(j, key);
}

}  // namespace tarnhollow::platform::desktop::wire
