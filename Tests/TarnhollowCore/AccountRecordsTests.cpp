// The account records: provider texts, the session record's JSON form, the
// server's account and its decoding, the derived texts and the poll timing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/Account.h"

using namespace tarnhollow::core;
using nlohmann::json;

// Checks the account's value types and text functions by input and expected output, with no state
// shared between tests. Stored records go through Account::fromJSON and toJSON, which accept a
// record whole or not at all. A server's answer takes two steps, ServerAccount::fromJSON for its
// shape and Account::decode for its meaning. The remaining tests cover the texts shown for an
// account and the pause between polls for an e-mailed link.
TEST(AccountProviders, TextsAndWireStrings) {
    EXPECT_EQ(name(SignInProvider::email), "Email");
    EXPECT_EQ(signedInLine(SignInProvider::email), "Signed in with email");
    EXPECT_EQ(signedInLine(SignInProvider::google), "Signed in with Google");
    EXPECT_EQ(continueLabel(IdentityProvider::apple), "Continue with Apple");
    EXPECT_EQ(waitingLine(IdentityProvider::apple), "Waiting for Apple\u2026");
    EXPECT_EQ(waitingLine(IdentityProvider::google), "Finish signing in with Google in your browser\u2026");
    EXPECT_EQ(via(IdentityProvider::google), SignInProvider::google);
    for (auto provider : allSignInProviders) EXPECT_EQ(signInProvider(rawValue(provider)), provider);
    // Matching is exact: neither another case nor a blank is forgiven.
    EXPECT_FALSE(signInProvider("Apple"));
    EXPECT_FALSE(signInProvider(" apple"));
    // E-mail is a way to sign in but not an identity provider, so the same text is known to one
    // parser and refused by the other.
    EXPECT_FALSE(identityProvider("email"));
    EXPECT_EQ(identityProvider("google"), IdentityProvider::google);
}

TEST(AccountJSON, ReadsWithDefaultsAndWritesEveryKey) {
    auto account = Account::fromJSON(
        json::parse(R"({"id":"a1","name":null,"emailIsPrivateRelay":false,"via":"google","extra":[1,2]})"));
    ASSERT_TRUE(account);
    // A null name reads as a missing one, and the unknown key "extra" is ignored.
    EXPECT_FALSE(account->name);
    EXPECT_TRUE(account->emailProved);
    EXPECT_FALSE(account->emailCorrectable);
    EXPECT_TRUE(account->providers.empty());
    // Absent name and email are left out when writing, while the defaults taken for missing keys
    // are written out.
    EXPECT_EQ(account->toJSON(), json::parse(R"({"id":"a1","emailIsPrivateRelay":false,"via":"google",
        "emailProved":true,"emailCorrectable":false,"providers":[]})"));

    // The flags differ from their defaults, emailProved false and emailCorrectable true, so a key
    // lost on the way would come back changed and fail the comparison.
    Account full{"a2",
                 "Mara",
                 "m@x.io",
                 true,
                 SignInProvider::apple,
                 false,
                 true,
                 {SignInProvider::apple, SignInProvider::email}};
    EXPECT_EQ(Account::fromJSON(full.toJSON()), full);
}

// Each text has one fault. Defaults stand in for missing optional keys only: emailProved may be
// absent, but as the number 1 it fails the record, and one unknown entry in providers fails it
// too.
TEST(AccountJSON, FailsWholeOnMissingOrWrongValues) {
    const char* bad[] = {
        R"({"emailIsPrivateRelay":false,"via":"apple"})",
        R"({"id":"a","via":"apple"})",
        R"({"id":"a","emailIsPrivateRelay":false})",
        R"({"id":"a","emailIsPrivateRelay":false,"via":"Apple"})",
        R"({"id":"a","emailIsPrivateRelay":false,"via":"apple","providers":["apple","github"]})",
        R"({"id":"a","emailIsPrivateRelay":0,"via":"apple"})",
        R"({"id":"a","emailIsPrivateRelay":false,"via":"apple","providers":"apple"})",
        R"({"id":"a","emailIsPrivateRelay":false,"via":"apple","emailProved":1})",
        R"({"id":7,"emailIsPrivateRelay":false,"via":"apple"})",
        R"(["id"])",
    };
    for (const char* text : bad) EXPECT_FALSE(Account::fromJSON(json::parse(text))) << text;
}

