/*
 * Runs the account panel: signing in by provider or email link, changing or adding an address,
 * refreshing, signing out and deleting. User actions check the state and edit the panel at once,
 * then start a coroutine that asks the service and returns to the flow through a weak pointer, so
 * a flow destroyed meanwhile is left alone. Sign-in attempts are numbered: a new attempt or
 * abandonSignIn moves the number on, after which an older attempt's failure no longer reaches the
 * panel, though its success is still adopted.
 */
#include "TarnhollowCore/Flow/AccountFlow.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;
using Panel = AccountFlow::AccountPanel;

namespace {

// Cancelled is listed only to complete the switch; finishSignIn filters it out before asking for a
// code.
ErrorCode errorCode(const AccountError& error) {
    switch (error.kind) {
        case AccountError::Kind::offline: return ErrorCode::offline;
        case AccountError::Kind::refused: return ErrorCode::refused;
        case AccountError::Kind::unavailable:
        case AccountError::Kind::cancelled: break;
    }
    return ErrorCode::unavailable;
}

}  // namespace

// The jobs rely on weak_from_this, which gives an expired pointer unless a shared_ptr owns the
// flow; every answer would then be dropped.
std::shared_ptr<AccountFlow> AccountFlow::create(std::shared_ptr<AccountService> service, Hooks hooks) {
    return std::shared_ptr<AccountFlow>(new AccountFlow(std::move(service), std::move(hooks)));
}

AccountFlow::AccountFlow(std::shared_ptr<AccountService> service, Hooks hooks)
    : service_(std::move(service)), hooks_(std::move(hooks)) {
    // A stored session makes the flow start signed in; it is not checked again until
    // refreshAccount runs.
    if (service_) account_ = service_->stored();
}

// ---- Queries ----------------------------------------------------------------

bool AccountFlow::accountAvailable() const {
    return service_ && (!service_->providers().empty() || service_->offersEmailLink());
}

std::vector<IdentityProvider> AccountFlow::signInProviders() const {
    if (!service_) return {};
    return service_->providers();
}

bool AccountFlow::accountOffersEmail() const { return service_ && service_->offersEmailLink(); }

bool AccountFlow::accountEmailReady() const {
    const auto& panel = accountPanel();
    return panel && panel->stage.kind == Stage::Kind::pick && !panel->sendingEmail &&
           EmailAddress::looksRight(panel->email);
}

// The gate for signIn, setAccountEmail and submitAccountEmail: while an address is being sent or
// another stage is shown, they do nothing.
bool AccountFlow::onPickAndIdle() const {
    return accountPanel() && accountPanel()->stage.kind == Stage::Kind::pick && !accountPanel()->sendingEmail;
}

// ---- The panel ----------------------------------------------------------------

void AccountFlow::writePanel(std::optional<AccountPanel> panel) {
    const bool closing = !panel;
    set(accountPanel_, std::move(panel), "accountPanel");
    // Called after the panel is stored, so the hook already finds it closed. It also runs when no
    // panel was open before.
    if (closing && hooks_.panelClosed) hooks_.panelClosed();
}

void AccountFlow::openAccountForm(AccountPanel::Origin origin) {
    if (!service_) return;
    // Replaces a panel that is already open, along with its typed address and error.
    writePanel(AccountPanel(account_ ? Stage::signedIn() : Stage::pick(), origin, std::nullopt));
    refreshAccount();
}

void AccountFlow::setOrigin(AccountPanel::Origin origin) {
    editPanel([origin](Panel& panel) { panel.origin = origin; });
}

void AccountFlow::accountBack() {
    if (!service_ || !accountPanel_) return;
    switch (accountPanel_->stage.kind) {
        case Stage::Kind::waiting:
            abandonSignIn();
            editPanel([](Panel& panel) { panel.stage = Stage::pick(); });
            return;
        case Stage::Kind::checkInbox: useDifferentEmail(); return;
        case Stage::Kind::pick:
            // Backing out of a change or addition returns to the signed-in page. Without an
            // account there is no such page, and the panel closes.
            if (accountPanel_->purpose != Panel::Purpose::signIn && account_) {
                editPanel([](Panel& panel) {
                    panel.stage = Stage::signedIn();
                    panel.purpose = Panel::Purpose::signIn;
                    panel.error.reset();
                });
                return;
            }
            break;
        case Stage::Kind::signedIn: break;
    }
    abandonSignIn();
    writePanel(std::nullopt);
}

void AccountFlow::signIn(IdentityProvider provider) {
    if (!service_) return;
    auto offered = service_->providers();
    if (std::ranges::find(offered, provider) == offered.end() || !onPickAndIdle()) return;
    editPanel([&](Panel& panel) {
        panel.stage = Stage::waiting(provider);
        panel.error.reset();
    });
    const std::int64_t attempt = bumpAttempt();
    FlowJob::start(runSignIn(weak_from_this(), service_, provider, attempt));
}

