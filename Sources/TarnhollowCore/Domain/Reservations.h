#pragma once
// Reservation values shared beyond the reservation center. For now: how long
// before a reservation its heads-up card shows, and the two limits the editor's
// refusals name. The reservation record and the rest of the rules join them
// here.

#include <optional>

namespace tarnhollow::core {

// How long before a reservation starts its heads-up card shows. The stored
// value of each case is its lead in seconds.
enum class HeadsUpLead : int { off = 0, oneMinute = 60, fiveMinutes = 300 };

// The lead stored as 0, 60 or 300; any other number is none.
constexpr std::optional<HeadsUpLead> headsUpLeadFromStored(int seconds) {
    switch (seconds) {
        case 0: return HeadsUpLead::off;
        case 60: return HeadsUpLead::oneMinute;
        case 300: return HeadsUpLead::fiveMinutes;
        default: return std::nullopt;
    }
}

constexpr int storedValue(HeadsUpLead lead) { return static_cast<int>(lead); }

namespace ReservationRules {

// The longest reservation, in minutes.
inline constexpr int longest = 720;
// Calendar weeks after the current one in which a reservation may lie.
inline constexpr int weeksAhead = 8;

}  // namespace ReservationRules

}  // namespace tarnhollow::core
