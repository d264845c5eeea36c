// The account side of the root model: the signed-in account that the whole
// interface shows, and the account panel in which the user signs in (with a
// provider or an e-mail link), changes or adds an e-mail address, signs out
// or deletes the account. The panel's controls call the operations below;
// they reach the account backend only through the `AccountService` port.
//
// Stale answers are recognised, not prevented: every sign-in and e-mail step
// takes a new attempt number, and an answer is applied only while its
// attempt is current and the panel still shows what it answers. A success of
// a provider sign-in or of the link wait is adopted all the same (the
// backend has already kept that session).
//
// Without a service every operation does nothing and every query gives its
// empty answer. Main thread only; port calls run as jobs that hold the model
// weakly and come back to the main thread before they touch it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Flow/AppFlowNeighbours.h"
#include "TarnhollowCore/Flow/FlowJob.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

class AccountFlow final : public Observable, public std::enable_shared_from_this<AccountFlow> {
public:
    struct AccountPanel {
        // What the panel shows.
        struct Stage {
            enum class Kind { waiting, checkInbox, pick, signedIn };
            Kind kind = Kind::pick;
            IdentityProvider provider = IdentityProvider::apple;  // of `waiting`
            std::string address;                                  // of `checkInbox`

            static Stage waiting(IdentityProvider provider) { return {Kind::waiting, provider, {}}; }
            static Stage checkInbox(std::string address) { return {Kind::checkInbox, {}, std::move(address)}; }
            static Stage pick() { return {}; }
            static Stage signedIn() { return {Kind::signedIn, {}, {}}; }

            friend bool operator==(const Stage&, const Stage&) = default;
        };
        // Where the panel was opened from.
        using Origin = AccountOrigin;
        // What the e-mail step of the pick stage is for.
        enum class Purpose { signIn, change, add };

        Stage stage;
        Origin origin = Origin::settings;
        Purpose purpose = Purpose::signIn;
        std::optional<std::string> error;
        bool confirmingDelete = false;
        std::string email;
        bool sendingEmail = false;

        AccountPanel(Stage stage, Origin origin, std::optional<std::string> error)
            : stage(std::move(stage)), origin(origin), error(std::move(error)) {}

        friend bool operator==(const AccountPanel&, const AccountPanel&) = default;
    };
    using Stage = AccountPanel::Stage;

    // What the model needs of its owner: the usage-count sink, and the
    // closing rule (the main window leaves the account page when the panel
    // closes). Both may be left empty.
    struct Hooks {
        std::function<void(const TelemetryEvent&)> record;
        std::function<void()> panelClosed;
    };

    // Reads the kept account from the service once.
    static std::shared_ptr<AccountFlow> create(std::shared_ptr<AccountService> service, Hooks hooks = {});
    // The owner's hooks, once the owner exists.
    void setRecord(std::function<void(const TelemetryEvent&)> record) { hooks_.record = std::move(record); }
    void setPanelClosed(std::function<void()> closed) { hooks_.panelClosed = std::move(closed); }

    // ---- State ------------------------------------------------------------

    const std::optional<Account>& account() const { return read(account_, "account"); }
    const std::optional<AccountPanel>& accountPanel() const { return read(accountPanel_, "accountPanel"); }
    std::int64_t signInAttempt() const { return signInAttempt_; }
    bool refreshing() const { return accountRefresh_.has_value(); }
    bool hasService() const { return service_ != nullptr; }

    // The service is present and offers a provider or the e-mail link.
    bool accountAvailable() const;
    std::vector<IdentityProvider> signInProviders() const;
    bool accountOffersProviderButtons() const { return !signInProviders().empty(); }
    bool accountOffersEmail() const;
    bool accountEmailReady() const;
    static std::string_view accountPickTitle() { return "Sign in to Tarnhollow"; }

    // ---- Operations ---------------------------------------------------------

