#pragma once
// Reservation values shared beyond the reservation center. For now: how long
// before a reservation its heads-up card shows, and the two limits the editor's
// refusals name. The reservation record and the rest of the rules join them
// here.

#include <array>
#include <optional>

namespace tarnhollow::core {

// How long before a reservation starts its heads-up card shows. The raw
// (stored) value of each case is its lead in seconds.
enum class HeadsUpLead : int { off = 0, oneMinute = 60, fiveMinutes = 300 };

inline constexpr std::array<HeadsUpLead, 3> allHeadsUpLeads{
    HeadsUpLead::off, HeadsUpLead::oneMinute, HeadsUpLead::fiveMinutes};

constexpr int rawValue(HeadsUpLead lead) { return static_cast<int>(lead); }

// 0, 60 or 300; any other number is none.
constexpr std::optional<HeadsUpLead> headsUpLeadFromRawValue(int raw) {
    for (auto lead : allHeadsUpLeads) {
        if (rawValue(lead) == raw) return lead;
    }
    return std::nullopt;
}

namespace ReservationRules {

// The longest reservation, in minutes.
inline constexpr int longest = 720;
// Calendar weeks after the current one in which a reservation may lie.
inline constexpr int weeksAhead = 8;

}  // namespace ReservationRules

}  // namespace tarnhollow::core
