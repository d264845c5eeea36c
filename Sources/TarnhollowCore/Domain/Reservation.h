// The stored record of a calendar reservation: a block of the week that
// starts a focus session for one or more chosen apps at a set time, once or
// on a repeat rule, and the apps it names; its derived titles; and its
// dated occurrences.
//
// A reservation is a rolling record: `day` is always the day of its current
// (next) occurrence, and it moves on by one occurrence each time the current
// one is concluded (`following`). The occurrence arithmetic lives in
// ReservationRepeat.cpp beside the repeat rule it follows.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/ReservationRepeat.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"

namespace tarnhollow::core {

// An app a reservation names; the placeholder (empty bundle identifier)
// stands in while no app is picked.
struct ReservedApp {
    std::string bundleID;
    std::string name;
    bool isBrowser = false;

    static ReservedApp placeholder() { return {}; }
    bool isPlaceholder() const { return bundleID.empty(); }

    friend bool operator==(const ReservedApp&, const ReservedApp&) = default;
};

// JSON: {"bundleID", "name", "isBrowser"}, all required.
void to_json(nlohmann::json& json, const ReservedApp& app);
void from_json(const nlohmann::json& json, ReservedApp& app);

// One dated run of a reservation.
struct Occurrence {
    platform::foundation::UUID reservation;
    ReservedApp app;
    platform::foundation::Date start;
    platform::foundation::Date end;  // start plus the length

    // Occurrences that only touch (one ends as the other starts) do not.
    bool overlaps(const Occurrence& other) const { return start < other.end && other.start < end; }

    friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

struct Reservation {
    using Calendar = platform::foundation::Calendar;

    platform::foundation::UUID id;
    ReservedApp app;
    std::vector<ReservedApp> additionalApps;
    // The chosen pages of each browser among additionalApps, by bundle id.
    std::map<std::string, std::vector<SavedPage>> browserPages;
    std::optional<std::string> name;
    std::vector<AllowedApp> allowedApps;
    std::vector<SavedPage> pages;  // of `app`; empty means the whole app
    CalendarDay day;               // the current occurrence
    std::int64_t start = 0;        // minute of the day
    std::int64_t length = 0;       // minutes
    ReservationRepeat repeats;
    CalendarDay firstDay;  // first day of the series
    std::int64_t sessionsDone = 0;
    ExitMode difficulty = ExitMode::easy;
    bool snoozed = false;

    // `app` then `additionalApps`, without placeholders.
    std::vector<ReservedApp> apps() const;
    // The trimmed name, or else `defaultName`.
    std::string title() const;
    // "Pick an app", "A", "A and B", "A and 2 more".
    std::string defaultName() const;
    // The trimmed name, or else the app's name, with " +n" for n more apps.
    std::string shortTitle() const;
    std::optional<CustomRepeat> custom() const { return repeats.customRule(); }
    // `pages` for the reservation's own app, else that browser's entry of
    // `browserPages` (empty when it has none).
    std::vector<SavedPage> pagesFor(const ReservedApp& of) const;
    void setPagesFor(const ReservedApp& of, std::vector<SavedPage> chosen);

    // Repeats and occurrences.
    // 1 for the simple rules, `everyWeeks` for a custom one.
    std::int64_t periodWeeks() const;
    // Ascending offsets o in 0..<days such that from + o is an occurrence
    // day, at most `atMost` of them.
    std::vector<std::int64_t> offsets(CalendarDay from, std::int64_t days,
                                      std::int64_t atMost = std::numeric_limits<std::int64_t>::max()) const;
    bool occurs(CalendarDay on) const;
    // The occurrence on a day, whether or not the rule occurs on it; on
    // `day` a snooze moves it 5 minutes later.
    Occurrence occurrence(CalendarDay on, const Calendar& calendar) const;
    // The occurrence on the reservation's own day.
    Occurrence occurrence(const Calendar& calendar) const { return occurrence(day, calendar); }
    std::vector<std::pair<std::int64_t, Occurrence>> occurrencesByOffset(CalendarDay from, std::int64_t days,
                                                                         const Calendar& calendar) const;
    std::vector<Occurrence> occurrences(CalendarDay from, std::int64_t days, const Calendar& calendar) const;
    // The first occurrence day on or after `from`, within one period.
    std::optional<CalendarDay> nextDay(CalendarDay from) const;
    // Moved onto its first occurrence, the series restarting there.
    Reservation startingOnAnOccurrence() const;
    // On its next occurrence (one more session done, the snooze cleared), or
    // none when the series is over.
    std::optional<Reservation> following() const;

    friend bool operator==(const Reservation&, const Reservation&) = default;
};

// JSON: the keys equal the field names; "additionalApps", "browserPages" and
// "name" only when not empty or set, "custom" (the rule's data) only for a
// custom repeat. Reading fails when "id", "app", "day", "start", "length",
// "repeats" (or "custom" for a custom repeat) or "difficulty" is missing or
// unreadable, or when "additionalApps" or "browserPages" is present but
// unreadable. "name", "firstDay" (day), "sessionsDone" (0; negative read as
// 0) and "snoozed" (false) fall back silently; "allowedApps" and "pages" keep
// their readable elements, so one bad entry never empties the list.
void to_json(nlohmann::json& json, const Reservation& reservation);
void from_json(const nlohmann::json& json, Reservation& reservation);

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::ReservedApp> {
    std::size_t operator()(const tarnhollow::core::ReservedApp& value) const noexcept;
};
