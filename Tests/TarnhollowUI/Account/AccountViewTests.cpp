// The account panel through its stages over the real account model on a
// scripted service: the sign-in choices and their order, a provider's wait
// and the signed-in card, the e-mail link with the check-inbox stage and
// the way back, sign-out and the two-click deletion.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountView.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"
#include "TarnhollowUI/Window/WindowFormView.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace Copy = core::Copy;
using core::IdentityProvider;
using Panel = core::AccountFlow::AccountPanel;
using StageKind = Panel::Stage::Kind;

// Scene for the account panel: show() mounts the view over the shared model, and open() asks that
// model for a panel first. Tests that call show() alone see the view with no panel, which is a
// supported state of its own.
struct AccountScene : FormsScene {
    void show(bool inWindow = false) {
        v::View view = AccountView(shared(), account());
        // The in-window state reaches the view through its environment, so one view covers both
        // hosts and the flag has to be set before mounting.
        if (inWindow) view = view.environment<FormInWindowKey>(true);
        mount(view, {560, 700});
    }
    void open() {
        account()->openAccountForm(core::AccountOrigin::settings);
        redraw();
    }
    // Dereferences the panel unchecked, so it may be called only while one is open: after open(),
    // and not after a click that closes the panel.
    StageKind stage() { return account()->accountPanel()->stage.kind; }
};

TEST(AccountView, WithoutAPanelItOffersTheSignInChoices) {
    AccountScene s;
    s.show();
    EXPECT_TRUE(s.has(std::string(Copy::signIn)));
    EXPECT_TRUE(s.has(std::string(core::AccountFlow::accountPickTitle())));
    EXPECT_TRUE(s.driver->exists("account-apple"));
    EXPECT_TRUE(s.driver->exists("account-google"));
    EXPECT_TRUE(s.driver->exists("account-email"));
    EXPECT_TRUE(s.has(std::string(Copy::privacyPolicy) + "."));
    // There is no panel to go back from here, so the check accepts either an empty call list or
    // one that ends in "back".
    s.driver->click("account-back");
    s.redraw();
    // With nothing open the flow has nothing to do.
    EXPECT_TRUE(s.f.account->calls.empty() || s.f.account->calls.back() == "back");
}

TEST(AccountView, ChoicesFollowWhatTheServiceOffersAppleFirst) {
    {
        AccountScene s;
        // Google is listed first on purpose: if the view merely kept the service's order, the
        // comparison of the two frames would fail. The offers are set before show(), so the first
        // layout already sees them.
        s.accountService->offered = {IdentityProvider::google, IdentityProvider::apple};
        s.accountService->emailLink = false;
        s.show();
        EXPECT_LT(s.driver->frame("account-apple").minY(), s.driver->frame("account-google").minY());
        EXPECT_FALSE(s.driver->exists("account-email"));
    }
    AccountScene s;
    // With no provider left, e-mail is the sole choice and the "or" divider has nothing to
    // separate, so it has to go as well.
    s.accountService->offered = {};
    s.show();
    EXPECT_FALSE(s.driver->exists("account-apple"));
    EXPECT_FALSE(s.driver->exists("account-google"));
    EXPECT_TRUE(s.driver->exists("account-email"));
    EXPECT_FALSE(s.has(std::string(Copy::or_)));
}

TEST(AccountView, TitleNamesTheAccountOnceSignedInOrOnItsEmailSteps) {
    struct Case {
        Panel::Stage stage;
        Panel::Purpose purpose;
        std::string_view title;
    };
    // At the pick stage the purpose decides: signIn keeps the sign-in title, while change and add
    // name the account. Once signed in, the account title wins even with purpose signIn; waiting
    // for a provider does not switch it.
    for (const auto& c : std::vector<Case>{{Panel::Stage::pick(), Panel::Purpose::signIn, Copy::signIn},
                                           {Panel::Stage::pick(), Panel::Purpose::change, Copy::accountTitle},
                                           {Panel::Stage::pick(), Panel::Purpose::add, Copy::accountTitle},
                                           {Panel::Stage::signedIn(), Panel::Purpose::signIn, Copy::accountTitle},
                                           {Panel::Stage::waiting(IdentityProvider::google), Panel::Purpose::signIn,
                                            Copy::signIn}}) {
        // The title depends on the panel value alone, so no scene or service is needed.
        Panel panel(c.stage, core::AccountOrigin::settings, std::nullopt);
        panel.purpose = c.purpose;
        EXPECT_EQ(accountPanelTitle(panel), c.title);
    }
}

TEST(AccountView, AProviderSignInWaitsThenShowsTheSignedInCard) {
    AccountScene s;
    s.open();
    s.show();
    s.driver->click("account-google");
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), StageKind::waiting);
    EXPECT_EQ(s.label("account-waiting"), std::string(core::waitingLine(IdentityProvider::google)));
    EXPECT_EQ(s.accountService->calls.back(), "signIn google");

    // The scripted sign-in stays unanswered until open() hands it an account. That gap is what
    // makes the waiting stage observable above.
    s.accountService->signIns.open(sampleAccount("Robin Vale", "robin@example.com", core::SignInProvider::google));
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), StageKind::signedIn);
    EXPECT_TRUE(s.has(std::string(Copy::accountTitle)));
    const auto card = s.label("account-card");
    EXPECT_NE(card.find("Robin Vale"), std::string::npos);
    EXPECT_NE(card.find("robin@example.com"), std::string::npos);
    EXPECT_NE(card.find("Google"), std::string::npos);
    // The initials of "Robin Vale" must stay out of the card's label, which already carries the
    // full name.
    EXPECT_EQ(card.find("RV"), std::string::npos);

    // Floating, "Done" continues and the panel closes.
    s.driver->click("account-continue");
    s.redraw();
    // Continuing discards the panel but keeps the account: closing the form is not a sign-out.
    EXPECT_FALSE(s.account()->accountPanel());
    EXPECT_TRUE(s.account()->account());
}

