#pragma once
// The small reservation values shared by the records, the rules, the texts
// and the editor: how long before a reservation its heads-up card shows,
// where an occurrence stands against now, and the named limits of
// reservations. The rules themselves are in ReservationRules.h.

#include <array>
#include <optional>

namespace tarnhollow::core {

// How long before a reservation starts its heads-up card shows. The raw
// (stored) value of each case is its lead in seconds.
enum class HeadsUpLead : int { off = 0, oneMinute = 60, fiveMinutes = 300 };

inline constexpr std::array<HeadsUpLead, 3> allHeadsUpLeads{HeadsUpLead::off, HeadsUpLead::oneMinute,
                                                            HeadsUpLead::fiveMinutes};

constexpr int rawValue(HeadsUpLead lead) { return static_cast<int>(lead); }

// 0, 60 or 300; any other number is none.
constexpr std::optional<HeadsUpLead> headsUpLeadFromRawValue(int raw) {
    for (auto lead : allHeadsUpLeads) {
        if (rawValue(lead) == raw) return lead;
    }
    return std::nullopt;
}

// The lead in seconds; 0 when off.
constexpr double seconds(HeadsUpLead lead) { return static_cast<double>(rawValue(lead)); }

// Where an occurrence stands against now: more than an hour ahead, within
// the hour, within the heads-up lead, startable, or too late to start.
enum class ReservationStage { later, soon, headsUp, due, missed };

namespace ReservationRules {

// Minutes between two offered start times.
inline constexpr int step = 15;
inline constexpr int minutesPerDay = 1440;
// The longest reservation, in minutes.
inline constexpr int longest = 720;
// First start offered on a future day (06:00) and last on any day (23:00).
inline constexpr int earliest = 360;
inline constexpr int latest = 1380;
// Days the editor offers.
inline constexpr int dayCount = 7;
// Reservations in the center's glance list.
inline constexpr int glanceLimit = 3;
// A reservation is frozen from this many seconds before its start.
inline constexpr double frozen = 3600.0;
// Calendar weeks after the current one in which a reservation may lie.
inline constexpr int weeksAhead = 8;
// Minutes a snooze moves an occurrence.
inline constexpr int snoozeMinutes = 5;
inline constexpr int skipsPerWeek = 1;
// Least time between now and a start offered or accepted.
inline constexpr double startLead = 60.0;
// Least time that must remain of an occurrence for it still to start.
inline constexpr double shortestLateStart = 60.0;

}  // namespace ReservationRules

}  // namespace tarnhollow::core
