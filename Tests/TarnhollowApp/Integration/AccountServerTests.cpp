// The account client against loopback servers that play the account server
// and the identity providers, with a scripted browser that answers the sign-in
// pages through the client's loopback redirect.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/AccountServices.h"
#include "TarnhollowApp/FileKeychain.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/LiveAccount.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowCore/Domain/AccountWebSignIn.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountView.h"
#include "TarnhollowUI/ComponentFixture.h"

namespace tarnhollow::app {
namespace {

namespace dispatch = platform::dispatch;
namespace fs = std::filesystem;
using core::Account;
using core::AccountError;
using core::IdentityProvider;
using core::SignInProvider;
using nlohmann::json;
using platform::dispatch::Task;

const std::string googleID = "1234-abc.apps.googleusercontent.com";

// The account in the server's own JSON form. It has no field for the provider used to sign in, so
// the client must keep that itself. With no providers given, the field is an empty array, not
// null.
json serverAccount(const std::string& id, std::vector<std::string> providers = {}) {
    return {{"id", id},
            {"name", "Mara Quill"},
            {"email", "mara@example.org"},
            {"email_is_private_relay", false},
            {"providers", providers}};
}

// What the loopback server saw of one request.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> headers;

    std::optional<std::string> header(const std::string& name) const {
        // The headers were copied into a plain multimap, so names match by exact case here:
        // "content-type" would not find "Content-Type".
        auto found = headers.find(name);
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing on the server's thread.
    json object() const { return json::parse(body, nullptr, false); }
};

// Plays the account server and Google's token endpoint. Routes are
// "METHOD path"; an unknown route answers 404 with no body.
class Server {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    using Route = std::function<Reply(const Seen&)>;

    Server() {
        // Runs on the server's own threads, so what it shares with the test thread is reached
        // under the mutex.
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Seen seen{request.method, request.path, request.body, {}};
            for (const auto& [name, value] : request.headers) seen.headers.emplace(name, value);
            Route route;
            {
                std::lock_guard lock(mutex_);
                // Recorded before the route is looked up, so requests that end in a 404 are
                // counted too.
                seen_.push_back(seen);
                auto found = routes_.find(request.method + " " + request.path);
                // The route is copied under the lock and called after it is released. A route that
                // called on() or seen() with the lock still held would deadlock, as the mutex is
                // not recursive.
                if (found != routes_.end()) route = found->second;
            }
            Reply reply = route ? route(seen) : Reply{404, ""};
            response.status = reply.status;
            if (!reply.body.empty()) response.set_content(reply.body, "application/json");
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Put(".*", handler);
        server_.Delete(".*", handler);
        // The system picks a free port, and it is known before the thread starts, so url() works
        // as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The constructor then waits until the server runs. A stop() that came before that would
        // have no effect, and the join in the destructor would hang.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~Server() {
        // Makes the listening call return, which lets the join below finish; destroying a thread
        // that is still joinable would end the program.
        server_.stop();
        thread_.join();
    }

    void on(const std::string& route, Route answer) {
        std::lock_guard lock(mutex_);
        // A second answer for the same route replaces the first, which lets a test change the
        // server's mind halfway. The requests seen so far stay recorded.
        routes_[route] = std::move(answer);
    }
    void on(const std::string& route, int status, std::string body) {
        // Captured by value, because the route is called long after the arguments are gone.
        on(route, [=](const Seen&) { return Reply{status, body}; });
    }
    // Returns copies, so a test can look at them while the server goes on recording. An empty path
    // gives every request. The method is not compared: GET and DELETE on /v1/account are counted
    // together.
    std::vector<Seen> seen(const std::string& path = "") {
        std::lock_guard lock(mutex_);
        std::vector<Seen> out;
        for (const auto& s : seen_) {
            if (path.empty() || s.path == path) out.push_back(s);
        }
        return out;
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards routes_ and seen_, which the test and the server's threads both use.
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Seen> seen_;
};

// The user's browser: sees each page the client opens and, as the provider
// and the return page would, sends it back to the loopback listener.
struct Browser {
    // With wrongState the answer carries a forged state, with denied it carries the provider's
    // error in place of a code or token, and with ignore the page is noted but not answered.
    enum class Act { complete, wrongState, denied, replayToken, ignore };
    Act act = Act::complete;
    std::vector<std::string> pages;
    std::vector<long> answers;  // the loopback listener's statuses
    std::string lastToken;      // the provider's latest identity token
    // When set, it is handed out instead of the fresh token, both in Apple's form and by Google's
    // token endpoint, while lastToken still follows the newest page.
    std::optional<std::string> replay;

