// The preferences of a person past the first run, as the end-to-end tests
// give the app: the tour seen and the usage-count question answered, so the
// app opens to its menu-bar item and main window and asks nothing first.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "TarnhollowCore/Domain/Preferences.h"

namespace tarnhollow::ui::uitest {

// Sessions end in the given difficulty; with none, the preferences' own.
inline core::Preferences settledPerson(std::optional<core::ExitMode> mode = core::ExitMode::easy) {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.telemetry.asked = true;
    if (mode) preferences.exitMode = *mode;
    return preferences;
}

// The preferences file's text for them (empty if they cannot be written).
inline std::string preferencesText(const core::Preferences& preferences) {
    auto encoded = preferences.encode();
    return encoded ? encoded->dump() : std::string();
}

}  // namespace tarnhollow::ui::uitest
