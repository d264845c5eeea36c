#include "TarnhollowCore/Domain/ReservationRepeat.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

CustomRepeat CustomRepeat::make(std::set<std::int64_t> weekdays, std::int64_t everyWeeks,
                                std::optional<std::int64_t> endAfter, std::optional<CalendarDay> endOn) {
    std::erase_if(weekdays, [](std::int64_t weekday) { return weekday < 1 || weekday > 7; });
    if (endAfter) endAfter = std::clamp(*endAfter, fewestSessions, mostSessions);
    return CustomRepeat{std::move(weekdays), std::clamp(everyWeeks, fewestWeeks, mostWeeks), endOn, endAfter};
}

void to_json(nlohmann::json& json, const CustomRepeat& rule) {
    json = nlohmann::json{{"weekdays", rule.weekdays}, {"everyWeeks", rule.everyWeeks}};
    if (rule.endOn) json["endOn"] = *rule.endOn;
    if (rule.endAfter) json["endAfter"] = *rule.endAfter;
}

void from_json(const nlohmann::json& json, CustomRepeat& rule) {
    record::requireObject(json, "a custom repeat");
    const nlohmann::json* weekdays = record::present(json, "weekdays");
    if (!weekdays || !weekdays->is_array()) record::fail("unreadable key \"weekdays\"");
    std::set<std::int64_t> days;
    for (const nlohmann::json& element : *weekdays) {
        auto day = record::read<std::int64_t>(element);
        if (!day) record::fail("unreadable key \"weekdays\"");
        days.insert(*day);
    }
    rule = CustomRepeat::make(std::move(days), record::required<std::int64_t>(json, "everyWeeks"),
                              record::optionalStrict<std::int64_t>(json, "endAfter"),
                              record::optionalStrict<CalendarDay>(json, "endOn"));
    if (rule.weekdays.empty()) record::fail("a custom repeat needs a weekday");
}

ReservationRepeat ReservationRepeat::custom(CustomRepeat rule) {
    ReservationRepeat result(Kind::custom);
    result.rule_ = std::move(rule);
    return result;
}

const std::array<ReservationRepeat, 4>& ReservationRepeat::simple() {
    static const std::array<ReservationRepeat, 4> rules{never(), weekdays(), daily(), weekly()};
    return rules;
}

std::optional<CustomRepeat> ReservationRepeat::customRule() const {
    if (kind_ != Kind::custom) return std::nullopt;
    return rule_;
}

std::string_view ReservationRepeat::label() const {
    switch (kind_) {
        case Kind::custom: return "Custom";
        case Kind::never: return "Never";
        case Kind::weekdays: return "Every weekday";
        case Kind::daily: return "Every day";
        case Kind::weekly: return "Every week";
    }
    return "Never";
}

std::string_view ReservationRepeat::jsonName() const {
    switch (kind_) {
        case Kind::custom: return "custom";
        case Kind::never: return "never";
        case Kind::weekdays: return "weekdays";
        case Kind::daily: return "daily";
        case Kind::weekly: return "weekly";
    }
    return "never";
}

std::optional<ReservationRepeat> ReservationRepeat::simpleNamed(std::string_view name) {
    for (const ReservationRepeat& rule : simple()) {
        if (rule.jsonName() == name) return rule;
    }
    return std::nullopt;
}

}  // namespace tarnhollow::core
