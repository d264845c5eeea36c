#include "TarnhollowCore/Domain/OccurrenceLog.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

namespace {

constexpr std::array<std::pair<OccurrenceRecord::Outcome, std::string_view>, 3> outcomeNames{{
    {OccurrenceRecord::Outcome::kept, "kept"},
    {OccurrenceRecord::Outcome::missed, "missed"},
    {OccurrenceRecord::Outcome::skipped, "skipped"},
}};

}  // namespace

std::string_view rawValue(OccurrenceRecord::Outcome outcome) {
    for (const auto& [value, name] : outcomeNames) {
        if (value == outcome) return name;
    }
    return "kept";
}

std::optional<OccurrenceRecord::Outcome> outcomeFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : outcomeNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const OccurrenceRecord& entry) {
    json = nlohmann::json::object();
    json["reservation"] = record::uuidText(entry.reservation);
    json["title"] = entry.title;
    json["app"] = entry.app;
    if (entry.apps) json["apps"] = *entry.apps;
    json["day"] = entry.day;
    json["start"] = entry.start;
    json["length"] = entry.length;
    json["repeats"] = entry.repeats;
    json["outcome"] = rawValue(entry.outcome);
}

void from_json(const nlohmann::json& json, OccurrenceRecord& result) {
    record::requireObject(json, "an occurrence record");
    OccurrenceRecord entry;
    entry.reservation = record::required<platform::foundation::UUID>(json, "reservation");
    entry.title = record::required<std::string>(json, "title");
    entry.app = record::required<ReservedApp>(json, "app");
    entry.apps = record::optionalStrict<std::vector<ReservedApp>>(json, "apps");
    entry.day = record::required<CalendarDay>(json, "day");
    entry.start = record::required<std::int64_t>(json, "start");
    entry.length = record::required<std::int64_t>(json, "length");
    entry.repeats = record::required<bool>(json, "repeats");
    auto outcome = outcomeFromRawValue(record::required<std::string>(json, "outcome"));
    if (!outcome) record::fail("unreadable key \"outcome\"");
    entry.outcome = *outcome;
    result = std::move(entry);
}

void to_json(nlohmann::json& json, const OccurrenceLog& log) {
    json = nlohmann::json{{"records", log.records}};
}

void from_json(const nlohmann::json& json, OccurrenceLog& log) {
    record::requireObject(json, "an occurrence log");
    const nlohmann::json* records = record::present(json, "records");
    log.records = records ? record::eachReadable<OccurrenceRecord>(*records) : std::vector<OccurrenceRecord>{};
}

}  // namespace tarnhollow::core
