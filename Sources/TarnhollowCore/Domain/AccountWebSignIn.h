// The pure steps of the browser sign-ins: the authorization page addresses of
// Apple's web sign-in and of Google's, and the reading of the address the
// browser comes back to. No network and no window: the app shell opens the
// pages and receives the answer (Sources/TarnhollowApp/LiveAccountWeb.h).
//
// Query values are compared exactly; a value is absent when its item is
// missing, has no "=" or is empty, and the first item of a name counts.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TarnhollowCore/Domain/Account.h"

namespace tarnhollow::core {

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // none without "="; percent-decoded

    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

// The items of the address's query, in order; none without a query.
std::vector<QueryItem> queryItems(std::string_view address);
// The first item named `name` with a non-empty value.
std::optional<std::string> queryValue(const std::vector<QueryItem>& items, std::string_view name);
// "a=1&b=2", names and values percent-encoded except the unreserved
// characters, so "&", "=" and "+" inside a value can never be misread.
std::string queryString(const std::vector<std::pair<std::string, std::string>>& items);

// Apple's web authorization page.
struct AppleWebSignIn {
    static constexpr std::string_view endpoint = "https://appleid.apple.com/auth/authorize";

    struct Answer {
        std::string token;
        std::optional<std::string> given;
        std::optional<std::string> family;

        friend bool operator==(const Answer&, const Answer&) = default;
    };

    static std::string page(const std::string& servicesID, const std::string& returnURL, const std::string& state,
                            const std::string& hashedNonce, std::string_view endpoint = AppleWebSignIn::endpoint);
    // The state is checked before anything else.
    static std::expected<Answer, AccountError> read(std::string_view callback, std::string_view state);
};

// Google's authorization-code page with PKCE.
struct GoogleWebSignIn {
    static constexpr std::string_view endpoint = "https://accounts.google.com/o/oauth2/v2/auth";

    static std::string page(const std::string& clientID, const std::string& redirect, const std::string& challenge,
                            const std::string& state, const std::string& hashedNonce,
                            std::string_view endpoint = GoogleWebSignIn::endpoint);
    // The authorization code to exchange. `log` hears Google's error code,
    // written out only when it is a short word of letters and underscores.
    static std::expected<std::string, AccountError> read(std::string_view callback, std::string_view state,
                                                         const std::function<void(const std::string&)>& log);
    // A value from outside that may go into a log line as it is.
    static std::string loggable(std::string_view value);
};

}  // namespace tarnhollow::core
