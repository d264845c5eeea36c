// The repeat rule of a reservation: never, every weekday, every day, every
// week, or a custom rule (chosen weekdays of every N-th week, optionally
// ending on a day or after a number of sessions). The occurrence arithmetic
// that follows the rule is on `Reservation` and lives in this component's
// source file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "TarnhollowCore/Domain/CalendarDay.h"

namespace tarnhollow::core {

struct CustomRepeat {
    static constexpr std::int64_t fewestWeeks = 1;  // weeks 1...8
    static constexpr std::int64_t mostWeeks = 8;
    static constexpr std::int64_t fewestSessions = 1;  // sessions 1...99
    static constexpr std::int64_t mostSessions = 99;

    std::set<std::int64_t> weekdays;  // 1 Sunday ... 7 Saturday
    std::int64_t everyWeeks = 1;
    std::optional<CalendarDay> endOn;
    std::optional<std::int64_t> endAfter;

    // The rule with weekdays kept to 1...7, everyWeeks clamped into 1...8
    // and endAfter, when set, into 1...99.
    static CustomRepeat make(std::set<std::int64_t> weekdays, std::int64_t everyWeeks,
                             std::optional<std::int64_t> endAfter = std::nullopt,
                             std::optional<CalendarDay> endOn = std::nullopt);

    friend bool operator==(const CustomRepeat&, const CustomRepeat&) = default;
};

// JSON: {"weekdays": [int], "everyWeeks": int, "endOn"?: day, "endAfter"?: int}.
// Reading normalises as `make` does and fails when no weekday is left
// ("a custom repeat needs a weekday") or a present optional is unreadable.
void to_json(nlohmann::json& json, const CustomRepeat& rule);
void from_json(const nlohmann::json& json, CustomRepeat& rule);

class ReservationRepeat {
public:
    enum class Kind { custom, never, weekdays, daily, weekly };

    ReservationRepeat() = default;  // never
    static ReservationRepeat never() { return ReservationRepeat(Kind::never); }
    static ReservationRepeat weekdays() { return ReservationRepeat(Kind::weekdays); }
    static ReservationRepeat daily() { return ReservationRepeat(Kind::daily); }
    static ReservationRepeat weekly() { return ReservationRepeat(Kind::weekly); }
    static ReservationRepeat custom(CustomRepeat rule);

    // The four rules without data, in order.
    static const std::array<ReservationRepeat, 4>& simple();

    Kind kind() const { return kind_; }
    // The custom rule's data; none for the simple rules.
    std::optional<CustomRepeat> customRule() const;
    bool repeats() const { return kind_ != Kind::never; }
    // "Custom", "Never", "Every weekday", "Every day", "Every week".
    std::string_view label() const;
    // The text followed by " · " and the lower-case label; unchanged for never.
    std::string appended(std::string_view text) const;
    // The name written under "repeats": "custom", "never", "weekdays", ...
    std::string_view jsonName() const;
    // The simple rule of that name (never "custom").
    static std::optional<ReservationRepeat> simpleNamed(std::string_view name);

    friend bool operator==(const ReservationRepeat&, const ReservationRepeat&) = default;

private:
    explicit ReservationRepeat(Kind kind) : kind_(kind) {}
    Kind kind_ = Kind::never;
    CustomRepeat rule_;  // left at its default for the simple rules
};

}  // namespace tarnhollow::core
