// The permission and pre-launch cards over the real flow: a start that needs
// Chrome's permission walks through its steps (the request answered through
// the fake permission store), Back returns to the sheet, the facts unfold;
// a Chrome running twice is quit from the check, which then starts.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Sheet/PermissionViews.h"
#include "TarnhollowUI/Sheet/SheetViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace PromptCopy = core::Copy;
using Phase = core::AppFlow::Phase;

// Drives the permission and pre-launch cards through a flow whose outside answers come from fakes.
// A test first sets what the fake will report, then presses start, then mounts the card for the
// phase the flow has reached. Requests stay pending until the test opens their answers, so the
// waiting state can be looked at in between. What the person would notice is read from the card,
// and whether a session began is read from the launcher's plans.
struct PromptScene : SheetScene {
    // Chrome's window picked and start pressed, with Chrome's permission
    // not asked yet.
    PromptScene() {
        f.permissions->states["com.google.Chrome"] = core::BrowserAccess::notDetermined;
        sheet().togglePick(SheetScene::chrome7);
        flow().start();
        redraw();
        mount(PermissionView(shared()), {400, 900});
        finish();
    }
};

TEST(PermissionCard, WalksThroughTheRequestToTheStart) {
    PromptScene s;
    // The rest of the test reads the permission card, so it stops here if the start did not lead
    // to it.
    ASSERT_EQ(s.flow().phase(), Phase::permission);
    EXPECT_TRUE(s.shows(PromptCopy::letUse("Chrome")));
    EXPECT_TRUE(s.driver->element("permission-status").dump().find(PromptCopy::notSetUp) != std::string::npos);
    EXPECT_FALSE(s.has("open-settings"));
    EXPECT_TRUE(s.enabled("permission-primary"));

    // The request is now out and unanswered. The card says so and its primary button is off, which
    // keeps a second click from asking again.
    s.click("permission-primary");
    s.finish();
    EXPECT_TRUE(s.driver->element("permission-status").dump().find(PromptCopy::waiting) != std::string::npos);
    EXPECT_FALSE(s.enabled("permission-primary"));
    EXPECT_EQ(s.f.permissions->requested, std::vector<std::string>{"com.google.Chrome"});

    // Releases the waiting request with a refusal. Only now does the card offer Open Settings,
    // which was absent at the start.
    s.f.permissions->answers.open(core::BrowserAccess::denied);
    s.finish();
    EXPECT_TRUE(s.driver->element("permission-status").dump().find(PromptCopy::notAllowed) != std::string::npos);
    EXPECT_TRUE(s.shows("Turn on Tarnhollow under Automation."));
    s.driver->press("open-settings");
    EXPECT_EQ(s.f.permissions->settingsOpened, std::vector<std::string>{"com.google.Chrome"});

    // Changes the stored state directly, as when the person allows it in System Settings. The card
    // learns of it through the next click on the primary button.
    s.f.permissions->states["com.google.Chrome"] = core::BrowserAccess::granted;
    s.click("permission-primary");  // Check again
    s.finish();
    EXPECT_TRUE(s.driver->element("permission-status").dump().find(PromptCopy::allowed) != std::string::npos);
    EXPECT_NE(s.driver->element("permission-primary").dump().find("Start session"), std::string::npos);
    // Open Settings has gone from between the buttons: the primary one is
    // laid out inside the card and takes a click.
    EXPECT_LE(s.driver->frame("permission-primary").maxX(), s.driver->frame("permission").maxX());
    // The same button has served as request, as check again and now as start, so its meaning
    // depends on the state the card has reached.
    s.click("permission-primary");
    s.redraw();
    EXPECT_FALSE(s.f.launcher->plans.empty()) << "the granted prompt started the session";
}

TEST(PermissionCard, BackReturnsToTheSheetAndTheFactsUnfold) {
    // The facts start folded. One click shows them and a second hides them again, so both
    // directions are covered before Back is tried.
    PromptScene s;
    EXPECT_FALSE(s.shows("Other apps hide"));
    s.click("session-facts");
    s.finish();
    EXPECT_TRUE(s.shows("Other apps hide"));
    EXPECT_TRUE(s.shows("Power button always works"));
    s.click("session-facts");
    s.finish();
    EXPECT_FALSE(s.shows("Other apps hide"));
    s.click("permission-back");
    EXPECT_EQ(s.flow().phase(), Phase::sheet);
    EXPECT_FALSE(s.has("permission"));
}

TEST(PreflightCard, QuitsTheSecondCopyThenStarts) {
    SheetScene s;
    // The problem has to be in place before start is pressed, since start decides between the
    // session and this card.
    s.f.preflight->found = {core::PreflightIssue::runningTwice({"com.google.Chrome", "Chrome", "Google Chrome"}, 4242)};
    s.sheet().togglePick(SheetScene::chrome7);
    // A second target without a problem is picked as well; the session must still wait for the
    // whole check.
    s.sheet().togglePick(SheetScene::notes);
    s.flow().start();
    s.redraw();
    ASSERT_EQ(s.flow().phase(), Phase::preflight);
    s.mount(PreflightView(s.shared()), {440, 600});
    s.finish();
    EXPECT_TRUE(s.shows(std::string(PromptCopy::fixFirst)));
    EXPECT_TRUE(s.shows(PromptCopy::runningTwice("Chrome")));
    EXPECT_FALSE(s.enabled("preflight-start"));

    // The quit is pending from here until its answer is opened, and the button is off meanwhile so
    // that it cannot be sent twice.
    s.click("quit-second");
    EXPECT_FALSE(s.enabled("quit-second"));
    // The problem is removed before the quit is answered. In the other order, a check that follows
    // the answer could still find the second copy.
    s.f.preflight->found.clear();
    s.f.preflight->answers.open(true);
    s.finish();
    EXPECT_TRUE(s.shows(std::string(PromptCopy::allClear)));
    EXPECT_TRUE(s.shows(PromptCopy::onlyOneCopy("Chrome")));
    EXPECT_FALSE(s.has("quit-second"));
    s.driver->press("preflight-start");
    s.redraw();
    // Exactly one plan: two picked targets make one session, and the start is not sent twice.
    EXPECT_EQ(s.f.launcher->plans.size(), 1u);
}

TEST(PreflightCard, NamesThePlansBrowsersOnceElseItsApps) {
    using core::PlanTarget;
    core::WindowItem chrome, safari;
    chrome.browser = {"com.google.Chrome", "Chrome", "Google Chrome"};
    safari.browser = {"com.apple.Safari", "Safari", "Safari"};
    const auto notes = PlanTarget::app(core::AppItem{"n", "Notes", 1, {}, 1});
    // Fills in the plan's other parts with fixed values, as the targets are what this test varies.
    auto planOf = [](std::vector<PlanTarget> targets) {
        return core::SessionPlan(std::move(targets), 25, core::ExitMode::easy, {}, {}, {});
    };
    // Chrome is there twice, as a window and as a whole browser, with Notes between the two
    // browsers. The expected text names Chrome once, keeps the order of first appearance and
    // leaves Notes out because there are browsers to name.
    core::AppFlow::Preflight check{planOf({PlanTarget::browserWindow(chrome), notes,
                                           PlanTarget::browserWindow(safari), PlanTarget::browserWhole(chrome.browser)}),
                                   std::nullopt, false};
    EXPECT_EQ(PreflightView::subject(check), "Chrome, Safari");
    // With no browser left in the plan, the app's name is used instead.
    check.plan = planOf({notes});
    EXPECT_EQ(PreflightView::subject(check), "Notes");
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
