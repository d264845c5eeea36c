// The stored record of a calendar reservation: a block of the week that
// starts a focus session for one or more chosen apps at a set time, once or
// on a repeat rule, and the apps it names. For now this holds the record and
// its JSON form as the preferences record stores it; the derived texts and
// occurrence rules join it with the reservation domain.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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

struct Reservation {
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
    CalendarDay firstDay;          // first day of the series
    std::int64_t sessionsDone = 0;
    ExitMode difficulty = ExitMode::easy;
    bool snoozed = false;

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