dispatch::Task<void> AccountFlow::runSignIn(std::weak_ptr<AccountFlow> weak, std::shared_ptr<AccountService> service,
                                            IdentityProvider provider, std::int64_t attempt) {
    // The coroutine holds the service itself, so the service outlives a flow that goes away during
    // the wait. The flow is locked only once the answer is in.
    auto result = co_await service->signIn(provider);
    if (auto flow = weak.lock()) flow->finishSignIn(result, attempt, Stage::waiting(provider));
}

void AccountFlow::finishSignIn(const std::expected<Account, AccountError>& result, std::int64_t attempt,
                               const Stage& answers) {
    if (!service_) return;
    // Success is handled before the attempt test, so the account is taken over even if the user
    // has gone back or closed the panel meanwhile.
    if (result) {
        adopt(*result);
        editPanel([](Panel& panel) {
            panel.stage = Stage::signedIn();
            panel.purpose = Panel::Purpose::signIn;
            panel.error.reset();
        });
        return;
    }
    const AccountError& error = result.error();
    // Recorded before the attempt test as well: failures of abandoned attempts are counted,
    // cancelled ones are not.
    if (error.kind != AccountError::Kind::cancelled && hooks_.record) {
        hooks_.record(
            TelemetryEvent{TelemetryEvent::ErrorHandled{ErrorArea::signIn, errorCode(error), std::nullopt, false}});
    }
    // The error is shown only if this is still the latest attempt and the panel still stands at
    // the stage that waits for it. When the user has gone back and started again, the first
    // attempt's failure is ignored.
    if (attempt != signInAttempt_ || !accountPanel_ || accountPanel_->stage != answers) return;
    editPanel([&](Panel& panel) {
        panel.stage = Stage::pick();
        panel.error = error.message();
    });
}

void AccountFlow::adopt(const Account& account) { setAccount(account); }

void AccountFlow::setAccountEmail(const std::string& text) {
    if (!service_ || !onPickAndIdle()) return;
    editPanel([&](Panel& panel) {
        panel.email = platform::foundation::text::prefix(text, 254);
        panel.error.reset();
    });
}

void AccountFlow::submitAccountEmail() {
    if (!service_ || !service_->offersEmailLink() || !onPickAndIdle() ||
        !EmailAddress::looksRight(accountPanel_->email)) {
        return;
    }
    // The trimmed address is sent, while the panel keeps the text as typed.
    std::string address = EmailAddress::trimmed(accountPanel_->email);
    // Has to happen before the job starts: runEmail drops an answer that finds `sendingEmail`
    // unset. The flag also blocks a second submit.
    editPanel([](Panel& panel) {
        panel.error.reset();
        panel.sendingEmail = true;
    });
    const std::int64_t attempt = bumpAttempt();
    const Panel::Purpose purpose = accountPanel_->purpose;
    // A step still held here is replaced, not cancelled: its answers fail
    // the attempt test on their own.
    emailSignIn_.emplace();
    // The token is passed on to awaitSignInLink, so abandonSignIn can end the wait for the link.
    emailSignIn_->job.launch(
        runEmail(weak_from_this(), service_, purpose, std::move(address), attempt, emailSignIn_->cancel.token()));
}

dispatch::Task<void> AccountFlow::runEmail(std::weak_ptr<AccountFlow> weak, std::shared_ptr<AccountService> service,
                                           Panel::Purpose purpose, std::string address, std::int64_t attempt,
                                           dispatch::CancellationToken cancel) {
    std::expected<SignInLink, AccountError> sent = std::unexpected(AccountError::cancelled());
    switch (purpose) {
        case Panel::Purpose::signIn: sent = co_await service->sendSignInLink(address); break;
        case Panel::Purpose::change: sent = co_await service->changeEmail(address); break;
        case Panel::Purpose::add: sent = co_await service->addEmail(address); break;
    }
    {
        // The strong pointer lives only in this block. Held across the wait for the link below, it
        // would keep the flow alive for as long as that wait lasts.
        auto flow = weak.lock();
        if (!flow || attempt != flow->signInAttempt_ || !flow->accountPanel_ || !flow->accountPanel_->sendingEmail) {
            co_return;
        }
        flow->editPanel([&](Panel& panel) {
            panel.sendingEmail = false;
            if (!sent) panel.error = sent.error().message();
        });
        if (!sent) {
            // A change or addition answered by an ended session: the backend
            // forgot the session, so the panel must not go on showing it.
            if (purpose != Panel::Purpose::signIn) flow->signOutIfForgotten();
            co_return;
        }
        // Must be the same stage that is given to finishSignIn below, which compares the two
        // before showing a failure.
        flow->editPanel([&](Panel& panel) { panel.stage = Stage::checkInbox(address); });
    }
    auto result = co_await service->awaitSignInLink(*sent, cancel);
    if (auto flow = weak.lock()) flow->finishSignIn(result, attempt, Stage::checkInbox(address));
}

