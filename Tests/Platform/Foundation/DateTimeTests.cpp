/*
 * Takes one fixed instant and reads it through calendars and formatters of several locales and
 * time zones, so each expected text differs only by locale or zone rules. One test changes the TZ
 * variable while a formatter already exists, to see that the current zone is looked up at use and
 * not frozen at creation. UUID text and the locale's order of numeric date fields are checked
 * alongside.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/UUID.h"
#include "Support/EnvironmentScope.h"

using namespace tarnhollow::platform::foundation;

namespace {

// 2024-03-05 14:07:00 UTC.
constexpr Date march5 = Date::fromUnix(1709647620);

TEST(Date, CountsFromTheReferenceDate) {
    // This many seconds after 1970 is the reference date itself, so the stored interval is 0.
    EXPECT_EQ(Date::fromUnix(978307200).timeIntervalSinceReferenceDate, 0);
    EXPECT_EQ(march5.timeIntervalSince1970(), 1709647620);
    EXPECT_EQ((march5 + 90) - march5, 90);
    EXPECT_LT(march5, march5 + 0.001);
    EXPECT_GT(Date::now(), march5);
}

TEST(Calendar, ComponentsFollowTheTimeZone) {
    auto tokyo = Calendar::gregorian("ja_JP", "Asia/Tokyo").components(march5);
    // The fields are year, month, day, hour, minute, second and weekday, with Sunday as 1, so 3 is
    // Tuesday. Tokyo is nine hours ahead, 14:07 + 9 = 23:07; Honolulu is ten behind, 04:07.
    EXPECT_EQ(tokyo, (DateComponents{2024, 3, 5, 23, 7, 0, 3}));
    auto honolulu = Calendar::gregorian("en_US", "Pacific/Honolulu").components(march5);
    EXPECT_EQ(honolulu, (DateComponents{2024, 3, 5, 4, 7, 0, 3}));
}

TEST(Calendar, DayArithmeticAcrossADaylightSavingChange) {
    auto berlin = Calendar::gregorian("de_DE", "Europe/Berlin");
    // 2024-03-31 is 23 hours long in Berlin.
    Date saturdayNoon = berlin.date({2024, 3, 30, 12, 0, 0});
    // A day is added on the calendar, not as 86400 seconds. The clock skips an hour that night, so
    // noon to noon is 23 hours and the hour still reads 12.
    Date sundayNoon = berlin.addingDays(saturdayNoon, 1);
    EXPECT_EQ(sundayNoon - saturdayNoon, 23 * 3600);
    EXPECT_EQ(berlin.components(sundayNoon).hour, 12);
    EXPECT_EQ(berlin.startOfDay(sundayNoon), berlin.date({2024, 3, 31, 0, 0, 0}));
    EXPECT_EQ(berlin.firstWeekday(), 2);  // Monday
    EXPECT_EQ(Calendar::gregorian("en_US", "America/New_York").firstWeekday(), 1);
}

// The current calendar follows the system's zone from one call to the
// next, though the zone is detected again only when its sources change.
TEST(Calendar, TheCurrentZoneFollowsTheSystemsZoneAsItChanges) {
    // Two formatters made before the zone changes: the one with a named zone must stay at 14:07,
    // the one on the current calendar must move. Tokyo comes twice so that a return to an earlier
    // zone is noticed too.
    const auto clock = DateFormatter::fromTemplate("Hm", Calendar::gregorian("en_GB", "UTC"));
    const auto current = DateFormatter::fromTemplate("Hm", Calendar::current());
    for (const auto& [zone, time] : {std::pair{"Asia/Tokyo", "23:07"}, std::pair{"Pacific/Honolulu", "04:07"},
                                     std::pair{"Asia/Tokyo", "23:07"}}) {
        SCOPED_TRACE(zone);
        tarnhollow::testing::EnvironmentScope variable("TZ", zone);
        EXPECT_EQ(Calendar::current().timeZone(), zone);
        // std::stoi stops at the colon, so "04:07" gives 4.
        EXPECT_EQ(Calendar::current().components(march5).hour, std::stoi(time));
        EXPECT_EQ(current.string(march5), time);
        EXPECT_EQ(clock.string(march5), "14:07");
    }
}

TEST(DateFormatter, TemplatesAndShortTimeByLocale) {
    auto us = Calendar::gregorian("en_US", "America/New_York");
    auto de = Calendar::gregorian("de_DE", "Europe/Berlin");
    // A template names the wanted fields, not their order or punctuation: "dMMM" puts the month
    // first in en_US and the day first, with a dot, in de_DE.
    EXPECT_EQ(DateFormatter::fromTemplate("dMMM", us).string(march5), "Mar 5");
    EXPECT_EQ(DateFormatter::fromTemplate("dMMMy", us).string(march5), "Mar 5, 2024");
    // U+202F is a narrow no-break space; comparing with an ordinary space would fail.
    EXPECT_EQ(DateFormatter::shortTime(us).string(march5), "9:07\u202FAM");
    EXPECT_EQ(DateFormatter::fromTemplate("dMMM", de).string(march5), "5. M\u00e4rz");
    EXPECT_EQ(DateFormatter::fromTemplate("dMMMy", de).string(march5), "5. M\u00e4rz 2024");
    EXPECT_EQ(DateFormatter::shortTime(de).string(march5), "15:07");
}

TEST(UUID, UpperCaseTextRoundTripsAndRandomIsVersion4) {
    auto id = UUID::random();
    auto text = id.uuidString();
    ASSERT_EQ(text.size(), 36u);
    // Eight digits, a dash, four digits and a dash come first, so index 14 opens the third group,
    // where the version digit stands.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(text.find_first_of("89AB", 19), std::string::npos);
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(UUID::parse(text), id);
    EXPECT_NE(UUID::random(), id);

    auto lower = UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // In turn: empty, without dashes, a digit that is not hexadecimal, one character too long, and
    // the right length with a dash one place early. A check of length alone would let the last one
    // through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"}) {
        EXPECT_FALSE(UUID::parse(bad)) << bad;
    }
}

TEST(DateFormatter, NumericDateFieldsFollowTheLocale) {
    using F = NumericDateFields;
    struct Case {
        const char* locale;
        F expected;
    };
    for (const auto& c : {Case{"en_US", F{{F::month, F::day, F::year}, "/"}},
                          Case{"de_DE", F{{F::day, F::month, F::year}, "."}},
                          Case{"en_GB", F{{F::day, F::month, F::year}, "/"}},
                          Case{"ja_JP", F{{F::year, F::month, F::day}, "/"}}}) {
        const auto fields = F::of(Calendar::gregorian(c.locale, "UTC"));
        EXPECT_EQ(fields.order, c.expected.order) << c.locale;
        EXPECT_EQ(fields.separator, c.expected.separator) << c.locale;
    }
}

}  // namespace
