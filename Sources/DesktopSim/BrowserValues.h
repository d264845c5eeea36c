#pragma once
// Reading the numbers of the browser model's requests (window and tab ids,
// indexes) and writing its rectangles, shared by the model's files.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim::browservalues {

namespace desktop = platform::desktop;
using nlohmann::json;

inline std::optional<std::uint64_t> idValue(const json& value) {
    if (value.is_number()) return platform::foundation::json::wholeNumber<std::uint64_t>(value);
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::uint64_t parsed = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return parsed;
    }
    return std::nullopt;
}

inline std::optional<std::int64_t> integerValue(const json& value) {
    return platform::foundation::json::wholeNumber<std::int64_t>(value);
}

inline json rectJSON(const desktop::Rect& rect) {
    return json{{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}


}  // namespace tarnhollow::desktopsim::browservalues
