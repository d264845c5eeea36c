// The update adapter: when it exists, how it reports progress, and how the
// session rule and the updater's refusals reach the core.
#include <gtest/gtest.h>

#include <cmath>

#include "AdapterFakes.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/LiveUpdates.h"
#include "TarnhollowApp/UpdateRehearsal.h"

using namespace tarnhollow::app;
using nlohmann::json;
using tarnhollow::app::apptest::RecordingEvents;
namespace core = tarnhollow::core;
namespace updater = tarnhollow::platform::updater;

namespace {

const char* key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

struct LiveUpdatesTest : ::testing::Test {
    tarnhollow::testing::TempDir temp;
    double clock = 1000;
    std::shared_ptr<RecordingEvents> receiver = std::make_shared<RecordingEvents>();
    std::vector<std::string> notes;

    std::shared_ptr<LiveUpdates> make(json info) {
        LiveUpdates::Options options;
        options.note = [this](const std::string& line) { notes.push_back(line); };
        options.post = [](std::function<void()> work) { work(); };
        options.now = [this] { return clock; };
        options.workFolder = temp / "work";
        auto updates = LiveUpdates::make(Bundle(temp.path(), std::move(info)), options);
        if (updates) updates->setEvents(receiver);
        return updates;
    }
    std::shared_ptr<LiveUpdates> make() {
        return make({{"SUFeedURL", "https://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", key}});
    }
    static updater::AppcastItem item() {
        updater::AppcastItem i;
        i.version = "200";
        i.displayVersion = "2.0";
        i.description = "- Faster";
        i.archiveURL = "https://updates.velmorra.io/2.0.tar.gz";
        return i;
    }
};

// A bundle without update settings is quietly without updates; one whose
// settings are half there or refused says why in the log.
TEST_F(LiveUpdatesTest, ExistsOnlyForAnHTTPSFeedWithAKey) {
    struct Case {
        json info;
        bool made;
        std::string note;  // none when empty
    };
    const std::string offBecause = "updates: off: ";
    const std::vector<Case> cases{
        {json::object(), false, ""},
        {{{"SUFeedURL", "http://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", key}},
         false,
         offBecause + "the feed (SUFeedURL) is not an https address"},
        {{{"SUFeedURL", "HTTPS://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", key}},
         false,
         offBecause + "the feed (SUFeedURL) is not an https address"},
        {{{"SUFeedURL", "https://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", ""}},
         false,
         offBecause + "the bundle names a feed (SUFeedURL) but no signing key (SUPublicEDKey)"},
        {{{"SUFeedURL", "https://updates.velmorra.io/appcast.xml"}},
         false,
         offBecause + "the bundle names a feed (SUFeedURL) but no signing key (SUPublicEDKey)"},
        {{{"SUFeedURL", 5}, {"SUPublicEDKey", key}},
         false,
         offBecause + "the bundle names a signing key (SUPublicEDKey) but no feed (SUFeedURL)"},
        {{{"SUFeedURL", "https://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", "c2hvcnQ="}},
         false,
         offBecause + "the updater refused its settings: The update key is not an Ed25519 key."},
        {{{"SUFeedURL", "https://build:secret@updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", key}},
         false,
         offBecause + "the updater refused its settings: The update feed's address may not carry a user name or "
                      "password."},
        {{{"SUFeedURL", "https://updates.velmorra.io/appcast.xml"}, {"SUPublicEDKey", key}}, true, ""},
    };
    for (const auto& c : cases) {
        notes.clear();
        EXPECT_EQ(make(c.info) != nullptr, c.made) << c.info.dump();
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note})
            << c.info.dump();
    }

    auto plain =
        make({{"SUFeedURL", "https://u.velmorra.io/a.xml"}, {"SUPublicEDKey", key}, {"TNUpdateAwaySeconds", "300"}});
    EXPECT_EQ(plain->awayBeforeInstall(), 120);
    EXPECT_EQ(plain->currentVersion(), "?");
    auto set = make({{"SUFeedURL", "https://u.velmorra.io/a.xml"},
                     {"SUPublicEDKey", key},
                     {"TNUpdateAwaySeconds", 300},
                     {"CFBundleShortVersionString", "1.4"}});
    EXPECT_EQ(set->awayBeforeInstall(), 300);
    EXPECT_EQ(set->currentVersion(), "1.4");
}

