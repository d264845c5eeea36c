/*
 * Turns reservations into history records, keeps those records sorted, trims old weeks and
 * converts both to and from JSON. `record` puts each entry in its place by day and start, and
 * `prune` relies on that order to cut from the front. Reading is strict for a single record and
 * lenient for the log, which drops the records it cannot read.
 */
#include "TarnhollowCore/Domain/OccurrenceLog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core {

namespace {

// These names are written to JSON and matched exactly on reading. Renaming one makes records
// stored under the old name unreadable, and the log then drops them.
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

OccurrenceRecord OccurrenceRecord::of(const Reservation& reservation, Outcome outcome) {
    OccurrenceRecord entry;
    entry.reservation = reservation.id;
    entry.title = reservation.title();
    entry.app = reservation.app;
    // A single app is already in `app`, so the list stays absent for it and the "apps" key is not
    // written.
    if (auto apps = reservation.apps(); apps.size() >= 2) entry.apps = std::move(apps);
    entry.day = reservation.day;
    // The snooze becomes part of the start, and so part of the key by which `record` sorts and
    // replaces.
    entry.start = reservation.start + (reservation.snoozed ? ReservationRules::snoozeMinutes : 0);
    entry.length = reservation.length;
    entry.repeats = reservation.repeats.repeats();
    entry.outcome = outcome;
    return entry;
}

void OccurrenceLog::record(OccurrenceRecord entry) {
    auto later = [&](const OccurrenceRecord& stored) {
        return stored.day > entry.day || (stored.day == entry.day && stored.start > entry.start);
    };
    // Searches from the end because new entries are usually the latest. The comparison is strict,
    // so with starts 540, 540 and 600 on one day, a new 540 stops at index 2, behind its equals.
    std::size_t index = records.size();
    while (index > 0 && later(records[index - 1])) --index;
    // Records with the same key lie directly before `index`, so the scan can stop at the first
    // different one. A match is overwritten where it stands, which keeps the order.
    for (std::size_t same = index; same > 0; --same) {
        OccurrenceRecord& stored = records[same - 1];
        if (stored.day != entry.day || stored.start != entry.start) break;
        if (stored.reservation == entry.reservation) {
            stored = std::move(entry);
            return;
        }
    }
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
}

std::vector<OccurrenceRecord> OccurrenceLog::recordsIn(CalendarDay first, CalendarDay last) const {
    std::vector<OccurrenceRecord> result;
    for (const OccurrenceRecord& entry : records) {
        if (entry.day >= first && entry.day <= last) result.push_back(entry);
    }
    return result;
}

void OccurrenceLog::prune(CalendarDay before) {
    // The front record is the oldest, so if it is recent enough there is nothing to drop.
    if (records.empty() || !(records.front().day < before)) return;
    // When no record is recent enough, this is the end and the erase empties the log.
    auto kept = std::ranges::find_if(records, [&](const OccurrenceRecord& entry) { return entry.day >= before; });
    records.erase(records.begin(), kept);
}

void OccurrenceLog::prune(CalendarDay asOf, const platform::foundation::Calendar& calendar) {
    // With 8 weeks kept, the cut-off is 56 days before the start of the week that holds `asOf`.
    prune(asOf.weekStart(calendar).adding(-7 * weeksKept));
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
    // Filled apart from `result`, which is assigned only after every key has been read, so a
    // failure leaves the caller's record as it was.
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
    // This call must not return, because the next line dereferences `outcome`.
    if (!outcome) record::fail("unreadable key \"outcome\"");
    entry.outcome = *outcome;
    result = std::move(entry);
}

// The doubled braces make an object with one key; a single pair would give an array of two
// elements.
void to_json(nlohmann::json& json, const OccurrenceLog& log) { json = nlohmann::json{{"records", log.records}}; }

void from_json(const nlohmann::json& json, OccurrenceLog& log) {
    record::requireObject(json, "an occurrence log");
    const nlohmann::json* records = record::present(json, "records");
    log.records = records ? record::eachReadable<OccurrenceRecord>(*records) : std::vector<OccurrenceRecord>{};
}

}  // namespace tarnhollow::core
