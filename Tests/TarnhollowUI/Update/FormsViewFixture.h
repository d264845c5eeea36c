// The update, account and feedback views over a real app flow: its update
// centre runs over a scripted update engine, its feedback goes to a
// recording sender, and the account model talks to a scripted account
// service whose slow answers wait until a test gives them.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/CoreTestDoubles.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"

namespace tarnhollow::ui::uitest {

namespace flowtest = tarnhollow::testing::flow;

// Scripts the account service and builds the scene that the update, account and feedback view
// tests run in. A call the service records goes into one ordered list, and its slower answers
// suspend at gates until a test opens them. The scene edits the stored preferences first, then
// builds the services and the flow over the shared fixture's doubles, so a test starts with a flow
// that has already settled. The update centre is reached through that flow, while the account
// model is separate and made on first request. Tests act through the driver or the doubles and
// then read back both the drawn tree and the recorded calls.
class ScriptedAccountService final : public core::AccountService {
public:
    using Signed = std::expected<core::Account, core::AccountError>;
    using Link = std::expected<core::SignInLink, core::AccountError>;

    std::vector<core::IdentityProvider> providers() const override { return offered; }
    bool offersEmailLink() const override { return emailLink; }
    std::optional<core::Account> stored() override { return kept; }
    platform::dispatch::Task<Signed> signIn(core::IdentityProvider provider) override {
        calls.push_back("signIn " + std::string(core::rawValue(provider)));
        co_return co_await signIns.wait();
    }
    platform::dispatch::Task<Link> sendSignInLink(std::string email) override {
        calls.push_back("link " + email);
        co_return co_await links.wait();
    }
    // Records no call and ignores the cancellation token, so cancelling does not end this wait; it
    // ends when linkWaits is opened.
    platform::dispatch::Task<Signed> awaitSignInLink(core::SignInLink, platform::dispatch::CancellationToken) override {
        co_return co_await linkWaits.wait();
    }
    // Answers at once from kept. An empty kept is a successful answer that says there is no
    // account, not an error.
    platform::dispatch::Task<std::expected<std::optional<core::Account>, core::AccountError>> refresh() override {
        co_return kept;
    }
    // This call and the two below refuse at once, without a gate and without an entry in calls.
    platform::dispatch::Task<Signed> link(core::IdentityProvider) override { co_return refused(); }
    platform::dispatch::Task<Link> changeEmail(std::string) override { co_return std::unexpected(core::AccountError{}); }
    platform::dispatch::Task<Link> addEmail(std::string) override { co_return std::unexpected(core::AccountError{}); }
    platform::dispatch::Task<void> signOut() override {
        calls.push_back("signOut");
        co_return;
    }
    platform::dispatch::Task<std::expected<void, core::AccountError>> deleteAccount() override {
        calls.push_back("delete");
        co_return co_await deletions.wait();
    }
    void openTerms() override { calls.push_back("terms"); }
    void openPrivacy() override { calls.push_back("privacy"); }

    // Answers whatever still waits with a refusal while the gates are alive, since members are
    // destroyed only after this body. A resumed caller may go on to wait at another gate, so one
    // pass might not be enough.
    ~ScriptedAccountService() override {
        for (int round = 0; round < 3; ++round) {
            signIns.openAll(refused());
            linkWaits.openAll(refused());
            links.openAll(std::unexpected(core::AccountError{}));
            deletions.openAll(std::unexpected(core::AccountError{}));
        }
    }

    static std::unexpected<core::AccountError> refused() { return std::unexpected(core::AccountError{}); }

    std::vector<core::IdentityProvider> offered{core::IdentityProvider::apple, core::IdentityProvider::google};
    bool emailLink = true;
    // Set by tests alone: a sign-in answered through a gate does not fill it, and signOut and
    // deleteAccount do not clear it.
    std::optional<core::Account> kept;
    std::vector<std::string> calls;
    flowtest::Gate<Signed> signIns;
    flowtest::Gate<Link> links;
    flowtest::Gate<Signed> linkWaits;
    flowtest::Gate<std::expected<void, core::AccountError>> deletions;
};

// Pass nullopt for an account without a name or an email. The provider list holds just the one
// given as via, so the two agree.
inline core::Account sampleAccount(std::optional<std::string> name = "Robin Vale",
                                   std::optional<std::string> email = "robin@example.com",
                                   core::SignInProvider via = core::SignInProvider::apple) {
    core::Account account;
    account.id = "acct-1";
    account.name = std::move(name);
    account.email = std::move(email);
    account.via = via;
    account.providers = {via};
    return account;
}

struct FormsScene : SessionScene {
    // `prepare` edits the preferences the flow finds stored.
    explicit FormsScene(const std::function<void(core::Preferences&)>& prepare = {}) {
        // An empty function is the default and has to be tested, because calling one throws.
        if (prepare) prepare(f.store->stored);
        f.feedback = std::make_shared<flowtest::FakeFeedback>();
        // updateService is declared further down but already exists here, as member initialisers
        // run before the constructor body.
        auto services =
            core::Services(f.catalog, f.permissions, f.preflight, f.launcher, f.loginItem, f.store, f.apps, f.scheduler,
                           f.wall, f.previews, f.diagnostics, f.feedback, nullptr, updateService, nullptr, nullptr);
        // The log callback captures this scene, so the scene must stay at its address and outlive
        // any logging by the flow.
        f.flow = core::AppFlow::create(
            services, [this](const std::string& line) { f.logLines.push_back(line); },
            core::AppFlow::Neighbours{f.reservations, nullptr, f.usage, f.makeSchedule(), f.account});
        tarnhollow::testing::flow::settle();
    }
    core::UpdateCenter& updates() { return *shared()->updates(); }
    // The account model, made on first use over the scripted service.
    std::shared_ptr<core::AccountFlow> account() {
        // Later calls return the same model, so script accountService before the first call.
        if (!accountModel) accountModel = core::AccountFlow::create(accountService);
        return accountModel;
    }
    // Looks through the whole dumped tree, so a short text also matches inside a longer one.
    bool has(const std::string& text) { return driver->dump().find(text) != std::string::npos; }

    std::shared_ptr<core::testing::FakeUpdateService> updateService =
        std::make_shared<core::testing::FakeUpdateService>();
    // Declared before accountModel and so destroyed after it: the model is let go first, then the
    // service.
    std::shared_ptr<ScriptedAccountService> accountService = std::make_shared<ScriptedAccountService>();
    std::shared_ptr<core::AccountFlow> accountModel;
};

}  // namespace tarnhollow::ui::uitest