TEST_F(LiveUpdatesTest, ProgressIsThrottledToSteps) {
    auto updates = make();
    updates->showUpdateFound(item(), {}, [](updater::Choice) {});
    updates->showDownloadInitiated();
    updates->showDownloadExpectedLength(1000);
    updates->showDownloadReceived(300);  // 0.255
    updates->showDownloadReceived(10);   // 0.2635: under a step, too soon
    updates->showDownloadReceived(10);   // 0.272
    clock += 5;
    updates->showDownloadReceived(0);  // standing still for 5 s
    updates->showExtractionStarted();
    updates->showExtractionProgress(-1);
    updates->showExtractionProgress(2.0);
    auto fractions = receiver->fractions();
    ASSERT_EQ(fractions.size(), 7u);
    const std::vector<double> expected{0, 0.255, 0.272, 0.272, 0.85, 1.0};  // -1 gives 0.85 again: no step
    EXPECT_FALSE(fractions[0]);
    for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_NEAR(*fractions[i], expected[i - 1], 1e-9) << i;
}

TEST_F(LiveUpdatesTest, UnknownLengthReportsAtMostEveryFiveSeconds) {
    auto updates = make();
    updates->showUpdateFound(item(), {}, [](updater::Choice) {});
    updates->showDownloadInitiated();
    updates->showDownloadReceived(100);
    clock += 4.9;
    updates->showDownloadReceived(100);
    clock += 0.1;
    updates->showDownloadReceived(100);
    EXPECT_EQ(receiver->fractions(), (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
}

TEST_F(LiveUpdatesTest, TheSessionRuleHoldsChecksAndFoundUpdates) {
    auto updates = make();
    receiver->mayCheck = false;
    auto refusal = updates->mayPerformCheck(updater::CheckKind::background);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, LiveUpdates::checkRefused);
    EXPECT_FALSE(updates->mayPerformCheck(updater::CheckKind::user));

    auto held = updates->shouldProceed(item(), updater::CheckKind::user);
    ASSERT_TRUE(held);
    EXPECT_TRUE(LiveUpdates::isSessionDeferral(updater::Error::updater(1, "x").causedBy(*held)));
    ASSERT_EQ(receiver->found.size(), 1u);
    EXPECT_TRUE(receiver->found[0].second);
    EXPECT_EQ(receiver->found[0].first.notes, std::vector<std::string>{"Faster"});

    // The refusal coming back as an error is no failure.
    updates->showUpdaterError(*held, [] {});
    updates->didAbort(*held);
    EXPECT_TRUE(receiver->events.empty());
}

TEST_F(LiveUpdatesTest, ErrorsBecomeCheckOrUpdateFailures) {
    auto updates = make();
    updates->showUserInitiatedCheck();
    updates->showUpdaterError(updater::Error::updater(updater::Error::downloadFailed, "x")
                                  .causedBy(updater::Error::network(updater::Error::cannotConnectToHost, "y")),
                              [] {});
    updates->showUpdateFound(item(), {}, [](updater::Choice) {});
    updates->showDownloadInitiated();
    updates->showUpdaterError(updater::Error::updater(updater::Error::signatureFailed, "bad"), [] {});
    ASSERT_EQ(receiver->events.size(), 4u);
    EXPECT_EQ(receiver->events[1], core::UpdateEvent(core::UpdateEvent::CheckFailed{core::UpdateFailure::offline}));
    EXPECT_EQ(receiver->events[3], core::UpdateEvent(core::UpdateEvent::Failed{core::UpdateFailure::securityCheck}));
}

TEST_F(LiveUpdatesTest, InstallNowRunsAHeldReplyOnce) {
    auto updates = make();
    EXPECT_FALSE(updates->installNow());
    int installs = 0;
    updates->showUpdateFound(item(), {}, [](updater::Choice) {});
    updates->showReadyToInstallAndRelaunch([&](updater::Choice choice) {
        if (choice == updater::Choice::install) ++installs;
    });
    EXPECT_EQ(receiver->events.back(),
              core::UpdateEvent(core::UpdateEvent::Ready{core::UpdateOffer::reading("2.0", "- Faster", false)}));
    EXPECT_TRUE(updates->installNow());
    EXPECT_FALSE(updates->installNow());
    EXPECT_EQ(installs, 1);

    // A dismissal while an install at once is held reports no cancellation.
    updates->willInstallUpdateOnQuit(item(), [] {});
    const auto before = receiver->events.size();
    updates->dismissUpdateInstallation();
    EXPECT_EQ(receiver->events.size(), before);
}

TEST(UpdateRehearsal, RunsOnlyWhenTheBuildAsksForIt) {
    EXPECT_FALSE(UpdateRehearsal::wanted(Bundle({}, {{"TNUpdateRehearseWindow", true}})));
    EXPECT_FALSE(UpdateRehearsal::wanted(Bundle({}, {{"TNUpdateAwaySeconds", 5}})));
    EXPECT_FALSE(UpdateRehearsal::wanted(Bundle({}, {{"TNUpdateAwaySeconds", 5}, {"TNUpdateRehearseWindow", "yes"}})));
    EXPECT_TRUE(UpdateRehearsal::wanted(Bundle({}, {{"TNUpdateAwaySeconds", "x"}, {"TNUpdateRehearseWindow", true}})));
}

}  // namespace
