/*
 * Checks how the preferences record is written to JSON and read back, with most of the weight on
 * reading damaged or unusual input. A value that is not an object makes decoding fail; inside an
 * object each key is handled by itself, so one bad value falls back to its default or is brought
 * into range without touching the others. Lists lose only the entries that can't be read, and a
 * callback receives a line about each loss. The helpers build the records that results are
 * compared with: the one an empty object gives, and one with every field filled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "TarnhollowCore/Domain/Preferences.h"

using namespace tarnhollow::core;
using nlohmann::json;
using tarnhollow::platform::foundation::Date;
using tarnhollow::platform::foundation::UUID;

namespace {

// What an empty object decodes to: the default record, except that a record
// without tour flags belongs to someone who is no newcomer.
Preferences emptyObjectRecord() {
    // The starting point for the decoding cases, which change only what their own key should
    // change.
    Preferences p;
    p.tourSeen = true;
    p.hasFinishedASession = true;
    return p;
}

// Uses EXPECT because ASSERT can't stand in a function that returns a value. After a failure it
// hands back a default record, so the caller's comparison still runs.
Preferences decoded(const json& value) {
    auto result = Preferences::decode(value);
    EXPECT_TRUE(result.has_value()) << value.dump();
    return result.value_or(Preferences{});
}

// For texts known to parse, since the result is used without a check.
UUID uuid(const char* text) { return *UUID::parse(text); }

// A record with every field away from its default and every nested record
// filled, all within the ranges decoding guarantees.
Preferences fullRecord() {
    Preferences p;
    p.appIcon = AppIconStyle::blueberry;
    p.exitMode = ExitMode::typing;
    p.openAtLogin = true;
    p.backdrop = BackdropKind::chronoGlass;
    // The quotes, the dash and the line break have to survive being escaped in the JSON text.
    p.intent = "Write the chapter — \"properly\"\nthis time";
    p.ownImagePath = "/home/me/.local/share/Tarnhollow/Pictures/desk.png";
    p.ownText = "Stay with it 🌊";
    p.allowed = {{"com.example.notes", "Notes"}, {"com.example.music", "Music"}};
    // The highest index that decoding leaves alone; 3 would wrap to 0.
    p.quoteIndex = 2;
    // Also the top of its range: anything higher is read back as 3.
    p.durationIndex = 3;
    // Three digits are as many as decoding keeps.
    p.customMinutes = "125";
    p.scope = Scope::site;
    p.realPreviews = true;
    p.tourSeen = true;
    // Set apart from tourSeen on purpose: if this key were not written, reading would copy the
    // true from tourSeen and the records would differ.
    p.hasFinishedASession = false;
    p.tourResume = true;
    p.updates.notify = false;
    p.updates.skipped = "2.3";
    // The fraction checks that a date comes back from its text without losing digits.
    p.updates.reminder = UpdateReminder{"2.4", UpdateReminder::When::at(Date{789'000'123.456789})};
    p.updates.offer = UpdateOffer{"2.4", {"Faster", "Calmer"}, true, "Read this first."};
    p.updates.incoming = WhatsNew{"2.4", {"Faster"}, true, std::nullopt};
    // An empty list of changes next to a filled one above, and a date where the other has none.
    p.updates.whatsNew = WhatsNew{"2.2", {}, false, Date{700'000'000.25}};
    p.updates.lastUpdated = Date{700'000'000.25};

    Reservation daily;
    daily.id = uuid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    daily.app = {"com.example.editor", "Editor", false};
    daily.day = {2025, 3, 17};
    daily.firstDay = {2025, 3, 10};
    daily.start = 540;
    daily.length = 90;
    daily.repeats = ReservationRepeat::daily();
    daily.sessionsDone = 4;
    daily.difficulty = ExitMode::breaks;
    p.reservations.push_back(daily);

    Reservation custom;
    custom.id = uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    custom.app = {"org.example.browser", "Browser", true};
    custom.additionalApps = {{"com.example.editor", "Editor", false}, {"org.example.other", "Other", true}};
    // Pages are filed under the bundle identifier of the browser they belong to, here the second
    // additional app.
    custom.browserPages = {{"org.example.other", {{"https://docs.example.org/guide/", Scope::section}}}};
    custom.name = "Deep work";
    custom.allowedApps = {{"com.example.music", "Music"}};
    custom.pages = {{"https://example.org/", Scope::site}};
    custom.day = {2025, 3, 20};
    custom.firstDay = custom.day;
    custom.start = 1410;
    custom.length = 60;
    custom.repeats = ReservationRepeat::custom(CustomRepeat::make({2, 5}, 2, 10, CalendarDay{2025, 6, 30}));
    custom.difficulty = ExitMode::impossible;
    custom.snoozed = true;
    p.reservations.push_back(custom);

    p.reservationSettings = {false, true, HeadsUpLead::fiveMinutes, AfterSleep::skip, CalendarDay{2025, 3, 12}};
    // One record has no app list and the other has two apps, so both forms are written and read.
    p.reservationLog.records = {
        {daily.id, "Editor", daily.app, std::nullopt, {2025, 3, 16}, 540, 90, true, OccurrenceRecord::Outcome::kept},
        {custom.id,
         "Deep work",
         custom.app,
         std::vector<ReservedApp>{custom.app, custom.additionalApps[0]},
         {2025, 3, 16},
         1415,
         60,
         true,
         OccurrenceRecord::Outcome::skipped},
    };
    // A multiple of five up to 100, so snapping leaves it as it is.
    p.backgroundShapes = 60;
    // The second date is negative, which has to survive as well as a positive one.
    p.telemetry = {true, true, uuid("0F8FAD5B-D9CB-469F-A165-70867728950E"), Date{600'000'000.5}, Date{-12.75}};
    return p;
}

// Goes through the text and not just the JSON value, so the number format and the escaping are
// part of the check.
TEST(PreferencesRecord, AFullRecordWrittenAndReadBackThroughItsTextIsEqual) {
    Preferences original = fullRecord();
    auto encoded = original.encode();
    ASSERT_TRUE(encoded.has_value());
    std::string text = tarnhollow::platform::foundation::json::dump(*encoded);
    // The intent holds a line break, so it must appear escaped and not as a raw one.
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact

    auto parsed = tarnhollow::platform::foundation::json::parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(decoded(*parsed), original);
    // The nlohmann forms agree with encode and decode.
    EXPECT_EQ(json(original), *encoded);
    EXPECT_EQ(encoded->get<Preferences>(), original);
}

TEST(PreferencesRecord, DefaultRecordWritesEveryKeyButTheAbsentPicturePath) {
    auto encoded = Preferences{}.encode();
    ASSERT_TRUE(encoded.has_value());
    // An absent path is left out altogether and not written as null.
    EXPECT_EQ(encoded->size(), 21u);
    EXPECT_FALSE(encoded->contains("ownImagePath"));
    EXPECT_EQ((*encoded)["scope"], 1);  // a number, not a name
    EXPECT_EQ((*encoded)["exitMode"], "easy");
    // Nested records are written even when they hold nothing but defaults.
    EXPECT_EQ((*encoded)["reservationLog"], json::parse(R"({"records": []})"));
    // The optional parts of the updates record are absent by default, which leaves notify as its
    // only key.
    EXPECT_EQ((*encoded)["updates"], json::parse(R"({"notify": true})"));
    // Equal to the plain default and not to the empty object's record, because the tour flags are
    // written out and no longer missing.
    EXPECT_EQ(decoded(*encoded), Preferences{});
}

TEST(PreferencesRecord, OnlyAValueThatIsNotAnObjectFailsToDecode) {
    // An array around a valid object fails too; nothing is unwrapped.
    for (const char* text : {"[]", "[{}]", "\"preferences\"", "3", "null", "true"}) {
        EXPECT_FALSE(Preferences::decode(json::parse(text)).has_value()) << text;
        // The nlohmann form has no optional to return, so it throws where decode() gives an empty
        // result.
        EXPECT_THROW((void)json::parse(text).get<Preferences>(), json::exception) << text;
    }
}

// Every lenient rule of the decoding: the key's value on its own, and what the
// record then holds compared with the empty object's record.
TEST(PreferencesRecord, EachKeyFallsBackOrIsNormalisedOnItsOwn) {
    // Holds one object to decode and the edit that turns the empty object's record into the
    // expected one. An edit that does nothing says the value was ignored.
    struct Case {
        std::string object;
        std::function<void(Preferences&)> expect;
    };
    const std::string eighty(80, 'x');
    // Numbers are repaired in different ways. The quote index wraps around three: -1 gives 2 and 7
    // gives 1. The duration index is held between 0 and 3, so 9 gives 3; 2.0 reads as 2, but 1.5
    // falls back, as does a number too large for a signed 64-bit integer. Custom minutes keep
    // digits only and at most three, so "0045" becomes "004" and "abc" becomes empty. Background
    // shapes go to the nearest five within 0 to 100: 37 gives 35 and 38 gives 40.
    const std::vector<Case> cases{
        {R"({})", [](Preferences&) {}},
        {R"({"somethingNew": 1, "allowedApps": []})", [](Preferences&) {}},
        // Enumerations by raw text: exact names only.
        {R"({"appIcon": "teal"})", [](Preferences& p) { p.appIcon = AppIconStyle::teal; }},
        {R"({"appIcon": "Teal"})", [](Preferences&) {}},
        {R"({"appIcon": 2})", [](Preferences&) {}},
        {R"({"exitMode": "typing"})", [](Preferences& p) { p.exitMode = ExitMode::typing; }},
        {R"({"exitMode": "Typing"})", [](Preferences&) {}},
        {R"({"backdrop": "own"})", [](Preferences& p) { p.backdrop = BackdropKind::own; }},
        {R"({"backdrop": "glass"})", [](Preferences&) {}},
        // Scope is stored as its number.
        {R"({"scope": 2})", [](Preferences& p) { p.scope = Scope::site; }},
        {R"({"scope": 0})", [](Preferences& p) { p.scope = Scope::page; }},
        {R"({"scope": "site"})", [](Preferences&) {}},
        {R"({"scope": 5})", [](Preferences&) {}},
        // Booleans: only true and false read.
        {R"({"openAtLogin": true})", [](Preferences& p) { p.openAtLogin = true; }},
        {R"({"openAtLogin": 1})", [](Preferences&) {}},
        {R"({"realPreviews": "true"})", [](Preferences&) {}},
        {R"({"tourResume": true})", [](Preferences& p) { p.tourResume = true; }},
        // Texts: never cut, wrong types fall back.
        {R"({"intent": ")" + eighty + R"("})", [&](Preferences& p) { p.intent = eighty; }},
        {R"({"ownText": 5})", [](Preferences&) {}},
        {R"({"ownImagePath": "/p/a.png"})", [](Preferences& p) { p.ownImagePath = "/p/a.png"; }},
        {R"({"ownImagePath": null})", [](Preferences&) {}},
        {R"({"ownImagePath": false})", [](Preferences&) {}},
        // Numbers brought into range.
        {R"({"quoteIndex": -1})", [](Preferences& p) { p.quoteIndex = 2; }},
        {R"({"quoteIndex": 3})", [](Preferences& p) { p.quoteIndex = 0; }},
        {R"({"quoteIndex": 7})", [](Preferences& p) { p.quoteIndex = 1; }},
        {R"({"quoteIndex": 1.5})", [](Preferences&) {}},
        {R"({"quoteIndex": "2"})", [](Preferences&) {}},
        {R"({"durationIndex": 9})", [](Preferences& p) { p.durationIndex = 3; }},
        {R"({"durationIndex": -2})", [](Preferences& p) { p.durationIndex = 0; }},
        {R"({"durationIndex": 2.0})", [](Preferences& p) { p.durationIndex = 2; }},
        {R"({"durationIndex": 18446744073709551615})", [](Preferences&) {}},
        {R"({"customMinutes": "0045"})", [](Preferences& p) { p.customMinutes = "004"; }},
        {R"({"customMinutes": "abc"})", [](Preferences& p) { p.customMinutes = ""; }},
        {R"({"customMinutes": 45})", [](Preferences&) {}},
        {R"({"backgroundShapes": 2})", [](Preferences& p) { p.backgroundShapes = 0; }},
        {R"({"backgroundShapes": 3})", [](Preferences& p) { p.backgroundShapes = 5; }},
        {R"({"backgroundShapes": 37})", [](Preferences& p) { p.backgroundShapes = 35; }},
        {R"({"backgroundShapes": 38})", [](Preferences& p) { p.backgroundShapes = 40; }},
        {R"({"backgroundShapes": 98})", [](Preferences& p) { p.backgroundShapes = 100; }},
        {R"({"backgroundShapes": -10})", [](Preferences& p) { p.backgroundShapes = 0; }},
        {R"({"backgroundShapes": 250})", [](Preferences& p) { p.backgroundShapes = 100; }},
        {R"({"backgroundShapes": -9223372036854775808})", [](Preferences& p) { p.backgroundShapes = 0; }},
        {R"({"backgroundShapes": "35"})", [](Preferences&) {}},
        // The tour flags: absent means "seen", and finishing follows seeing.
        {R"({"tourSeen": false})",
         [](Preferences& p) {
             p.tourSeen = false;
             // The finishing flag is missing from this object, so it takes the false of tourSeen.
             // The case further down that gives it as true keeps it true.
             p.hasFinishedASession = false;
         }},
        {R"({"tourSeen": "no"})", [](Preferences&) {}},
        {R"({"hasFinishedASession": false})", [](Preferences& p) { p.hasFinishedASession = false; }},
        {R"({"tourSeen": false, "hasFinishedASession": true})", [](Preferences& p) { p.tourSeen = false; }},
        // Nested records: only a value that is not an object falls back whole.
        {R"({"updates": "x"})", [](Preferences&) {}},
        {R"({"updates": {"notify": false, "skipped": 3}})", [](Preferences& p) { p.updates.notify = false; }},
        {R"({"reservationSettings": []})", [](Preferences&) {}},
        {R"({"reservationSettings": {"allowSkip": false, "headsUpLead": 120}})",
         [](Preferences& p) { p.reservationSettings.allowSkip = false; }},
        {R"({"reservationLog": 3})", [](Preferences&) {}},
        {R"({"reservationLog": {"records": null}})", [](Preferences&) {}},
        {R"({"telemetry": null})", [](Preferences&) {}},
        {R"({"telemetry": {"on": true, "installID": "nope"}})", [](Preferences& p) { p.telemetry.on = true; }},
        // Lists: a value that is not an array gives an empty list.
        {R"({"reservations": {}})", [](Preferences&) {}},
        {R"({"allowed": {"bundleID": "a", "name": "A"}})", [](Preferences&) {}},
        {R"({"allowed": [{"bundleID": "a", "name": "A"}]})",
         [](Preferences& p) {
             p.allowed = {{"a", "A"}};
         }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no edit carries over into the next.
        Preferences expected = emptyObjectRecord();
        c.expect(expected);
        EXPECT_EQ(decoded(json::parse(c.object)), expected) << c.object;
    }
}

// A key that is there but can't be read takes its default as a missing one
// does, and says so: the next save writes the default over what was there.
TEST(PreferencesRecord, AValueThatCantBeReadIsNotedAsItTakesItsDefault) {
    // For a value of the wrong kind, such as a number where a name belongs or 1 for a boolean.
    const std::string unread = "can't be read; it takes its default";
    // For a value of the right kind that matches no choice: "Teal" is a text and 5 is a number,
    // but neither stands for a case.
    const std::string unnamed = "names no choice the app has; it takes its default";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"({"appIcon": 2})", {"preferences: appIcon " + unread}},
        {R"({"appIcon": "Teal"})", {"preferences: appIcon " + unnamed}},
        {R"({"scope": 5})", {"preferences: scope " + unnamed}},
        {R"({"openAtLogin": 1, "quoteIndex": 1.5})",
         {"preferences: openAtLogin " + unread, "preferences: quoteIndex " + unread}},
        {R"({"updates": "x", "telemetry": []})",
         {"preferences: updates " + unread, "preferences: telemetry " + unread}},
        // Absent, null or unknown keys are no damage.
        {R"({"ownImagePath": null, "somethingNew": 1})", {}},
    };
    for (const auto& [object, expected] : cases) {
        // Starts empty for each case, so the comparison also catches extra lines and their order.
        std::vector<std::string> notes;
        // Takes the JSON as text, unlike decode(), and must succeed even when values were replaced
        // by defaults.
        ASSERT_TRUE(Preferences::read(object, [&](const std::string& line) { notes.push_back(line); })) << object;
        EXPECT_EQ(notes, expected) << object;
    }
}

TEST(PreferencesRecord, OneUnreadableAllowedAppCostsOnlyItselfAndIsNoted) {
    // The second entry lacks its name and the third is not an object, which are two ways for an
    // entry to be unreadable.
    auto value = json::parse(R"({"allowed": [
        {"bundleID": "com.example.notes", "name": "Notes"},
        {"bundleID": "com.example.broken"},
        "not an app",
        {"bundleID": "com.example.music", "name": "Music"}
    ]})");
    std::vector<std::string> notes;
    auto result = Preferences::decode(value, [&](const std::string& line) { notes.push_back(line); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->allowed,
              (std::vector<AllowedApp>{{"com.example.notes", "Notes"}, {"com.example.music", "Music"}}));
    // Positions count from 1 in the stored list, so the third entry is still reported as 3 after
    // the second was dropped.
    EXPECT_EQ(notes, (std::vector<std::string>{"preferences: dropped unreadable always-allowed app 2 of 4",
                                               "preferences: dropped unreadable always-allowed app 3 of 4"}));
    // The next save keeps what survived.
    EXPECT_EQ(decoded(*result->encode()).allowed, result->allowed);
}

TEST(PreferencesRecord, AnUnreadableReservationIsDroppedAndTheOthersKeepTheirOrder) {
    // Starts from a written record, so the reservations around the broken one are known to be
    // readable.
    json written = *fullRecord().encode();
    json broken = written["reservations"][0];
    // The rest of the copy is valid, so the missing id alone makes it unreadable.
    broken.erase("id");
    // Placed between the two good ones, which shows that reading goes on behind it and keeps their
    // order.
    written["reservations"].insert(written["reservations"].begin() + 1, broken);
    ASSERT_EQ(written["reservations"].size(), 3u);

    std::vector<std::string> notes;
    auto result = Preferences::decode(written, [&](const std::string& line) { notes.push_back(line); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->reservations, fullRecord().reservations);
    EXPECT_EQ(notes, (std::vector<std::string>{"preferences: dropped unreadable reservation 2 of 3"}));
}

TEST(PreferencesRecord, EqualityTakesCanonicallyEquivalentTextsAsEqual) {
    Preferences composed;
    composed.intent = "caf\xC3\xA9";  // é as one code point
    composed.ownImagePath = "/pictures/caf\xC3\xA9.png";
    Preferences decomposed = composed;
    // Different bytes from the composed text but the same characters to a reader, so a comparison
    // byte by byte would call the records unequal.
    decomposed.intent = "cafe\xCC\x81";  // e and a combining acute accent
    decomposed.ownImagePath = "/pictures/cafe\xCC\x81.png";
    EXPECT_EQ(composed, decomposed);

    decomposed.ownImagePath.reset();
    // Being lenient about accents doesn't extend to an absent path, which differs from any present
    // one.
    EXPECT_NE(composed, decomposed);
    Preferences other = composed;
    // Even a record left at its defaults makes the logs differ.
    other.reservationLog.records.push_back({});
    EXPECT_NE(composed, other);
}

TEST(PreferencesRecord, EncodingFailsOnlyThroughANestedRecordThatCannotBeWritten) {
    Preferences p;
    // JSON has no number for NaN or infinity, so a date holding one can't be written and the whole
    // encoding fails.
    p.telemetry.firstLaunch = Date{std::nan("")};
    EXPECT_FALSE(p.encode().has_value());
    // Cleared so that the next failure can come only from the reminder.
    p.telemetry.firstLaunch.reset();
    p.updates.reminder = UpdateReminder{"2.0", UpdateReminder::When::at(Date{INFINITY})};
    EXPECT_FALSE(p.encode().has_value());
}

TEST(PreferencesRecord, BackgroundShapesSnapToFivesWithinAHundred) {
    // 42 is two away from 40 and three from 45, so it goes down; 43 goes up.
    EXPECT_EQ(Preferences::snappedBackgroundShapes(42), 40);
    EXPECT_EQ(Preferences::snappedBackgroundShapes(43), 45);
    // The extremes must end at the bounds, without overflowing on the way through the rounding.
    EXPECT_EQ(Preferences::snappedBackgroundShapes(INT64_MAX), 100);
    EXPECT_EQ(Preferences::snappedBackgroundShapes(INT64_MIN), 0);
}

TEST(AppIconStyle, RawValuesAreTheExactCaseNames) {
    ASSERT_EQ(allAppIconStyles.size(), 6u);
    EXPECT_EQ(allAppIconStyles.front(), AppIconStyle::frost);
    EXPECT_EQ(allAppIconStyles.back(), AppIconStyle::blueberry);
    // Each style must come back from its own raw text, which also means no two styles share one.
    for (AppIconStyle style : allAppIconStyles) EXPECT_EQ(appIconStyleFromRawValue(rawValue(style)), style);
    EXPECT_EQ(rawValue(AppIconStyle::strawberry), "strawberry");
    // Upper and lower case count: a capital first letter names no style.
    EXPECT_FALSE(appIconStyleFromRawValue("Mint").has_value());
}

}  // namespace
