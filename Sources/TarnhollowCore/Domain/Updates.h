#pragma once
// The update records the core speaks in. For now this holds the two
// enumerations the update texts word: why a check or an update failed, and the
// choices for putting an available update off. The rest of the update records
// join them here.

#include <optional>
#include <string_view>

namespace tarnhollow::core {

// Why a check for updates or an update failed. The raw text of each case is
// its name; it is how a failure is stored.
enum class UpdateFailure { offline, location, securityCheck, other };

std::string_view toText(UpdateFailure failure);
// Exactly one of the four names, letter case included; anything else is none.
std::optional<UpdateFailure> updateFailureFromText(std::string_view text);

// The choices for postponing an available update, in the order they are listed.
enum class UpdateLater { afterNextSession, tomorrowMorning, inAWeek, tonight };

}  // namespace tarnhollow::core