    // Sends the provider's answer before it returns, so the client's listener must be up by the
    // time the page is opened. The result is false when the listener could not be reached.
    bool open(const std::string& page) {
        pages.push_back(page);
        auto items = core::queryItems(page);
        auto value = [&](const char* name) { return core::queryValue(items, name).value_or(""); };
        if (act == Act::ignore) return true;
        std::string state = act == Act::wrongState ? "forged" : value("state");
        HTTPRequest request;
        // A listener that accepts the request but never answers must not hang the test.
        request.timeoutSeconds = 5;
        if (page.find("/google/auth") != std::string::npos) {
            // The code is "c0de+" and the page's nonce, with the plus sign sent as %2B. The client
            // has to decode it here and encode it again for the token endpoint, which refuses a
            // code that lost its plus. The nonce rides along so that the endpoint can put it into
            // the token.
            request.url = value("redirect_uri") + "?state=" + state +
                          (act == Act::denied ? std::string("&error=access_denied") : "&code=c0de%2B" + value("nonce"));
        } else {
            // Apple posts to the return page, which posts the same form on
            // to the port at the end of the state.
            const std::string port = value("state").substr(value("state").rfind('.') + 1);
            lastToken = "apple-token." + value("nonce");
            const std::string token = replay.value_or(lastToken);
            // The given name is appended in raw form encoding, where a plus stands for a space, so
            // the client has to decode it as a form and not just undo percent signs.
            const std::string form =
                act == Act::denied
                    ? core::queryString({{"state", state}, {"error", "user_cancelled_authorize"}})
                    : core::queryString({{"state", state}, {"id_token", token}, {"family", "Quill"}}) + "&given=Mara+Ann";
            request.method = "POST";
            // The port is cut from the page's real state even when the form carries the forged
            // one, so a wrong answer does reach the listener and is turned away there. A state
            // ending in ".54321" gives port 54321.
            request.url = "http://127.0.0.1:" + port + "/apple";
            request.headers = {"Content-Type: application/x-www-form-urlencoded"};
            request.body = std::vector<std::uint8_t>(form.begin(), form.end());
        }
        auto reply = send(request);
        // A request that got no answer adds nothing, so the list has one status for each answer
        // the listener gave.
        if (reply) answers.push_back(reply->status);
        return reply.has_value();
    }
};

class AccountServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)dispatch::RunLoop::main();  // this thread is the main thread
        // The keychain's own messages are dropped, so logged holds the client's lines alone and
        // tests can compare the whole list.
        keychain = std::make_shared<FileKeychain>(dir / "Keychain", [](const std::string&) {});
        // Google's token endpoint: checks the PKCE pair and the redirect,
        // and puts the page's nonce into the ID token.
        server.on("POST /google/token", [this](const Seen& seen) -> Server::Reply {
            // The form body is given a leading question mark so that the parser for page addresses
            // can read it.
            auto items = core::queryItems("?" + seen.body);
            auto value = [&](const char* name) { return core::queryValue(items, name).value_or(""); };
            const std::string page = browser.pages.empty() ? "" : browser.pages.back();
            auto pageItems = core::queryItems(page);
            // In PKCE's S256 method the challenge is the base64url SHA-256 of the verifier. The
            // "?" used when the page has no challenge is outside that alphabet, so a missing
            // challenge cannot match.
            const bool pkce =
                sha256Base64URL(value("code_verifier")) == core::queryValue(pageItems, "code_challenge").value_or("?");
            // The token request must repeat the page's redirect exactly, port included. A page
            // without one gives nullopt, which does not equal even an empty string.
            const bool same = value("redirect_uri") == core::queryValue(pageItems, "redirect_uri");
            if (!pkce || !same || !value("code").starts_with("c0de+")) return {400, R"({"error":"invalid_grant"})"};
            // Drops the five characters "c0de+", which leaves the nonce from the page.
            browser.lastToken = "google-token." + value("code").substr(5);
            return {200, json{{"id_token", browser.replay.value_or(browser.lastToken)}}.dump()};
        });
        // The account server's identity check: the provider's token must
        // carry the hash of the nonce sent with it, and no nonce twice.
        auto identity = [this](const std::string& key, const std::string& prefix) {
            // Makes one route per provider, which differ only in the token's JSON key and its
            // prefix. Both share usedNonces and the session count.
            return [=, this](const Seen& seen) -> Server::Reply {
                json body = seen.object();
                const std::string nonce = body.value("nonce", "");
                const std::string token = body.value(key, "");
                std::lock_guard lock(nonceMutex);
                // The page carried only the hash, while the client posts the raw nonce here, so
                // the server can tie the token to the client that began the sign-in. The token is
                // compared first: a mismatch is refused without using up the nonce.
                if (token != prefix + sha256Hex(nonce) || !usedNonces.insert(nonce).second) {
                    return {401, R"({"detail":"That sign-in couldn't be confirmed. Try again."})"};
                }
                // Counts accepted sign-ins only, so after one refusal the next session still gets
                // the next number in turn.
                ++sessions;
                return {200, json{{"token", "tok-" + std::to_string(sessions)},
                                  {"account", serverAccount("acct-1", {"google", "apple"})}}
                                 .dump()};
            };
        };
        server.on("POST /v1/auth/google", identity("id_token", "google-token."));
        server.on("POST /v1/auth/apple", identity("identity_token", "apple-token."));
        server.on("POST /v1/auth/sign-out", 204, "");
    }

