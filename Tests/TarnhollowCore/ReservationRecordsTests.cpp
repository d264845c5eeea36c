// The reservation records as the preferences record stores them: the
// reservation, its repeat rule, the reservation settings and the occurrence log.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "RecordReading.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/ReservationSettings.h"

using namespace tarnhollow::core;
using nlohmann::json;
namespace foundation = tarnhollow::platform::foundation;

namespace {

using tarnhollow::core::testing::read;

// A stored reservation with only the keys it must have.
json plainEntry() {
    // Parsed anew on each call, so a test can edit its copy without touching the next one's. The
    // id is in small letters and the weekly repeat needs no "custom" key; tests below rely on
    // both.
    return json::parse(R"({
        "id": "6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "app": {"bundleID": "com.example.editor", "name": "Editor", "isBrowser": false},
        "day": {"year": 2025, "month": 3, "day": 19},
        "start": 540, "length": 45, "repeats": "weekly", "difficulty": "breaks"
    })");
}

// The has_value assertion has to come first: the checks after it dereference the optional, and a
// failed ASSERT leaves the test before they run.
TEST(ReservationRecord, ReadsAPlainEntryWithItsFallbacks) {
    auto reservation = read<Reservation>(plainEntry());
    ASSERT_TRUE(reservation.has_value());
    // The stored id is in small letters, so this also pins that they are accepted on reading and
    // that uuidString gives capitals.
    EXPECT_EQ(reservation->id.uuidString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(reservation->app, (ReservedApp{"com.example.editor", "Editor", false}));
    EXPECT_EQ(reservation->day, (CalendarDay{2025, 3, 19}));
    // With no firstDay stored, the reservation's own day stands in, here 19 March. A repeat every
    // few weeks counts from that day, so the fallback decides which weeks it falls in.
    EXPECT_EQ(reservation->firstDay, reservation->day);
    EXPECT_EQ(reservation->repeats, ReservationRepeat::weekly());
    EXPECT_EQ(reservation->difficulty, ExitMode::breaks);
    EXPECT_FALSE(reservation->name.has_value());
    EXPECT_TRUE(reservation->additionalApps.empty() && reservation->browserPages.empty());
    EXPECT_EQ(reservation->sessionsDone, 0);
    EXPECT_FALSE(reservation->snoozed);
}

// Each row changes the plain entry; `expect` is none when the entry must not
// read, otherwise what the read reservation must hold.
TEST(ReservationRecord, RequiredKeysFailTheEntryAndLenientOnesFallBack) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        // Rows that do read supply a real function here, since calling an empty std::function
        // would throw.
        std::optional<std::function<bool(const Reservation&)>> expect;
    };
    // Strictness differs by key. A wrong type in id, app, day, start, length, repeats or
    // difficulty fails the entry, and so does text for additionalApps or a list for browserPages.
    // A null additionalApps counts as missing. Damaged values of name, sessionsDone, snoozed,
    // firstDay and pages fall back instead. The lists differ too: one bad additional app fails the
    // reservation, while one bad allowed app or page only drops out.
    const std::vector<Case> cases{
        {"no id", [](json& j) { j.erase("id"); }, std::nullopt},
        {"id not a UUID", [](json& j) { j["id"] = "reservation-1"; }, std::nullopt},
        {"no app", [](json& j) { j.erase("app"); }, std::nullopt},
        {"app without isBrowser", [](json& j) { j["app"].erase("isBrowser"); }, std::nullopt},
        {"day null", [](json& j) { j["day"] = nullptr; }, std::nullopt},
        {"day month as text", [](json& j) { j["day"]["month"] = "3"; }, std::nullopt},
        {"start as text", [](json& j) { j["start"] = "540"; }, std::nullopt},
        {"length with a fraction", [](json& j) { j["length"] = 45.5; }, std::nullopt},
        {"no repeats", [](json& j) { j.erase("repeats"); }, std::nullopt},
        {"unknown repeat", [](json& j) { j["repeats"] = "monthly"; }, std::nullopt},
        {"custom without its rule", [](json& j) { j["repeats"] = "custom"; }, std::nullopt},
        {"custom rule without weekdays left",
         [](json& j) {
             // Weekdays run from 1 to 7, so 0 and 8 are both dropped and none is left. A custom
             // repeat without a weekday could not occur, so the entry fails. The later row with 0,
             // 2, 6 and 9 still reads, because 2 and 6 remain.
             j["repeats"] = "custom";
             j["custom"] = json::parse(R"({"weekdays": [0, 8], "everyWeeks": 1})");
         },
         std::nullopt},
        {"custom rule with an unreadable end",
         [](json& j) {
             // An end that is present but unreadable fails the entry. If it were ignored, a series
             // meant to stop would read as one without that end.
             j["repeats"] = "custom";
             j["custom"] = json::parse(R"({"weekdays": [2], "everyWeeks": 1, "endAfter": "3"})");
         },
         std::nullopt},
        {"difficulty with a capital", [](json& j) { j["difficulty"] = "Breaks"; }, std::nullopt},
        {"additional apps as text", [](json& j) { j["additionalApps"] = "Editor"; }, std::nullopt},
        {"one bad additional app",
         [](json& j) { j["additionalApps"] = json::parse(R"([{"bundleID": "a", "name": "A"}])"); }, std::nullopt},
        {"browser pages as a list", [](json& j) { j["browserPages"] = json::array(); }, std::nullopt},
        {"additional apps null", [](json& j) { j["additionalApps"] = nullptr; },
         [](const Reservation& r) { return r.additionalApps.empty(); }},
        {"name as a number", [](json& j) { j["name"] = 5; }, [](const Reservation& r) { return !r.name; }},
        {"sessionsDone negative", [](json& j) { j["sessionsDone"] = -3; },
         [](const Reservation& r) { return r.sessionsDone == 0; }},
        {"snoozed as text", [](json& j) { j["snoozed"] = "yes"; }, [](const Reservation& r) { return !r.snoozed; }},
        {"first day unreadable", [](json& j) { j["firstDay"] = json::parse(R"({"year": 2025})"); },
         [](const Reservation& r) { return r.firstDay == r.day; }},
        {"pages not a list", [](json& j) { j["pages"] = "https://example.org"; },
         [](const Reservation& r) { return r.pages.empty(); }},
        // One bad element of a list costs only itself, so the next save does
        // not erase the rest.
        {"one bad allowed app",
         [](json& j) { j["allowedApps"] = json::parse(R"([{"bundleID": "a"}, {"bundleID": "b", "name": "B"}])"); },
         [](const Reservation& r) {
             // Comparing the whole list proves both halves: "a", which has no name, is gone, and
             // "b" is kept as it was.
             return r.allowedApps == std::vector<AllowedApp>{{"b", "B"}};
         }},
        {"one bad page",
         [](json& j) {
             // A scope is stored as a number. 2 reads as Scope::site, while 7 matches no scope, so
             // that page is dropped rather than kept with a scope nobody chose.
             j["pages"] = json::parse(R"([{"url": "https://a.example/", "scope": 7},
                                                     {"url": "https://b.example/", "scope": 2}])");
         },
         [](const Reservation& r) {
             return r.pages == std::vector<SavedPage>{{"https://b.example/", Scope::site}};
         }},
        {"custom rule out of range",
         [](json& j) {
             // The repeat has to change along with the rule. Left at "weekly", the rule would not
             // be read at all, as the last row shows.
             j["repeats"] = "custom";
             j["custom"] = json::parse(R"({"weekdays": [0, 2, 6, 9], "everyWeeks": 12, "endAfter": 0})");
         },
         [](const Reservation& r) {
             // Values out of range are brought into range: 0 and 9 drop out of the weekdays, 12
             // weeks become 8, and an endAfter of 0 becomes 1. In this brace list endAfter comes
             // fourth, whereas CustomRepeat::make takes the end day in that place.
             return r.repeats.customRule() == CustomRepeat{{2, 6}, 8, std::nullopt, 1};
         }},
        {"custom rule read only for a custom repeat", [](json& j) { j["custom"] = "whatever"; },
         [](const Reservation& r) { return r.repeats == ReservationRepeat::weekly(); }},
    };
    for (const Case& c : cases) {
        json entry = plainEntry();
        c.change(entry);
        auto reservation = read<Reservation>(entry);
        if (!c.expect) {
            EXPECT_FALSE(reservation.has_value()) << c.what;
            continue;
        }
        // A row that fails here ends the test, so the rows after it do not run. The assertion is
        // still needed, because the next line dereferences the reservation.
        ASSERT_TRUE(reservation.has_value()) << c.what;
        EXPECT_TRUE((*c.expect)(*reservation)) << c.what;
    }
}

