// The account panel flow over a recording account port whose answers the
// tests give by hand, on the manual clock.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Flow/AccountFlow.h"

namespace {

using namespace tarnhollow::core;
namespace dispatch = tarnhollow::platform::dispatch;
using Panel = AccountFlow::AccountPanel;
using AccountStage = AccountFlow::Stage;
using tarnhollow::platform::foundation::Date;

// Drives AccountFlow step by step against FakeAccount, whose suspended calls end when a test hands
// them an answer. A test calls the flow, settle() drains the main run loop so that the started
// coroutines reach the port, and give() resumes the oldest waiting call and settles again. The
// outcome is read from the flow's panel and account, the telemetry events and the port's call log.
// Work resumed by one drain may queue more, hence the sixteen rounds.
void settle() {
    for (int round = 0; round < 16; ++round) dispatch::RunLoop::main().drain();
}

// Answers that the test gives later, oldest first.
template <class T>
class Answers {
public:
    // Adds a slot at the back and suspends with the continuation stored in it. The lambda's
    // reference to the slot stays valid while later calls add theirs, because a deque keeps
    // references to its elements when it grows at the end; a vector could move them. Slots are not
    // removed, given_ just moves past them.
    Task<T> wait() {
        auto& slot = pending_.emplace_back();
        co_return co_await dispatch::withContinuation<T>(
            [&slot](dispatch::Continuation<T> c) { slot.emplace(std::move(c)); });
    }
    // Calls still without an answer: with three slots and given_ at 1, two are waiting.
    std::size_t waiting() const { return pending_.size() - given_; }
    // Resumes the oldest unanswered call. given_ moves on before the resume, so a call that starts
    // meanwhile is left for the next give(). at() throws when no call has come, so an answer given
    // too early fails the test instead of being kept for later.
    void give(T value) {
        pending_.at(given_++)->resume(std::move(value));
        settle();
    }
    // The size is read anew on each pass: settle() inside give() can let the flow make another
    // call of this kind, which then gets the same value.
    void giveAll(const T& value) {
        while (given_ < pending_.size()) give(value);
    }

private:
    std::deque<std::optional<dispatch::Continuation<T>>> pending_;
    std::size_t given_ = 0;
};

using AccountAnswer = std::expected<Account, AccountError>;
using LinkAnswer = std::expected<SignInLink, AccountError>;

// Logs a call before suspending it, so a test can check that it was made while its answer is still
// open. signOut() ends without waiting for the test, and link() neither logs nor waits.
class FakeAccount final : public AccountService {
public:
    std::vector<IdentityProvider> offered{IdentityProvider::apple, IdentityProvider::google};
    // What stored() answers. Tests set it before the flow is built to start signed in, and reset
    // it to play a session that has ended.
    std::optional<Account> kept;
    std::vector<std::string> calls;
    std::vector<bool> waitCancelled;  // of each link wait, when it ended
    Answers<AccountAnswer> signIns, linkWaits;
    // Shared by sendSignInLink, changeEmail and addEmail, so give() answers whichever asked first;
    // the words send, change and add in calls tell them apart.
    Answers<LinkAnswer> linkSends;
    Answers<std::expected<std::optional<Account>, AccountError>> refreshes;
    Answers<std::expected<void, AccountError>> deletions;

