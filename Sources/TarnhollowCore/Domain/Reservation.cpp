/*
 * Turns a reservation into JSON and back, works out its titles, and finds the pages chosen for
 * each of its apps. The titles count through `apps()`, which filters out placeholders. Pages have
 * two homes: those of the main app sit in `pages`, those of other apps in `browserPages` under the
 * bundle identifier, and getter and setter choose between them by the same test. Reading fills a
 * separate record and hands it over only at the end.
 */
#include "TarnhollowCore/Domain/Reservation.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Hash.h"
#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

void to_json(nlohmann::json& json, const ReservedApp& app) {
    json = nlohmann::json{{"bundleID", app.bundleID}, {"name", app.name}, {"isBrowser", app.isBrowser}};
}

// The new value is built in full before it is assigned, so a failed read of one key does not leave
// `app` half changed.
void from_json(const nlohmann::json& json, ReservedApp& app) {
    record::requireObject(json, "a reserved app");
    app = ReservedApp{record::required<std::string>(json, "bundleID"), record::required<std::string>(json, "name"),
                      record::required<bool>(json, "isBrowser")};
}

// Keeps the stored order and does not merge duplicates; an app listed twice counts twice in the
// titles.
std::vector<ReservedApp> Reservation::apps() const {
    std::vector<ReservedApp> result;
    if (!app.isPlaceholder()) result.push_back(app);
    for (const ReservedApp& other : additionalApps) {
        if (!other.isPlaceholder()) result.push_back(other);
    }
    return result;
}

std::string Reservation::title() const {
    if (name) {
        // A name that trims to nothing is treated as unset and falls through to the default.
        if (auto trimmed = nonEmpty(*name)) return *trimmed;
    }
    return defaultName();
}

std::string Reservation::defaultName() const {
    auto named = apps();
    if (named.empty()) return "Pick an app";
    if (named.size() == 1) return named[0].name;
    if (named.size() == 2) return named[0].name + " and " + named[1].name;
    return named[0].name + " and " + std::to_string(named.size() - 1) + " more";
}

std::string Reservation::shortTitle() const {
    if (name) {
        if (auto trimmed = nonEmpty(*name)) return *trimmed;
    }
    auto named = apps();
    // Placeholders are already out of the count, so one real app beside an empty slot shows no
    // suffix; three apps give " +2".
    if (named.size() < 2) return app.name;
    return app.name + " +" + std::to_string(named.size() - 1);
}

std::vector<SavedPage> Reservation::pagesFor(const ReservedApp& of) const {
    if (of.bundleID == app.bundleID) return pages;
    // Looking up with `find` adds no entry. An app without one gives an empty list, the same
    // answer as an entry that holds no pages.
    auto found = browserPages.find(of.bundleID);
    return found == browserPages.end() ? std::vector<SavedPage>{} : found->second;
}

void Reservation::setPagesFor(const ReservedApp& of, std::vector<SavedPage> chosen) {
    if (of.bundleID == app.bundleID) {
        pages = std::move(chosen);
    } else {
        // Creates the entry if it is new. Choosing no pages keeps the key with an empty list,
        // which is still written to JSON and makes the record unequal to one without the key.
        browserPages[of.bundleID] = std::move(chosen);
    }
}

namespace {

ReservationRepeat readRepeat(const nlohmann::json& json) {
    auto name = record::required<std::string>(json, "repeats");
    // Checked first because `simpleNamed` knows only the four rules without data; the rule itself
    // sits beside "repeats" under "custom".
    if (name == "custom") return ReservationRepeat::custom(record::required<CustomRepeat>(json, "custom"));
    auto simple = ReservationRepeat::simpleNamed(name);
    if (!simple) record::fail("no repeat is called " + name);
    return *simple;
}

ExitMode readDifficulty(const nlohmann::json& json) {
    auto mode = exitModeFromRawValue(record::required<std::string>(json, "difficulty"));
    if (!mode) record::fail("unreadable key \"difficulty\"");
    return *mode;
}

}  // namespace

void to_json(nlohmann::json& json, const Reservation& reservation) {
    json = nlohmann::json::object();
    json["id"] = record::uuidText(reservation.id);
    json["app"] = reservation.app;
    if (!reservation.additionalApps.empty()) json["additionalApps"] = reservation.additionalApps;
    if (!reservation.browserPages.empty()) json["browserPages"] = reservation.browserPages;
    if (reservation.name) json["name"] = *reservation.name;
    json["allowedApps"] = reservation.allowedApps;
    json["pages"] = reservation.pages;
    json["day"] = reservation.day;
    json["start"] = reservation.start;
    json["length"] = reservation.length;
    json["repeats"] = reservation.repeats.jsonName();
    if (auto rule = reservation.repeats.customRule()) json["custom"] = *rule;
    json["firstDay"] = reservation.firstDay;
    json["sessionsDone"] = reservation.sessionsDone;
    json["difficulty"] = rawValue(reservation.difficulty);
    json["snoozed"] = reservation.snoozed;
}

void from_json(const nlohmann::json& json, Reservation& reservation) {
    record::requireObject(json, "a reservation");
    Reservation result;
    result.id = record::required<platform::foundation::UUID>(json, "id");
    result.app = record::required<ReservedApp>(json, "app");
    result.additionalApps =
        record::optionalStrict<std::vector<ReservedApp>>(json, "additionalApps").value_or(std::vector<ReservedApp>{});
    result.browserPages = record::optionalStrict<std::map<std::string, std::vector<SavedPage>>>(json, "browserPages")
                              .value_or(std::map<std::string, std::vector<SavedPage>>{});
    result.name = record::lenient<std::string>(json, "name");
    if (const auto* apps = record::present(json, "allowedApps"))
        result.allowedApps = record::eachReadable<AllowedApp>(*apps);
    if (const auto* pages = record::present(json, "pages")) result.pages = record::eachReadable<SavedPage>(*pages);
    result.day = record::required<CalendarDay>(json, "day");
    result.start = record::required<std::int64_t>(json, "start");
    result.length = record::required<std::int64_t>(json, "length");
    result.repeats = readRepeat(json);
    // Falls back on the `day` read above, so this line has to stay below it.
    result.firstDay = record::lenient<CalendarDay>(json, "firstDay").value_or(result.day);
    // A negative count would lengthen a limited series: with `endAfter` 5 and -3 done, `offsets`
    // would still allow 8 sessions.
    result.sessionsDone = std::max<std::int64_t>(0, record::lenient<std::int64_t>(json, "sessionsDone").value_or(0));
    result.difficulty = readDifficulty(json);
    result.snoozed = record::lenient<bool>(json, "snoozed").value_or(false);
    reservation = std::move(result);
}

}  // namespace tarnhollow::core

// Covers the same three fields as the defaulted equality, so equal apps get equal hashes, as
// unordered containers require.
std::size_t std::hash<tarnhollow::core::ReservedApp>::operator()(
    const tarnhollow::core::ReservedApp& value) const noexcept {
    return tarnhollow::platform::foundation::hashValues(value.bundleID, value.name, value.isBrowser);
}
