#include "TarnhollowApp/LiveAccount.h"

#include <algorithm>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/URLComponents.h"
#include "TarnhollowApp/FileKeychain.h"
#include "TarnhollowApp/SystemKeychain.h"
#include "TarnhollowApp/HTTPPost.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/URLOpener.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
using core::Account;
using core::AccountError;
using core::IdentityProvider;
using core::ServerAccount;
using core::SignInLink;
using nlohmann::json;
using platform::foundation::Date;
using platform::foundation::URLComponents;
using platform::foundation::UUID;

namespace {

constexpr std::string_view didNotWork = "That didn\u2019t work. Try again.";

bool isHTTPSWithHost(std::string_view text) {
    auto url = URLComponents::parse(text);
    return url && url->scheme == "https" && url->host() && !url->host()->empty();
}
constexpr const char* httpsWithHost = "an https address with a host";

bool isServerAddress(std::string_view text) { return URLComponents::parse(text) && isAllowedServiceAddress(text); }

std::optional<json> parseObject(std::string_view text) {
    auto parsed = platform::foundation::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(*parsed);
}

std::string compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A JSON object of text values. (Built outside the coroutines: g++ 12
// mishandles brace-initialised lists inside a coroutine frame.)
json textObject(std::initializer_list<std::pair<const char*, std::string>> members) {
    json object = json::object();
    for (const auto& [key, value] : members) object[key] = value;
    return object;
}

json appleBody(const AppleCredential& credential, const std::string& nonce) {
    json body = textObject({{"identity_token", credential.token}, {"nonce", nonce}});
    if (credential.given || credential.family) {
        body["full_name"] =
            textObject({{"given", credential.given.value_or("")}, {"family", credential.family.value_or("")}});
    }
    return body;
}

}  // namespace

// ---- Configuration ------------------------------------------------------------

std::optional<AccountConfig> AccountConfig::make(const Bundle& bundle) {
    std::optional<std::string> server;
    if (bundle.has("TNServerURL")) {
        server = bundle.string("TNServerURL", isServerAddress, allowedServiceAddressKind);
    } else if (bundle.has("TNFeedbackURL")) {
        server = bundle.string("TNFeedbackURL", isServerAddress, allowedServiceAddressKind);
    }
    if (!server) return std::nullopt;

    AccountConfig config;
    config.server = *server;
    if (auto id = bundle.string("TNGoogleClientID"); id && id->ends_with(googleClientSuffix)) {
        config.googleClientID = *id;
    }
    config.apple = bundle.boolean("TNAppleSignIn").value_or(false);
    auto servicesID = bundle.string("TNAppleServicesID");
    auto returnURL = bundle.string("TNAppleWebReturn", isHTTPSWithHost, httpsWithHost);
    if (servicesID && !servicesID->empty() && returnURL) config.appleWeb = AppleWeb{*servicesID, *returnURL};
    config.site = bundle.string("TNSiteURL", isHTTPSWithHost, httpsWithHost);
    return config;
}

// ---- Vault ------------------------------------------------------------------------

std::string AccountVault::Record::toJSON() const {
    return "{\"token\":" + compact(json(token)) + ",\"account\":" + compact(account.toJSON()) + "}";
}

std::optional<AccountVault::Record> AccountVault::Record::fromJSON(std::string_view text) {
    auto object = parseObject(text);
    if (!object) return std::nullopt;
    auto token = object->find("token");
    auto account = object->find("account");
    if (token == object->end() || !token->is_string() || account == object->end()) return std::nullopt;
    auto decoded = Account::fromJSON(*account);
    if (!decoded) return std::nullopt;
    return Record{token->get<std::string>(), std::move(*decoded)};
}

AccountVault::AccountVault(std::shared_ptr<core::KeychainClient> client, core::KeychainStore::Note note)
    : store_(std::string(service), std::move(client), std::move(note)) {}

std::optional<AccountVault::Record> AccountVault::read() const {
    auto data = store_.read(std::string(accountName));
    if (!data) return std::nullopt;
    return Record::fromJSON(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

void AccountVault::write(const Record& record) const {
    const std::string text = record.toJSON();
    (void)store_.write(core::KeychainData(text.begin(), text.end()), std::string(accountName), std::string(label));
}

void AccountVault::forget() const { store_.remove(std::string(accountName)); }

// ---- The client -----------------------------------------------------------------

LiveAccount::Options LiveAccount::appOptions(const Bundle& bundle) {
    Options options;
    options.shortVersion = bundle.string("CFBundleShortVersionString").value_or("0");
    return options;
}

std::shared_ptr<LiveAccount> LiveAccount::make(AccountConfig config, Options options) {
    if (!options.log) options.log = [](const std::string& line) { engine::log(line); };
    if (!options.noteOnce) options.noteOnce = [](const std::string& line) { engine::logOnce(line); };
    if (!options.keychain) options.keychain = std::make_shared<SystemKeychain>(FileKeychain::defaultFolder());
    if (!options.openURL) options.openURL = openInBrowser;
    return std::shared_ptr<LiveAccount>(new LiveAccount(std::move(config), std::move(options)));
}

LiveAccount::LiveAccount(AccountConfig config, Options options)
    : config_(std::move(config)), options_(std::move(options)), vault_(options_.keychain, options_.noteOnce) {
    record_ = vault_.read();
}

void LiveAccount::save(AccountVault::Record record) {
    record_ = std::move(record);
    vault_.write(*record_);
}

void LiveAccount::forget() {
    record_.reset();
    vault_.forget();
}

std::optional<std::string> LiveAccount::currentToken() const {
    if (!record_) return std::nullopt;
    return record_->token;
}

std::vector<IdentityProvider> LiveAccount::providers() const {
    std::vector<IdentityProvider> list;
    if (config_.appleWeb) list.push_back(IdentityProvider::apple);
    if (config_.googleClientID) list.push_back(IdentityProvider::google);
    return list;
}

std::optional<Account> LiveAccount::stored() {
    if (!record_) return std::nullopt;
    return record_->account;
}

// ---- Requests --------------------------------------------------------------------

dispatch::Task<LiveAccount::CallResult> LiveAccount::call(std::string method, std::string path,
                                                          std::optional<json> body, std::optional<std::string> token,
                                                          std::set<long> accepting) {
    auto self = shared_from_this();
    HTTPRequest request;
    request.method = method;
    request.url = config_.server + (config_.server.ends_with('/') ? "" : "/") + path;
    request.headers = {"User-Agent: Tarnhollow/" + options_.shortVersion, "Accept: application/json"};
    if (token) request.headers.push_back("Authorization: Bearer " + *token);
    if (body) {
        std::string text;
        try {
            text = body->dump();
        } catch (const json::exception&) {
            // Never send an empty body under a JSON content type.
            options_.log("account: " + method + " " + path + " failed: the request body could not be written");
            co_return std::unexpected(CallError::failed(AccountError::refused(std::string(didNotWork))));
        }
        request.headers.push_back("Content-Type: application/json");
        request.body = std::vector<std::uint8_t>(text.begin(), text.end());
    }
    request.timeoutSeconds = 60;
    request.stallSeconds = 20;

    co_await dispatch::resumeOn(dispatch::globalPool());
    auto reply = send(request);
    co_await dispatch::resumeOnMain();

    if (!reply) {
        options_.log("account: " + method + " " + path + " failed: " + reply.error());
        co_return std::unexpected(CallError::failed(AccountError::offline()));
    }
    std::optional<std::string> detail;
    if (auto object = parseObject(reply->body)) {
        auto found = object->find("detail");
        if (found != object->end() && found->is_string()) detail = found->get<std::string>();
    }
    const long status = reply->status;
    if ((status >= 200 && status <= 299) || accepting.contains(status)) co_return *reply;
    if (status == 401 && token) {
        if (record_ && record_->token == *token) {
            forget();
            options_.log("account: the session ended on the server");
            co_return std::unexpected(CallError{CallError::Kind::sessionEnded, {}});
        }
        co_return std::unexpected(CallError{CallError::Kind::staleToken, {}});
    }
    if (status >= 400 && status <= 499) {
        co_return std::unexpected(CallError::failed(AccountError::refused(detail.value_or(std::string(didNotWork)))));
    }
    options_.log("account: the server answered " + std::to_string(status) + " to " + method + " " + path);
    if (detail) co_return std::unexpected(CallError::failed(AccountError::refused(*detail)));
    co_return std::unexpected(CallError::failed(AccountError::offline()));
}

dispatch::Task<std::expected<json, AccountError>> LiveAccount::identityBody(IdentityProvider provider) {
    auto self = shared_from_this();
    const std::string nonce = randomString(32);
    const std::string hashed = sha256Hex(nonce);
    // One browser page at a time: a newer sign-in ends the older page.
    if (sheet_) sheet_->cancel();
    auto sheet = std::make_shared<WebSheet>(options_.openURL, options_.log, options_.webTimeoutSeconds);
    sheet_ = sheet;
    if (provider == IdentityProvider::google) {
        if (!config_.googleClientID) co_return std::unexpected(AccountError::unavailable());
        GoogleSignIn google(*config_.googleClientID, sheet, options_.endpoints, options_.log);
        auto token = co_await google.run(hashed);
        if (sheet_ == sheet) sheet_.reset();
        if (!token) co_return std::unexpected(token.error());
        co_return textObject({{"id_token", *token}, {"nonce", nonce}});
    }
    if (!config_.appleWeb) co_return std::unexpected(AccountError::unavailable());
    AppleWebPage apple(config_.appleWeb->servicesID, config_.appleWeb->returnURL, sheet, options_.endpoints);
    auto credential = co_await apple.run(hashed);
    if (sheet_ == sheet) sheet_.reset();
    if (!credential) co_return std::unexpected(credential.error());
    co_return appleBody(*credential, nonce);
}

// ---- Reply records ----------------------------------------------------------------

std::optional<LiveAccount::SignedIn> LiveAccount::SignedIn::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto token = value.find("token");
    auto account = value.find("account");
    if (token == value.end() || !token->is_string() || account == value.end()) return std::nullopt;
    auto server = ServerAccount::fromJSON(*account);
    if (!server) return std::nullopt;
    return SignedIn{token->get<std::string>(), std::move(*server)};
}

std::optional<LiveAccount::LinkStarted> LiveAccount::LinkStarted::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = value.find("id");
    auto expires = value.find("expires_in");
    if (id == value.end() || !id->is_string() || expires == value.end() || !expires->is_number()) return std::nullopt;
    return LinkStarted{id->get<std::string>(), expires->get<double>()};
}

std::optional<LiveAccount::LinkPolled> LiveAccount::LinkPolled::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto status = value.find("status");
    if (status == value.end() || !status->is_string()) return std::nullopt;
    LinkPolled polled{status->get<std::string>(), std::nullopt, std::nullopt};
    if (auto token = value.find("token"); token != value.end() && !token->is_null()) {
        if (!token->is_string()) return std::nullopt;
        polled.token = token->get<std::string>();
    }
    if (auto account = value.find("account"); account != value.end() && !account->is_null()) {
        polled.account = ServerAccount::fromJSON(*account);
        if (!polled.account) return std::nullopt;
    }
    return polled;
}

