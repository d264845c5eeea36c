// A calendar day without a time: the day of a reservation's occurrence, the
// first day of its series, the end of a custom repeat, the day a skip was
// used. The numbers are kept as given, never normalised; the calendar
// arithmetic on days joins this record with the reservation domain.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

struct CalendarDay {
    std::int64_t year = 2000;
    std::int64_t month = 1;  // 1...12
    std::int64_t day = 1;    // from 1

    // Year first, then month, then day.
    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
    friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;
};

// JSON: {"year", "month", "day"}, all three required integers.
void to_json(nlohmann::json& json, const CalendarDay& day);
void from_json(const nlohmann::json& json, CalendarDay& day);

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::CalendarDay> {
    std::size_t operator()(const tarnhollow::core::CalendarDay& value) const noexcept;
};
