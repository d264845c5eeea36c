/*
 * Splits an address into scheme, user, password, host, port, path, query and fragment, and refuses
 * text with a character its part does not allow. The parser peels parts off a shrinking view:
 * fragment, query, scheme, authority, and what remains is the path. That order matters, since each
 * step relies on the delimiters of the earlier ones being gone. Parts are copied as written, with
 * percent escapes left undecoded and letter case unchanged. One failed check rejects the whole
 * address, so a half-filled result never reaches the caller.
 */
#include "TarnhollowEngine/AddressParts.h"

#include <cctype>
#include <limits>

namespace tarnhollow::engine {

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Compares ranges directly, so the locale has no influence and letters outside ASCII do not count.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// Characters allowed in a part, besides unreserved ones, sub-delimiters and
// percent escapes.
bool allowedIn(std::string_view part, std::string_view extra) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // An escape needs two characters after the percent sign: "%4" is refused here, while
            // "%41" passes and the index then skips both digits.
            if (i + 2 >= part.size()) return false;
            if (!isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
            i += 2;
            continue;
        }
        // Spaces, control characters and bytes above 127 belong to none of these sets, so they
        // must arrive percent-escaped. An empty part passes.
        if (isUnreserved(c) || isSubDelim(c) || extra.find(c) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

bool validScheme(std::string_view scheme) {
    // The empty test comes first because front() on an empty view is undefined. It also refuses an
    // address that starts with ":".
    if (scheme.empty() || !isAlpha(scheme.front())) return false;
    for (char c : scheme) {
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

bool readAuthority(std::string_view authority, AddressParts& parts) {
    // Splits at the last "@". An earlier one stays in the user part and fails the check below, so
    // "a@b@host" is refused.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        if (!allowedIn(userInfo, ":")) return false;
        // The first colon separates, so "a:b:c" gives user "a" and password "b:c".
        if (auto colon = userInfo.find(':'); colon != std::string_view::npos) {
            parts.user = std::string(userInfo.substr(0, colon));
            parts.password = std::string(userInfo.substr(colon + 1));
        } else {
            parts.user = std::string(userInfo);
        }
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    // A bracketed host contains colons of its own, so it is cut at "]" before a port is looked
    // for. "[::1]:8080" gives host "[::1]", brackets kept, and port 8080.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            hasPort = true;
        }
        if (!allowedIn(host.substr(1, host.size() - 2), ":")) return false;
    } else {
        // With the last colon taken as the port's, an extra one stays in the host and is refused
        // below: "a:b:80" leaves "a:b".
        if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            hasPort = true;
        }
        if (!allowedIn(host, "")) return false;
    }
    parts.host = std::string(host);
    // A colon with nothing after it is accepted and leaves the port unset.
    if (hasPort && !port.empty()) {
        std::int64_t value = 0;
        for (char c : port) {
            if (!isDigit(c)) return false;
            // Checked before multiplying, so that value * 10 + 9 still fits in 64 bits. Signed
            // overflow would be undefined.
            if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return false;
            value = value * 10 + (c - '0');
        }
        parts.port = value;
    }
    return true;
}

}  // namespace

std::optional<AddressParts> AddressParts::parse(std::string_view text) {
    AddressParts parts;
    std::string_view rest = text;

    // Fragment first: everything after the first "#"; a second "#" is not
    // allowed anywhere.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!allowedIn(fragment, ":@/?")) return std::nullopt;
        parts.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    // Searched after the fragment is cut, so a "?" behind "#" stays in the fragment. Later
    // question marks stay in the query.
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!allowedIn(query, ":@/?")) return std::nullopt;
        parts.query = std::string(query);
        rest = rest.substr(0, question);
    }
    // A scheme is the text before the first ":" when no "/" comes earlier.
    auto colon = rest.find(':');
    auto slash = rest.find('/');
    // "a/b:c" has no scheme and is all path, while "host:80" reads as scheme "host" with path
    // "80". A bad scheme is refused, not treated as path.
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        std::string_view scheme = rest.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        parts.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        if (!readAuthority(authority, parts)) return std::nullopt;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    if (!allowedIn(rest, ":@/")) return std::nullopt;
    parts.path = std::string(rest);
    return parts;
}

}  // namespace tarnhollow::engine
