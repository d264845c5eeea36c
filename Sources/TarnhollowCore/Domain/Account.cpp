/*
 * Carries an account through its forms: server JSON is read into ServerAccount, decode joins that
 * with the provider the session used to make an Account, and toJSON and fromJSON move the Account
 * into and out of its stored record. Both JSON forms share the provider strings, so the
 * enum-to-string functions and their reverse lookups must stay in step. The readers give up on the
 * whole value as soon as a member they read has the wrong type. The rest derives display texts and
 * holds the rules for addresses and poll timing. Nothing here keeps state between calls.
 */
#include "TarnhollowCore/Domain/Account.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

namespace unicode = platform::foundation::text;
using nlohmann::json;

// toJSON stores these strings and signInProvider matches them, so changing one makes fromJSON
// reject records already written with the old spelling.
std::string_view rawValue(SignInProvider provider) {
    switch (provider) {
        case SignInProvider::apple: return "apple";
        case SignInProvider::google: return "google";
        case SignInProvider::email: return "email";
    }
    // The switch has no default, which lets a compiler warn when a new enumerator is left out;
    // this line answers for a value outside the enumerators.
    return "email";
}

// Compares the string with rawValue of the entries in allSignInProviders, so a provider missing
// from that array could be written but not read back.
std::optional<SignInProvider> signInProvider(std::string_view raw) {
    for (auto provider : allSignInProviders) {
        if (rawValue(provider) == raw) return provider;
    }
    return std::nullopt;
}

std::string_view name(SignInProvider provider) {
    switch (provider) {
        case SignInProvider::apple: return "Apple";
        case SignInProvider::google: return "Google";
        case SignInProvider::email: return "Email";
    }
    return "Email";
}

std::string_view signedInLine(SignInProvider provider) {
    switch (provider) {
        case SignInProvider::apple: return "Signed in with Apple";
        case SignInProvider::google: return "Signed in with Google";
        case SignInProvider::email: return "Signed in with email";
    }
    return "Signed in with email";
}

std::string_view rawValue(IdentityProvider provider) {
    return provider == IdentityProvider::apple ? "apple" : "google";
}

std::optional<IdentityProvider> identityProvider(std::string_view raw) {
    for (auto provider : allIdentityProviders) {
        if (rawValue(provider) == raw) return provider;
    }
    return std::nullopt;
}

// Whatever is not apple becomes google, as in rawValue and waitingLine, so a third identity
// provider would need all three changed.
SignInProvider via(IdentityProvider provider) {
    return provider == IdentityProvider::apple ? SignInProvider::apple : SignInProvider::google;
}

std::string continueLabel(IdentityProvider provider) { return "Continue with " + std::string(name(via(provider))); }

std::string_view waitingLine(IdentityProvider provider) {
    return provider == IdentityProvider::apple ? "Waiting for Apple…"
                                               : "Finish signing in with Google in your browser…";
}

// ---- JSON ----------------------------------------------------------------