    std::vector<IdentityProvider> providers() const override { return offered; }
    bool offersEmailLink() const override { return true; }
    std::optional<Account> stored() override { return kept; }
    Task<AccountAnswer> signIn(IdentityProvider provider) override {
        calls.push_back("signIn " + std::string(rawValue(provider)));
        co_return co_await signIns.wait();
    }
    Task<LinkAnswer> sendSignInLink(std::string email) override {
        calls.push_back("send " + email);
        co_return co_await linkSends.wait();
    }
    Task<AccountAnswer> awaitSignInLink(SignInLink link, dispatch::CancellationToken cancel) override {
        calls.push_back("await " + link.id);
        auto answer = co_await linkWaits.wait();
        // Read after the answer has come, so the entry tells whether the flow cancelled at some
        // point during the wait. Cancelling does not end this wait by itself; the test still has
        // to give an answer.
        waitCancelled.push_back(cancel.isCancelled());
        co_return answer;
    }
    Task<std::expected<std::optional<Account>, AccountError>> refresh() override {
        calls.push_back("refresh");
        co_return co_await refreshes.wait();
    }
    Task<AccountAnswer> link(IdentityProvider) override { co_return std::unexpected(AccountError::unavailable()); }
    Task<LinkAnswer> changeEmail(std::string email) override {
        calls.push_back("change " + email);
        co_return co_await linkSends.wait();
    }
    Task<LinkAnswer> addEmail(std::string email) override {
        calls.push_back("add " + email);
        co_return co_await linkSends.wait();
    }
    Task<void> signOut() override {
        calls.push_back("signOut");
        // stored() must agree with the signed-out state from here on.
        kept.reset();
        co_return;
    }
    Task<std::expected<void, AccountError>> deleteAccount() override {
        calls.push_back("delete");
        co_return co_await deletions.wait();
    }
    void openTerms() override { calls.push_back("terms"); }
    void openPrivacy() override { calls.push_back("privacy"); }
};

// Two calls with the same id give equal accounts, so a test can hand one to the port and compare
// flow->account() with another.
Account person(std::string id = "a1") {
    return Account{std::move(id), "Mara Quill", "mara@example.org",     false, SignInProvider::apple,
                   true,          false,        {SignInProvider::apple}};
}

// The id is the part that shows in the call log: the default one appears as "await L1".
SignInLink mailed(std::string id = "L1") { return SignInLink{std::move(id), "secret", Date{1e9}}; }

class AccountFlowTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }
    void TearDown() override {
        // No suspended port call outlives the test. An answer may start
        // another call (a sign-in given up starts a refresh), so answer until
        // nothing waits.
        for (int round = 0; round < 4; ++round) {
            service->signIns.giveAll(std::unexpected(AccountError::cancelled()));
            service->linkSends.giveAll(std::unexpected(AccountError::cancelled()));
            service->linkWaits.giveAll(std::unexpected(AccountError::cancelled()));
            // An offline refresh keeps the account the flow has, so this ends the call without
            // changing who is signed in. It comes after the sign-ins so that a refresh started by
            // one of them is answered in the same round.
            service->refreshes.giveAll(std::unexpected(AccountError::offline()));
            service->deletions.giveAll(std::unexpected(AccountError::offline()));
            // Lets work that is still queued reach the port; the next round then answers it.
            settle();
        }
    }
    // Replaces service and flow together. TearDown() answers just the current service, so a test
    // that calls this must have no suspended call on the one it replaces.
    void make(std::optional<Account> kept = std::nullopt) {
        service = std::make_shared<FakeAccount>();
        // Set before the flow is created, since tests expect flow->account() to hold this account
        // before a panel is opened.
        service->kept = kept;
        flow = AccountFlow::create(service,
                                   {[this](const TelemetryEvent& e) { events.push_back(e); }, [this] { ++closings; }});
    }
    // Opens the panel and lets its refresh start.
    void open() {
        flow->openAccountForm(Panel::Origin::settings);
        settle();
    }
    // Only for an open panel: accountPanel() is dereferenced unchecked, so tests of a closed panel
    // ask flow->accountPanel() itself.
    const Panel& panel() const { return *flow->accountPanel(); }
    // On return the send has reached the port and waits in linkSends, provided the flow accepted
    // the address.
    void typeAndSubmit(const std::string& text) {
        flow->setAccountEmail(text);
        flow->submitAccountEmail();
        settle();
    }

    // Declared first, so it exists before SetUp() builds the flow and is destroyed after the flow
    // and the service.
    dispatch::ManualClock clock;
    std::shared_ptr<FakeAccount> service;
    std::shared_ptr<AccountFlow> flow;
    std::vector<TelemetryEvent> events;
    int closings = 0;
};

