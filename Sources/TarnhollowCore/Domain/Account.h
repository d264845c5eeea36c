// The account values that pass through the account port (the signed-in
// account, a pending sign-in link, the providers, the account error) and the
// e-mail address rule that the account and feedback forms share. For now
// this holds what the ports and the feedback draft need; the account's JSON
// forms and derived texts join it with the account domain.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace tarnhollow::core {

// How an account signs in.
enum class SignInProvider { apple, google, email };

// An outside identity provider that the sign-in buttons offer.
enum class IdentityProvider { apple, google };

// An e-mail sign-in link the server was asked to send.
struct SignInLink {
    std::string id;
    std::string secret;
    platform::foundation::Date expires;

    friend bool operator==(const SignInLink&, const SignInLink&) = default;
};

// The signed-in account as the app keeps it.
struct Account {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool emailIsPrivateRelay = false;
    SignInProvider via = SignInProvider::email;
    bool emailProved = true;
    bool emailCorrectable = false;
    std::vector<SignInProvider> providers;

    friend bool operator==(const Account&, const Account&) = default;
};

// The one error of the account operations. The makers keep `text` empty for
// every case but `refused`, so equality is equality of case (and text).
struct AccountError {
    enum class Kind { refused, cancelled, offline, unavailable };

    Kind kind = Kind::unavailable;
    std::string text;

    static AccountError refused(std::string reason) { return {Kind::refused, std::move(reason)}; }
    static AccountError cancelled() { return {Kind::cancelled, {}}; }
    static AccountError offline() { return {Kind::offline, {}}; }
    static AccountError unavailable() { return {Kind::unavailable, {}}; }

    // What the account form shows; none for `cancelled`.
    std::optional<std::string> message() const;

    friend bool operator==(const AccountError&, const AccountError&) = default;
};

struct EmailAddress {
    // White space and line breaks removed from both ends.
    static std::string trimmed(std::string_view text);
    // Whether the trimmed text may be sent as an address: at most 254
    // characters, exactly one "@" with something before it, a domain that
    // holds a "." and neither begins nor ends with one, and no white space.
    static bool looksRight(std::string_view text);
};

}  // namespace tarnhollow::core
