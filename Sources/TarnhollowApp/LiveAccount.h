// The account client: the app shell's implementation of the core's account
// port. It alone talks to the account server (HTTP JSON with bearer-token
// sessions), keeps the signed-in session in the keychain vault and runs the
// browser sign-ins of Apple and Google (LiveAccountWeb.h).
//
// Created once at start-up, only when the information file names a usable
// account server (`AccountConfig::make`). The in-memory `record` is the
// source of truth; the keychain item is its persisted copy, read once when
// the client is made. The session token never goes anywhere but the vault
// and the "Authorization" header: it is not logged, not kept in the
// preferences and not written to any other file.
//
// Attempts: every sign-in, link request and link wait takes a fresh
// identity (`currentSignIn`); whatever an older attempt learns is dropped,
// and a session token issued to it is signed out again at once. A new
// session replaces the stored one, whose token is signed out in the
// background.
//
// Main thread only; requests run on the shared pool and resume on the main
// thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/LiveAccountWeb.h"
#include "TarnhollowCore/Services/KeychainStore.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

// The build's account settings, read from the information file.
struct AccountConfig {
    struct AppleWeb {
        std::string servicesID;
        std::string returnURL;  // https with a host

        friend bool operator==(const AppleWeb&, const AppleWeb&) = default;
    };

    // The domain that ends every Google OAuth client identifier.
    static constexpr std::string_view googleClientSuffix = ".apps.googleusercontent.com";

    std::string server;
    std::optional<std::string> googleClientID;
    // The platform's own Apple sheet was asked for. There is none here, so
    // Apple is offered through the web page whenever a web pair is given.
    bool apple = false;
    std::optional<AppleWeb> appleWeb;
    std::optional<std::string> site;

    // None when the file names no usable server (TNServerURL, else
    // TNFeedbackURL: https, or plain http to a loopback host).
    static std::optional<AccountConfig> make(const Bundle& bundle);

    friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

// The keychain item that keeps the signed-in session.
class AccountVault {
public:
    static constexpr std::string_view service = "io.velmorra.tarnhollow.account";
    static constexpr std::string_view accountName = "session";
    static constexpr std::string_view label = "Tarnhollow account";

    struct Record {
        std::string token;
        core::Account account;

        std::string toJSON() const;
        static std::optional<Record> fromJSON(std::string_view text);

        friend bool operator==(const Record&, const Record&) = default;
    };

    // `note` hears the store's messages (the app's log, once per text).
    AccountVault(std::shared_ptr<core::KeychainClient> client, core::KeychainStore::Note note);

    // None when nothing readable is kept.
    std::optional<Record> read() const;
    void write(const Record& record) const;
    void forget() const;

private:
    core::KeychainStore store_;
};

class LiveAccount final : public core::AccountService, public std::enable_shared_from_this<LiveAccount> {
public:
    template <class T>
    using Task = platform::dispatch::Task<T>;

    struct Options {
        // The keychain client; the file keychain in the app folder when unset.
        std::shared_ptr<core::KeychainClient> keychain;
        // The workspace's open-URL role: the user's default browser.
        OpenURL openURL;
        // The app's log when unset; `noteOnce` for the vault's messages.
        Log log;
        Log noteOnce;
        std::string shortVersion = "0";
        ProviderEndpoints endpoints;
        // How long a browser page is waited for.
        double webTimeoutSeconds = 600;
    };

    // Why a request failed.
    struct CallError {
        enum class Kind { failed, sessionEnded, staleToken };
        Kind kind = Kind::failed;
        core::AccountError error;  // of `failed`

        static CallError failed(core::AccountError error) { return {Kind::failed, std::move(error)}; }
        friend bool operator==(const CallError&, const CallError&) = default;
    };
    using CallResult = std::expected<HTTPAnswer, CallError>;

    // Answers of the server that only the client reads.
    struct SignedIn {
        std::string token;
        core::ServerAccount account;
        static std::optional<SignedIn> fromJSON(const nlohmann::json& value);
    };
    struct LinkStarted {
        std::string id;
        double expires_in = 0;
        static std::optional<LinkStarted> fromJSON(const nlohmann::json& value);
    };
    struct LinkPolled {
        std::string status;
        std::optional<std::string> token;
        std::optional<core::ServerAccount> account;
        static std::optional<LinkPolled> fromJSON(const nlohmann::json& value);
    };

    static std::shared_ptr<LiveAccount> make(AccountConfig config, Options options);
    // Options of the installed app: the bundle's short version, xdg-open.
    static Options appOptions(const Bundle& bundle);

    const AccountConfig& config() const { return config_; }
    const std::optional<AccountVault::Record>& record() const { return record_; }
    void save(AccountVault::Record record);

    // Every request of the client: built, sent and judged here.
    platform::dispatch::Task<CallResult> call(std::string method, std::string path, std::optional<nlohmann::json> body,
                                              std::optional<std::string> token, std::set<long> accepting = {});
    // Runs the provider's sign-in and gives the body of its identity request.
    platform::dispatch::Task<std::expected<nlohmann::json, core::AccountError>> identityBody(
        core::IdentityProvider provider);

    // AccountService.
    std::vector<core::IdentityProvider> providers() const override;
    bool offersEmailLink() const override { return true; }
    std::optional<core::Account> stored() override;
    Task<std::expected<core::Account, core::AccountError>> signIn(core::IdentityProvider provider) override;
    Task<std::expected<core::SignInLink, core::AccountError>> sendSignInLink(std::string email) override;
    Task<std::expected<core::Account, core::AccountError>> awaitSignInLink(
        core::SignInLink link, platform::dispatch::CancellationToken cancel) override;
    Task<std::expected<std::optional<core::Account>, core::AccountError>> refresh() override;
    Task<std::expected<core::Account, core::AccountError>> link(core::IdentityProvider provider) override;
    Task<std::expected<core::SignInLink, core::AccountError>> changeEmail(std::string email) override;
    Task<std::expected<core::SignInLink, core::AccountError>> addEmail(std::string email) override;
    Task<void> signOut() override;
    Task<std::expected<void, core::AccountError>> deleteAccount() override;
    void openTerms() override;
    void openPrivacy() override;

private:
    LiveAccount(AccountConfig config, Options options);

    void forget();
    std::optional<std::string> currentToken() const;
    bool isCurrent(const platform::foundation::UUID& attempt) const {
        return currentSignIn_ && *currentSignIn_ == attempt;
    }
    std::expected<core::Account, core::AccountError> finishSignIn(const platform::foundation::UUID& attempt,
                                                                  bool cancelled, const std::string& token,
                                                                  const core::ServerAccount& account,
                                                                  core::SignInProvider via);
    Task<std::expected<core::SignInLink, core::AccountError>> startLink(std::string method, std::string path,
                                                                        std::string email,
                                                                        std::optional<std::string> token);
    std::expected<core::Account, core::AccountError> updated(const std::string& token, const std::string& body);
    void signOutInBackground(std::string token);
    void openPage(std::string_view page);

    AccountConfig config_;
    Options options_;
    AccountVault vault_;
    std::optional<AccountVault::Record> record_;
    std::shared_ptr<WebSheet> sheet_;  // the browser page of the running sign-in
    std::optional<platform::foundation::UUID> currentSignIn_;
};

}  // namespace tarnhollow::app
