// A 128-bit universally unique identifier. Its text is the standard
// 8-4-4-4-12 form in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
// parsing accepts either case. Random identifiers are version 4, drawn from
// OpenSSL's generator.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::foundation {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random();
    static std::optional<UUID> parse(std::string_view text);

    std::string uuidString() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

}  // namespace tarnhollow::platform::foundation

template <>
struct std::hash<tarnhollow::platform::foundation::UUID> {
    std::size_t operator()(const tarnhollow::platform::foundation::UUID& id) const noexcept;
};