// The one event expected for a failed provider sign-in; nothing but the code varies between
// failures.
TelemetryEvent signInFailure(ErrorCode code) {
    return TelemetryEvent{TelemetryEvent::ErrorHandled{ErrorArea::signIn, code, std::nullopt, false}};
}

// A null service is a supported setup: calls are ignored, no panel opens and the attempt counter
// stays at 0. The fixture's own service stays in place, so TearDown() still has one to answer.
TEST_F(AccountFlowTest, WithoutServiceEverythingIsSilent) {
    flow = AccountFlow::create(nullptr);
    flow->openAccountForm(Panel::Origin::settings);
    flow->signIn(IdentityProvider::apple);
    flow->continueFromAccount();
    flow->signOut();
    settle();
    EXPECT_FALSE(flow->accountPanel());
    EXPECT_FALSE(flow->accountAvailable());
    EXPECT_FALSE(flow->accountOffersEmail());
    EXPECT_TRUE(flow->signInProviders().empty());
    EXPECT_EQ(flow->signInAttempt(), 0);
}

TEST_F(AccountFlowTest, OpensOnTheStageTheAccountCalls) {
    open();
    // Compares the whole panel, so a leftover e-mail, error or purpose would show as well as a
    // wrong stage.
    EXPECT_EQ(panel(), Panel(AccountStage::pick(), Panel::Origin::settings, std::nullopt));
    EXPECT_TRUE(service->calls.empty());  // nothing to refresh while signed out

    make(person());
    EXPECT_EQ(flow->account(), person());
    open();
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    EXPECT_EQ(service->calls, std::vector<std::string>{"refresh"});
}

// The waiting stage is set within signIn() itself, before the run loop turns. That is what refuses
// the second call: one port call is logged and the attempt counter stays at 1.
TEST_F(AccountFlowTest, ProviderSignInAdoptsTheAccount) {
    open();
    flow->signIn(IdentityProvider::google);
    EXPECT_EQ(panel().stage, AccountStage::waiting(IdentityProvider::google));
    flow->signIn(IdentityProvider::apple);  // already waiting: refused
    settle();
    EXPECT_EQ(service->calls, std::vector<std::string>{"signIn google"});
    EXPECT_EQ(flow->signInAttempt(), 1);
    service->signIns.give(person());
    EXPECT_EQ(flow->account(), person());
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    // A successful sign-in reports no handled error.
    EXPECT_TRUE(events.empty());
}

// Three refusals and one accepted step; a refused sign-in leaves no trace in the call log, so the
// send is the single entry.
TEST_F(AccountFlowTest, SignInRefusedOutsidePickOrForUnofferedProvider) {
    service->offered = {IdentityProvider::apple};
    flow->signIn(IdentityProvider::apple);  // panel closed
    open();
    flow->signIn(IdentityProvider::google);  // not offered
    flow->setAccountEmail("mara@example.org");
    flow->submitAccountEmail();
    // Called before settle(), so the refusal must rest on state that submitAccountEmail() sets at
    // once, not on the port call having begun.
    flow->signIn(IdentityProvider::apple);  // while the e-mail step is being sent
    settle();
    EXPECT_EQ(service->calls, std::vector<std::string>{"send mara@example.org"});
}

