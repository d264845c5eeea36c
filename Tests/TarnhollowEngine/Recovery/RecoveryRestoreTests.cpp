// Putting a record back on a fake workspace: who is unhidden, who is left
// alone, what is kept for later, and what the record file becomes.

#include <sys/wait.h>
#include <unistd.h>
#include "Support/ProcessHelpers.h"

#include <gtest/gtest.h>

#include "RecoveryFakes.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using recoverytest::RecoveryHooksFixture;
using HiddenApp = RecoveryRecord::HiddenApp;
using Browser = RecoveryRecord::Browser;
using recoverytest::thisBoot;
using tarnhollow::testing::deadPid;

class RecoveryRestore : public ::testing::Test {
protected:
    // The defaults describe an ordinary hidden, running app, so a test spells out only what
    // differs.
    void app(std::int32_t pid, std::optional<std::string> bundle, bool hidden = true, bool terminated = false) {
        fixture.workspace->add({.pid = pid, .bundleID = std::move(bundle), .hidden = hidden, .terminated = terminated});
    }

    // GoogleTest builds a new test object for each test, so the recorded requests, the browser
    // answers and the pause count start afresh.
    RecoveryHooksFixture fixture;
};

TEST_F(RecoveryRestore, UnhidesOnlyWhatIsStillTheSameHiddenApp) {
    app(501, "com.example.mail");
    app(502, "com.example.other");             // the pid went to another app
    app(503, std::nullopt);                    // hidden without a bundle identifier
    app(504, "com.example.notes", false);      // already visible
    app(505, "com.example.gone", true, true);  // terminated
    app(506, std::nullopt);                    // had one, now has none
    // No process has this pid any more, so there is nobody to unhide and the entry is dropped. The
    // live but unlisted pid below is kept instead.
    std::int32_t gone = deadPid();
    std::int32_t unknown = ::getpid();  // alive, but the workspace doesn't list it

    // The entries 0 and -3 are no process ids of an app. They must be dropped without a request
    // and without being kept.
    auto result = Recovery::unhide({{501, "com.example.mail"},
                                    {502, "com.example.mail"},
                                    {503, std::nullopt},
                                    {504, "com.example.notes"},
                                    {505, "com.example.gone"},
                                    {506, "com.example.x"},
                                    {gone, "com.example.y"},
                                    {unknown, "com.example.z"},
                                    {0, "a"},
                                    {-3, "b"}},
                                   1.5);

    // An app is asked only if its identifier equals the recorded one, and none against none counts
    // as equal, which lets 503 through. 506 fails because the record has an identifier and the app
    // has none.
    EXPECT_EQ(fixture.workspace->unhideRequests(), (std::vector<std::int32_t>{501, 503}));
    EXPECT_EQ(result.unhidden, 2);
    EXPECT_EQ(result.stillHidden, (std::vector<HiddenApp>{{unknown, "com.example.z"}}));
    EXPECT_EQ(fixture.pauses, 0);  // nothing to wait for
}

TEST_F(RecoveryRestore, AnAppThatStaysHiddenIsAskedTwiceThenKept) {
    app(501, "com.example.stubborn");
    app(502, "com.example.mail");
    // The fake still notes the request for 501 but leaves the app hidden.
    fixture.workspace->refuseUnhide(501);

    auto result = Recovery::unhide({{501, "com.example.stubborn"}, {502, "com.example.mail"}}, 1.5);

    // Once at first, once more after half the settle time.
    EXPECT_EQ(fixture.workspace->unhideRequests(), (std::vector<std::int32_t>{501, 502, 501}));
    // The count is of apps that were asked, not of apps seen to come back. So 501 is counted here
    // and also listed as still hidden, and its second request does not raise the count to 3.
    EXPECT_EQ(result.unhidden, 2);
    EXPECT_EQ(result.stillHidden, (std::vector<HiddenApp>{{501, "com.example.stubborn"}}));
    // A settle time of 1.5 is used up in 15 pauses, a tenth each. 501 stays hidden throughout, so
    // the wait runs to its end.
    EXPECT_EQ(fixture.pauses, 15);
}

TEST_F(RecoveryRestore, WithoutSettleTimeAppsAreCheckedOnce) {
    app(501, "com.example.stubborn");
    fixture.workspace->refuseUnhide(501);
    // With no settle time there is no halfway point for a second request, yet the app that stayed
    // hidden is still reported.
    auto result = Recovery::unhide({{501, "com.example.stubborn"}}, 0);
    EXPECT_EQ(fixture.workspace->unhideRequests().size(), 1u);
    EXPECT_EQ(result.stillHidden.size(), 1u);
    EXPECT_EQ(fixture.pauses, 0);
}

