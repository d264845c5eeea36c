// The usage-count consent and identity kept in the preferences record:
// whether counts are on, whether the user was asked, the install identifier
// they go under and two dates the usage-count centre keeps.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tarnhollow::core {

struct TelemetryPreferences {
    bool on = false;
    bool asked = false;
    std::optional<platform::foundation::UUID> installID;
    std::optional<platform::foundation::Date> firstLaunch;
    std::optional<platform::foundation::Date> reportsSeenUntil;

    friend bool operator==(const TelemetryPreferences&, const TelemetryPreferences&) = default;
};

// JSON: the keys equal the field names, absent optionals left out. Reading
// fails only when the value is not an object; each key falls back to false
// or absent on its own.
void to_json(nlohmann::json& json, const TelemetryPreferences& preferences);
void from_json(const nlohmann::json& json, TelemetryPreferences& preferences);

}  // namespace tarnhollow::core
