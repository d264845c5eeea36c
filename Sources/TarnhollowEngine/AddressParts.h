#pragma once
// A strict reading of a web address into its parts (RFC 3986), as the log's
// address cutting and the start-page prefixes need it:
//  - only characters an address may hold are accepted (ASCII, no spaces or
//    control characters, "%" followed by two hex digits, "[" and "]" only
//    around a host); anything else makes the text unreadable;
//  - every part is kept exactly as written (percent escapes and case kept);
//  - an empty query or fragment ("?" or "#" with nothing after it) is told
//    apart from an absent one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::engine {

struct AddressParts {
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // Present (possibly empty) whenever the address has an authority ("//").
    std::optional<std::string> host;
    std::optional<std::int64_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Absent when the text is not a valid address or relative reference.
    static std::optional<AddressParts> parse(std::string_view text);

    bool operator==(const AddressParts&) const = default;
};

}  // namespace tarnhollow::engine