// ---- Operations ---------------------------------------------------------------------

namespace {

AccountError failureOf(const LiveAccount::CallError& error) {
    return error.kind == LiveAccount::CallError::Kind::failed ? error.error : AccountError::cancelled();
}

}  // namespace

dispatch::Task<std::expected<Account, AccountError>> LiveAccount::signIn(IdentityProvider provider) {
    auto self = shared_from_this();
    auto offered = providers();
    if (std::ranges::find(offered, provider) == offered.end()) co_return std::unexpected(AccountError::unavailable());
    const UUID attempt = UUID::random();
    currentSignIn_ = attempt;
    auto body = co_await identityBody(provider);
    if (!body) co_return std::unexpected(body.error());
    if (!isCurrent(attempt)) co_return std::unexpected(AccountError::cancelled());
    auto reply = co_await call("POST", "v1/auth/" + std::string(core::rawValue(provider)), *body, std::nullopt);
    if (!reply) co_return std::unexpected(failureOf(reply.error()));
    auto object = parseObject(reply->body);
    auto signedIn = object ? SignedIn::fromJSON(*object) : std::nullopt;
    if (!signedIn) co_return std::unexpected(AccountError::offline());
    co_return finishSignIn(attempt, false, signedIn->token, signedIn->account, core::via(provider));
}