    // Opens the panel on `signedIn` or `pick` and refreshes the account.
    void openAccountForm(AccountPanel::Origin origin);
    // Writes the origin of an open panel.
    void setOrigin(AccountPanel::Origin origin);
    // The panel's back action.
    void accountBack();
    void signIn(IdentityProvider provider);
    void setAccountEmail(const std::string& text);
    void submitAccountEmail();
    void startAccountEmail(AccountPanel::Purpose purpose);
    void useDifferentEmail();
    void abandonSignIn();
    void closeAccount();
    void continueFromAccount();
    void refreshAccount();
    void signOut();
    void deleteAccount();
    void openTerms();
    void openPrivacy();

    void finishSignIn(const std::expected<Account, AccountError>& result, std::int64_t attempt, const Stage& answers);
    void adopt(const Account& account);

private:
    struct EmailStep {
        FlowJob job;
        platform::dispatch::CancellationSource cancel;
    };

    AccountFlow(std::shared_ptr<AccountService> service, Hooks hooks);

    std::int64_t bumpAttempt() { return ++signInAttempt_; }
    void setAccount(std::optional<Account> account) { set(account_, std::move(account), "account"); }
    void writePanel(std::optional<AccountPanel> panel);
    template <class Edit>
    void editPanel(Edit&& edit) {
        if (!accountPanel_) return;
        AccountPanel copy = *accountPanel_;
        std::forward<Edit>(edit)(copy);
        writePanel(std::move(copy));
    }
    bool onPickAndIdle() const;
    // Signs out here when the backend no longer keeps a session.
    void signOutIfForgotten();

    static platform::dispatch::Task<void> runSignIn(std::weak_ptr<AccountFlow> weak,
                                                    std::shared_ptr<AccountService> service, IdentityProvider provider,
                                                    std::int64_t attempt);
    static platform::dispatch::Task<void> runEmail(std::weak_ptr<AccountFlow> weak,
                                                   std::shared_ptr<AccountService> service,
                                                   AccountPanel::Purpose purpose, std::string address,
                                                   std::int64_t attempt, platform::dispatch::CancellationToken cancel);
    static platform::dispatch::Task<void> runRefresh(std::weak_ptr<AccountFlow> weak,
                                                     std::shared_ptr<AccountService> service, std::string id,
                                                     std::shared_ptr<FlowJob::State> job);
    static platform::dispatch::Task<void> runDelete(std::weak_ptr<AccountFlow> weak,
                                                    std::shared_ptr<AccountService> service, std::string id);

    std::shared_ptr<AccountService> service_;
    Hooks hooks_;
    std::optional<Account> account_;
    std::optional<AccountPanel> accountPanel_;
    std::int64_t signInAttempt_ = 0;
    std::optional<EmailStep> emailSignIn_;
    std::optional<FlowJob> accountRefresh_;
};

// The root flow's side of the account panel (its `FlowAccount` neighbour):
// the main window opens the panel from the settings, closes it and steps
// back through it.
class AccountPanelPort final : public FlowAccount {
public:
    explicit AccountPanelPort(std::shared_ptr<AccountFlow> flow) : flow_(std::move(flow)) {}

    bool isOpen() const override { return flow_->accountPanel().has_value(); }
    bool isWaiting() const override {
        const auto& panel = flow_->accountPanel();
        return panel && panel->stage.kind == AccountFlow::Stage::Kind::waiting;
    }
    void open() override {
        if (!isOpen()) flow_->openAccountForm(AccountOrigin::settings);
    }
    void openForm(AccountOrigin origin) override { flow_->openAccountForm(origin); }
    void setOrigin(AccountOrigin origin) override { flow_->setOrigin(origin); }
    void refresh() override { flow_->refreshAccount(); }
    void close() override { flow_->closeAccount(); }
    void back() override { flow_->accountBack(); }
    void setClosed(std::function<void()> closed) override { flow_->setPanelClosed(std::move(closed)); }
    void setRecord(std::function<void(const TelemetryEvent&)> record) override { flow_->setRecord(std::move(record)); }

    const std::shared_ptr<AccountFlow>& flow() const { return flow_; }

private:
    std::shared_ptr<AccountFlow> flow_;
};

}  // namespace tarnhollow::core
