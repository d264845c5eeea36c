// The usage-count centre: consent, the install identifier, sending, the
// deletion request and the counting of crash and hang reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestDoubles.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "ViewWatch.h"

using namespace tarnhollow::core;
using tarnhollow::core::testing::FakeTelemetryService;
using tarnhollow::core::testing::ViewWatch;
using tarnhollow::platform::foundation::Date;
using tarnhollow::platform::foundation::UUID;

namespace {

// Supplies a centre with a settable clock, a recording service and a list of what was saved. The
// clock reads the fixture's own field, so a test that moves it also moves the time of a centre
// made earlier.
struct TelemetryCenterTest : ::testing::Test {
    Date now{700'000'000};
    std::shared_ptr<FakeTelemetryService> service = std::make_shared<FakeTelemetryService>();
    std::vector<TelemetryPreferences> saves;

    std::unique_ptr<TelemetryCenter> make(TelemetryPreferences preferences = {}, bool withService = true) {
        auto center =
            std::make_unique<TelemetryCenter>(preferences, withService ? service : nullptr, [this] { return now; });
        // True tells the centre that the save went through. A test that needs a refusal puts its
        // own function here after make.
        center->save = [this](const TelemetryPreferences& p) {
            saves.push_back(p);
            return true;
        };
        return center;
    }
    static TelemetryEvent anyEvent() { return TelemetryEvent{TelemetryEvent::ReservationFired{}}; }
};

TEST_F(TelemetryCenterTest, ConsentMakesAnIdentifierAndCountsOnlyNewlyGiven) {
    auto center = make();
    center->set(false, ConsentFrom::tour);  // never asked: one save, asked now true
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves.back().asked);
    center->set(false, ConsentFrom::tour);  // already off and asked: nothing
    EXPECT_EQ(saves.size(), 1u);

    // The first yes makes the identifier and sets the report mark to the current time, so that
    // reports from before the consent are not counted later. The event already goes out under the
    // new identifier.
    center->set(true, ConsentFrom::settings);
    ASSERT_TRUE(center->installID());
    EXPECT_EQ(center->preferences().reportsSeenUntil, now);
    ASSERT_EQ(service->sent.size(), 1u);
    EXPECT_EQ(service->sent[0].first.name, "consent.changed");
    EXPECT_EQ(service->sent[0].first.parameters.at("from"), "settings");
    EXPECT_EQ(service->sent[0].second, *center->installID());

    center->set(true, ConsentFrom::settings);  // a repeated yes changes nothing
    // One save for the first no and one for the yes; the two repeated answers added none.
    EXPECT_EQ(saves.size(), 2u);
    EXPECT_EQ(service->sent.size(), 1u);
}

TEST_F(TelemetryCenterTest, StoredOnWithoutIdentifierSendsNothingUntilAYes) {
    // The values are, in order: counts on, already asked, identifier, first launch and the mark up
    // to which reports were seen.
    auto center = make(TelemetryPreferences{true, true, std::nullopt, std::nullopt, std::nullopt});
    center->record(anyEvent());
    EXPECT_TRUE(service->sent.empty());
    center->set(true, ConsentFrom::tour);  // identifier made, but counts were already on: no event
    EXPECT_TRUE(center->installID());
    EXPECT_TRUE(service->sent.empty());
    // The mark is set when counts go from off to on. Here they were on already, so making the
    // identifier leaves it empty.
    EXPECT_FALSE(center->preferences().reportsSeenUntil);
}

TEST_F(TelemetryCenterTest, RecordAddsInstallAgeAndNeedsAConfiguredService) {
    const UUID id = UUID::random();
    // One second short of a full day (86,400 seconds), so the age is still 0. Moving the clock on
    // by 1 completes the day and gives 1.
    auto center = make(TelemetryPreferences{true, true, id, now - 86399, std::nullopt});
    center->record(anyEvent());
    ASSERT_EQ(service->sent.size(), 1u);
    EXPECT_EQ(service->sent[0].first.parameters.at("daysSinceInstall"), "0");
    now = now + 1;
    center->record(anyEvent());
    EXPECT_EQ(service->sent[1].first.parameters.at("daysSinceInstall"), "1");

    // Consent and identifier are still there, but an unconfigured service stops sending, and so
    // does having no service in the last part of the test.
    service->configured = false;
    center->record(anyEvent());
    EXPECT_EQ(service->sent.size(), 2u);
    EXPECT_FALSE(center->canSend());
    auto without = make(TelemetryPreferences{true, true, id, std::nullopt, std::nullopt}, false);
    without->record(anyEvent());
    EXPECT_EQ(service->sent.size(), 2u);
}

