#pragma once
// The update records the core speaks in. For now this holds the two
// enumerations the update texts word: why a check or an update failed, and the
// choices for putting an available update off. The rest of the update records
// join them here.

#include <array>
#include <optional>
#include <string_view>

namespace tarnhollow::core {

// Why a check for updates or an update failed. The raw value of each case is
// its name; it is how a failure is stored.
enum class UpdateFailure { offline, location, securityCheck, other };

inline constexpr std::array<UpdateFailure, 4> allUpdateFailures{
    UpdateFailure::offline, UpdateFailure::location, UpdateFailure::securityCheck,
    UpdateFailure::other};

std::string_view rawValue(UpdateFailure failure);
// Exactly one of the four names, letter case included; anything else is none.
std::optional<UpdateFailure> updateFailureFromRawValue(std::string_view raw);

// The choices for postponing an available update, in the order they are listed.
enum class UpdateLater { afterNextSession, tomorrowMorning, inAWeek, tonight };

inline constexpr std::array<UpdateLater, 4> allUpdateLaters{
    UpdateLater::afterNextSession, UpdateLater::tomorrowMorning, UpdateLater::inAWeek,
    UpdateLater::tonight};

}  // namespace tarnhollow::core