TEST(AccountView, TheEmailLinkAsksToCheckTheInboxAndCanGoBack) {
    AccountScene s;
    s.open();
    s.show();
    // An empty address cannot be submitted; typing one enables the button, and the text is
    // expected in the panel model as well as in the field.
    EXPECT_FALSE(s.enabled("account-email-submit"));
    s.driver->focus("account-email");
    s.driver->type("sam@example.org");
    s.redraw();
    EXPECT_EQ(s.account()->accountPanel()->email, "sam@example.org");
    EXPECT_TRUE(s.enabled("account-email-submit"));
    s.driver->step(0.5);
    s.driver->click("account-email-submit");
    s.redraw();
    // While the link request is unanswered the button is disabled again, so a second click cannot
    // ask for another link.
    EXPECT_TRUE(s.account()->accountPanel()->sendingEmail);
    EXPECT_FALSE(s.enabled("account-email-submit"));

    // Answering the request moves the panel on to checkInbox, where the detail text repeats the
    // address typed earlier.
    s.accountService->links.open(core::SignInLink{"l1", "secret", {}});
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), StageKind::checkInbox);
    EXPECT_TRUE(s.driver->exists("account-inbox"));
    EXPECT_TRUE(s.has(Copy::checkInboxDetail("sam@example.org")));
    s.driver->click("account-different-email");
    s.redraw();
    s.driver->step(1);
    EXPECT_EQ(s.stage(), StageKind::pick);
    EXPECT_TRUE(s.driver->exists("account-email"));
}

TEST(AccountView, AnErrorShowsUnderTheChoices) {
    AccountScene s;
    s.open();
    s.show();
    s.driver->click("account-apple");
    s.redraw();
    // A refusal returns the panel from waiting to the choices, with its message kept in the panel.
    // The error is asserted before it is dereferenced for the label comparison.
    s.accountService->signIns.open(ScriptedAccountService::refused());
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), StageKind::pick);
    ASSERT_TRUE(s.account()->accountPanel()->error);
    EXPECT_EQ(s.label("account-error"), *s.account()->accountPanel()->error);
}

// Starts with an account already held by the service. It must be stored before open(), because the
// tests expect the opened panel to be at the signedIn stage straight away.
struct SignedInScene : AccountScene {
    explicit SignedInScene(core::Account kept = sampleAccount()) {
        accountService->kept = std::move(kept);
        open();
    }
};

TEST(AccountView, DeletingTakesTwoClicksAndSignsOut) {
    SignedInScene s;
    s.show();
    ASSERT_EQ(s.stage(), StageKind::signedIn);
    EXPECT_EQ(s.label("account-delete"), std::string(Copy::deleteAccount));
    s.driver->click("account-delete");
    s.redraw();
    EXPECT_EQ(s.label("account-delete"), std::string(Copy::deleteAccountConfirm));
    // Counts the calls instead of looking at the last one, so a deletion sent by the first click
    // would be caught wherever it stood in the list.
    EXPECT_EQ(std::count(s.accountService->calls.begin(), s.accountService->calls.end(), "delete"), 0);
    s.driver->click("account-delete");
    s.redraw();
    EXPECT_EQ(s.accountService->calls.back(), "delete");
    // The second click sends the request and puts the first wording back before the service has
    // answered; the account is checked once the scripted deletion completes.
    EXPECT_EQ(s.label("account-delete"), std::string(Copy::deleteAccount));
    s.accountService->deletions.open({});
    s.redraw();
    EXPECT_FALSE(s.account()->account());
    EXPECT_FALSE(s.driver->exists("account-card"));
}

TEST(AccountView, SignOutAndDoneInTheWindow) {
    {
        SignedInScene s;
        s.show();
        s.driver->click("account-sign-out");
        s.redraw();
        EXPECT_FALSE(s.account()->account());
        EXPECT_FALSE(s.driver->exists("account-card"));
    }
    SignedInScene s;
    s.show(true);
    // The mount is 560 wide, so the panel may fill the window's width but not overflow it.
    EXPECT_LE(s.driver->frame("account").width, 560);
    s.driver->click("account-continue");
    s.redraw();
    EXPECT_FALSE(s.account()->accountPanel());
}

TEST(AccountView, AnAccountWithoutNameOrEmailReadsAsKeptPrivate) {
    // Covers both forms of absence: a name that is not there at all and an e-mail that is an empty
    // string. Each needs its own replacement text in the card.
    SignedInScene s(sampleAccount(std::nullopt, std::string()));
    s.show();
    const auto card = s.label("account-card");
    EXPECT_NE(card.find("Your account"), std::string::npos);
    EXPECT_NE(card.find("Email kept private"), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