TEST_F(TelemetryCenterTest, DeletionRotatesTheIdentifierOnlyWhenTheDraftOpened) {
    const UUID id = UUID::random();
    auto center = make(TelemetryPreferences{true, true, id, now, std::nullopt});

    // When no draft opens, nothing may rotate: a new identifier would leave the user unable to
    // name the data to be deleted. The old one stays in use and nothing is saved.
    service->draftOpens = false;
    EXPECT_FALSE(center->deleteMyData());
    EXPECT_EQ(center->installID(), id);
    EXPECT_FALSE(center->deletedID());
    // The identifier to quote, since no e-mail went out.
    EXPECT_EQ(center->unsentDeletionID(), id);
    EXPECT_TRUE(saves.empty());

    service->draftOpens = true;
    EXPECT_TRUE(center->deleteMyData());
    // The request must carry the old identifier, because the earlier counts were sent under it.
    // Only afterwards is it replaced, and later events use the new one.
    EXPECT_EQ(service->deletions.back(), id);
    EXPECT_EQ(center->deletedID(), id);
    EXPECT_FALSE(center->unsentDeletionID());
    ASSERT_TRUE(center->installID());
    EXPECT_NE(*center->installID(), id);
    center->record(anyEvent());
    EXPECT_EQ(service->sent.back().second, *center->installID());

    // Switching off forgets both identifiers, the current one and the deleted one.
    center->set(false, ConsentFrom::settings);
    EXPECT_FALSE(center->deletedID());
    EXPECT_FALSE(center->installID());

    // Without an identifier there is nothing to ask for, so the service is not called. The 2
    // recorded requests are the failed and the successful one above.
    auto none = make(TelemetryPreferences{true, true, std::nullopt, now, std::nullopt});
    EXPECT_FALSE(none->deleteMyData());
    EXPECT_EQ(service->deletions.size(), 2u);
}

TEST_F(TelemetryCenterTest, ARefusedSaveLeavesTheConsentAsSaved) {
    auto center = make(TelemetryPreferences{true, true, UUID::random(), now, std::nullopt});
    const auto saved = center->preferences();
    // A consent that could not be stored must not take effect in memory either, or the next launch
    // would disagree with this one. The same call succeeds once saving works again.
    center->save = [](const TelemetryPreferences&) { return false; };
    center->set(false, ConsentFrom::settings);
    EXPECT_EQ(center->preferences(), saved);
    EXPECT_TRUE(center->isOn());
    center->save = [](const TelemetryPreferences&) { return true; };
    center->set(false, ConsentFrom::settings);
    EXPECT_FALSE(center->isOn());
}

TEST_F(TelemetryCenterTest, BeginKeepsAnExistingFirstLaunch) {
    auto fresh = make();
    fresh->begin();
    EXPECT_EQ(fresh->preferences().firstLaunch, now);
    // Drops what the fresh centre saved, so that the check below sees only the second centre.
    saves.clear();
    auto old = make(TelemetryPreferences{false, false, std::nullopt, now - 5, std::nullopt});
    old->begin();
    EXPECT_TRUE(saves.empty());
}

CrashReport report(std::string name, Date date, std::string contents = {}) {
    return CrashReport{std::move(name), date, std::vector<std::uint8_t>(contents.begin(), contents.end())};
}