TEST(ReservationRecord, WritesOptionalKeysOnlyWhenSetAndReadsBackEqual) {
    Reservation plain = *read<Reservation>(plainEntry());
    json written = plain;
    // These are left out when they hold nothing: empty lists, no name, and no rule because the
    // repeat is weekly.
    for (const char* key : {"additionalApps", "browserPages", "name", "custom"}) {
        EXPECT_FALSE(written.contains(key)) << key;
    }
    // These are written even at their fallback values. firstDay was filled in from the day on
    // reading, so after one save the record carries its own first day and no longer depends on the
    // fallback.
    for (const char* key : {"allowedApps", "pages", "firstDay", "sessionsDone", "snoozed"}) {
        EXPECT_TRUE(written.contains(key)) << key;
    }
    // Equality after a round trip catches a key that is written under one name or form and read
    // under another.
    EXPECT_EQ(read<Reservation>(written), plain);

    Reservation full = plain;
    full.name = "Morning pages";
    full.additionalApps = {{"org.example.browser", "Browser", true}};
    // The pages are keyed by the bundle ID of the browser added on the line before.
    full.browserPages = {{"org.example.browser", {{"https://docs.example.org/a/", Scope::section}}}};
    // 1 and 7 are the outermost weekdays allowed and 3 weeks is within the limit of 8, so make
    // changes nothing and the written rule can be compared number by number.
    full.repeats = ReservationRepeat::custom(CustomRepeat::make({1, 7}, 3, std::nullopt, CalendarDay{2026, 1, 31}));
    written = full;
    EXPECT_EQ(written["repeats"], "custom");
    // The word "custom" and the rule are stored under separate keys. The whole object is compared,
    // so an unset endAfter must be absent, not null.
    EXPECT_EQ(written["custom"], json::parse(R"({"weekdays": [1, 7], "everyWeeks": 3,
                                                 "endOn": {"year": 2026, "month": 1, "day": 31}})"));
    EXPECT_EQ(read<Reservation>(written), full);
}

