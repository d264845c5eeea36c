// An installed application the user lets stay open beside a session's
// targets (kept in the preferences record, offered by the start sheet).
// Its identity is the bundle identifier; equality uses both fields.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

struct AllowedApp {
    std::string bundleID;
    std::string name;

    const std::string& id() const { return bundleID; }

    friend bool operator==(const AllowedApp&, const AllowedApp&) = default;
};

// JSON: {"bundleID", "name"}, both required strings.
void to_json(nlohmann::json& json, const AllowedApp& app);
void from_json(const nlohmann::json& json, AllowedApp& app);

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::AllowedApp> {
    std::size_t operator()(const tarnhollow::core::AllowedApp& value) const noexcept;
};
