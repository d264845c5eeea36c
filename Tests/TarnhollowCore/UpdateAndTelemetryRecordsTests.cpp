// The update and usage-count records the preferences record carries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "RecordReading.h"
#include "TarnhollowCore/Domain/TelemetryPreferences.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"

using namespace tarnhollow::core;
using nlohmann::json;
namespace foundation = tarnhollow::platform::foundation;
using foundation::Date;

namespace {

using tarnhollow::core::testing::read;

TEST(UpdatePreferencesRecord, EachKeyFallsBackOnItsOwn) {
    EXPECT_EQ(read<UpdatePreferences>(json::object()), UpdatePreferences{});
    // Empty optional values are left out when written, so a default record holds only its one
    // plain flag.
    EXPECT_EQ(json(UpdatePreferences{}), json::parse(R"({"notify": true})"));
    // A single bad key falls back to its default, but a value that is not an object fails the
    // whole record.
    EXPECT_FALSE(read<UpdatePreferences>(json::parse("[]")).has_value());

    // Good and bad values are mixed so that one failure cannot hide another. "off" is a string,
    // not a boolean, so notify keeps its default of true. A null consequence reads as absent, and
    // installedAt is read as the plain number a Date is made from.
    auto p = read<UpdatePreferences>(json::parse(R"({
        "notify": "off",
        "skipped": "2.1",
        "reminder": {"version": "2.2", "when": {"at": {"_0": 1.5}, "afterNextSession": {}}},
        "offer": {"version": "2.2", "notes": ["One"], "important": false, "consequence": null},
        "incoming": {"version": "2.2", "important": true},
        "whatsNew": {"version": "2.0", "notes": [], "asked": true, "installedAt": 12},
        "lastUpdated": "yesterday"
    })"));
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->notify);
    EXPECT_EQ(p->skipped, "2.1");
    EXPECT_FALSE(p->reminder.has_value());  // two case keys
    EXPECT_EQ(p->offer, (UpdateOffer{"2.2", {"One"}, false, std::nullopt}));
    EXPECT_FALSE(p->incoming.has_value());  // notes and asked missing
    EXPECT_EQ(p->whatsNew, (WhatsNew{"2.0", {}, true, Date{12}}));
    EXPECT_FALSE(p->lastUpdated.has_value());

    // A stored false must win over the default of true.
    EXPECT_FALSE(read<UpdatePreferences>(json::parse(R"({"notify": false})"))->notify);
    EXPECT_FALSE(read<UpdatePreferences>(json::parse(R"({"offer": {"version": "2", "important": true}})"))->offer);
}

TEST(UpdatePreferencesRecord, ReminderTimeNeedsExactlyOneCaseKey) {
    struct Case {
        const char* when;
        std::optional<UpdateReminder::When> expected;
    };
    // Only known case keys are counted, so "later" beside afterNextSession does no harm, while
    // none or two are refused. The value under the key must be an object, and for "at" it must
    // also hold "_0".
    const std::vector<Case> cases{
        {R"({"afterNextSession": {}})", UpdateReminder::When::afterNextSession()},
        {R"({"afterNextSession": {"ignored": 1}, "later": true})", UpdateReminder::When::afterNextSession()},
        {R"({"at": {"_0": 789000000.5}})", UpdateReminder::When::at(Date{789000000.5})},
        {R"({})", std::nullopt},
        {R"({"at": {"_0": 1}, "afterNextSession": {}})", std::nullopt},
        {R"({"afterNextSession": 3})", std::nullopt},
        {R"({"at": {}})", std::nullopt},
        {R"({"at": 5})", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read<UpdateReminder::When>(json::parse(c.when)), c.expected) << c.when;

    // Decoded directly because read gives only an optional, while the message is carried by the
    // error.
    auto failure = foundation::json::decode<UpdateReminder::When>(json::object());
    ASSERT_FALSE(failure.has_value());
    EXPECT_NE(failure.error().message.find("Invalid number of keys found, expected one."), std::string::npos);
}

TEST(UpdatePreferencesRecord, WrittenAndReadBackEqualDatesIncluded) {
    UpdatePreferences p;
    p.notify = false;
    p.skipped = "3.0";
    // Fractional, negative and very small dates are used because equality is exact: a digit lost
    // in writing would make the records differ.
    p.reminder = UpdateReminder{"3.1", UpdateReminder::When::at(Date{790000000.123456789})};
    p.offer = UpdateOffer{"3.1", {"Calmer", "Faster"}, true, std::nullopt};
    p.incoming = WhatsNew{"3.1", {"Calmer"}, false, std::nullopt};
    p.whatsNew = WhatsNew{"3.0", {}, true, Date{-0.001}};
    p.lastUpdated = Date{1e-9};
    json written = p;
    EXPECT_FALSE(written["offer"].contains("consequence"));
    EXPECT_EQ(written["reminder"]["when"]["at"]["_0"], 790000000.123456789);

    // Going through text also covers how numbers are printed and parsed, which a comparison of
    // JSON values alone would miss.
    auto text = foundation::json::dump(written);
    EXPECT_EQ(read<UpdatePreferences>(*foundation::json::parse(text)), p);

    p.reminder = UpdateReminder{"3.1", UpdateReminder::When::afterNextSession()};
    written = p;
    // A case without a value is still written as an object, since the reader refuses anything else
    // under its key.
    EXPECT_EQ(written["reminder"]["when"], json::parse(R"({"afterNextSession": {}})"));
    EXPECT_EQ(read<UpdatePreferences>(written), p);
}

TEST(TelemetryPreferencesRecord, EachKeyFallsBackOnItsOwnAndRoundTrips) {
    EXPECT_EQ(read<TelemetryPreferences>(json::object()), TelemetryPreferences{});
    EXPECT_EQ(json(TelemetryPreferences{}), json::parse(R"({"on": false, "asked": false})"));
    EXPECT_FALSE(read<TelemetryPreferences>(json("on")).has_value());

    // The number 1 is not taken for true, so "on" falls back to false. The malformed ID and the
    // text date become empty, while the valid keys beside them survive.
    auto lenient = read<TelemetryPreferences>(json::parse(
        R"({"on": 1, "asked": true, "installID": "not-a-uuid", "firstLaunch": "2025", "reportsSeenUntil": 5})"));
    EXPECT_EQ(lenient, (TelemetryPreferences{false, true, std::nullopt, std::nullopt, Date{5}}));

    TelemetryPreferences full{true, true, foundation::UUID::parse("0f8fad5b-d9cb-469f-a165-70867728950e"),
                              Date{600000000.75}, Date{600086400}};
    json written = full;
    // The ID is parsed from lower case but written in upper case, so stored text may differ from
    // its input while the value stays equal.
    EXPECT_EQ(written["installID"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(read<TelemetryPreferences>(written), full);
}

}  // namespace
