/*
 * Makes, reads and prints 128-bit identifiers and hashes them for unordered containers. Parsing
 * and printing share one layout, two hex digits a byte with the high half first, so printing a
 * parsed text gives it back in upper case.
 */
#include "Platform/Foundation/UUID.h"

#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

#include "Platform/Foundation/Hash.h"

namespace tarnhollow::platform::foundation {
namespace {

// The value 0 to 15 of a hex digit, or -1 for any other character, which parse takes as a failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

UUID UUID::random() {
    UUID id;
    if (RAND_bytes(id.bytes.data(), static_cast<int>(id.bytes.size())) != 1) {
        // The generator only fails when it cannot be seeded; an identifier
        // that is not random would silently collide, so refuse to go on.
        std::fputs("UUID: random bytes unavailable\n", stderr);
        std::abort();
    }
    // Only the upper four bits of byte 6 and the upper two of byte 8 are fixed: 0xAB becomes 0x4B
    // and 0xFF becomes 0xBF. The other 122 bits stay random.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    // Of 36 characters four are hyphens, which leaves 32 digits, so `byte` cannot run past the 16
    // bytes of the array.
    if (text.size() != 36) return std::nullopt;
    UUID id;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexValue(text[i]);
        int low = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        if (high < 0 || low < 0 || isHyphenPosition(i + 1)) return std::nullopt;
        id.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return id;
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens are placed by byte index here, not by text position: before byte 4 comes text
        // position 8, and before byte 6 position 13, matching isHyphenPosition.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace tarnhollow::platform::foundation

std::size_t std::hash<tarnhollow::platform::foundation::UUID>::operator()(
    const tarnhollow::platform::foundation::UUID& id) const noexcept {
    std::size_t seed = 0;
    for (auto byte : id.bytes) tarnhollow::platform::foundation::hashCombine(seed, byte);
    return seed;
}
