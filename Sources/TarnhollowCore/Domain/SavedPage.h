// Web addresses as a session holds them: the scope of a page (the page, its
// folder or its whole site) with the address prefix each keeps allowed, the
// small address texts the interface shows, and `SavedPage`, a page address
// with its scope that reservations store and sessions reopen.
//
// Pure text work: nothing here fails loudly. An address that does not parse
// comes back as unchanged as each rule allows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

// How much of a page's site stays allowed. Raw values 0, 1, 2.
enum class Scope : std::int64_t { page = 0, section = 1, site = 2 };

inline constexpr std::array<Scope, 3> allScopes{Scope::page, Scope::section, Scope::site};

constexpr std::int64_t rawValue(Scope scope) { return static_cast<std::int64_t>(scope); }
std::optional<Scope> scopeFromRawValue(std::int64_t raw);

// The address prefix the scope keeps allowed for this address (its fragment
// always cut).
std::string prefix(Scope scope, std::string_view address);

// JSON: the raw value as a number; any other number or type fails.
void to_json(nlohmann::json& json, const Scope& scope);
void from_json(const nlohmann::json& json, Scope& scope);

// Address texts for the interface.
struct URLText {
    // The text begins with "https://" or "http://" (any case).
    static bool isWeb(std::string_view text);
    // The parsed host without a leading "www." (case-sensitive); empty when
    // unparsable or hostless.
    static std::string host(std::string_view address);
    // Scheme and "www." dropped, and a lone trailing "/" after the host.
    static std::string display(std::string_view address);
    // The percent-decoded path; "/" for an empty one; empty when unparsable.
    static std::string path(std::string_view address);
};

// A saved page address with its scope.
struct SavedPage {
    std::string url;
    Scope scope = Scope::page;

    // Reads an address typed by the user: trimmed, "https://" added when no
    // web scheme is given, scheme and host lower-cased; the host must hold an
    // inner dot. A bare site gives scope `site`, anything else `page`.
    static std::optional<SavedPage> parse(std::string_view typed);

    // The host, plus the decoded path unless the scope is `site`.
    std::string display() const;
    // The prefix the page's scope keeps allowed.
    std::string prefix() const;

    friend bool operator==(const SavedPage&, const SavedPage&) = default;
};

// JSON: {"url": string, "scope": 0|1|2}, both required.
void to_json(nlohmann::json& json, const SavedPage& page);
void from_json(const nlohmann::json& json, SavedPage& page);

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::SavedPage> {
    std::size_t operator()(const tarnhollow::core::SavedPage& value) const noexcept;
};
