/*
 * Turns bytes of unknown quality into valid UTF-8 and offers small text operations on top. The
 * decoder checks strictly through validSequence, while codePointAt looks only at the shape of a
 * sequence, which is why trimming expects text that was decoded first.
 */
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine::text {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence starting at `i`, or 0 when it is invalid; on
// failure `consumed` holds the length of the maximal invalid subpart.
std::size_t validSequence(std::string_view bytes, std::size_t i, std::size_t& consumed) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    // The range allowed for the second byte, narrowed below for four lead bytes: E0 and F0 shut
    // out overlong forms, ED the surrogates, F4 values above U+10FFFF. E0 80 80 thus fails at its
    // second byte, with consumed still 1.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= bytes.size()) return 0;
        const unsigned char byte = at(i + k);
        const bool ok = k == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!ok) return 0;
        // For E2 82 41 this reaches 2 before 41 fails, so the decoder writes one U+FFFD for E2 82
        // and then reads 41 as the letter A.
        consumed = k + 1;
    }
    return need + 1;
}

}  // namespace

std::string decodeUTF8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 1;
        const std::size_t length = validSequence(bytes, i, consumed);
        if (length == 0) {
            out.append(replacement);
            i += consumed;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

CodePoint codePointAt(std::string_view text, std::size_t offset) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || offset + length > text.size()) return {0xFFFD, 1};
    // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0F and the value grows
    // from 2 to 82 to 20AC (hex), the euro sign.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!isContinuation(byte(offset + k))) return {0xFFFD, 1};
        value = (value << 6) | (byte(offset + k) & 0x3F);
    }
    return {value, length};
}

std::string trimmed(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto cp = codePointAt(text, start);
        if (!isWhiteSpace(cp.value)) break;
        start += cp.length;
    }
    std::size_t end = start;
    std::size_t cursor = start;
    while (cursor < text.size()) {
        const auto cp = codePointAt(text, cursor);
        cursor += cp.length;
        // The end moves only past code points that are not white space, so inner spaces stay and a
        // trailing run is dropped.
        if (!isWhiteSpace(cp.value)) end = cursor;
    }
    return std::string(text.substr(start, end - start));
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace tarnhollow::engine::text
