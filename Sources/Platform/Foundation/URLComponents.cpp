/*
 * Splits a URI reference into its components and joins them again, checking each part against the
 * characters RFC 3986 allows there. Parsing cuts from the outside in: fragment, query, scheme,
 * authority, and what is left is the path. The percent-encoded fields hold the text as written,
 * and the accessors decode it on each call. Since the fields are public and can be changed after
 * parsing, recomposing repeats the checks instead of relying on the parser's.
 */
#include "Platform/Foundation/URLComponents.h"

#include <charconv>

namespace tarnhollow::platform::foundation {
namespace {

// Plain ASCII ranges keep these tests independent of the C locale and well defined for negative
// char values, unlike the <cctype> functions.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=': return true;
        default: return false;
    }
}

// Whether every character of `text` is allowed by `allowed`, with "%XX"
// escapes accepted in its place.
template <class Allowed>
bool allOf(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two characters after the "%": in "a%4" the "%" is at 1 and 1 + 2
            // reaches the size 3, so it is refused before anything past the end is read.
            if (i + 2 >= text.size()) return false;
            if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!allowed(c)) return false;
    }
    return true;
}

// These sets build on each other: a path adds ":", "@" and "/" to the unreserved and sub-delimiter
// characters, and a query or fragment adds "?". "#" is in none of them, so "a#b#c" fails, as its
// fragment would be "b#c".
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }
bool isQueryChar(char c) { return isPathChar(c) || c == '?'; }
bool isUserInfoChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }
bool isRegNameChar(char c) { return isUnreserved(c) || isSubDelim(c); }

bool isValidScheme(std::string_view scheme) {
    if (scheme.empty() || !isAlpha(scheme.front())) return false;
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// An IP literal between brackets: an IPv6 address (hex digits, ":" and the
// dots of an embedded IPv4 address) or a "v" future form.
bool isValidIPLiteral(std::string_view host) {
    // At least three characters means something stands between the brackets, which the
    // inner.front() below relies on.
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    std::string_view inner = host.substr(1, host.size() - 2);
    if (inner.front() == 'v' || inner.front() == 'V') {
        // allOf lets "%XX" escapes through, so the separate search for "%" is what keeps them out
        // of a bracketed host.
        return allOf(inner.substr(1), [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }) &&
               inner.find('%') == std::string_view::npos;
    }
    if (inner.find(':') == std::string_view::npos) return false;
    for (char c : inner) {
        if (!isHex(c) && c != ':' && c != '.') return false;
    }
    return true;
}

bool isValidHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') return isValidIPLiteral(host);
    return allOf(host, isRegNameChar);
}

// The first segment of a path without scheme or authority may not hold ":",
// or it would read as a scheme.
bool firstSegmentHasColon(std::string_view path) {
    auto segment = path.substr(0, path.find('/'));
    return segment.find(':') != std::string_view::npos;
}

// Takes the text between "//" and the path, and fills user, password, host and port of `out`. On
// false, `out` may already hold some of them, so the caller has to drop it, as parse does.
bool parseAuthority(std::string_view authority, URLComponents& out) {
    // The first "@" ends the user info. A second one stays in the host, where it is not allowed,
    // so "a@b@c" fails.
    auto at = authority.find('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        if (!allOf(userInfo, isUserInfoChar)) return false;
        // The first colon divides user from password: "a:b:c" gives "a" and "b:c". "a:" gives an
        // empty password, while "a" gives none.
        auto colon = userInfo.find(':');
        out.percentEncodedUser = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos) out.percentEncodedPassword = std::string(userInfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    // A bracketed host holds colons of its own, so the port can only be looked for after the "]";
    // otherwise "[::1]:80" would be cut at its first colon.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
            hasPort = true;
        }
    } else {
        auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (!isValidHost(host)) return false;
    out.percentEncodedHost = std::string(host);
    if (hasPort && !port.empty()) {
        // from_chars would take a leading "-", hence the digit test first. A number too large for
        // 64 bits is reported as an error below and fails the parse.
        for (char c : port) {
            if (!isDigit(c)) return false;
        }
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size()) return false;
        out.port = value;
    }
    return true;
}

}  // namespace

