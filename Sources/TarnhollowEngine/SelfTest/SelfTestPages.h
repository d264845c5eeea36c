#pragma once
// The addresses the browser self-tests use: the roots of two reserved example
// domains, and pages of a third public site that belongs to neither.

namespace tarnhollow::engine::selftest_pages {

inline constexpr const char* home = "https://example.com/";
inline constexpr const char* secondHome = "https://example.org/";
inline constexpr const char* outside = "https://www.iana.org/";
inline constexpr const char* outsideOrigin = "https://www.iana.org";
inline constexpr const char* secondSite = "https://example.org";
inline constexpr const char* firstRegistry = "https://www.iana.org/domains/reserved";
inline constexpr const char* secondRegistry = "https://www.iana.org/help/example-domains";

}  // namespace tarnhollow::engine::selftest_pages
