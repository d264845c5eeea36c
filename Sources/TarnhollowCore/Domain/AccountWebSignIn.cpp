/*
 * Builds the authorization page addresses for Apple and Google and reads the address that comes
 * back. Going out, both page functions send their parameters through withQuery and queryString,
 * which percent-encode them. Coming back, both read functions split the address with queryItems
 * and check the state first, then an error, and last the token or code. The caller must therefore
 * keep the state it gave to page and pass the same one to read. The outcome is either the value or
 * an AccountError that keeps a cancelled sign-in apart from a refused one.
 */
#include "TarnhollowCore/Domain/AccountWebSignIn.h"

#include "Platform/Foundation/URLComponents.h"

namespace tarnhollow::core {

namespace {

// These texts travel inside AccountError::refused, and its message() returns them unchanged, so
// they are worded for the user. The cause of the refusal is not part of them.
constexpr std::string_view appleFailed = "Sign in with Apple didn\u2019t work. Try again.";
constexpr std::string_view googleFailed = "Signing in with Google didn\u2019t work. Try again.";

// Spelled-out ASCII ranges do not depend on the locale, as std::isalnum would, and leave bytes of
// 0x80 and above to be encoded.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string encode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would make `c >> 4` a negative index into
    // `digits`. A space becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

// Adds the "?" itself, so `endpoint` must not already hold a query or a fragment.
std::string withQuery(std::string_view endpoint, const std::vector<std::pair<std::string, std::string>>& items) {
    return std::string(endpoint) + "?" + queryString(items);
}

}  // namespace

std::vector<QueryItem> queryItems(std::string_view address) {
    std::vector<QueryItem> items;
    // The fragment is cut off first, so a "?" after "#" does not start a query. Without a "#",
    // find gives npos and substr keeps the whole address.
    std::string_view text = address.substr(0, address.find('#'));
    auto mark = text.find('?');
    if (mark == std::string_view::npos) return items;
    std::string_view query = text.substr(mark + 1);
    while (true) {
        auto end = query.find('&');
        std::string_view piece = query.substr(0, end);
        // Only the first "=" splits, so "a=b=c" has the name "a" and the value "b=c".
        auto equals = piece.find('=');
        QueryItem item;
        item.name = platform::foundation::percentDecoded(piece.substr(0, equals)).value_or(std::string(piece));
        if (equals != std::string_view::npos) {
            std::string_view raw = piece.substr(equals + 1);
            item.value = platform::foundation::percentDecoded(raw).value_or(std::string(raw));
        }
        // Empty pieces are skipped: "a=1&&b" gives two items, "a" with the value "1" and "b" with
        // none.
        if (!piece.empty()) items.push_back(std::move(item));
        if (end == std::string_view::npos) break;
        query = query.substr(end + 1);
    }
    return items;
}

std::optional<std::string> queryValue(const std::vector<QueryItem>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name != name) continue;
        // The first item of that name decides, even when it is empty: "x=&x=1" gives none for "x",
        // not "1".
        if (!item.value || item.value->empty()) return std::nullopt;
        return item.value;
    }
    return std::nullopt;
}

std::string queryString(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string out;
    for (const auto& [name, value] : items) {
        if (!out.empty()) out += '&';
        out += encode(name) + "=" + encode(value);
    }
    return out;
}

std::string AppleWebSignIn::page(const std::string& servicesID, const std::string& returnURL, const std::string& state,
                                 const std::string& hashedNonce, std::string_view endpoint) {
    // With form_post the answer is posted to `returnURL` as a form, whereas read expects the same
    // fields as query items of an address.
    return withQuery(endpoint, {{"client_id", servicesID},
                                {"redirect_uri", returnURL},
                                {"response_type", "code id_token"},
                                {"response_mode", "form_post"},
                                {"scope", "name email"},
                                {"state", state},
                                {"nonce", hashedNonce}});
}

std::expected<AppleWebSignIn::Answer, AccountError> AppleWebSignIn::read(std::string_view callback,
                                                                         std::string_view state) {
    auto items = queryItems(callback);
    auto refused = std::unexpected(AccountError::refused(std::string(appleFailed)));
    auto sent = queryValue(items, "state");
    // The state ties the answer to the page that was opened, so until it matches not even an error
    // in the answer is believed.
    if (!sent || *sent != state) return refused;
    if (auto error = queryValue(items, "error")) {
        if (*error == "user_cancelled_authorize") return std::unexpected(AccountError::cancelled());
        return refused;
    }
    auto token = queryValue(items, "id_token");
    if (!token) return refused;
    // Only the token is required; a missing given or family name stays none and does not fail the
    // sign-in.
    return Answer{*token, queryValue(items, "given"), queryValue(items, "family")};
}

std::string GoogleWebSignIn::page(const std::string& clientID, const std::string& redirect,
                                  const std::string& challenge, const std::string& state,
                                  const std::string& hashedNonce, std::string_view endpoint) {
    // S256 means that `challenge` must be the base64url SHA-256 hash of a verifier, which the
    // caller keeps for exchanging the code.
    return withQuery(endpoint, {{"client_id", clientID},
                                {"redirect_uri", redirect},
                                {"response_type", "code"},
                                {"scope", "openid email profile"},
                                {"code_challenge", challenge},
                                {"code_challenge_method", "S256"},
                                {"state", state},
                                {"nonce", hashedNonce},
                                {"prompt", "select_account"}});
}

std::string GoogleWebSignIn::loggable(std::string_view value) {
    // The length limit and the narrow character set keep line breaks and long text out of the log:
    // "access_denied" passes, while "bad request" is replaced because of its space.
    bool plain = !value.empty() && value.size() <= 64;
    for (unsigned char c : value) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) plain = false;
    }
    return plain ? std::string(value) : "(unexpected value)";
}

std::expected<std::string, AccountError> GoogleWebSignIn::read(std::string_view callback, std::string_view state,
                                                               const std::function<void(const std::string&)>& log) {
    auto items = queryItems(callback);
    auto refused = std::unexpected(AccountError::refused(std::string(googleFailed)));
    std::optional<std::string> sent;
    for (const auto& item : items) {
        if (item.name == "state") {
            sent = item.value;
            // The first state item decides; a later one with the right value cannot rescue the
            // answer.
            break;
        }
    }
    if (!sent || *sent != state) return refused;
    for (const auto& item : items) {
        if (item.name != "error") continue;
        if (!item.value) break;  // an "error" without a value is passed over
        if (*item.value == "access_denied") return std::unexpected(AccountError::cancelled());
        // `log` may be an empty function, and calling an empty std::function throws, hence the
        // test.
        if (log) log("account: Google answered " + loggable(*item.value));
        return refused;
    }
    // Looked for last, so an answer that holds both an error value and a code is never taken as a
    // success.
    for (const auto& item : items) {
        if (item.name != "code") continue;
        if (item.value) return *item.value;
        break;
    }
    return refused;
}

}  // namespace tarnhollow::core