// Works on bytes: "%C3%A9" gives the two bytes of a UTF-8 "é", and nothing checks that the result
// is valid UTF-8 or free of zero bytes. "+" stays "+".
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        int value = 0;
        std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        out.push_back(static_cast<char>(value));
        i += 2;
    }
    return out;
}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    // Every character must be one a URL may hold; the grammar checks below
    // refine that per component.
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
    }
    URLComponents out;
    std::string_view rest = text;

    // The fragment goes first because it may itself hold "?", ":" and "/": in "a#b?c" the "?"
    // belongs to the fragment and starts no query.
    auto hash = rest.find('#');
    if (hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!allOf(fragment, isQueryChar)) return std::nullopt;
        out.percentEncodedFragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    auto question = rest.find('?');
    if (question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!allOf(query, isQueryChar)) return std::nullopt;
        out.percentEncodedQuery = std::string(query);
        rest = rest.substr(0, question);
    }

    // By now query and fragment are gone, so their colons cannot be mistaken for a scheme's. The
    // colon must also come before any slash: "a/b:c" is a relative path, while "1a:b" has no valid
    // scheme and is refused further down.
    auto colon = rest.find(':');
    auto slash = rest.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash) &&
        isValidScheme(rest.substr(0, colon))) {
        out.scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // The authority runs to the next "/" or to the end, so the path after it is either empty
        // or starts with "/", the shape string() asks for.
        auto pathStart = rest.find('/');
        std::string_view authority = rest.substr(0, pathStart);
        if (!parseAuthority(authority, out)) return std::nullopt;
        rest = pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
    } else if (!out.scheme && firstSegmentHasColon(rest)) {
        return std::nullopt;
    }

    if (!allOf(rest, isPathChar)) return std::nullopt;
    out.percentEncodedPath = std::string(rest);
    return out;
}

// A host that parse accepted has only well-formed escapes, so the fallback to the written text
// matters for values assigned to the field directly. The other decoded accessors fall back the
// same way.
std::optional<std::string> URLComponents::host() const {
    if (!percentEncodedHost) return std::nullopt;
    if (auto decoded = percentDecoded(*percentEncodedHost)) return decoded;
    return percentEncodedHost;
}

// Decoding loses the difference between "/" and "%2F": "/a%2Fb" reads as "/a/b". To split a path
// into segments, start from the encoded text.
std::string URLComponents::path() const { return percentDecoded(percentEncodedPath).value_or(percentEncodedPath); }

std::optional<std::string> URLComponents::query() const {
    if (!percentEncodedQuery) return std::nullopt;
    return percentDecoded(*percentEncodedQuery).value_or(*percentEncodedQuery);
}

std::optional<std::string> URLComponents::fragment() const {
    if (!percentEncodedFragment) return std::nullopt;
    return percentDecoded(*percentEncodedFragment).value_or(*percentEncodedFragment);
}

std::optional<std::string> URLComponents::string() const {
    std::string out;
    if (scheme) {
        if (!isValidScheme(*scheme)) return std::nullopt;
        out += *scheme + ":";
    }
    // Any one of the four fields brings in the "//", with an empty host if none is set.
    bool hasAuthority = percentEncodedHost || percentEncodedUser || percentEncodedPassword || port;
    if (hasAuthority) {
        std::string_view host = percentEncodedHost ? std::string_view(*percentEncodedHost) : std::string_view{};
        if (!isValidHost(host)) return std::nullopt;
        // With a relative path the host would run into it: "h" and "x" would read back as the host
        // "hx".
        if (!percentEncodedPath.empty() && percentEncodedPath.front() != '/') return std::nullopt;
        out += "//";
        if (percentEncodedUser || percentEncodedPassword) {
            std::string userInfo = percentEncodedUser.value_or("");
            if (percentEncodedPassword) userInfo += ":" + *percentEncodedPassword;
            if (!allOf(userInfo, isUserInfoChar)) return std::nullopt;
            out += userInfo + "@";
        }
        out += host;
        if (port) {
            if (*port < 0) return std::nullopt;
            out += ":" + std::to_string(*port);
        }
    } else {
        // Without an authority, a path such as "//x/y" would read back as host "x" and path "/y",
        // and "a:b" as scheme "a"; both are refused so that the text keeps its meaning.
        if (percentEncodedPath.starts_with("//")) return std::nullopt;
        if (!scheme && firstSegmentHasColon(percentEncodedPath)) return std::nullopt;
    }
    if (!allOf(percentEncodedPath, isPathChar)) return std::nullopt;
    out += percentEncodedPath;
    if (percentEncodedQuery) {
        if (!allOf(*percentEncodedQuery, isQueryChar)) return std::nullopt;
        out += "?" + *percentEncodedQuery;
    }
    if (percentEncodedFragment) {
        if (!allOf(*percentEncodedFragment, isQueryChar)) return std::nullopt;
        out += "#" + *percentEncodedFragment;
    }
    return out;
}

}  // namespace tarnhollow::platform::foundation