    json info(json extra = json::object()) {
        json info{{"TNServerURL", server.url("/")},          {"TNGoogleClientID", googleID},
                  {"TNAppleServicesID", "io.velmorra.web"},  {"TNAppleWebReturn", "https://velmorra.io/return"},
                  {"TNSiteURL", "https://velmorra.io/help"}, {"CFBundleShortVersionString", "2.1"}};
        // Keys in extra replace the ones above, so a test can change a single setting.
        info.update(extra);
        return info;
    }
    // Begins with the app's own options and replaces what would reach outside the test: the
    // keychain, the browser and Google's endpoints.
    LiveAccount::Options options(const json& info) {
        LiveAccount::Options options = LiveAccount::appOptions(Bundle({}, info));
        options.keychain = keychain;
        // Both kinds of log line go into one list, so tests see them in the order they were
        // written.
        options.noteOnce = [this](const std::string& line) { logged.push_back(line); };
        options.log = [this](const std::string& line) { logged.push_back(line); };
        options.openURL = [this](const std::string& page) { return browser.open(page); };
        options.endpoints.googleAuthorize = server.url("/google/auth");
        options.endpoints.googleToken = server.url("/google/token");
        options.webTimeoutSeconds = webTimeout;
        return options;
    }
    // Each call makes a fresh client over the same keychain and server, so a second call in a test
    // acts as a restart of the app.
    std::shared_ptr<LiveAccount> client(json extra = json::object()) {
        const json given = info(std::move(extra));
        return LiveAccount::make(*AccountConfig::make(Bundle({}, given)), options(given));
    }

    template <class T>
    T run(Task<T> task) {
        return dispatch::blockOn(std::move(task));
    }
    // Lets background requests reach the server.
    void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(dispatch::RunLoop::main().runUntil(done, 10)); }
    // Asks the keychain directly, past the client, so it shows what a restart would find. Status 0
    // is success.
    bool kept() { return keychain->read(std::string(AccountVault::service), "session").status == 0; }
    void signInWithGoogle(const std::shared_ptr<LiveAccount>& account) {
        // A failed assertion here ends only this helper; the test that called it goes on.
        ASSERT_TRUE(run(account->signIn(IdentityProvider::google)).has_value());
    }
    std::string allLogged() const {
        std::string out;
        for (const auto& line : logged) out += line + "\n";
        return out;
    }

    // Seconds, copied into the options when a client is made, so a test has to change it before it
    // calls client().
    double webTimeout = 20;
    testing::TempDir dir;
    Server server;
    Browser browser;
    std::shared_ptr<FileKeychain> keychain;
    std::vector<std::string> logged;
    std::mutex nonceMutex;
    std::set<std::string> usedNonces;
    int sessions = 0;
};