// Each failure returns the panel to pick, which is what lets the next case sign in on the same
// flow. A cancelled sign-in shows no message and counts no event; the other errors do both.
TEST_F(AccountFlowTest, SignInFailuresTable) {
    struct Case {
        AccountError error;
        std::optional<std::string> shown;
        std::optional<ErrorCode> counted;
    };
    const std::vector<Case> cases{
        {AccountError::cancelled(), std::nullopt, std::nullopt},
        {AccountError::offline(), AccountError::offline().message(), ErrorCode::offline},
        {AccountError::unavailable(), AccountError::unavailable().message(), ErrorCode::unavailable},
        {AccountError::refused("Signing in with Google didn\u2019t work. Try again."),
         "Signing in with Google didn\u2019t work. Try again.", ErrorCode::refused},
    };
    open();
    for (const Case& c : cases) {
        // Events gather over the whole test, so without this each case would also see those of the
        // cases before it.
        events.clear();
        flow->signIn(IdentityProvider::google);
        settle();
        service->signIns.give(std::unexpected(c.error));
        EXPECT_EQ(panel().stage, AccountStage::pick());
        EXPECT_EQ(panel().error, c.shown);
        if (c.counted) {
            EXPECT_EQ(events, std::vector<TelemetryEvent>{signInFailure(*c.counted)});
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

// Going back abandons the attempt on the panel, but the port call goes on and its answer still
// arrives. A failure is then counted without showing its message, since the user has left that
// step, while a success signs the user in all the same.
TEST_F(AccountFlowTest, LateAnswersAfterBack) {
    open();
    flow->signIn(IdentityProvider::apple);
    settle();
    flow->accountBack();  // back to pick, attempt abandoned
    EXPECT_EQ(panel().stage, AccountStage::pick());
    service->signIns.give(std::unexpected(AccountError::refused("no")));
    EXPECT_EQ(panel().stage, AccountStage::pick());
    EXPECT_FALSE(panel().error);
    EXPECT_EQ(events, std::vector<TelemetryEvent>{signInFailure(ErrorCode::refused)});  // still counted

    flow->signIn(IdentityProvider::apple);
    settle();
    flow->accountBack();
    service->signIns.give(person());  // a late success is adopted
    EXPECT_EQ(flow->account(), person());
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
}

TEST_F(AccountFlowTest, EmailStepSendsTrimmedAndWaitsForTheLink) {
    open();
    // Text beyond 254 bytes is cut when set: of 300 letters 254 remain, and they are still not an
    // address that can be sent.
    flow->setAccountEmail(std::string(300, 'm'));
    EXPECT_EQ(panel().email.size(), 254u);
    EXPECT_FALSE(flow->accountEmailReady());
    typeAndSubmit("  mara@example.org  ");
    EXPECT_TRUE(panel().sendingEmail);
    flow->setAccountEmail("other@example.org");  // ignored while sending
    // The field keeps the blanks as typed; trimming applies to the address that is sent and to the
    // one named on the inbox stage.
    EXPECT_EQ(panel().email, "  mara@example.org  ");
    service->linkSends.give(mailed());
    EXPECT_EQ(panel().stage, AccountStage::checkInbox("mara@example.org"));
    EXPECT_FALSE(panel().sendingEmail);
    // The flow begins waiting for the link by itself as soon as the send is answered, with the id
    // from that answer.
    EXPECT_EQ(service->calls, (std::vector<std::string>{"send mara@example.org", "await L1"}));
    service->linkWaits.give(person());
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    EXPECT_EQ(flow->account(), person());
}

TEST_F(AccountFlowTest, EmailSendFailureShowsItsMessage) {
    open();
    typeAndSubmit("mara@example.org");
    service->linkSends.give(std::unexpected(AccountError::refused("Too many links. Wait a minute.")));
    EXPECT_EQ(panel().stage, AccountStage::pick());
    EXPECT_EQ(panel().error, "Too many links. Wait a minute.");
    EXPECT_FALSE(panel().sendingEmail);
    // Unlike a failed provider sign-in, a failed send is shown but not counted.
    EXPECT_TRUE(events.empty());
}

// The panel returns to pick at once with the address still filled in, before the port's wait has
// ended. The cancelled answer that comes later must leave that panel alone.
TEST_F(AccountFlowTest, UseDifferentEmailCancelsTheWait) {
    open();
    typeAndSubmit("mara@example.org");
    service->linkSends.give(mailed());
    flow->useDifferentEmail();
    EXPECT_EQ(panel().stage, AccountStage::pick());
    EXPECT_EQ(panel().email, "mara@example.org");
    service->linkWaits.give(std::unexpected(AccountError::cancelled()));
    EXPECT_EQ(service->waitCancelled, std::vector<bool>{true});
    EXPECT_EQ(panel().stage, AccountStage::pick());
}

// The link arrives after the panel has closed: it must neither reopen the panel nor start a wait,
// so the log ends with the send.
TEST_F(AccountFlowTest, ClosingWhileSendingDropsTheAnswer) {
    open();
    typeAndSubmit("mara@example.org");
    flow->closeAccount();
    EXPECT_FALSE(flow->accountPanel());
    EXPECT_EQ(closings, 1);
    service->linkSends.give(mailed());
    EXPECT_FALSE(flow->accountPanel());
    EXPECT_EQ(service->calls, std::vector<std::string>{"send mara@example.org"});
}

// Where back leads depends on the account as well as the stage: from pick it returns to the card
// when signed in, and resets the purpose, and from the card it closes the panel.
TEST_F(AccountFlowTest, BackActionTable) {
    make(person());
    open();
    flow->startAccountEmail(Panel::Purpose::change);
    EXPECT_EQ(panel().stage, AccountStage::pick());
    flow->accountBack();  // change while signed in: back to the card
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    EXPECT_EQ(panel().purpose, Panel::Purpose::signIn);
    flow->accountBack();  // from the card: closed
    EXPECT_FALSE(flow->accountPanel());
    EXPECT_EQ(closings, 1);
}

TEST_F(AccountFlowTest, ChangeEmailConfirmsThroughTheInbox) {
    make(person());
    open();
    // Ends the refresh that open() started, so the account adopted below can come from the link
    // wait alone.
    service->refreshes.give(person());
    flow->startAccountEmail(Panel::Purpose::change);
    typeAndSubmit("new@example.org");
    EXPECT_EQ(service->calls.back(), "change new@example.org");
    service->linkSends.give(mailed());
    Account changed = person();
    changed.email = "new@example.org";
    // The link's answer is the full account after the change, and it replaces the one held before.
    service->linkWaits.give(changed);
    EXPECT_EQ(flow->account(), changed);
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    EXPECT_EQ(panel().purpose, Panel::Purpose::signIn);
}

TEST_F(AccountFlowTest, ChangeAnsweredBySessionEndSignsOut) {
    make(person());
    open();
    service->refreshes.give(person());
    flow->startAccountEmail(Panel::Purpose::add);
    typeAndSubmit("second@example.org");
    // Must come before give(), which settles and so lets the flow handle the answer right away.
    service->kept.reset();  // the backend forgot the ended session
    service->linkSends.give(std::unexpected(AccountError::cancelled()));
    EXPECT_FALSE(flow->account());
    // Signed out without an error text, and the add purpose is gone too.
    EXPECT_EQ(panel(), Panel(AccountStage::pick(), Panel::Origin::settings, std::nullopt));
}

// Walks through the three results of a refresh in turn: an account replaces the one held, an error
// keeps it, and an empty success signs out. Each must end before the next can start.
TEST_F(AccountFlowTest, RefreshAdoptsSignsOutOrKeeps) {
    make(person());
    open();
    flow->refreshAccount();  // one at a time
    settle();
    EXPECT_EQ(service->calls, std::vector<std::string>{"refresh"});
    Account renamed = person();
    renamed.name = "Mara Q.";
    service->refreshes.give(renamed);
    EXPECT_EQ(flow->account(), renamed);
    EXPECT_FALSE(flow->refreshing());

    flow->refreshAccount();
    settle();
    service->refreshes.give(std::unexpected(AccountError::offline()));
    EXPECT_EQ(flow->account(), renamed);

    flow->refreshAccount();
    settle();
    // Becomes a successful result holding no account, which is a different answer from an error
    // such as offline.
    service->refreshes.give(std::nullopt);  // the server no longer knows the session
    EXPECT_FALSE(flow->account());
    EXPECT_EQ(panel().stage, AccountStage::pick());
}

// The refresh for a1 is still open while the user signs out and in as a2. Its late answer would
// put a1 back if it were adopted.
TEST_F(AccountFlowTest, RefreshForAnotherAccountIsDropped) {
    make(person("a1"));
    open();
    flow->signOut();
    flow->signIn(IdentityProvider::apple);
    settle();
    service->signIns.give(person("a2"));
    service->refreshes.give(person("a1"));  // cancelled by the sign-out
    EXPECT_EQ(flow->account()->id, "a2");
    flow->refreshAccount();
    settle();
    // The one waiting call is the new refresh, so the dropped one no longer blocks others.
    EXPECT_EQ(service->refreshes.waiting(), 1u);
}

// Signing out in the middle of adding an address must discard the typed text and the purpose along
// with the account.
TEST_F(AccountFlowTest, SignOutLeavesAFreshPickPanel) {
    make(person());
    open();
    flow->startAccountEmail(Panel::Purpose::add);
    flow->setAccountEmail("x@example.org");
    flow->signOut();
    settle();
    EXPECT_FALSE(flow->account());
    EXPECT_EQ(panel(), Panel(AccountStage::pick(), Panel::Origin::settings, std::nullopt));
    EXPECT_EQ(service->calls.back(), "signOut");
}

// The first call merely asks: the flag goes up and the log still ends with the refresh. The second
// one deletes. After a failure the question starts over, so the retry takes two calls again.
TEST_F(AccountFlowTest, DeletionAsksThenDeletes) {
    make(person());
    open();
    service->refreshes.give(person());
    flow->deleteAccount();
    EXPECT_TRUE(panel().confirmingDelete);
    settle();
    EXPECT_EQ(service->calls.back(), "refresh");
    flow->deleteAccount();
    EXPECT_FALSE(panel().confirmingDelete);
    settle();
    service->deletions.give(std::unexpected(AccountError::offline()));
    EXPECT_EQ(panel().stage, AccountStage::signedIn());
    EXPECT_EQ(panel().error, AccountError::offline().message());
    EXPECT_TRUE(flow->account());

    flow->deleteAccount();
    flow->deleteAccount();
    settle();
    // Empty braces make a std::expected<void, AccountError> that holds success.
    service->deletions.give({});
    EXPECT_FALSE(flow->account());
    EXPECT_EQ(panel().stage, AccountStage::pick());
}

// The account is dropped because the session is gone, yet the message survives the move to pick;
// otherwise the user would be signed out without a reason.
TEST_F(AccountFlowTest, DeletionFailingWithEndedSessionSignsOutAndSaysWhy) {
    make(person());
    open();
    service->refreshes.give(person());
    flow->deleteAccount();
    flow->deleteAccount();
    settle();
    service->kept.reset();
    service->deletions.give(std::unexpected(AccountError::refused("Sign in again to delete your account.")));
    EXPECT_FALSE(flow->account());
    EXPECT_EQ(panel().stage, AccountStage::pick());
    EXPECT_EQ(panel().error, "Sign in again to delete your account.");
}

// Starting an e-mail change leaves the card for pick, where deleteAccount() does not even ask,
// although an account is signed in.
TEST_F(AccountFlowTest, DeleteOnlyFromTheSignedInStage) {
    make(person());
    open();
    flow->startAccountEmail(Panel::Purpose::change);
    flow->deleteAccount();
    EXPECT_FALSE(panel().confirmingDelete);
}

// Calls the flow through the port without settling: open, waiting and closed must all be visible
// as soon as each call returns.
TEST_F(AccountFlowTest, PanelPortOfTheRootFlow) {
    AccountPanelPort port(flow);
    int closed = 0;
    port.setClosed([&] { ++closed; });
    port.open();
    ASSERT_TRUE(port.isOpen());
    flow->signIn(IdentityProvider::apple);
    EXPECT_TRUE(port.isWaiting());
    port.open();  // already open: unchanged
    EXPECT_TRUE(port.isWaiting());
    port.back();
    EXPECT_FALSE(port.isWaiting());
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(closed, 1);
    // The counter goes 1, 2, 3: close() moves it although back() had already ended the waiting.
    EXPECT_EQ(flow->signInAttempt(), 3);  // started, abandoned by back, by close
}

// Both work with the panel closed and reach the service within the call, so no settle() is needed.
TEST_F(AccountFlowTest, TermsAndPrivacyGoToTheService) {
    flow->openTerms();
    flow->openPrivacy();
    EXPECT_EQ(service->calls, (std::vector<std::string>{"terms", "privacy"}));
}

}  // namespace