std::expected<Account, AccountError> LiveAccount::finishSignIn(const UUID& attempt, bool cancelled,
                                                               const std::string& token, const ServerAccount& server,
                                                               core::SignInProvider via) {
    if (!isCurrent(attempt) || cancelled) {
        // A session issued to an attempt that no longer counts is ended.
        signOutInBackground(token);
        return std::unexpected(AccountError::cancelled());
    }
    currentSignIn_.reset();
    Account account = Account::decode(server, via);
    auto replaced = currentToken();
    save(AccountVault::Record{token, account});
    if (replaced && *replaced != token) signOutInBackground(*replaced);
    options_.log("account: signed in with " + std::string(core::rawValue(via)));
    return account;
}

void LiveAccount::signOutInBackground(std::string token) {
    [](std::shared_ptr<LiveAccount> self, std::string token) -> dispatch::Task<void> {
        (void)co_await self->call("POST", "v1/auth/sign-out", std::nullopt, token);
    }(shared_from_this(), std::move(token))
                                                                    .detach();
}

dispatch::Task<std::expected<SignInLink, AccountError>> LiveAccount::startLink(std::string method, std::string path,
                                                                               std::string email,
                                                                               std::optional<std::string> token) {
    auto self = shared_from_this();
    const UUID attempt = UUID::random();
    currentSignIn_ = attempt;
    const std::string secret = randomString(32);
    json body = textObject({{"email", email}, {"secret", secret}});
    auto reply = co_await call(method, path, std::move(body), token);
    if (!reply) co_return std::unexpected(failureOf(reply.error()));
    if (!isCurrent(attempt)) co_return std::unexpected(AccountError::cancelled());
    auto object = parseObject(reply->body);
    auto started = object ? LinkStarted::fromJSON(*object) : std::nullopt;
    if (!started) co_return std::unexpected(AccountError::offline());
    options_.log("account: sign-in link sent");
    co_return SignInLink{started->id, secret, Date::now() + started->expires_in};
}