TEST_F(AccountServerTest, GoogleSignInThroughTheLoopbackRedirect) {
    auto account = client();
    auto result = run(account->signIn(IdentityProvider::google));
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(result->via, SignInProvider::google);
    EXPECT_EQ(result->providers, (std::vector<SignInProvider>{SignInProvider::google, SignInProvider::apple}));
    // The account handed back and the one the client keeps must be the same, and the keychain must
    // hold the session as well.
    EXPECT_EQ(account->stored(), *result);
    EXPECT_TRUE(kept());

    auto page = core::queryItems(browser.pages.at(0));
    EXPECT_TRUE(core::queryValue(page, "redirect_uri")->starts_with("http://127.0.0.1:"));
    EXPECT_EQ(core::queryValue(page, "code_challenge_method"), "S256");
    // 64 characters is a SHA-256 in hex: the page shows the provider the hash and not the nonce.
    EXPECT_EQ(core::queryValue(page, "nonce")->size(), 64u);
    EXPECT_EQ(core::queryValue(page, "state")->size(), 32u);

    auto posted = server.seen("/v1/auth/google").at(0);
    EXPECT_EQ(posted.header("User-Agent"), "Tarnhollow/2.1");
    EXPECT_EQ(posted.header("Accept"), "application/json");
    EXPECT_EQ(posted.header("Content-Type"), "application/json");
    // No session exists yet, so there is no token to send.
    EXPECT_FALSE(posted.header("Authorization"));
    // The raw nonce goes to the account server alone. 43 characters is the length of 32 bytes in
    // base64url without padding.
    EXPECT_EQ(posted.object()["nonce"].get<std::string>().size(), 43u);
    EXPECT_EQ(server.seen("/google/token").at(0).header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(logged, std::vector<std::string>{"account: signed in with google"});
}

TEST_F(AccountServerTest, BrowserAnswersThatAreRefused) {
    // An answer with another state is turned away and the page is waited
    // for until its time-out, so a stray request cannot end the sign-in.
    webTimeout = 1;
    auto account = client();
    browser.act = Browser::Act::wrongState;
    EXPECT_EQ(run(account->signIn(IdentityProvider::google)), std::unexpected(AccountError::cancelled()));
    EXPECT_EQ(run(account->signIn(IdentityProvider::apple)), std::unexpected(AccountError::cancelled()));
    // The forged answers got 400 and did not end the wait: both sign-ins ended as cancelled only
    // when the one-second time-out ran out.
    EXPECT_EQ(browser.answers, (std::vector<long>{400, 400}));
    browser.act = Browser::Act::denied;
    EXPECT_EQ(run(account->signIn(IdentityProvider::google)), std::unexpected(AccountError::cancelled()));
    EXPECT_EQ(run(account->signIn(IdentityProvider::apple)), std::unexpected(AccountError::cancelled()));
    // A denial carries the right state, so the listener takes it with 200 and the sign-in ends as
    // the user's own cancellation, not as an error to show.
    EXPECT_EQ(browser.answers, (std::vector<long>{400, 400, 200, 200}));
    EXPECT_TRUE(server.seen("/v1/auth/google").empty());
    EXPECT_TRUE(server.seen("/v1/auth/apple").empty());
    EXPECT_FALSE(account->stored());
}

TEST_F(AccountServerTest, ReplayedNonceIsRefusedByTheServer) {
    auto account = client();
    signInWithGoogle(account);
    // The new sign-in makes a new nonce, but the old token holds the hash of the first one, so the
    // comparison in the identity route fails and answers 401.
    browser.replay = browser.lastToken;  // the provider hands back the old token
    auto again = run(account->signIn(IdentityProvider::google));
    // The text shown is the detail the server sent.
    EXPECT_EQ(again, std::unexpected(AccountError::refused("That sign-in couldn't be confirmed. Try again.")));
    EXPECT_EQ(account->record()->token, "tok-1");  // the first session stays
}

TEST_F(AccountServerTest, TokenEndpointRefusalIsLoggedSafely) {
    auto account = client();
    server.on("POST /google/token", 400, R"({"error":"invalid_grant"})");
    EXPECT_EQ(run(account->signIn(IdentityProvider::google)),
              std::unexpected(AccountError::refused("Signing in with Google didn\u2019t work. Try again.")));
    // A 200 answer is not enough: the id_token is a number here, and the client must treat that as
    // a failure.
    server.on("POST /google/token", 200, R"({"id_token":7})");
    (void)run(account->signIn(IdentityProvider::google));
    // One line for each failure, with the error code the endpoint named or a fixed phrase, and
    // nothing else from the answer.
    EXPECT_EQ(logged, (std::vector<std::string>{"account: Google's token endpoint said invalid_grant",
                                                "account: Google's token endpoint said something unexpected"}));
}

TEST_F(AccountServerTest, AppleWebSignInSendsTheNameItGot) {
    auto account = client();
    auto result = run(account->signIn(IdentityProvider::apple));
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(result->via, SignInProvider::apple);
    auto page = core::queryItems(browser.pages.at(0));
    // Apple's redirect is the web return page from the settings, not the loopback address that
    // Google's uses. That page sends the form on to the listener.
    EXPECT_EQ(core::queryValue(page, "redirect_uri"), "https://velmorra.io/return");
    EXPECT_EQ(core::queryValue(page, "response_mode"), "form_post");
    json body = server.seen("/v1/auth/apple").at(0).object();
    // The plus in the form has become a space, and the two parts of the name are sent on apart.
    EXPECT_EQ(body["full_name"], (json{{"given", "Mara Ann"}, {"family", "Quill"}}));
    EXPECT_EQ(browser.answers, std::vector<long>{200});
}

TEST_F(AccountServerTest, SigningInAgainSignsTheOldSessionOut) {
    auto account = client();
    signInWithGoogle(account);
    auto second = run(account->signIn(IdentityProvider::apple));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(account->record()->token, "tok-2");
    // The old session is signed out in the background after signIn has returned, so the test has
    // to wait for the request to turn up.
    waitFor([&] { return !server.seen("/v1/auth/sign-out").empty(); });
    // The request carries the replaced token. Sending the current one would end the session just
    // made.
    EXPECT_EQ(server.seen("/v1/auth/sign-out").at(0).header("Authorization"), "Bearer tok-1");
}

TEST_F(AccountServerTest, AnswerMappingOfEveryRequest) {
    struct Case {
        int status;
        std::string body;
        std::optional<AccountError> error;  // none: success
        bool logs;
    };
    // A detail in the body is passed on whatever the error status. Without one, a 5xx reads as
    // offline and a 4xx gets the general text. A 2xx succeeds even when its body is empty or not
    // JSON. Only the 5xx answers are logged.
    const std::vector<Case> cases{
        {500, R"({"detail":"Down for maintenance."})", AccountError::refused("Down for maintenance."), true},
        {500, "", AccountError::offline(), true},
        {503, "<html>busy</html>", AccountError::offline(), true},
        {404, "", AccountError::refused("That didn\u2019t work. Try again."), false},
        {409, R"({"detail":"Already taken."})", AccountError::refused("Already taken."), false},
        {401, "", AccountError::refused("That didn\u2019t work. Try again."), false},
        {204, "", std::nullopt, false},
        {200, "not json", std::nullopt, false},
    };
    auto account = client();
    for (const Case& c : cases) {
        logged.clear();
        server.on("POST /v1/probe", c.status, c.body);
        auto result = run(account->call("POST", "v1/probe", json{{"a", 1}}, std::nullopt));
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.status;
            EXPECT_EQ(result.error(), LiveAccount::CallError::failed(*c.error)) << c.status;
        } else {
            EXPECT_TRUE(result.has_value()) << c.status;
        }
        // The log names the status, method and path, not the server's address or the body it sent.
        EXPECT_EQ(logged, c.logs ? std::vector<std::string>{"account: the server answered " + std::to_string(c.status) +
                                                            " to POST v1/probe"}
                                 : std::vector<std::string>{})
            << c.status;
    }
    // A body that cannot be written as JSON never goes out.
    auto bad = run(account->call("POST", "v1/probe", json{{"a", std::string("\xff\xfe")}}, std::nullopt));
    // The bytes 0xff 0xfe are not UTF-8, which the JSON writer refuses, so the call has to fail
    // before a request is made.
    EXPECT_FALSE(bad.has_value());
    // Eight cases gave eight requests: no failed call was repeated, and the unwritable body sent
    // nothing.
    EXPECT_EQ(server.seen("/v1/probe").size(), cases.size());
    // No server at all.
    Server gone;
    const std::string deadURL = gone.url("/");
    auto offline = LiveAccount::make(
        *AccountConfig::make(Bundle({}, {{"TNServerURL", "http://127.0.0.1:1/"}})),
        {keychain, {}, [this](const std::string& l) { logged.push_back(l); }, [](const std::string&) {}});
    logged.clear();
    // A refused connection gives the same error as an empty 500: to the user both mean that the
    // server cannot be reached.
    EXPECT_EQ(run(offline->call("GET", "v1/account", std::nullopt, std::nullopt)),
              std::unexpected(LiveAccount::CallError::failed(AccountError::offline())));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("account: GET v1/account failed: ")) << logged[0];
}

