/*
 * Writes the reservation settings as JSON, reads them back, and works out whether this week's skip
 * is still there. Enum choices are stored under their raw texts and numbers. Reading handles each
 * key by itself with its own fallback, so one damaged key does not cost the others. The number of
 * skips left is not stored but derived from the day in skipUsed.
 */
#include "TarnhollowCore/Domain/ReservationSettings.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

std::string_view rawValue(AfterSleep choice) { return choice == AfterSleep::skip ? "skip" : "startWhenBack"; }

std::optional<AfterSleep> afterSleepFromRawValue(std::string_view raw) {
    if (raw == "startWhenBack") return AfterSleep::startWhenBack;
    if (raw == "skip") return AfterSleep::skip;
    return std::nullopt;
}

int ReservationSettings::skipsLeft(CalendarDay on, const platform::foundation::Calendar& calendar) const {
    if (!skipUsed) return ReservationRules::skipsPerWeek;
    int first = calendar.firstWeekday();
    // Week starts are compared, not days: with Monday as first weekday, a skip used on a Sunday no
    // longer counts a day later. The 0 and 1 rely on skipsPerWeek being 1, since skipUsed can
    // record just one day.
    return skipUsed->weekStart(first) == on.weekStart(first) ? 0 : 1;
}

void to_json(nlohmann::json& json, const ReservationSettings& settings) {
    json = nlohmann::json{{"allowSkip", settings.allowSkip},
                          {"allowSnooze", settings.allowSnooze},
                          {"headsUpLead", rawValue(settings.headsUpLead)},
                          {"afterSleep", rawValue(settings.afterSleep)}};
    if (settings.skipUsed) json["skipUsed"] = *settings.skipUsed;
}

namespace {

std::optional<HeadsUpLead> readLead(const nlohmann::json& json) {
    auto stored = record::lenient<std::int64_t>(json, "headsUpLead");
    // Checked before the cast narrows the number: with a 32-bit int, 4294967356 would wrap to 60
    // and read as one minute.
    if (!stored || *stored < std::numeric_limits<int>::min() || *stored > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return headsUpLeadFromRawValue(static_cast<int>(*stored));
}

}  // namespace

void from_json(const nlohmann::json& json, ReservationSettings& settings) {
    record::requireObject(json, "the reservation settings");
    // Filled aside and assigned last, so a throw on the way leaves the caller's settings as they
    // were.
    ReservationSettings read;
    read.allowSkip = record::lenient<bool>(json, "allowSkip").value_or(true);
    read.allowSnooze = record::lenient<bool>(json, "allowSnooze").value_or(true);
    read.headsUpLead = readLead(json).value_or(HeadsUpLead::oneMinute);
    if (auto text = record::lenient<std::string>(json, "afterSleep")) {
        read.afterSleep = afterSleepFromRawValue(*text).value_or(AfterSleep::startWhenBack);
    }
    read.skipUsed = record::lenient<CalendarDay>(json, "skipUsed");
    settings = read;
}

}  // namespace tarnhollow::core