TEST_F(RecoveryRestore, PutsBackAppsAndBrowsersOfThisBoot) {
    app(501, "com.example.mail");
    app(601, "com.google.Chrome", false);
    app(602, "com.apple.Safari", false);
    app(603, "org.mozilla.firefox", false);  // entry says another browser
    // The answer is the number of windows the browser put back, and it feeds the summary. An empty
    // answer means the entry has to be kept.
    fixture.browserAnswers[601] = 3;
    fixture.browserAnswers[602] = std::nullopt;  // not answering
    std::int32_t unlisted = ::getpid();

    // The four pending entries each end differently: 602 is asked but silent, 603 now belongs to
    // another app, the unlisted pid is alive but can't be judged, and the dead pid is dropped.
    auto record = thisBoot({
        .ownerPID = 77,
        .hidden = {{501, "com.example.mail"}},
        .browser = Browser{.bundleID = "com.google.Chrome", .pid = 601, .chromium = true, .restore = {"1"}},
        .pending = {{.bundleID = "com.apple.Safari", .pid = 602, .keepMinimized = std::vector<std::string>{}},
                    {.bundleID = "com.brave.Browser", .pid = 603, .chromium = true},
                    {.bundleID = "com.vivaldi.Vivaldi", .pid = unlisted, .chromium = true},
                    {.bundleID = "com.operasoftware.Opera", .pid = deadPid(), .chromium = true}},
    });
    auto outcome = Recovery::restore(record, 1.5);

    EXPECT_FALSE(fixture.workspace->isHidden(501));
    // The record's own browser comes before the pending ones. 602 appears although it gave no
    // answer, while the mismatched, unlisted and dead pids lead to no call.
    EXPECT_EQ(fixture.restoreCalls, (std::vector<std::int32_t>{601, 602}));
    // The 3 windows all come from 601. The 2 kept entries are 602 and the unlisted pid.
    EXPECT_EQ(outcome.summary, "unhid 1 app(s), restored 3 browser window(s); 2 kept for later (not answering)");
    ASSERT_EQ(outcome.unfinished.size(), 2u);
    EXPECT_EQ(outcome.unfinished[0].pid, 602);
    EXPECT_EQ(outcome.unfinished[1].pid, unlisted);
    EXPECT_TRUE(outcome.unfinishedHidden.empty());
    EXPECT_FALSE(outcome.finished());
}

TEST_F(RecoveryRestore, TouchesNothingOfAnotherBoot) {
    app(501, "com.example.mail");
    app(601, "com.google.Chrome", false);
    // Pids and identifiers match the running apps exactly, so the boot fields alone must stop the
    // restore. After a restart the same pid can belong to an unrelated process.
    RecoveryRecord record{.ownerPID = 77,
                          .boot = 1000,
                          .bootSession = "an earlier boot",
                          .hidden = {{501, "com.example.mail"}},
                          .browser = Browser{.bundleID = "com.google.Chrome", .pid = 601, .chromium = true}};
    auto outcome = Recovery::restore(record, 1.5);
    EXPECT_TRUE(fixture.workspace->unhideRequests().empty());
    EXPECT_TRUE(fixture.restoreCalls.empty());
    // Comparing the whole outcome also shows that nothing is kept for later: a record of another
    // boot is finished, not postponed.
    EXPECT_EQ(outcome, (Recovery::Outcome{.summary = "unhid 0 app(s), restored 0 browser window(s)"}));
}

TEST_F(RecoveryRestore, NeverRunsTheDoNotDisturbShortcut) {
    // A shortcut name that would be dangerous as a command stays a name.
    auto record = thisBoot({.ownerPID = 77, .focusOff = "Focus\"; touch /tmp/owned; \""});
    auto outcome = Recovery::restore(record, 1.5);
    EXPECT_EQ(outcome.summary, "unhid 0 app(s), restored 0 browser window(s), couldn't turn Do Not Disturb off");
    // The shortcut that was not run is reported in the summary but does not keep the record open.
    // Otherwise such a record could never be cleared.
    EXPECT_TRUE(outcome.finished());
    EXPECT_FALSE(std::filesystem::exists("/tmp/owned"));
}

class RecoverySettle : public RecoveryRestore {
protected:
    tarnhollow::testing::TempDir temp;
    // Initialised from temp, so temp has to be declared first.
    std::string folder = temp.path().string();
};

TEST_F(RecoverySettle, ClearsARecordThatWentBackWhole) {
    app(501, "com.example.mail");
    auto record = thisBoot({.ownerPID = 77, .hidden = {{501, "com.example.mail"}}});
    // The file must exist before settling, or its absence afterwards would prove nothing.
    ASSERT_TRUE(Recovery::write(record, folder));
    EXPECT_TRUE(Recovery::settle(record, folder).finished());
    EXPECT_FALSE(std::filesystem::exists(Recovery::path(77, folder)));
}

TEST_F(RecoverySettle, RewritesTheLeftoversKeepingIdentityAndShortcut) {
    app(501, "com.example.stubborn");
    app(502, "com.example.mail");
    app(602, "com.apple.Safari", false);
    fixture.workspace->refuseUnhide(501);
    fixture.browserAnswers[602] = std::nullopt;
    // Two entries will fail, one hidden app and one browser, so both kinds of leftover pass
    // through the rewritten file.
    auto record = thisBoot({.ownerPID = 77,
                            .ownerStart = 123,
                            .hidden = {{501, "com.example.stubborn"}, {502, "com.example.mail"}},
                            .browser = Browser{.bundleID = "com.apple.Safari", .pid = 602},
                            .focusOff = "Focus Off"});
    ASSERT_TRUE(Recovery::write(record, folder));

    auto outcome = Recovery::settle(record, folder);
    EXPECT_EQ(outcome.summary,
              "unhid 2 app(s), restored 0 browser window(s), couldn't turn Do Not Disturb off; "
              "2 kept for later (not answering)");

    auto leftovers = Recovery::read(77, folder);
    ASSERT_TRUE(leftovers);
    // The silent browser has moved from browser to pending, and 502 is gone because it came back.
    // The boot fields are carried over unchanged, since a later restore would otherwise take the
    // leftovers for another boot's and touch nothing.
    EXPECT_EQ(*leftovers, (RecoveryRecord{.ownerPID = 77,
                                          .ownerStart = 123,
                                          .boot = record.boot,
                                          .bootSession = record.bootSession,
                                          .hidden = {{501, "com.example.stubborn"}},
                                          .pending = {Browser{.bundleID = "com.apple.Safari", .pid = 602}},
                                          .focusOff = "Focus Off"}));
}

}  // namespace
}  // namespace tarnhollow::engine