TEST_F(AccountServerTest, RefreshUpdatesOrEndsTheSession) {
    auto account = client();
    using Refreshed = std::expected<std::optional<Account>, AccountError>;
    // An empty optional inside a success means signed out, which is not an error.
    EXPECT_EQ(run(account->refresh()), Refreshed{std::nullopt});  // signed out: nothing asked
    EXPECT_TRUE(server.seen("/v1/account").empty());
    signInWithGoogle(account);
    json renamed = serverAccount("acct-1", {"google"});
    renamed["name"] = "Mara Q.";
    server.on("GET /v1/account", 200, renamed.dump());
    auto refreshed = run(account->refresh());
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ((*refreshed)->name, "Mara Q.");
    // The server's answer does not say how the user signed in, so the client has to carry this
    // over from the session it holds.
    EXPECT_EQ((*refreshed)->via, SignInProvider::google);
    EXPECT_EQ(server.seen("/v1/account").at(0).header("Authorization"), "Bearer tok-1");
    // A GET has no body, so it must not claim a content type.
    EXPECT_FALSE(server.seen("/v1/account").at(0).header("Content-Type"));

    server.on("GET /v1/account", 401, R"({"detail":"Session expired."})");
    // A 401 gives the same result as being signed out, not an error, and the session is dropped
    // from memory and from the keychain.
    EXPECT_EQ(run(account->refresh()), Refreshed{std::nullopt});
    EXPECT_FALSE(account->stored());
    EXPECT_FALSE(kept());
    EXPECT_EQ(logged.back(), "account: the session ended on the server");
}

TEST_F(AccountServerTest, ServicesMakeTheClientBehindThePanelPort) {
    // The client is gone at the end of this statement; what remains is the session in the keychain
    // file.
    signInWithGoogle(client());  // kept in the keychain for the next start
    json renamed = serverAccount("acct-1", {"google"});
    renamed["name"] = "Mara Q.";
    server.on("GET /v1/account", 200, renamed.dump());

    auto made = AccountServices::make(Bundle({}, info()), options(info()));
    ASSERT_TRUE(made.client);
    ASSERT_TRUE(made.model->account());  // the kept session, read at start-up
    // Still the old name: start-up reads the kept session and does not wait for the server. The
    // new name appears only after the refresh below.
    EXPECT_EQ(made.model->account()->name, "Mara Quill");
    EXPECT_EQ(made.model->signInProviders(),
              (std::vector<IdentityProvider>{IdentityProvider::apple, IdentityProvider::google}));
    // Returns before the answer is in, so the test runs the loop until the model stops refreshing.
    made.port->refresh();
    waitFor([&] { return !made.model->refreshing(); });
    EXPECT_EQ(made.model->account()->name, "Mara Q.");
    EXPECT_EQ(server.seen("/v1/account").at(0).header("Authorization"), "Bearer tok-1");

    // An account server the app may not talk to: no account features, and
    // the panel never opens.
    auto none = AccountServices::make(Bundle({}, info({{"TNServerURL", "http://example.org/"}})), options(info()));
    // Plain http is accepted for the loopback server above but not for another host, so no client
    // is made here.
    EXPECT_FALSE(none.client);
    EXPECT_FALSE(none.model->accountAvailable());
    none.port->open();
    EXPECT_FALSE(none.port->isOpen());
}