// Only a root that is not an object fails the settings; a bad value inside one resets just its own
// key.
TEST(ReservationSettingsRecord, EachKeyFallsBackOnItsOwn) {
    struct Case {
        const char* object;
        ReservationSettings expected;
    };
    // The defaults: skip and snooze allowed, a heads-up one minute ahead, start when back after
    // sleep, and no skip used.
    const ReservationSettings standard;
    // The lead is stored in seconds and only known values count: 300 is five minutes and 0 is off,
    // while 120 falls back to one minute. In the row with two keys, allowSkip keeps its false
    // although allowSnooze beside it is unreadable.
    const std::vector<Case> cases{
        {R"({})", standard},
        {R"({"headsUpLead": 300})", {true, true, HeadsUpLead::fiveMinutes, AfterSleep::startWhenBack, std::nullopt}},
        {R"({"headsUpLead": 0})", {true, true, HeadsUpLead::off, AfterSleep::startWhenBack, std::nullopt}},
        {R"({"headsUpLead": 120})", standard},
        {R"({"headsUpLead": "60"})", standard},
        {R"({"afterSleep": "skip"})", {true, true, HeadsUpLead::oneMinute, AfterSleep::skip, std::nullopt}},
        {R"({"afterSleep": "later"})", standard},
        {R"({"allowSkip": false, "allowSnooze": "yes"})",
         {false, true, HeadsUpLead::oneMinute, AfterSleep::startWhenBack, std::nullopt}},
        {R"({"skipUsed": {"year": 2025, "month": 3, "day": 12}})",
         {true, true, HeadsUpLead::oneMinute, AfterSleep::startWhenBack, CalendarDay{2025, 3, 12}}},
        {R"({"skipUsed": {"year": 2025}})", standard},
    };
    for (const Case& c : cases) EXPECT_EQ(read<ReservationSettings>(json::parse(c.object)), c.expected) << c.object;
    EXPECT_FALSE(read<ReservationSettings>(json::array()).has_value());

    json written = standard;
    // The lead is written as 60, in seconds, and skipUsed is missing because no skip has been
    // used.
    EXPECT_EQ(written, json::parse(R"({"allowSkip": true, "allowSnooze": true, "headsUpLead": 60,
                                       "afterSleep": "startWhenBack"})"));
}