dispatch::Task<std::expected<SignInLink, AccountError>> LiveAccount::sendSignInLink(std::string email) {
    return startLink("POST", "v1/auth/email/start", std::move(email), std::nullopt);
}

dispatch::Task<std::expected<SignInLink, AccountError>> LiveAccount::changeEmail(std::string email) {
    auto token = currentToken();
    if (!token) {
        return []() -> dispatch::Task<std::expected<SignInLink, AccountError>> {
            co_return std::unexpected(AccountError::unavailable());
        }();
    }
    return startLink("PUT", "v1/account/email", std::move(email), token);
}

dispatch::Task<std::expected<SignInLink, AccountError>> LiveAccount::addEmail(std::string email) {
    auto token = currentToken();
    if (!token) {
        return []() -> dispatch::Task<std::expected<SignInLink, AccountError>> {
            co_return std::unexpected(AccountError::unavailable());
        }();
    }
    return startLink("POST", "v1/account/emails", std::move(email), token);
}

dispatch::Task<std::expected<Account, AccountError>> LiveAccount::awaitSignInLink(SignInLink link,
                                                                                  dispatch::CancellationToken cancel) {
    auto self = shared_from_this();
    const UUID attempt = UUID::random();
    currentSignIn_ = attempt;
    for (std::int64_t polls = 0;;) {
        if (Date::now() >= link.expires) {
            co_return std::unexpected(AccountError::refused("That sign-in link expired. Ask for a new one."));
        }
        // Time asleep counts: a link may expire while the lid is closed.
        (void)co_await dispatch::sleepCounting(core::EmailLinkPolling::delay(polls), cancel);
        ++polls;
        if (!isCurrent(attempt) || cancel.isCancelled()) co_return std::unexpected(AccountError::cancelled());
        json body = textObject({{"id", link.id}, {"secret", link.secret}});
        auto reply = co_await call("POST", "v1/auth/email/poll", std::move(body), std::nullopt);
        if (!reply) {
            const CallError& error = reply.error();
            if (error.kind != CallError::Kind::failed) co_return std::unexpected(AccountError::cancelled());
            if (error.error.kind == AccountError::Kind::offline) continue;
            co_return std::unexpected(error.error);
        }
        auto object = parseObject(reply->body);
        auto polled = object ? LinkPolled::fromJSON(*object) : std::nullopt;
        if (!polled || polled->status != "signed_in" || !polled->token || !polled->account) continue;
        co_return finishSignIn(attempt, cancel.isCancelled(), *polled->token, *polled->account,
                               core::SignInProvider::email);
    }
}