TEST_F(AccountServerTest, SignOutForgetsBeforeTellingTheServer) {
    auto account = client();
    signInWithGoogle(account);
    // Starts as true, so the test also fails if the request never reaches the route.
    bool keptAtRequest = true;
    server.on("POST /v1/auth/sign-out", [&](const Seen&) -> Server::Reply {
        keptAtRequest = kept();
        return {204, ""};
    });
    // Unlike the sign-out of a replaced session, this request is part of the task: the route has
    // run by the time run() returns, and the flag can be read.
    run(account->signOut());
    EXPECT_FALSE(keptAtRequest);
    EXPECT_FALSE(account->stored());
    EXPECT_EQ(logged.back(), "account: signed out");
    logged.clear();
    run(account->signOut());  // already signed out: nothing
    EXPECT_TRUE(logged.empty());
    // Still one request after two calls, because the second had no session to end.
    EXPECT_EQ(server.seen("/v1/auth/sign-out").size(), 1u);
}

TEST_F(AccountServerTest, DeletionNeedsTheServersConfirmation) {
    auto account = client();
    // With nobody signed in there is no session to send, so the call answers unavailable.
    EXPECT_EQ(run(account->deleteAccount()), std::unexpected(AccountError::unavailable()));
    signInWithGoogle(account);
    // The server no longer knows the session, so the account was not deleted. The user is told to
    // sign in again instead of seeing a success.
    server.on("DELETE /v1/account", 401, "");
    EXPECT_EQ(run(account->deleteAccount()),
              std::unexpected(AccountError::refused("Your session ended. Sign in again, then delete your account.")));
    EXPECT_FALSE(account->stored());  // the ended session is forgotten all the same

    signInWithGoogle(account);
    server.on("DELETE /v1/account", 500, R"({"detail":"Try later."})");
    EXPECT_EQ(run(account->deleteAccount()), std::unexpected(AccountError::refused("Try later.")));
    // After a failure on the server's side the account still exists, so the session stays and the
    // user can try again.
    EXPECT_TRUE(account->stored());
    server.on("DELETE /v1/account", 204, "");
    EXPECT_TRUE(run(account->deleteAccount()).has_value());
    EXPECT_FALSE(account->stored());
    EXPECT_FALSE(kept());
    EXPECT_EQ(logged.back(), "account: deleted");
}

TEST_F(AccountServerTest, EmailChangeWithEndedSessionIsCancelledAndSignedOut) {
    auto account = client();
    EXPECT_EQ(run(account->changeEmail("new@example.org")), std::unexpected(AccountError::unavailable()));
    signInWithGoogle(account);
    server.on("PUT /v1/account/email", 401, "");
    // Here an ended session gives cancelled, without a text to show, while deletion above explains
    // itself with a message.
    EXPECT_EQ(run(account->changeEmail("new@example.org")), std::unexpected(AccountError::cancelled()));
    EXPECT_FALSE(account->stored());
}

TEST_F(AccountServerTest, LinkingAnotherProviderUpdatesTheAccount) {
    auto account = client();
    signInWithGoogle(account);
    server.on("POST /v1/account/identities/apple", [](const Seen& seen) -> Server::Reply {
        // Linking must act for the signed-in user. A request without the current session's token
        // gets 403, and the link below would fail.
        if (seen.header("Authorization") != "Bearer tok-1") return {403, ""};
        return {200, serverAccount("acct-1", {"google", "apple"}).dump()};
    });
    auto linked = run(account->link(IdentityProvider::apple));
    ASSERT_TRUE(linked.has_value());
    // Linking adds another way in but does not change how this session was begun.
    EXPECT_EQ(linked->via, SignInProvider::google);
    EXPECT_EQ(logged.back(), "account: apple linked to the account");
}

TEST_F(AccountServerTest, SitePagesOpenInTheBrowser) {
    // Site pages have no redirect or state to answer, so the browser only notes them.
    browser.act = Browser::Act::ignore;
    auto account = client();
    account->openTerms();
    account->openPrivacy();
    // The pages are added below the site address, keeping its "help" part. Resolving "terms/"
    // against an address without a final slash would drop it.
    EXPECT_EQ(browser.pages,
              (std::vector<std::string>{"https://velmorra.io/help/terms/", "https://velmorra.io/help/privacy/"}));
}