TEST(ServerAccount, ReadsAndDecodes) {
    auto server = ServerAccount::fromJSON(json::parse(
        R"({"id":"s1","name":"Mara","email":null,"email_is_private_relay":true,"email_proved":null,
            "providers":["apple","github","email","apple"],"plan":"pro"})"));
    ASSERT_TRUE(server);
    Account account = Account::decode(*server, SignInProvider::google);
    // The via value comes from the argument, not from the server's data. Of the four providers
    // "github" is dropped as unknown, while order and the repeated "apple" are kept, so three
    // remain. A null email_proved counts as proved.
    EXPECT_EQ(account, (Account{"s1",
                                "Mara",
                                std::nullopt,
                                true,
                                SignInProvider::google,
                                true,
                                false,
                                {SignInProvider::apple, SignInProvider::email, SignInProvider::apple}}));

    auto bare = ServerAccount::fromJSON(json::parse(R"({"id":"s2","email_is_private_relay":false})"));
    ASSERT_TRUE(bare);
    // A missing list stays empty; the provider signed in with is not added to it.
    EXPECT_TRUE(Account::decode(*bare, SignInProvider::google).providers.empty());

    // Unknown provider names are tolerated, wrong types are not: the number 1 in the list fails
    // the reading before decode is reached.
    for (const char* text : {R"({"email_is_private_relay":false})", R"({"id":"s","email_is_private_relay":null})",
                             R"({"id":"s","email_is_private_relay":false,"providers":[1]})",
                             R"({"id":"s","email_is_private_relay":false,"email_proved":"yes"})"}) {
        EXPECT_FALSE(ServerAccount::fromJSON(json::parse(text))) << text;
    }
}

TEST(AccountTexts, NameDetailAndInitials) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> email;
        std::string displayName;
        std::string detail;
        std::string initials;
    };
    const std::vector<Case> cases{
        {"  Mara Quill  ", "m@x.io", "Mara Quill", "m@x.io", "MQ"},
        {"mara quill stone", std::nullopt, "mara quill stone", "Email kept private", "MQ"},
        {"  mara   quill\tstone ", std::nullopt, "mara   quill\tstone", "Email kept private", "MQ"},
        {"42 mara", std::nullopt, "42 mara", "Email kept private", "M"},
        {"(mara) quill", std::nullopt, "(mara) quill", "Email kept private", "Q"},
        {"   ", " 7zed@x.io", " 7zed@x.io", " 7zed@x.io", "Z"},
        {"#1 42", "123@4.5", "#1 42", "123@4.5", "?"},
        {std::nullopt, std::nullopt, "Your account", "Email kept private", "?"},
        {std::nullopt, "", "Your account", "Email kept private", "?"},
        {"e\u0301mile stra\u00DFe", std::nullopt, "e\u0301mile stra\u00DFe", "Email kept private", "E\u0301S"},
        {"\u00DFtefan", std::nullopt, "\u00DFtefan", "Email kept private", "SS"},
    };
    for (const Case& c : cases) {
        Account account{"a", c.name, c.email, false, SignInProvider::email, true, false, {}};
        EXPECT_EQ(account.displayName(), c.displayName) << c.displayName;
        EXPECT_EQ(account.detail(), c.detail) << c.displayName;
        EXPECT_EQ(account.initials(), c.initials) << c.displayName;
    }
    Account relay{"a", std::nullopt, "xyz@privaterelay.example", true, SignInProvider::apple, true, false, {}};
    // A relay address is shown like any other; the private flag does not hide it.
    EXPECT_EQ(relay.detail(), "xyz@privaterelay.example");
}

// Starts at 2 seconds, grows by a factor of 1.25 per poll and stops at 8. Six polls give 2 *
// 3.814697265625, about 7.63; a seventh would give about 9.54 and is capped. Negative counts are
// treated as 0, and the largest count must still give the cap.
TEST(EmailLinkPolling, DelayGrowsToItsCap) {
    const std::vector<std::pair<std::int64_t, double>> cases{
        {-3, 2}, {0, 2}, {1, 2.5}, {2, 3.125}, {6, 2 * 3.814697265625}, {7, 8}, {50, 8}, {INT64_MAX, 8}};
    for (auto [polls, seconds] : cases) EXPECT_DOUBLE_EQ(EmailLinkPolling::delay(polls), seconds) << polls;
}
