// The account values that every part of the account feature passes around:
// the sign-in providers, a pending e-mail sign-in link, the signed-in account
// as the app keeps it (with its JSON form in the session record), the account
// as the account server sends it and the rule that turns one into the other,
// the account error with its user messages, the e-mail address rule that the
// account and feedback forms share, and the timing of the link polls.
//
// Plain values: no state, no platform service. JSON readers are strict about
// types (a number where a Boolean belongs fails the record) and ignore keys
// they do not name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"

namespace tarnhollow::core {

// How an account signs in.
enum class SignInProvider { apple, google, email };
inline constexpr std::array<SignInProvider, 3> allSignInProviders = {SignInProvider::apple, SignInProvider::google,
                                                                     SignInProvider::email};
// "apple", "google", "email".
std::string_view rawValue(SignInProvider provider);
// Exact, case-sensitive match of the wire string.
std::optional<SignInProvider> signInProvider(std::string_view raw);
// "Apple", "Google", "Email".
std::string_view name(SignInProvider provider);
// "Signed in with Apple", …, "Signed in with email".
std::string_view signedInLine(SignInProvider provider);

// An outside identity provider that the sign-in buttons offer.
enum class IdentityProvider { apple, google };
inline constexpr std::array<IdentityProvider, 2> allIdentityProviders = {IdentityProvider::apple,
                                                                         IdentityProvider::google};
std::string_view rawValue(IdentityProvider provider);
std::optional<IdentityProvider> identityProvider(std::string_view raw);
SignInProvider via(IdentityProvider provider);
// "Continue with Apple", "Continue with Google".
std::string continueLabel(IdentityProvider provider);
// The line shown while the provider's own sign-in runs.
std::string_view waitingLine(IdentityProvider provider);

// An e-mail sign-in link the server was asked to send. `secret` is the
// client's own random value, presented again with every poll.
struct SignInLink {
    std::string id;
    std::string secret;
    platform::foundation::Date expires;

    friend bool operator==(const SignInLink&, const SignInLink&) = default;
};

// The account as the account server sends it; only ever read.
struct ServerAccount {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> email;
    bool email_is_private_relay = false;
    std::optional<bool> email_proved;
    std::optional<bool> email_correctable;
    std::optional<std::vector<std::string>> providers;

    // None when "id" or "email_is_private_relay" is missing or null, or a
    // value has the wrong JSON type.
    static std::optional<ServerAccount> fromJSON(const nlohmann::json& value);

    friend bool operator==(const ServerAccount&, const ServerAccount&) = default;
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

    // The trimmed name, else the e-mail address, else "Your account".
    std::string displayName() const;
    // The e-mail address, else "Email kept private".
    std::string detail() const;
    // One or two upper-cased letters for the avatar badge, never empty.
    std::string initials() const;

    // The server's account with the provider this session signed in with;
    // unknown provider strings are dropped.
    static Account decode(const ServerAccount& server, SignInProvider via);

    // The session record's form: keys are the field names.
    nlohmann::json toJSON() const;
    static std::optional<Account> fromJSON(const nlohmann::json& value);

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

struct EmailLinkPolling {
    // Seconds to wait before the next poll of a link, after `polls` polls:
    // 2 s, growing by a quarter per poll, at most 8 s.
    static double delay(std::int64_t polls);
};

}  // namespace tarnhollow::core
