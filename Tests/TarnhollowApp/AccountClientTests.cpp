// The account client without a server: its configuration, the session vault
// on the file keychain, and the random texts and digests of the sign-ins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Support/TempDir.h"
#include "TarnhollowApp/FileKeychain.h"
#include "TarnhollowApp/LiveAccount.h"
#include "TarnhollowApp/LiveFeedback.h"
#include "TarnhollowApp/LiveTelemetry.h"

namespace tarnhollow::app {
namespace {

using nlohmann::json;

const std::string googleID = "1234-abc.apps.googleusercontent.com";

std::optional<AccountConfig> configOf(json info) { return AccountConfig::make(Bundle({}, std::move(info))); }

TEST(AccountConfig, ServerAddressTable) {
    struct Case {
        json info;
        std::optional<std::string> server;
    };
    const std::vector<Case> cases{
        {json::object(), std::nullopt},
        {{{"TNFeedbackURL", "https://feedback.velmorra.io/"}}, "https://feedback.velmorra.io/"},
        {{{"TNServerURL", "https://a.velmorra.io/"}, {"TNFeedbackURL", "https://f.velmorra.io/"}},
         "https://a.velmorra.io/"},
        {{{"TNServerURL", 7}, {"TNFeedbackURL", "https://f.velmorra.io/"}}, std::nullopt},
        {{{"TNServerURL", "http://localhost:8080/"}}, "http://localhost:8080/"},
        {{{"TNServerURL", "http://127.0.0.1:8080/"}}, "http://127.0.0.1:8080/"},
        {{{"TNServerURL", "http://[::1]:8080/"}}, "http://[::1]:8080/"},
        {{{"TNServerURL", "HTTPS://a.velmorra.io/"}}, "HTTPS://a.velmorra.io/"},
        {{{"TNServerURL", "http://a.velmorra.io/"}}, std::nullopt},
        {{{"TNServerURL", "ftp://a.velmorra.io/"}}, std::nullopt},
        {{{"TNServerURL", "https:///nohost"}}, std::nullopt},
        {{{"TNServerURL", "https://a b/"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto config = configOf(c.info);
        EXPECT_EQ(config ? std::optional(config->server) : std::nullopt, c.server) << c.info.dump();
    }
}

// An address in the bundle the app may not use (user information in it,
// another scheme) is taken as missing, and the log says which key, never
// what it held.
TEST(AccountConfig, AnAddressTheAppMayNotUseIsSaidAndTakenAsMissing) {
    const std::string service = "is not an https address (or http to this machine) without user information";
    const std::string site = "is not an https address with a host";
    struct Case {
        std::string key;
        std::string value;
        std::string says;
        std::function<bool(const Bundle&)> missing;
    };
    const auto noServer = [](const Bundle& b) { return !AccountConfig::make(b); };
    const auto noSite = [](const Bundle& b) { return !AccountConfig::make(b)->site; };
    const Case cases[] = {
        {"TNServerURL", "https://name:secret@a.velmorra.io/", service, noServer},
        {"TNFeedbackURL", "https://name@f.velmorra.io/", service, noServer},
        {"TNSiteURL", "javascript:alert(document.cookie)", site, noSite},
        {"TNAppleWebReturn", "javascript:void(0)", site,
         [](const Bundle& b) { return !AccountConfig::make(b)->appleWeb; }},
        {"TNFeedbackURL", "ftp://f.velmorra.io/", service, [](const Bundle& b) { return !LiveFeedback::make(b); }},
        {"TNTelemetryURL", "https://name:secret@collector.example/", service,
         [](const Bundle& b) { return LiveTelemetry(b, nullptr).collector().find("secret") == std::string::npos; }},
    };
    for (const auto& c : cases) {
        json info{{"TNAppleServicesID", "io.velmorra.web"}, {c.key, c.value}};
        if (c.key != "TNServerURL" && c.key != "TNFeedbackURL") info["TNServerURL"] = "https://a.velmorra.io/";
        std::vector<std::string> notes;
        const Bundle bundle({}, info, [&](const std::string& line) { notes.push_back(line); });
        EXPECT_TRUE(c.missing(bundle)) << c.value;
        ASSERT_FALSE(notes.empty()) << c.value;
        EXPECT_EQ(notes.front(), "bundle: " + c.key + " in Info.json " + c.says + "; taken as missing");
        for (const auto& note : notes) EXPECT_EQ(note.find(c.value), std::string::npos) << note;
    }
}

TEST(AccountConfig, OptionalKeysAndProviders) {
    const json base{{"TNServerURL", "https://a.velmorra.io/"}};
    auto withKeys = [&](json extra) {
        json info = base;
        info.update(extra);
        return *configOf(info);
    };
    using P = core::IdentityProvider;
    const json web{{"TNAppleServicesID", "io.velmorra.web"}, {"TNAppleWebReturn", "https://velmorra.io/return"}};

    auto full = withKeys({{"TNGoogleClientID", googleID}, {"TNSiteURL", "https://velmorra.io/"}});
    EXPECT_EQ(full.googleClientID, googleID);
    EXPECT_EQ(full.site, "https://velmorra.io/");
    EXPECT_FALSE(withKeys({{"TNGoogleClientID", "1234-abc.example.com"}}).googleClientID);
    EXPECT_FALSE(withKeys({{"TNSiteURL", "http://velmorra.io/"}}).site);

    EXPECT_EQ(withKeys(web).appleWeb, (AccountConfig::AppleWeb{"io.velmorra.web", "https://velmorra.io/return"}));
    for (json bad : {json{{"TNAppleServicesID", ""}, {"TNAppleWebReturn", "https://velmorra.io/return"}},
                     json{{"TNAppleServicesID", "x"}, {"TNAppleWebReturn", "http://velmorra.io/return"}},
                     json{{"TNAppleServicesID", "x"}, {"TNAppleWebReturn", "HTTPS://velmorra.io/return"}},
                     json{{"TNAppleServicesID", "x"}, {"TNAppleWebReturn", "https:/return"}}}) {
        EXPECT_FALSE(withKeys(bad).appleWeb) << bad.dump();
    }

    testing::TempDir dir;
    LiveAccount::Options options;
    options.keychain = std::make_shared<FileKeychain>(dir / "Keychain", [](const std::string&) {});
    auto providers = [&](const AccountConfig& config) { return LiveAccount::make(config, options)->providers(); };
    EXPECT_EQ(providers(withKeys({{"TNGoogleClientID", googleID}})), std::vector<P>{P::google});
    json both = web;
    both["TNGoogleClientID"] = googleID;
    both["TNAppleSignIn"] = true;
    EXPECT_EQ(providers(withKeys(both)), (std::vector<P>{P::apple, P::google}));
    // No platform sheet here: Apple needs the web pair.
    EXPECT_TRUE(providers(withKeys({{"TNAppleSignIn", true}})).empty());
}

TEST(AccountVault, RecordSurvivesARestartAndBadDataReadsAsSignedOut) {
    testing::TempDir dir;
    auto keychain = std::make_shared<FileKeychain>(dir / "Keychain", [](const std::string&) {});
    const AccountConfig config = *configOf({{"TNServerURL", "https://a.velmorra.io/"}});
    LiveAccount::Options options;
    options.keychain = keychain;
    options.noteOnce = [](const std::string&) {};

    auto first = LiveAccount::make(config, options);
    EXPECT_FALSE(first->stored());
    core::Account account{"a1", "Mara", "m@x.io", false, core::SignInProvider::google, true, false, {}};
    first->save({"tok-1", account});
    EXPECT_EQ(LiveAccount::make(config, options)->stored(), account);
    EXPECT_EQ(AccountVault::Record({"tok-1", account}).toJSON().substr(0, 24), R"({"token":"tok-1","accoun)");

    const std::string noToken = R"({"account":{"id":"a","emailIsPrivateRelay":false,"via":"email"}})";
    ASSERT_EQ(keychain->update(std::string(AccountVault::service), "session",
                               core::KeychainData(noToken.begin(), noToken.end())),
              0);
    auto restarted = LiveAccount::make(config, options);
    EXPECT_FALSE(restarted->stored());
    restarted->save({"tok-2", account});
    EXPECT_EQ(LiveAccount::make(config, options)->record()->token, "tok-2");
}

TEST(AccountRandom, TextsAndDigests) {
    for (auto [bytes, length] : std::vector<std::pair<std::size_t, std::size_t>>{{24, 32}, {32, 43}, {48, 64}}) {
        const std::string text = randomString(bytes);
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        EXPECT_NE(text, randomString(bytes));
    }
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Base64URL("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

}  // namespace
}  // namespace tarnhollow::app