// The account panel driven as a person drives it, with the client behind
// the panel port talking to the loopback server: Google's sign-in through
// the browser, the signed-in card, sign-out; Apple's, and the deletion in
// two clicks.
TEST_F(AccountServerTest, ThePanelSignsInAndOutAndDeletesThroughTheServer) {
    namespace v = platform::views;
    auto made = AccountServices::make(Bundle({}, info()), options(info()));
    ASSERT_TRUE(made.client);
    tarnhollow::testing::flow::FlowFixture fixture;
    fixture.make();
    made.model->openAccountForm(core::AccountOrigin::settings);
    ui::uitest::Mount mount(ui::AccountView(fixture.flow, made.model), {560, 720});
    auto& driver = mount.driver;
    // Lets the flow settle before the view, so the view draws the model's newest state, then moves
    // the driver on by 0.6.
    auto redraw = [&] {
        tarnhollow::testing::flow::settle();
        driver.settle();
        driver.step(0.6);
    };
    // Looks inside the panel without a check, so it may be called only while the panel is open.
    auto stage = [&] { return made.model->accountPanel()->stage.kind; };
    using Kind = core::AccountFlow::AccountPanel::Stage::Kind;
    redraw();
    EXPECT_TRUE(driver.exists("account-apple"));
    EXPECT_TRUE(driver.exists("account-google"));

    driver.click("account-google");
    redraw();
    // The click only starts the sign-in. Browser, token endpoint and account server all answer
    // later, so the loop runs until the model has an account.
    waitFor([&] { return made.model->account().has_value(); });
    redraw();
    ASSERT_EQ(stage(), Kind::signedIn);
    const auto card = driver.element("account-card").label;
    EXPECT_NE(card.find("Mara Quill"), std::string::npos);
    EXPECT_NE(card.find("mara@example.org"), std::string::npos);
    EXPECT_NE(card.find("Google"), std::string::npos);

    driver.click("account-sign-out");
    waitFor([&] { return !made.model->account(); });
    redraw();
    EXPECT_FALSE(driver.exists("account-card"));
    EXPECT_FALSE(kept());

    // The form has to be opened again after the sign-out before the Apple button can be clicked.
    made.model->openAccountForm(core::AccountOrigin::settings);
    redraw();
    driver.click("account-apple");
    waitFor([&] { return made.model->account().has_value(); });
    redraw();
    ASSERT_TRUE(driver.exists("account-card"));
    server.on("DELETE /v1/account", 204, "");
    driver.click("account-delete");
    redraw();
    // The first click only turns the button into its own confirmation; as the next check shows,
    // the server has heard nothing yet.
    EXPECT_EQ(driver.element("account-delete").label, std::string(core::Copy::deleteAccountConfirm));
    EXPECT_TRUE(server.seen("/v1/account").empty());
    // The second click sends the deletion, and the panel drops the account only once the server
    // has confirmed it.
    driver.click("account-delete");
    waitFor([&] { return !made.model->account(); });
    redraw();
    EXPECT_EQ(server.seen("/v1/account").size(), 1u);
    EXPECT_FALSE(driver.exists("account-card"));
    EXPECT_FALSE(kept());
}

// The e-mail link: sent, polled on the manual clock until used.
class EmailLinkTest : public AccountServerTest {
protected:
    void SetUp() override {
        // Must run first: it makes the keychain and the base routes that the e-mail tests build
        // on.
        AccountServerTest::SetUp();
        server.on("POST /v1/auth/email/start", 200, R"({"id":"L1","expires_in":600})");
    }
    // Runs the task, moving the manual clock on while it waits between polls.
    template <class T>
    T pump(Task<T> task) {
        std::optional<T> result;
        // The task is passed as a parameter and not captured: the closure is a temporary and dies
        // at the end of this statement, while parameters live on in the coroutine's frame.
        // Detaching it lets the loop below move the clock while the task waits.
        [](Task<T> task, std::optional<T>* out)
            -> Task<void> { out->emplace(co_await std::move(task)); }(std::move(task), &result).detach();
        // At most 5000 rounds of 0.25, which is 1250 seconds on the manual clock, so a task that
        // never finishes fails the test instead of hanging it.
        for (int round = 0; round < 5000 && !result; ++round) {
            clock.advance(0.25);
            // The manual clock does not move the HTTP request along; that takes real time on
            // another thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the request's own thread
        }
        EXPECT_TRUE(result.has_value());
        return std::move(*result);
    }

    dispatch::ManualClock clock;
};