namespace {

// A present, non-null member; none for a missing key or null.
const json* member(const json& object, const char* key) {
    // The returned pointer refers into `object`, so it holds only while that JSON value lives and
    // is not changed.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Reads an optional member of type T into `out`; false when it is present
// with another JSON type.
bool optionalString(const json& object, const char* key, std::optional<std::string>& out) {
    const json* value = member(object, key);
    // Missing and null count as success and leave `out` untouched, so the caller keeps its own
    // initial value.
    if (!value) return true;
    if (!value->is_string()) return false;
    out = value->get<std::string>();
    return true;
}

bool optionalBool(const json& object, const char* key, std::optional<bool>& out) {
    const json* value = member(object, key);
    if (!value) return true;
    if (!value->is_boolean()) return false;
    out = value->get<bool>();
    return true;
}

}  // namespace

std::optional<ServerAccount> ServerAccount::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    ServerAccount account;
    const json* id = member(value, "id");
    const json* relay = member(value, "email_is_private_relay");
    // The pointer tests come first because member gives a null pointer for a missing key, and `||`
    // stops before it is dereferenced.
    if (!id || !id->is_string() || !relay || !relay->is_boolean()) return std::nullopt;
    account.id = id->get<std::string>();
    account.email_is_private_relay = relay->get<bool>();
    if (!optionalString(value, "name", account.name) || !optionalString(value, "email", account.email) ||
        !optionalBool(value, "email_proved", account.email_proved) ||
        !optionalBool(value, "email_correctable", account.email_correctable)) {
        return std::nullopt;
    }
    // A missing or null list stays none, which is distinct from an empty array here, though decode
    // turns both into no providers.
    if (const json* providers = member(value, "providers")) {
        if (!providers->is_array()) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& entry : *providers) {
            // Only the type is checked; a provider name that signInProvider does not know passes
            // here and is dropped later by decode.
            if (!entry.is_string()) return std::nullopt;
            names.push_back(entry.get<std::string>());
        }
        account.providers = std::move(names);
    }
    return account;
}

json Account::toJSON() const {
    json out = json::object();
    out["id"] = id;
    // An absent name or e-mail address gets no key at all, and fromJSON reads the missing key back
    // as none.
    if (name) out["name"] = *name;
    if (email) out["email"] = *email;
    out["emailIsPrivateRelay"] = emailIsPrivateRelay;
    out["via"] = std::string(rawValue(via));
    out["emailProved"] = emailProved;
    out["emailCorrectable"] = emailCorrectable;
    json list = json::array();
    for (auto provider : providers) list.push_back(std::string(rawValue(provider)));
    out["providers"] = std::move(list);
    return out;
}

std::optional<Account> Account::fromJSON(const json& value) {
    if (!value.is_object()) return std::nullopt;
    Account account;
    const json* id = member(value, "id");
    const json* relay = member(value, "emailIsPrivateRelay");
    const json* viaValue = member(value, "via");
    if (!id || !id->is_string() || !relay || !relay->is_boolean() || !viaValue || !viaValue->is_string()) {
        return std::nullopt;
    }
    auto provider = signInProvider(viaValue->get<std::string>());
    if (!provider) return std::nullopt;
    account.id = id->get<std::string>();
    account.emailIsPrivateRelay = relay->get<bool>();
    account.via = *provider;
    // Optionals rather than the account's own fields, so that a missing key can be told from false
    // before the defaults apply.
    std::optional<bool> proved;
    std::optional<bool> correctable;
    if (!optionalString(value, "name", account.name) || !optionalString(value, "email", account.email) ||
        !optionalBool(value, "emailProved", proved) || !optionalBool(value, "emailCorrectable", correctable)) {
        return std::nullopt;
    }
    // The same defaults as in decode: without these keys the address counts as proved and not
    // correctable.
    account.emailProved = proved.value_or(true);
    account.emailCorrectable = correctable.value_or(false);
    if (const json* list = member(value, "providers")) {
        if (!list->is_array()) return std::nullopt;
        for (const auto& entry : *list) {
            if (!entry.is_string()) return std::nullopt;
            auto known = signInProvider(entry.get<std::string>());
            // Stricter than decode: one unknown provider in the stored list fails the whole record
            // instead of being skipped.
            if (!known) return std::nullopt;
            account.providers.push_back(*known);
        }
    }
    return account;
}

// ---- Derived texts -------------------------------------------------------

std::string Account::displayName() const {
    if (name) {
        // A name made only of blanks trims to nothing and falls through to the e-mail address.
        std::string trimmed = unicode::trimmingWhitespace(*name);
        if (!trimmed.empty()) return trimmed;
    }
    if (email && !email->empty()) return *email;
    return "Your account";
}

std::string Account::detail() const {
    if (email && !email->empty()) return *email;
    return "Email kept private";
}

