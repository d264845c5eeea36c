// Unicode text services over ICU, for UTF-8 std::string values.
//
// Lengths and cuts count user-perceived characters (extended grapheme
// clusters), never bytes. "Localized" operations use the user's current
// locale unless one is named (an ICU locale id such as "en_US" or "de").
// Invalid UTF-8 is read as U+FFFD replacement characters; none of these
// functions fails.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnhollow::platform::foundation::text {

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);

// The user-perceived characters of the text, in order.
std::vector<std::string> characters(std::string_view text);

// The first `count` user-perceived characters (the whole text when shorter).
std::string prefix(std::string_view text, std::size_t count);

// White space and line breaks (Unicode White_Space) trimmed from both ends.
std::string trimmingWhitespace(std::string_view text);

// Only ASCII spaces and tabs trimmed from both ends: what a search field
// ignores, where a typed line break stays part of the text.
std::string trimmingSpacesAndTabs(std::string_view text);

// The pieces of the text between separators, empty pieces dropped
// ("/a//b/" by '/' is "a", "b"). The views point into `text`.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// Whether the character is exactly one ASCII digit 0-9.
bool isASCIIDigit(std::string_view character);

// Unicode lower-case mapping in the root locale (locale-neutral).
std::string lowercased(std::string_view text);
// Unicode upper-case mapping in the root locale ("ß" becomes "SS").
std::string uppercased(std::string_view text);

// Whether `part`, in lower case, occurs in `text` in lower case: both
// lower-cased as `lowercased` does and compared in Normalization Form C, a
// match beginning and ending on whole characters of `text` (so "e" is not
// found in "é" however either is written). An empty `part` is in every text.
bool lowercasedContains(std::string_view text, std::string_view part);
// The same test at the start of `text` only.
bool lowercasedStartsWith(std::string_view text, std::string_view part);

// The first user-perceived character of the text, upper-cased as
// `uppercased` does ("e" with a combining acute gives "É"); empty for an
// empty text.
std::string uppercasedFirstCharacter(std::string_view text);

// Whether the text's first code point has the White_Space property, or the
// Alphabetic property; false for an empty text.
bool beginsWithWhiteSpace(std::string_view text);
bool beginsWithLetter(std::string_view text);

// Canonically equivalent texts (NFC-equal) compare equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

// The text in Normalization Form C.
std::string normalizedNFC(std::string_view text);

// Whether `needle` occurs in `haystack` ignoring case (diacritics still
// count), with the locale's case rules. An empty needle is never contained.
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      std::optional<std::string> locale = std::nullopt);

// The localized "standard" ordering a file browser uses: case-insensitive and
// with runs of digits compared by their value ("file 2" < "file 10").
std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b,
                                            std::optional<std::string> locale = std::nullopt);

// Byte range in `haystack` of the first match of `needle` ignoring case and
// diacritics ("é" matches "E"); absent when none or when `needle` is empty.
struct Range {
    std::size_t offset = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};
std::optional<Range> rangeIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle,
                                                    std::optional<std::string> locale = std::nullopt);

// The user's current locale id, as ICU reads it from the environment.
std::string currentLocale();

}  // namespace tarnhollow::platform::foundation::text
