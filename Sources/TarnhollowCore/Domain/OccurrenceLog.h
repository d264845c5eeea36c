// The history of past reservation occurrences (kept, missed or skipped),
// with a copy of each reservation's title, apps and length at that time.
// The records stay in order of (day, start minute); the log keeps the
// current week and the eight before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/Reservation.h"

namespace tarnhollow::core {

struct OccurrenceRecord {
    enum class Outcome { kept, missed, skipped };

    platform::foundation::UUID reservation;
    std::string title;
    ReservedApp app;
    std::optional<std::vector<ReservedApp>> apps;  // only with two or more apps
    CalendarDay day;
    std::int64_t start = 0;   // minute of the day, a snooze included
    std::int64_t length = 0;  // minutes
    bool repeats = false;
    Outcome outcome = Outcome::kept;

    // The record of the reservation's current occurrence, taken before the
    // reservation moves on.
    static OccurrenceRecord of(const Reservation& reservation, Outcome outcome);

    friend bool operator==(const OccurrenceRecord&, const OccurrenceRecord&) = default;
};

// "kept", "missed", "skipped"; reading is exact.
std::string_view rawValue(OccurrenceRecord::Outcome outcome);
std::optional<OccurrenceRecord::Outcome> outcomeFromRawValue(std::string_view raw);

// JSON: the keys equal the field names, all required except "apps" (written
// only when present; absent or null reads as absent).
void to_json(nlohmann::json& json, const OccurrenceRecord& entry);
void from_json(const nlohmann::json& json, OccurrenceRecord& record);

struct OccurrenceLog {
    static constexpr int weeksKept = 8;

    std::vector<OccurrenceRecord> records;

    // Adds the record in (day, start) order, after records with the same
    // key, or replaces the record of the same reservation at that key (a
    // later outcome wins). Usually an append after one comparison.
    void record(OccurrenceRecord entry);
    // The records whose day lies in first...last, in log order.
    std::vector<OccurrenceRecord> recordsIn(CalendarDay first, CalendarDay last) const;
    // Drops the records of days before the cut-off.
    void prune(CalendarDay before);
    // Keeps the week that holds the day (the calendar's first weekday) and
    // the `weeksKept` weeks before it.
    void prune(CalendarDay asOf, const platform::foundation::Calendar& calendar);

    friend bool operator==(const OccurrenceLog&, const OccurrenceLog&) = default;
};

// JSON: {"records": [...]}, always written. Reading fails only when the value
// is not an object; "records" absent, null or not an array gives an empty
// log, and records that cannot be read are dropped, the others kept in order.
void to_json(nlohmann::json& json, const OccurrenceLog& log);
void from_json(const nlohmann::json& json, OccurrenceLog& log);

}  // namespace tarnhollow::core