// A change or addition reuses the pick stage; the purpose then selects the service call in
// runEmail and the way back in accountBack.
void AccountFlow::startAccountEmail(AccountPanel::Purpose purpose) {
    if (!service_) return;
    editPanel([&](Panel& panel) {
        panel.stage = Stage::pick();
        panel.purpose = purpose;
        panel.email.clear();
        panel.error.reset();
    });
}

void AccountFlow::useDifferentEmail() {
    if (!service_ || !accountPanel_ || accountPanel_->stage.kind != Stage::Kind::checkInbox) return;
    abandonSignIn();
    // Address and purpose are left as they are, so a mistyped address can be corrected and a
    // change of address remains one.
    editPanel([](Panel& panel) {
        panel.stage = Stage::pick();
        panel.error.reset();
    });
}

void AccountFlow::abandonSignIn() {
    if (!service_) return;
    // The number moves on first, so an answer that cancelling comes too late for is already out of
    // date. For a provider sign-in, whose job is not kept, this is the only thing that happens to
    // the attempt.
    bumpAttempt();
    if (emailSignIn_) {
        emailSignIn_->job.cancel();
        emailSignIn_->cancel.cancel();
    }
    emailSignIn_.reset();
    editPanel([](Panel& panel) { panel.sendingEmail = false; });
}

void AccountFlow::closeAccount() {
    if (!service_ || !accountPanel_) return;
    abandonSignIn();
    writePanel(std::nullopt);
}

// Unlike closeAccount, this leaves a running attempt alone.
void AccountFlow::continueFromAccount() {
    if (!service_) return;
    writePanel(std::nullopt);
}

// ---- Refresh, sign-out, deletion ----------------------------------------------

void AccountFlow::refreshAccount() {
    if (!service_ || !account_ || accountRefresh_) return;
    FlowJob job;
    // Stored before the launch: if the job finished within it, storing afterwards would leave a
    // finished job here and block every later refresh.
    accountRefresh_ = job;
    job.launch(runRefresh(weak_from_this(), service_, account_->id, job.state()));
}

dispatch::Task<void> AccountFlow::runRefresh(std::weak_ptr<AccountFlow> weak, std::shared_ptr<AccountService> service,
                                             std::string id, std::shared_ptr<FlowJob::State> job) {
    auto result = co_await service->refresh();
    auto flow = weak.lock();
    // A cancelled job must leave before the reset below, as `accountRefresh_` may by then hold a
    // newer refresh.
    if (!flow || job->cancelled) co_return;
    flow->accountRefresh_.reset();
    if (!flow->account_ || flow->account_->id != id) co_return;
    // A failed refresh keeps the account; only a successful answer without an account signs the
    // user out.
    if (!result) co_return;
    if (*result) {
        flow->adopt(**result);
    } else {
        flow->signOut();
    }
}

void AccountFlow::signOut() {
    if (!service_ || !account_) return;
    if (accountRefresh_) accountRefresh_->cancel();
    accountRefresh_.reset();
    setAccount(std::nullopt);
    // The new panel keeps just the origin, so an error meant for the user has to be set after
    // signing out, as runDelete does.
    if (accountPanel_) writePanel(AccountPanel(Stage::pick(), accountPanel_->origin, std::nullopt));
    // The local state changes at once; the server is told afterwards.
    FlowJob::start(
        [](std::shared_ptr<AccountService> service) -> dispatch::Task<void> { co_await service->signOut(); }(service_));
}

void AccountFlow::signOutIfForgotten() {
    if (account_ && !service_->stored()) signOut();
}

// Takes two calls: the first only asks for confirmation, the second deletes. The flag is cleared
// before the job starts, so a retry after a failure has to be confirmed again.
void AccountFlow::deleteAccount() {
    if (!service_ || !account_ || !accountPanel_ || accountPanel_->stage.kind != Stage::Kind::signedIn) return;
    if (!accountPanel_->confirmingDelete) {
        editPanel([](Panel& panel) { panel.confirmingDelete = true; });
        return;
    }
    editPanel([](Panel& panel) {
        panel.confirmingDelete = false;
        panel.error.reset();
    });
    FlowJob::start(runDelete(weak_from_this(), service_, account_->id));
}

dispatch::Task<void> AccountFlow::runDelete(std::weak_ptr<AccountFlow> weak, std::shared_ptr<AccountService> service,
                                            std::string id) {
    auto result = co_await service->deleteAccount();
    auto flow = weak.lock();
    // If the user has signed out or changed accounts meanwhile, the answer concerns an account no
    // longer shown and is dropped.
    if (!flow || !flow->account_ || flow->account_->id != id) co_return;
    if (!result) {
        // A failure after which the backend no longer keeps the session (it
        // ended on the server) leaves the user signed out, with the reason
        // on the fresh panel so they can sign in again and retry.
        flow->signOutIfForgotten();
        flow->editPanel([&](Panel& panel) { panel.error = result.error().message(); });
        co_return;
    }
    flow->signOut();
}

void AccountFlow::openTerms() {
    if (service_) service_->openTerms();
}

void AccountFlow::openPrivacy() {
    if (service_) service_->openPrivacy();
}

}  // namespace tarnhollow::core