TEST_F(EmailLinkTest, SendPollAndKeepTheSessionAcrossARestart) {
    auto account = client();
    auto link = pump(account->sendSignInLink("mara@example.org"));
    ASSERT_TRUE(link.has_value());
    const json started = server.seen("/v1/auth/email/start").at(0).object();
    EXPECT_EQ(started["email"], "mara@example.org");
    // The server's answer holds only an id and a lifetime. The secret is made by the client, sent
    // once with the address, and kept in the link for polling.
    EXPECT_EQ(link->secret, started["secret"].get<std::string>());
    EXPECT_EQ(link->secret.size(), 43u);

    int polls = 0;
    server.on("POST /v1/auth/email/poll", [&](const Seen& seen) -> Server::Reply {
        // Compares the whole object, so a poll that carried anything more, such as the address,
        // would get 403.
        if (seen.object() != json{{"id", "L1"}, {"secret", link->secret}}) return {403, ""};
        // Pending, an empty 503 and a signed_in answer without a token or account must all leave
        // the client polling. Only the fourth answer is complete, hence the count of 4 below.
        switch (++polls) {
            case 1: return {200, R"({"status":"pending"})"};
            case 2: return {503, ""};
            case 3: return {200, R"({"status":"signed_in","account":null})"};
            default:
                return {200, json{{"status", "signed_in"},
                                  {"token", "tok-mail"},
                                  {"account", serverAccount("acct-9", {"email"})}}
                                 .dump()};
        }
    });
    auto result = pump(account->awaitSignInLink(*link, {}));
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(result->via, SignInProvider::email);

    // A restart finds the session in the vault.
    auto restarted = client();
    // The new client has only the keychain to go by, so the account and its token must both have
    // been written there.
    EXPECT_EQ(restarted->stored(), *result);
    EXPECT_EQ(restarted->record()->token, "tok-mail");

    // The token, the secret and the address went nowhere else: not to the
    // log, and into no file but the private keychain file.
    for (const std::string& secret : {std::string("tok-mail"), link->secret, std::string("mara@example.org")}) {
        EXPECT_EQ(allLogged().find(secret), std::string::npos) << secret;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        // Even the keychain file must not show the token as plain text: its data is stored in an
        // encoded form.
        EXPECT_EQ(content.find("tok-mail"), std::string::npos) << entry.path();
        // Each regular file found must be the keychain's own, so a session written to any other
        // place in the folder fails here.
        EXPECT_EQ(entry.path(), keychain->file());
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(fs::status(dir / "Keychain").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(EmailLinkTest, PollingStopsOnRefusalsAndExpiry) {
    auto account = client();
    // Built by hand, since polling needs only the id, the secret and the expiry; no link request
    // comes first.
    const core::SignInLink link{"L1", "s", platform::foundation::Date::now() + 600};
    server.on("POST /v1/auth/email/poll", 404, "");
    EXPECT_EQ(pump(account->awaitSignInLink(link, {})),
              std::unexpected(AccountError::refused("That didn\u2019t work. Try again.")));
    // The detail makes the difference: a 502 with a text from the server ends the wait, while the
    // empty 503 in the test above was polled through.
    server.on("POST /v1/auth/email/poll", 502, R"({"detail":"Link service down."})");
    EXPECT_EQ(pump(account->awaitSignInLink(link, {})), std::unexpected(AccountError::refused("Link service down.")));

    const std::size_t before = server.seen("/v1/auth/email/poll").size();
    // Already past its expiry by a second, so the wait must end before the first poll; the
    // unchanged request count shows that it does.
    const core::SignInLink expired{"L1", "s", platform::foundation::Date::now() - 1};
    EXPECT_EQ(pump(account->awaitSignInLink(expired, {})),
              std::unexpected(AccountError::refused("That sign-in link expired. Ask for a new one.")));
    EXPECT_EQ(server.seen("/v1/auth/email/poll").size(), before);
}

TEST_F(EmailLinkTest, NewerLinkRequestOrCancelStopsTheWait) {
    auto account = client();
    // The server never finishes this link, so the waits below can end only by being stopped.
    server.on("POST /v1/auth/email/poll", 200, R"({"status":"pending"})");
    const core::SignInLink link{"L1", "s", platform::foundation::Date::now() + 600};
    // Empty while the wait is still going on, which tells a wait that has not ended from one that
    // ended with an error.
    std::optional<std::expected<Account, AccountError>> waited;
    [](Task<std::expected<Account, AccountError>> task, decltype(waited)* out)
        -> Task<void> { out->emplace(co_await std::move(task)); }(account->awaitSignInLink(link, {}), &waited).detach();
    // Lets the wait get under way first; otherwise the new request would have nothing to stop.
    clock.settle();
    // Asking for a new link makes the earlier one out of date, so its wait has to give up.
    ASSERT_TRUE(pump(account->sendSignInLink("mara@example.org")).has_value());
    // Bounded, so a wait that is never stopped leaves the result empty and fails the comparison
    // instead of looping for ever.
    for (int round = 0; round < 100 && !waited; ++round) clock.advance(1);
    EXPECT_EQ(waited, std::unexpected(AccountError::cancelled()));

    dispatch::CancellationSource cancel;
    std::optional<std::expected<Account, AccountError>> second;
    [](Task<std::expected<Account, AccountError>> task, decltype(second)* out) -> Task<void> {
        out->emplace(co_await std::move(task));
    }(account->awaitSignInLink(link, cancel.token()), &second)
                                                                                      .detach();
    clock.settle();
    // The caller's own token is the second way to stop a wait, and it gives the same cancelled
    // result as a newer link.
    cancel.cancel();
    for (int round = 0; round < 100 && !second; ++round) clock.advance(1);
    EXPECT_EQ(second, std::unexpected(AccountError::cancelled()));
}

}  // namespace
}  // namespace tarnhollow::app
