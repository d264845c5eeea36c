/*
 * Converts bytes to lower-case hex through a digit table and back through a strict digit check, so
 * whatever hexText() writes, fromHexText() reads back unchanged.
 */
#include "Platform/Foundation/HexText.h"

namespace tarnhollow::platform::foundation {

std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // The high half goes first: 0x2f gives digits[2], then digits[15], hence "2f".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> fromHexText(std::string_view text) {
    // The even length is what keeps text[i + 1] below in range. Empty text passes and gives an
    // empty vector, not none.
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace tarnhollow::platform::foundation
