#pragma once
// Small UTF-8 helpers the engine needs where it takes text from outside:
// output of child processes, launch arguments, report files. Invalid bytes
// never fail an operation; they become U+FFFD REPLACEMENT CHARACTER.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnhollow::engine::text {

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string decodeUTF8Lossy(std::string_view bytes);

// Whether the code point is Unicode White_Space (line breaks included).
bool isWhiteSpace(char32_t codePoint);

// The text without white space and line breaks at either end. Expects
// valid UTF-8 (run decodeUTF8Lossy first).
std::string trimmed(std::string_view text);

// Decodes the code point at `offset` of valid UTF-8 and its length in bytes.
// An invalid lead byte reads as U+FFFD of length 1.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;
};
CodePoint codePointAt(std::string_view text, std::size_t offset);

// ASCII-only lower-casing (other bytes unchanged).
std::string asciiLowercased(std::string_view text);

}  // namespace tarnhollow::engine::text
