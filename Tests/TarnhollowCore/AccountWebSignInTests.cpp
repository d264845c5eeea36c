// The pure steps of the browser sign-ins: page addresses and callback reading.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/AccountWebSignIn.h"

using namespace tarnhollow::core;

namespace {

// Checks the browser sign-ins of Apple and Google as plain text work, without a browser or
// network. The page functions build the address to open, and the tests take it apart again with
// queryItems and queryValue. The read functions take the callback address and the expected state,
// and return either the sign-in's result or an error. Errors are compared with their messages, so
// each provider must answer with its own text.
const AccountError appleRefused = AccountError::refused("Sign in with Apple didn\u2019t work. Try again.");
const AccountError googleRefused = AccountError::refused("Signing in with Google didn\u2019t work. Try again.");

// Keeps order and repeats, so a missing, extra or misplaced item shows in the comparison.
std::vector<std::string> signInNames(const std::string& address) {
    std::vector<std::string> out;
    for (const auto& item : queryItems(address)) out.push_back(item.name);
    return out;
}

}  // namespace

TEST(AccountWebPages, ListTheirItemsInOrderAndRoundTrip) {
    const std::string apple = AppleWebSignIn::page("io.velmorra.web", "https://velmorra.io/return", "", "");
    EXPECT_TRUE(apple.starts_with("https://appleid.apple.com/auth/authorize?"));
    EXPECT_EQ(signInNames(apple), (std::vector<std::string>{"client_id", "redirect_uri", "response_type",
                                                            "response_mode", "scope", "state", "nonce"}));
    auto items = queryItems(apple);
    EXPECT_EQ(queryValue(items, "response_type"), "code id_token");
    EXPECT_EQ(queryValue(items, "redirect_uri"), "https://velmorra.io/return");
    // Item 5 is the state in the order checked above; an empty value is still listed rather than
    // left out.
    EXPECT_EQ(items[5], (QueryItem{"state", ""}));

    const std::string google =
        GoogleWebSignIn::page("id.apps", "http://127.0.0.1:9/oauthredirect", "ch", "st&x=1", "nh", "http://p/auth");
    EXPECT_EQ(signInNames(google),
              (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                        "code_challenge_method", "state", "nonce", "prompt"}));
    // Without escaping, the & in this state would split off an item named x, and the list of names
    // above would not match either.
    EXPECT_EQ(queryValue(queryItems(google), "state"), "st&x=1");
    // A blank becomes %20, and a plus sign %2B, so the two cannot be confused when read back.
    EXPECT_EQ(queryString({{"code", "a+b c=d"}}), "code=a%2Bb%20c%3Dd");
}

// The state is checked before anything else: a wrong one is refused even when the query reports a
// cancel. The first of two states counts, so S then X passes and X then S fails. An error
// outweighs a token beside it, an empty token is refused, and an empty given name reads as none.
TEST(AppleWebCallback, ReadingTable) {
    struct Case {
        std::string query;
        std::expected<AppleWebSignIn::Answer, AccountError> result;
    };
    using Answer = AppleWebSignIn::Answer;
    const std::vector<Case> cases{
        {"state=S&id_token=T&given=Mara&family=Quill", Answer{"T", "Mara", "Quill"}},
        {"state=S&id_token=T", Answer{"T", std::nullopt, std::nullopt}},
        {"state=S&id_token=T&given=&family=Quill", Answer{"T", std::nullopt, "Quill"}},
        {"state=S&state=X&id_token=T", Answer{"T", std::nullopt, std::nullopt}},
        {"state=X&state=S&id_token=T", std::unexpected(appleRefused)},
        {"id_token=T", std::unexpected(appleRefused)},
        {"state=&id_token=T", std::unexpected(appleRefused)},
        {"state=S&error=user_cancelled_authorize", std::unexpected(AccountError::cancelled())},
        {"state=W&error=user_cancelled_authorize", std::unexpected(appleRefused)},
        {"state=S&error=invalid_request&id_token=T", std::unexpected(appleRefused)},
        {"state=S&id_token=", std::unexpected(appleRefused)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppleWebSignIn::read("http://127.0.0.1:5/apple?" + c.query, "S"), c.result) << c.query;
    }
    // With no query at all there is no state to match.
    EXPECT_EQ(AppleWebSignIn::read("http://127.0.0.1:5/apple", "S"), std::unexpected(appleRefused));
}

// After the state check an error with a value outweighs a code; access_denied counts as the user's
// cancel and logs nothing. An error key without a value is ignored, so its code is used, whereas a
// state without a value is refused.
TEST(GoogleCallback, ReadingTableAndItsLogLines) {
    struct Case {
        std::string query;
        std::expected<std::string, AccountError> result;
        std::vector<std::string> logged;
    };
    // Other errors are logged by name, but the decoded script text is replaced by a fixed phrase,
    // so such callback content does not reach the log. The code is unescaped: C%2B1 gives C+1.
    const std::vector<Case> cases{
        {"state=S&code=C%2B1", "C+1", {}},
        {"state=S&error=access_denied&code=C", std::unexpected(AccountError::cancelled()), {}},
        {"state=S&error=server_error&code=C",
         std::unexpected(googleRefused),
         {"account: Google answered server_error"}},
        {"state=S&error=%3Cscript%3Ealert(1)",
         std::unexpected(googleRefused),
         {"account: Google answered (unexpected value)"}},
        {"state=S&error&code=C", "C", {}},
        {"state=S", std::unexpected(googleRefused), {}},
        {"state=W&code=C", std::unexpected(googleRefused), {}},
        {"state&code=C", std::unexpected(googleRefused), {}},
        {"code=C", std::unexpected(googleRefused), {}},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so the comparison also proves that cases with an empty list log
        // nothing.
        std::vector<std::string> logged;
        auto result = GoogleWebSignIn::read("http://127.0.0.1:5/oauthredirect?" + c.query, "S",
                                            [&](const std::string& line) { logged.push_back(line); });
        EXPECT_EQ(result, c.result) << c.query;
        EXPECT_EQ(logged, c.logged) << c.query;
    }
}