// Four records go in. The second has an unknown outcome and the third has text for apps, so both
// drop out. The fourth stays, since null for apps counts as absent.
TEST(OccurrenceLogRecord, DropsUnreadableRecordsAndKeepsTheRestInOrder) {
    auto log = read<OccurrenceLog>(json::parse(R"({"records": [
        {"reservation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "Write",
         "app": {"bundleID": "a", "name": "A", "isBrowser": false}, "day": {"year": 2025, "month": 3, "day": 3},
         "start": 540, "length": 30, "repeats": true, "outcome": "kept"},
        {"reservation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "Write",
         "app": {"bundleID": "a", "name": "A", "isBrowser": false}, "day": {"year": 2025, "month": 3, "day": 4},
         "start": 540, "length": 30, "repeats": true, "outcome": "forgotten"},
        {"reservation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "Write",
         "app": {"bundleID": "a", "name": "A", "isBrowser": false}, "apps": "A and B",
         "day": {"year": 2025, "month": 3, "day": 5}, "start": 540, "length": 30, "repeats": true,
         "outcome": "kept"},
        {"reservation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "title": "Write",
         "app": {"bundleID": "a", "name": "A", "isBrowser": false}, "apps": null,
         "day": {"year": 2025, "month": 3, "day": 2}, "start": 545, "length": 30, "repeats": false,
         "outcome": "missed"}
    ]})"));
    ASSERT_TRUE(log.has_value());
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(log->records.size(), 2u);
    EXPECT_EQ(log->records[0].day, (CalendarDay{2025, 3, 3}));
    EXPECT_EQ(log->records[1].outcome, OccurrenceRecord::Outcome::missed);  // stored order, not re-sorted
    EXPECT_FALSE(log->records[1].apps.has_value());

    // A records key that is missing, null or not a list gives an empty log, not a failure.
    for (const char* empty : {R"({})", R"({"records": null})", R"({"records": {}})"}) {
        EXPECT_EQ(read<OccurrenceLog>(json::parse(empty)), OccurrenceLog{}) << empty;
    }
    EXPECT_FALSE(read<OccurrenceLog>(json::parse("[]")).has_value());
}

TEST(OccurrenceLogRecord, WritesAppsOnlyWhenPresentAndReadsBackEqual) {
    // An empty log still writes its list, unlike the optional keys of a reservation.
    EXPECT_EQ(json(OccurrenceLog{}), json::parse(R"({"records": []})"));
    ReservedApp editor{"com.example.editor", "Editor", false};
    ReservedApp browser{"org.example.browser", "Browser", true};
    // The two records differ in whether apps is set. The second lists both apps, with its main app
    // among them.
    OccurrenceLog log{{
        {*foundation::UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
         "Editor",
         editor,
         std::nullopt,
         {2025, 3, 3},
         540,
         30,
         false,
         OccurrenceRecord::Outcome::skipped},
        {*foundation::UUID::parse("0F8FAD5B-D9CB-469F-A165-70867728950E"),
         "Editor and Browser",
         editor,
         std::vector<ReservedApp>{editor, browser},
         {2025, 3, 3},
         545,
         60,
         true,
         OccurrenceRecord::Outcome::kept},
    }};
    json written = log;
    // An unset apps leaves no key behind, not even a null one.
    EXPECT_FALSE(written["records"][0].contains("apps"));
    EXPECT_EQ(written["records"][1]["apps"].size(), 2u);
    EXPECT_EQ(written["records"][0]["outcome"], "skipped");
    EXPECT_EQ(read<OccurrenceLog>(written), log);
}

}  // namespace