std::string Account::initials() const {
    // Words split at white-space characters; only those that begin with a
    // letter count.
    std::vector<std::string> words;
    std::string word;
    for (const auto& character : unicode::characters(name.value_or(""))) {
        if (unicode::beginsWithWhiteSpace(character)) {
            // The empty test keeps runs of white space from making empty words; exchange hands the
            // word over and leaves `word` empty for the next one.
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word += character;
        }
    }
    // The last word has no white space after it to close it, so it is added here.
    if (!word.empty()) words.push_back(std::move(word));
    std::string result;
    // Counts accepted words instead of measuring `result`, since one upper-cased character can
    // take several bytes. "Ada (the) Lovelace" gives "AL": "(the)" does not begin with a letter
    // and uses up no place.
    int taken = 0;
    for (const auto& candidate : words) {
        if (taken == 2) break;
        std::string first = unicode::prefix(candidate, 1);
        if (!unicode::beginsWithLetter(first)) continue;
        result += unicode::uppercased(first);
        ++taken;
    }
    if (!result.empty()) return result;
    // Reached when no word of the name begins with a letter; an address that starts with "42bob"
    // then gives "B".
    if (email) {
        for (const auto& character : unicode::characters(*email)) {
            if (unicode::beginsWithLetter(character)) return unicode::uppercased(character);
        }
    }
    return "?";
}

// The caller supplies `via` because ServerAccount holds only a list of providers, not the one used
// for this session.
Account Account::decode(const ServerAccount& server, SignInProvider via) {
    Account account;
    account.id = server.id;
    account.name = server.name;
    account.email = server.email;
    account.emailIsPrivateRelay = server.email_is_private_relay;
    account.via = via;
    account.emailProved = server.email_proved.value_or(true);
    account.emailCorrectable = server.email_correctable.value_or(false);
    for (const auto& raw : server.providers.value_or(std::vector<std::string>{})) {
        if (auto provider = signInProvider(raw)) account.providers.push_back(*provider);
    }
    return account;
}

std::optional<std::string> AccountError::message() const {
    switch (kind) {
        case Kind::refused: return text;
        // No text, so a sign-in the user broke off can be told from a failure that needs a
        // message.
        case Kind::cancelled: return std::nullopt;
        case Kind::offline: return "Couldn’t reach Tarnhollow. Check your connection and try again.";
        case Kind::unavailable: return "This copy of Tarnhollow can’t sign in that way.";
    }
    return std::nullopt;
}

std::string EmailAddress::trimmed(std::string_view address) { return unicode::trimmingWhitespace(address); }

bool EmailAddress::looksRight(std::string_view candidate) {
    std::string address = trimmed(candidate);
    // Measured after trimming and in characters, not bytes, so blanks around the address do not
    // use up the limit.
    if (unicode::characterCount(address) > 254) return false;
    auto at = address.find('@');
    if (at == std::string::npos || address.find('@', at + 1) != std::string::npos) return false;
    if (at == 0) return false;
    std::string_view domain = std::string_view(address).substr(at + 1);
    // This also rejects an empty domain, as in "a@", which must happen before front and back are
    // called on it below.
    if (domain.find('.') == std::string_view::npos) return false;
    if (domain.front() == '.' || domain.back() == '.') return false;
    auto characters = unicode::characters(address);
    return std::ranges::none_of(characters, [](const std::string& c) { return unicode::beginsWithWhiteSpace(c); });
}

double EmailLinkPolling::delay(std::int64_t polls) {
    const double n = static_cast<double>(std::max<std::int64_t>(polls, 0));
    // From 7 polls on the formula would pass the cap (2 × 1.25^7 is about 9.5), so the power is
    // not computed. Before that it gives 2, 2.5, 3.125 and so on, up to about 7.6 after 6 polls; a
    // negative count is treated as 0.
    if (n >= 7) return 8;
    return std::min(2.0 * std::pow(1.25, n), 8.0);
}

}  // namespace tarnhollow::core
