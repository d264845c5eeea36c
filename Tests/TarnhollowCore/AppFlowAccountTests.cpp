// The account as the root flow reaches it: the settings row's way into the
// panel, the refresh after launch, and the real panel model wired in through
// its port.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppFlowFixture.h"
#include "TarnhollowCore/Flow/AccountFlow.h"

namespace tarnhollow::testing::flow {
namespace {

using Phase = AppFlow::Phase;

long refreshes(const std::vector<std::string>& calls) { return std::ranges::count(calls, std::string("refresh")); }

TEST(AppFlowAccount, OpenAccountGoesWhereTheAppStands) {
    struct Case {
        const char* name;
        bool sheet;
        bool window;
        bool tour;
        bool feedback;
        bool service;
        std::vector<std::string> calls;  // of the panel port
    };
    const std::vector<Case> cases{
        {"over the sheet", true, false, false, false, true, {"openForm"}},
        {"idle window", false, true, false, false, true, {"open", "origin"}},
        {"window while the sheet is up", true, true, false, false, true, {"openForm"}},
        {"nothing shown", false, false, false, false, true, {}},
        {"tour runs", false, true, true, false, true, {}},
        {"feedback open", true, false, false, true, true, {}},
        {"no account offered", true, false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        f.feedback = std::make_shared<FakeFeedback>();
        if (c.service) {
            f.accountService = std::make_shared<FakeAccountService>();
            f.accountService->offered = {IdentityProvider::google};
        }
        f.make();
        if (c.tour) f.flow->startTourIfNeeded();
        if (c.window) f.flow->openWindow(WindowPage::settings);
        if (c.sheet) f.openSheet();
        if (c.feedback) f.flow->openFeedback(std::nullopt);
        ASSERT_EQ(f.flow->phase() == Phase::sheet, c.sheet);
        ASSERT_EQ(f.flow->window().isOpen(), c.window);
        ASSERT_EQ(f.flow->tour().has_value(), c.tour);
        ASSERT_EQ(f.flow->feedback().has_value(), c.feedback);
        f.account->calls.clear();
        f.flow->preview(BackdropKind::liquid);
        f.flow->sheet().setPanelOpen(true);

        f.flow->openAccount(AccountOrigin::settings);

        EXPECT_EQ(f.account->calls, c.calls);
        const bool opened = !c.calls.empty();
        // An opened panel closes the full-screen preview and the tab panel.
        EXPECT_EQ(f.flow->fullScreenPreview().has_value(), !opened);
        EXPECT_EQ(f.flow->sheet().panelOpen(), !opened);
        if (c.window) {
            EXPECT_EQ(f.flow->window().page(), c.calls.size() == 2 ? WindowPage::account : WindowPage::settings);
        }
        EXPECT_EQ(f.flow->accountOverSheet(), c.calls == std::vector<std::string>{"openForm"});
    }
}

TEST(AppFlowAccount, LaunchRefreshesTheAccountOnceTenSecondsLater) {
    FlowFixture f;
    f.make();
    f.flow->appLaunched(true, 900);
    f.advance(9.5);
    EXPECT_EQ(refreshes(f.account->calls), 0);
    f.advance(0.5);
    EXPECT_EQ(refreshes(f.account->calls), 1);
    f.advance(60);
    EXPECT_EQ(refreshes(f.account->calls), 1);

    // A flow that is gone by then refreshes nothing.
    FlowFixture gone;
    gone.make();
    gone.flow->appLaunched(true, 900);
    gone.flow.reset();
    gone.advance(10);
    EXPECT_EQ(refreshes(gone.account->calls), 0);
}

// The real panel model behind its port: the kept account, the refresh on
// opening and after launch, and a failed sign-in counted by the flow.
TEST(AppFlowAccount, PanelModelWiredThroughItsPort) {
    FlowFixture f;
    f.accountService = std::make_shared<FakeAccountService>();
    f.accountService->offered = {IdentityProvider::google};
    f.accountService->kept = Account{"a1", "Mara Quill", "mara@example.org",      false, SignInProvider::google,
                                     true, false,        {SignInProvider::google}};
    auto model = AccountFlow::create(f.accountService);
    f.flow = AppFlow::create(
        f.services(), {},
        AppFlow::Neighbours{f.reservations, f.updates, f.usage, {}, std::make_shared<AccountPanelPort>(model)});
    EXPECT_EQ(model->account(), f.accountService->kept);

    f.openSheet();
    f.flow->openAccount(AccountOrigin::settings);
    settle();
    ASSERT_TRUE(model->accountPanel());
    EXPECT_EQ(model->accountPanel()->stage, AccountFlow::Stage::signedIn());
    EXPECT_TRUE(f.flow->accountOverSheet());
    // The refresh failed: the account stays.
    EXPECT_EQ(f.accountService->calls, std::vector<std::string>{"refresh"});
    EXPECT_TRUE(model->account());

    f.flow->appLaunched(true, 900);
    f.advance(10);
    EXPECT_EQ(refreshes(f.accountService->calls), 2);

    model->signOut();
    model->signIn(IdentityProvider::google);
    settle();
    EXPECT_EQ(model->accountPanel()->stage, AccountFlow::Stage::pick());
    EXPECT_EQ(
        f.usage->all<TelemetryEvent::ErrorHandled>(),
        (std::vector<TelemetryEvent::ErrorHandled>{{ErrorArea::signIn, ErrorCode::offline, std::nullopt, false}}));

    // Escape over the sheet steps back through the panel, which closes it.
    f.flow->accountBack();
    EXPECT_FALSE(model->accountPanel());
    EXPECT_FALSE(f.flow->accountOverSheet());
}

}  // namespace
}  // namespace tarnhollow::testing::flow