TEST_F(TelemetryCenterTest, ReportKindsByName) {
    struct Case {
        const char* name;
        std::string contents;
        std::optional<TelemetryEvent::AppCrashed> expected;
    };
    using A = TelemetryEvent::AppCrashed;
    // The name decides the kind and the contents only refine a crash. "crash" wins over "hang"
    // when a name has both, a hang sample without a number counts as a watchdog kill, and one
    // ending in -2 as a hang. The exception number is cut to an integer, so 6.7 reads as 6, a
    // breakpoint. Missing or unreadable data still counts as a crash, with type none. CPU and disk
    // reports give no event.
    const std::vector<Case> cases{
        {"20260101-120000-hang-sample.txt", "", A{CrashKind::watchdogKill, CrashPhase::session, ExceptionType::none}},
        {"20260101-120000-hang-sample-2.txt", "", A{CrashKind::hang, std::nullopt, ExceptionType::none}},
        {"20260101-120000-crash-hang.json", R"({"crashDiagnostics":[{"diagnosticMetaData":{"exceptionType":1}}]})",
         A{CrashKind::crash, std::nullopt, ExceptionType::badAccess}},
        {"20260101-120000-crash.json", R"({"crashDiagnostics":[{"diagnosticMetaData":{"exceptionType":6.7}}]})",
         A{CrashKind::crash, std::nullopt, ExceptionType::breakpoint}},
        {"20260101-120000-crash.json", R"({"crashDiagnostics":[]})",
         A{CrashKind::crash, std::nullopt, ExceptionType::none}},
        {"20260101-120000-crash.json", R"({"crashDiagnostics":[{"other":1}]})",
         A{CrashKind::crash, std::nullopt, ExceptionType::none}},
        {"20260101-120000-crash.json", "not json", A{CrashKind::crash, std::nullopt, ExceptionType::none}},
        {"20260101-120000-hang.json", "", A{CrashKind::hang, std::nullopt, ExceptionType::none}},
        {"20260101-120000-cpu.json", "", std::nullopt},
        {"20260101-120000-disk.json", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto event = report(c.name, now, c.contents).event();
        if (!c.expected) {
            EXPECT_FALSE(event) << c.name;
            continue;
        }
        ASSERT_TRUE(event) << c.name;
        EXPECT_EQ(*event->as<A>(), *c.expected) << c.name;
    }
}

TEST_F(TelemetryCenterTest, CountsNewReportsOnceOldestFirst) {
    const Date seen = now - 100;
    auto center = make(TelemetryPreferences{true, true, UUID::random(), seen, seen});
    int reads = 0;
    // Returns the reports unsorted and includes one dated exactly at the mark. That one must not
    // be counted, so the bound is exclusive; the others are sent by date, the crash at +10 before
    // the hang at +30.
    auto reader = [&](Date since) {
        ++reads;
        EXPECT_EQ(since, seen);
        return std::vector<CrashReport>{report("c-hang.json", seen + 30), report("b-cpu.json", seen + 40),
                                        report("a-crash.json", seen + 10), report("old-hang.json", seen)};
    };
    center->count(reader);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(service->sent.size(), 2u);
    EXPECT_EQ(service->sent[0].first.parameters.at("kind"), "crash");
    EXPECT_EQ(service->sent[1].first.parameters.at("kind"), "hang");
    EXPECT_EQ(center->preferences().reportsSeenUntil, seen + 40);  // the uncounted cpu report moves it too

    // With counts off, or with no mark to start from, the reader is not even called, so reads
    // stays at 1.
    auto off = make(TelemetryPreferences{false, true, std::nullopt, seen, seen});
    off->count(reader);
    auto unseen = make(TelemetryPreferences{true, true, UUID::random(), seen, std::nullopt});
    unseen->count(reader);
    EXPECT_EQ(reads, 1);
}

TEST_F(TelemetryCenterTest, AViewReadingTheCentreSeesEveryChangeItTells) {
    auto center = make(TelemetryPreferences{true, true, UUID::random(), now, std::nullopt});
    // Reads the two values that the steps below change: deletion sets deletedID, and switching off
    // changes isOn and clears deletedID again. That explains why at least 2 changes must be told.
    ViewWatch watch(*center, [&] {
        (void)center->isOn();
        (void)center->deletedID();
    });
    service->draftOpens = true;
    EXPECT_TRUE(center->deleteMyData());
    center->set(false, ConsentFrom::settings);
    EXPECT_GE(watch.told.size(), 2u);
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
}

}  // namespace
