// Usage-count events: names, parameters, buckets and mappings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TarnhollowCore/Services/Telemetry.h"

using namespace tarnhollow::core;
using Params = std::map<std::string, std::string>;

namespace {

TEST(TelemetryEvent, WritesEachEventsParameters) {
    using E = TelemetryEvent;
    // Fields left alone here keep their defaults, and the expected map shows that they are still
    // written: zero counts appear as "0" and are not left out.
    SessionStart start;
    start.plannedMinutes = 25;
    start.counts.apps = 1;
    start.browsers = {TelemetryBrowser::chrome, TelemetryBrowser::safari};
    start.allowedApps = 2;
    start.startMs = 340;
    // The chosen weekdays do not reach the event; the repeat is written just as "custom".
    CustomRepeat everyMonday;
    everyMonday.weekdays = {2};
    struct Case {
        E event;
        const char* name;
        Params parameters;
    };
    // An empty optional leaves its key out altogether, as with the phase of the first crash, while
    // a value of none is written. Texts need not match the names in code: onBreak is sent as
    // "break" and a tour ended with false as "skipped". Numbers pass through as they are, even the
    // -4.
    const std::vector<Case> cases{
        {E{E::AppLaunched{true, 812}}, "app.launched", {{"launch", "atLogin"}, {"launchMs", "812"}}},
        {E{E::AppCrashed{CrashKind::crash, std::nullopt, ExceptionType::badAccess}},
         "app.crashed",
         {{"kind", "crash"}, {"exceptionType", "EXC_BAD_ACCESS"}}},
        {E{E::AppCrashed{CrashKind::watchdogKill, CrashPhase::onBreak, ExceptionType::none}},
         "app.crashed",
         {{"kind", "watchdogKill"}, {"phase", "break"}, {"exceptionType", "none"}}},
        {E{E::ErrorHandled{ErrorArea::update, ErrorCode::securityCheck, std::nullopt, true}},
         "error.handled",
         {{"area", "update"}, {"code", "securityCheck"}, {"recovered", "true"}}},
        {E{E::SheetClosed{secondsOpen(10), -4}}, "sheet.closed", {{"secondsOpen", "10-30"}, {"picked", "-4"}}},
        {E{E::SessionStarted{start}},
         "session.started",
         {{"plannedMinutes", "25"},
          {"exitMode", "easy"},
          {"apps", "1"},
          {"windows", "0"},
          {"tabs", "0"},
          {"wholeBrowsers", "0"},
          {"savedPages", "0"},
          {"browsers", "chrome,safari"},
          {"fromReservation", "false"},
          {"allowedAppsCount", "2"},
          {"backdrop", "liquid"},
          {"startMs", "340"}}},
        {E{E::ReservationChanged{ReservationAction::removed, ReservationRepeat::custom(everyMonday), ExitMode::typing,
                                 50}},
         "reservation.changed",
         {{"action", "removed"}, {"repeat", "custom"}, {"exitMode", "typing"}, {"minutes", "50"}}},
        {E{E::TourStepShown{TourStep::menuBar, 7}}, "tour.step", {{"step", "menuBar"}, {"secondsOnPrevious", "7"}}},
        {E{E::TourEnded{false, TourStep::limits, 90}},
         "tour.ended",
         {{"ended", "skipped"}, {"lastStep", "limits"}, {"totalSeconds", "90"}}},
        {E{E::SettingChanged{SettingChange::of(SettingChange::Kind::allowSkip)}},
         "setting.changed",
         {{"setting", "allowSkip"}}},
        {E{E::SettingChanged{SettingChange::autoUpdate(false)}},
         "setting.changed",
         {{"setting", "autoUpdate"}, {"value", "false"}}},
        {E{E::FeedbackSent{FeedbackKind::bug, std::nullopt, true}},
         "feedback.sent",
         {{"kind", "bug"}, {"diagnosticsIncluded", "true"}}},
        {E{E::ConsentChanged{ConsentFrom::updateCard}}, "consent.changed", {{"consent", "on"}, {"from", "updateCard"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.event.name()), c.name);
        // The whole map is compared, so a parameter too many fails just like a missing or wrong
        // one.
        EXPECT_EQ(c.event.parameters(), c.parameters) << c.name;
    }
}

TEST(TelemetryEvent, NamesReadBackOnlyExactly) {
    EXPECT_EQ(telemetryEventName("session.startBlocked"), TelemetryEvent::Name::sessionStartBlocked);
    // The beginning of a valid name is not enough, and the next line shows that the name used in
    // code is not accepted either.
    EXPECT_EQ(telemetryEventName("session.start"), std::nullopt);
    EXPECT_EQ(telemetryEventName("appLaunched"), std::nullopt);
    EXPECT_EQ(rawValue(TelemetryEvent::allNames.back()), "consent.changed");
    EXPECT_EQ(telemetryValue<ErrorArea>("signIn"), ErrorArea::signIn);
    // The text of this phase is "break", so its name in code does not read back.
    EXPECT_EQ(telemetryValue<CrashPhase>("onBreak"), std::nullopt);
}

TEST(TelemetryBuckets, SplitAtTheirBounds) {
    // Each bucket includes its lower bound: 9.9 is below 10, and 10 already belongs to 10-30. NaN
    // compares false with every number, so it ends in the last bucket and needs a defined result
    // here.
    const std::vector<std::pair<double, const char*>> open{
        {9.9, "<10"}, {10, "10-30"}, {299.9, "60-300"}, {300, "300+"}, {NAN, "300+"}};
    for (auto [seconds, text] : open) EXPECT_EQ(rawValue(secondsOpen(seconds)), text) << seconds;
    // Day buckets include both ends, so 7 is still 2-7 and 8 starts the next. A negative age, as
    // after the clock was set back, counts as 0.
    const std::vector<std::pair<std::int64_t, const char*>> days{{-3, "0"},  {0, "0"},    {1, "1"},     {2, "2-7"},
                                                                 {7, "2-7"}, {8, "8-30"}, {30, "8-30"}, {31, "31+"}};
    for (auto [count, text] : days) EXPECT_EQ(rawValue(daysSinceInstall(count)), text) << count;
    EXPECT_EQ(TelemetryContext{DaysSinceInstall::week}.parameters(), (Params{{"daysSinceInstall", "2-7"}}));
}

TEST(TelemetryMappings, BrowsersAndExceptions) {
    // Ids match whatever their case. Chrome's variants count as Chrome through their common
    // beginning, whereas Arc must match in full, so its beta falls to other.
    const std::vector<std::pair<const char*, TelemetryBrowser>> browsers{
        {"COM.APPLE.SAFARI", TelemetryBrowser::safari},
        {"COMPANY.THEBROWSER.BROWSER", TelemetryBrowser::arc},
        {"company.thebrowser.browser.beta", TelemetryBrowser::other},
        {"com.google.Chrome.canary", TelemetryBrowser::chrome},
        {"", TelemetryBrowser::other}};
    for (auto [id, family] : browsers) EXPECT_EQ(telemetryBrowser(id), family) << id;
    EXPECT_EQ(rawValue(exceptionType(std::nullopt)), "none");
    // A number outside the known ones is other, which is kept apart from none, the result when
    // there was no number at all.
    for (std::int64_t other : {0, 5, 13, -1}) EXPECT_EQ(exceptionType(other), ExceptionType::other);
    EXPECT_EQ(rawValue(exceptionType(6)), "EXC_BREAKPOINT");
    EXPECT_EQ(rawValue(exceptionType(12)), "EXC_GUARD");
}

TEST(TelemetryMappings, TargetCountsReadCasesTabsAndPages) {
    using namespace tarnhollow::core::testing;
    auto win = window(chrome(), 10, 1, {tab(1, "a"), tab(2, "b")});
    std::vector<PlanTarget> targets{
        PlanTarget::app(app("com.x", "X")),
        PlanTarget::browserTabs(win, {ChosenTab{}, ChosenTab{}}),
        PlanTarget::browserWindow(win),
        PlanTarget::browserWhole(safari()),
        PlanTarget::browserPages(firefox(), {SavedPage{}, SavedPage{}, SavedPage{}}),
    };
    // Chosen tabs count as 2 tabs and also as 1 window, so with the whole window there are 2
    // windows. The whole window adds none of its own tabs, and saved pages count only as pages:
    // the 1 whole browser is Safari.
    TargetCounts counts(targets);
    EXPECT_EQ(counts.apps, 1);
    EXPECT_EQ(counts.windows, 2);
    EXPECT_EQ(counts.tabs, 2);
    EXPECT_EQ(counts.wholeBrowsers, 1);
    EXPECT_EQ(counts.savedPages, 3);
}

}  // namespace
