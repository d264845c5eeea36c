/*
 * Writes and reads the usage-count preferences: writing can fail on a date, while reading
 * tolerates damaged keys one by one.
 */
#include "TarnhollowCore/Domain/TelemetryPreferences.h"

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

void to_json(nlohmann::json& json, const TelemetryPreferences& preferences) {
    // Built apart and moved in at the end: a date that cannot be written
    // fails before `json` holds anything.
    nlohmann::json out{{"on", preferences.on}, {"asked", preferences.asked}};
    // An absent optional leaves its key out instead of writing null.
    if (preferences.installID) out["installID"] = record::uuidText(*preferences.installID);
    if (preferences.firstLaunch) out["firstLaunch"] = record::dateValue(*preferences.firstLaunch);
    if (preferences.reportsSeenUntil) out["reportsSeenUntil"] = record::dateValue(*preferences.reportsSeenUntil);
    json = std::move(out);
}

void from_json(const nlohmann::json& json, TelemetryPreferences& preferences) {
    // Runs before the assignment, so a value that is not an object leaves `preferences` untouched.
    record::requireObject(json, "the usage-count preferences");
    // The values are matched by position and must follow the field order of the struct. Swapping
    // the last two, both dates, would still compile. Replacing the whole struct also clears old
    // values whose keys are now absent.
    preferences = TelemetryPreferences{record::lenient<bool>(json, "on").value_or(false),
                                       record::lenient<bool>(json, "asked").value_or(false),
                                       record::lenient<platform::foundation::UUID>(json, "installID"),
                                       record::lenient<platform::foundation::Date>(json, "firstLaunch"),
                                       record::lenient<platform::foundation::Date>(json, "reportsSeenUntil")};
}

}  // namespace tarnhollow::core
