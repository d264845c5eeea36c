// Reading a stored record back in the record tests: the decoded value, or
// nothing when the decoder refused it.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::core::testing {

template <class T>
std::optional<T> read(const nlohmann::json& value) {
    auto result = platform::foundation::json::decode<T>(value);
    if (!result) return std::nullopt;
    return *result;
}

}  // namespace tarnhollow::core::testing
