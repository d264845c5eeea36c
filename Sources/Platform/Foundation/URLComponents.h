// Web-address components after RFC 3986, with the semantics the product's
// address rules expect of the platform's URL-components parser:
//  - the text must be a URI reference made only of characters a URL may hold:
//    a space, a control character, a non-ASCII character, a stray "%" not
//    followed by two hex digits, or a character outside the grammar (such as
//    "<", "\"", "{") makes the text unparsable;
//  - scheme and host are kept exactly as written (no change of case);
//  - query and fragment tell "empty" ("?" with nothing after it) apart from
//    "absent";
//  - `path` is percent-decoded, `percentEncodedPath` is the text as written;
//  - `string()` recomposes the components, and fails when they cannot form
//    a valid address (for example a host with a relative path).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::foundation {

class URLComponents {
public:
    URLComponents() = default;

    // Absent when the text is not a valid URI reference.
    static std::optional<URLComponents> parse(std::string_view text);

    std::optional<std::string> scheme;
    std::optional<std::string> percentEncodedUser;
    std::optional<std::string> percentEncodedPassword;
    // Present (possibly empty) whenever the address has an authority ("//").
    std::optional<std::string> percentEncodedHost;
    std::optional<std::int64_t> port;
    std::string percentEncodedPath;
    std::optional<std::string> percentEncodedQuery;
    std::optional<std::string> percentEncodedFragment;

    // Decoded forms. A host in brackets (an IP literal) is returned as written.
    std::optional<std::string> host() const;
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;

    // The recomposed address; absent when the components cannot form one.
    std::optional<std::string> string() const;

    friend bool operator==(const URLComponents&, const URLComponents&) = default;
};

// Percent-decoding of a text that may hold "%XX" escapes; absent when an
// escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace tarnhollow::platform::foundation
