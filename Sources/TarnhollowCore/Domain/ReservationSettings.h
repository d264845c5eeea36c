// The user's options for all reservations together (skip, snooze, how long
// ahead the heads-up card shows, what becomes of occurrences that began
// while the machine slept) and the day this week's skip was used. Kept in
// the preferences record.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core {

enum class AfterSleep { startWhenBack, skip };

// "startWhenBack", "skip"; reading is exact.
std::string_view rawValue(AfterSleep choice);
std::optional<AfterSleep> afterSleepFromRawValue(std::string_view raw);

struct ReservationSettings {
    bool allowSkip = true;
    bool allowSnooze = true;
    HeadsUpLead headsUpLead = HeadsUpLead::oneMinute;
    AfterSleep afterSleep = AfterSleep::startWhenBack;
    std::optional<CalendarDay> skipUsed;

    // Skips left in the calendar week (the calendar's first weekday) that
    // holds the day: a new week brings the skip back by itself.
    int skipsLeft(CalendarDay on, const platform::foundation::Calendar& calendar) const;

    friend bool operator==(const ReservationSettings&, const ReservationSettings&) = default;
};

// JSON: the keys equal the field names, "headsUpLead" as 0, 60 or 300,
// "skipUsed" only when set. Reading fails only when the value is not an
// object; every key falls back to its default on its own.
void to_json(nlohmann::json& json, const ReservationSettings& settings);
void from_json(const nlohmann::json& json, ReservationSettings& settings);

}  // namespace tarnhollow::core