std::expected<Account, AccountError> LiveAccount::updated(const std::string& token, const std::string& body) {
    auto object = parseObject(body);
    auto server = object ? ServerAccount::fromJSON(*object) : std::nullopt;
    if (!server) return std::unexpected(AccountError::offline());
    if (!record_ || record_->token != token) return std::unexpected(AccountError::cancelled());
    Account account = Account::decode(*server, record_->account.via);
    AccountVault::Record record = *record_;
    record.account = account;
    save(std::move(record));
    return account;
}

dispatch::Task<std::expected<std::optional<Account>, AccountError>> LiveAccount::refresh() {
    auto self = shared_from_this();
    auto token = currentToken();
    if (!token) co_return std::optional<Account>{};
    auto reply = co_await call("GET", "v1/account", std::nullopt, token);
    if (!reply) {
        if (reply.error().kind == CallError::Kind::sessionEnded) co_return std::optional<Account>{};
        co_return std::unexpected(failureOf(reply.error()));
    }
    auto account = updated(*token, reply->body);
    if (!account) co_return std::unexpected(account.error());
    co_return std::optional<Account>(*account);
}

dispatch::Task<std::expected<Account, AccountError>> LiveAccount::link(IdentityProvider provider) {
    auto self = shared_from_this();
    auto offered = providers();
    auto token = currentToken();
    if (std::ranges::find(offered, provider) == offered.end() || !token) {
        co_return std::unexpected(AccountError::unavailable());
    }
    auto body = co_await identityBody(provider);
    if (!body) co_return std::unexpected(body.error());
    const std::string name(core::rawValue(provider));
    auto reply = co_await call("POST", "v1/account/identities/" + name, *body, token);
    if (!reply) co_return std::unexpected(failureOf(reply.error()));
    auto account = updated(*token, reply->body);
    if (!account) co_return std::unexpected(account.error());
    options_.log("account: " + name + " linked to the account");
    co_return *account;
}

dispatch::Task<void> LiveAccount::signOut() {
    auto self = shared_from_this();
    auto token = currentToken();
    if (!token) co_return;
    currentSignIn_.reset();
    if (sheet_) sheet_->cancel();
    forget();
    (void)co_await call("POST", "v1/auth/sign-out", std::nullopt, token);
    options_.log("account: signed out");
}

dispatch::Task<std::expected<void, AccountError>> LiveAccount::deleteAccount() {
    auto self = shared_from_this();
    auto token = currentToken();
    if (!token) co_return std::unexpected(AccountError::unavailable());
    auto reply = co_await call("DELETE", "v1/account", std::nullopt, token);
    if (!reply) {
        switch (reply.error().kind) {
            case CallError::Kind::staleToken: co_return std::unexpected(AccountError::cancelled());
            case CallError::Kind::failed: co_return std::unexpected(reply.error().error);
            case CallError::Kind::sessionEnded:
                // Only the server's own confirmation means the account is
                // gone; an ended session asks for a new sign-in first.
                co_return std::unexpected(
                    AccountError::refused("Your session ended. Sign in again, then delete your account."));
        }
    }
    if (record_ && record_->token == *token) forget();
    options_.log("account: deleted");
    co_return std::expected<void, AccountError>{};
}

void LiveAccount::openPage(std::string_view page) {
    if (!config_.site) return;
    auto url = URLComponents::parse(*config_.site);
    if (!url) return;
    if (!url->percentEncodedPath.ends_with('/')) url->percentEncodedPath += '/';
    url->percentEncodedPath += std::string(page) + "/";
    if (auto address = url->string()) options_.openURL(*address);
}

void LiveAccount::openTerms() { openPage("terms"); }
void LiveAccount::openPrivacy() { openPage("privacy"); }

}  // namespace tarnhollow::app
