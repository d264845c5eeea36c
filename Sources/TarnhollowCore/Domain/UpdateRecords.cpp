/*
 * Turns update records into JSON and back through the `to_json` and `from_json` overloads that
 * nlohmann::json finds by argument type, so one record nested in another goes through the overload
 * of its own type. Writers leave out absent optionals. Readers first insist on an object, then
 * build a whole new value and assign it, so a failure partway leaves the target as it was. The
 * preferences are read leniently key by key, the smaller records strictly. An offer can also be
 * made from a feed item's release notes.
 */
#include "TarnhollowCore/Domain/UpdateRecords.h"

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

using platform::foundation::Date;

// The points become the notes and the first paragraph becomes the consequence: "Faster." followed
// by a blank line and "- New icons" gives the consequence "Faster." and the one note "New icons".
UpdateOffer UpdateOffer::reading(std::string version, const std::optional<std::string>& releaseNotes, bool important) {
    ReleaseNotes notes(releaseNotes.value_or(""));
    return UpdateOffer{std::move(version), std::move(notes.points), important, std::move(notes.firstParagraph)};
}

void to_json(nlohmann::json& json, const UpdateOffer& offer) {
    json = nlohmann::json{{"version", offer.version}, {"notes", offer.notes}, {"important", offer.important}};
    if (offer.consequence) json["consequence"] = *offer.consequence;
}

void from_json(const nlohmann::json& json, UpdateOffer& offer) {
    record::requireObject(json, "an update offer");
    // The values are given by position, so their order must follow the fields of the struct. The
    // same holds for the other readers.
    offer = UpdateOffer{
        record::required<std::string>(json, "version"), record::required<std::vector<std::string>>(json, "notes"),
        record::required<bool>(json, "important"), record::optionalStrict<std::string>(json, "consequence")};
}

void to_json(nlohmann::json& json, const UpdateReminder::When& when) {
    if (when.kind == UpdateReminder::When::Kind::afterNextSession) {
        json = nlohmann::json{{"afterNextSession", nlohmann::json::object()}};
        return;
    }
    // The inner `nlohmann::json{...}` holds one pair that starts with a string, which the library
    // turns into an object, so the moment sits under its own key "_0".
    json = nlohmann::json{{"at", nlohmann::json{{"_0", record::dateValue(when.moment)}}}};
}

void from_json(const nlohmann::json& json, UpdateReminder::When& when) {
    record::requireObject(json, "a reminder time");
    bool after = json.contains("afterNextSession");
    bool at = json.contains("at");
    // The two flags are equal when both keys are missing or both are present, so this one test
    // refuses {} as well as an object with both cases.
    if (after == at) record::fail("Invalid number of keys found, expected one.");
    if (after) {
        if (!json["afterNextSession"].is_object()) record::fail("unreadable key \"afterNextSession\"");
        when = UpdateReminder::When::afterNextSession();
        return;
    }
    // Here "at" is known to be present, which the const `operator[]` requires: it does not add a
    // missing key.
    const nlohmann::json& payload = json["at"];
    record::requireObject(payload, "a reminder moment");
    when = UpdateReminder::When::at(record::required<Date>(payload, "_0"));
}

void to_json(nlohmann::json& json, const UpdateReminder& reminder) {
    // Writing `when` can fail on its date, so the object is finished before `json` is touched.
    nlohmann::json out{{"version", reminder.version}, {"when", reminder.when}};
    json = std::move(out);
}

void from_json(const nlohmann::json& json, UpdateReminder& reminder) {
    record::requireObject(json, "an update reminder");
    reminder = UpdateReminder{record::required<std::string>(json, "version"),
                              record::required<UpdateReminder::When>(json, "when")};
}

void to_json(nlohmann::json& json, const WhatsNew& whatsNew) {
    nlohmann::json out{{"version", whatsNew.version}, {"notes", whatsNew.notes}, {"asked", whatsNew.asked}};
    if (whatsNew.installedAt) out["installedAt"] = record::dateValue(*whatsNew.installedAt);
    json = std::move(out);
}

void from_json(const nlohmann::json& json, WhatsNew& whatsNew) {
    record::requireObject(json, "a what's-new record");
    whatsNew = WhatsNew{record::required<std::string>(json, "version"),
                        record::required<std::vector<std::string>>(json, "notes"),
                        record::required<bool>(json, "asked"), record::optionalStrict<Date>(json, "installedAt")};
}

void to_json(nlohmann::json& json, const UpdatePreferences& preferences) {
    // Built apart and moved in at the end: a date that cannot be written
    // fails before `json` holds anything.
    nlohmann::json out{{"notify", preferences.notify}};
    if (preferences.skipped) out["skipped"] = *preferences.skipped;
    if (preferences.reminder) out["reminder"] = *preferences.reminder;
    if (preferences.offer) out["offer"] = *preferences.offer;
    if (preferences.incoming) out["incoming"] = *preferences.incoming;
    if (preferences.whatsNew) out["whatsNew"] = *preferences.whatsNew;
    if (preferences.lastUpdated) out["lastUpdated"] = record::dateValue(*preferences.lastUpdated);
    json = std::move(out);
}

void from_json(const nlohmann::json& json, UpdatePreferences& preferences) {
    record::requireObject(json, "the update preferences");
    // A missing "notify" counts as true. `incoming` and `whatsNew` have the same type, so swapping
    // their two lines would still compile and exchange the records.
    preferences = UpdatePreferences{record::lenient<bool>(json, "notify").value_or(true),
                                    record::lenient<std::string>(json, "skipped"),
                                    record::lenient<UpdateReminder>(json, "reminder"),
                                    record::lenient<UpdateOffer>(json, "offer"),
                                    record::lenient<WhatsNew>(json, "incoming"),
                                    record::lenient<WhatsNew>(json, "whatsNew"),
                                    record::lenient<Date>(json, "lastUpdated")};
}

}  // namespace tarnhollow::core
