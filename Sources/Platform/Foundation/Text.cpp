/*
 * Unicode text operations over ICU for callers that hold UTF-8. The character functions cut the
 * caller's bytes at the offsets boundaries() finds. The locale-aware ones go through localeFor()
 * to a cached collator(), and search() turns ICU's UTF-16 positions back into byte offsets with
 * utf8Offset(). The break iterator and the collators are kept per thread, which saves making them
 * again and needs no lock. Where a failure of ICU is checked, the result is a plainer one (the
 * text unchanged, no match, a simpler comparison) rather than an exception.
 */
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/NameOrder.h"

#include <algorithm>
#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

namespace tarnhollow::platform::foundation::text {
namespace {

// Ill-formed bytes become U+FFFD, so going to UTF-16 and back does not preserve them. ICU takes
// 32-bit lengths, so a text must stay under 2 GiB.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale whose collation rules apply. The POSIX locale (what an unset or
// "C" environment gives) orders by code point, with case as a primary
// difference: no search could ignore case under it, so it reads as the root
// locale's neutral rules instead.
icu::Locale localeFor(const std::optional<std::string>& locale) {
    // With no locale given, ICU's default for the process applies.
    icu::Locale chosen = locale ? icu::Locale(locale->c_str()) : icu::Locale::getDefault();
    if (std::string_view(chosen.getVariant()) == "POSIX") return icu::Locale::getRoot();
    return chosen;
}

// Byte offsets of the grapheme-cluster boundaries of a UTF-8 text, from 0 to
// its size. The break iterator reads the UTF-8 bytes in place, so the offsets
// are offsets into the caller's text.
std::vector<std::size_t> boundaries(std::string_view text) {
    // The leading 0 is always there, so n characters give n + 1 entries and empty text gives just
    // {0}. Callers rely on this when they take size() - 1.
    std::vector<std::size_t> result{0};
    if (text.empty()) return result;
    // Made once per thread. If that fails it stays null, and each text on this thread then counts
    // as one single character.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        result.push_back(text.size());
        return result;
    }
    // The iterator outlives this call but the text does not, so every call must set its own text
    // before stepping.
    iterator->setText(utext, status);
    // An "e" with a combining acute (1 + 2 bytes) followed by "x" gives the offsets 0, 3, 4.
    for (int32_t next = iterator->next(); next != icu::BreakIterator::DONE; next = iterator->next()) {
        result.push_back(static_cast<std::size_t>(next));
    }
    utext_close(utext);
    // Makes the last entry the text's size even if the iterator stopped early, so no bytes are
    // lost when callers cut.
    if (result.back() != text.size()) result.push_back(text.size());
    return result;
}

// One collator per locale and strength for this thread; collators are not
// safe to share while their attributes are set.
icu::Collator* collator(const icu::Locale& locale, icu::Collator::ECollationStrength strength, bool numeric) {
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> cache;
    // The key holds every setting made below. Numeric collators get their own "|n" entry, so digit
    // ordering cannot leak into plain comparisons.
    std::string key = std::string(locale.getName()) + "|" + std::to_string(strength) + (numeric ? "|n" : "");
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    // A failure is not cached and gives null, which callers must check for. Otherwise the cache
    // keeps ownership and the pointer is good for the life of the thread.
    if (U_FAILURE(status) || !made) return nullptr;
    made->setStrength(strength);
    // Lets composed and decomposed spellings of the same letter compare alike without normalizing
    // the texts first.
    made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    if (numeric) made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return cache.emplace(key, std::move(made)).first->second.get();
}

// Byte offset in `text` of the UTF-16 index `index` of its UTF-16 form. The
// decoder replaces ill-formed bytes the way the conversion does.
std::size_t utf8Offset(std::string_view text, int32_t index) {
    int32_t units = 0;
    int32_t offset = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Counts UTF-16 units while stepping through UTF-8 bytes. For a two-byte "é" (one unit)
    // followed by a four-byte character (two units), index 3 gives offset 6. An index inside a
    // surrogate pair lands after the whole character.
    while (offset < length && units < index) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, offset, length, c);
        units += U16_LENGTH(c);
    }
    return static_cast<std::size_t>(offset);
}

std::optional<Range> search(std::string_view haystack, std::string_view needle, const icu::Locale& locale,
                            icu::Collator::ECollationStrength strength) {
    // An empty needle is never found here, whereas lowercasedContains() finds an empty part in any
    // text.
    if (needle.empty() || haystack.empty()) return std::nullopt;
    auto* base = collator(locale, strength, false);
    if (!base) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = toUnicode(needle);
    icu::UnicodeString target = toUnicode(haystack);
    // ICU's StringSearch works only with a rule-based collator, so any other kind means no match.
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(base);
    if (!rules) return std::nullopt;
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t start = searcher.first(status);
    if (U_FAILURE(status) || start == USEARCH_DONE) return std::nullopt;
    // The match can differ in length from the needle, as when a plain "e" matches an "e" with a
    // combining accent, so the length is asked of the searcher.
    int32_t end = start + searcher.getMatchedLength();
    std::size_t from = utf8Offset(haystack, start);
    return Range{from, utf8Offset(haystack, end) - from};
}

}  // namespace

std::size_t characterCount(std::string_view text) { return boundaries(text).size() - 1; }

std::vector<std::string> characters(std::string_view text) {
    auto cuts = boundaries(text);
    std::vector<std::string> result;
    result.reserve(cuts.size() - 1);
    for (std::size_t i = 1; i < cuts.size(); ++i) result.emplace_back(text.substr(cuts[i - 1], cuts[i] - cuts[i - 1]));
    return result;
}

std::string prefix(std::string_view text, std::size_t count) {
    auto cuts = boundaries(text);
    // Three characters have four cuts: a count of 3 gives the whole text, a count of 2 ends at
    // cuts[2].
    if (count + 1 >= cuts.size()) return std::string(text);
    return std::string(text.substr(0, cuts[count]));
}

std::string trimmingWhitespace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        // Decoding moves a copy of the position, so the first character that is not white space
        // stays in the result.
        int32_t next = start;
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, next, length, c);
        if (!u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Stepping back stops at `start`, so the part already trimmed is not read again. For a
        // text of white space alone, start equals end and this loop never runs.
        U8_PREV_OR_FFFD(bytes, start, previous, c);
        if (!u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// The pieces are views into the caller's text, which must outlive them. "a,,b," split at a comma
// gives "a" and "b".
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const auto at = text.find(separator);
        const auto piece = text.substr(0, at);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

// Expects one character, as characters() gives them. Digits of other scripts take several bytes in
// UTF-8 and fail the size test.
bool isASCIIDigit(std::string_view character) {
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

std::string lowercased(std::string_view text) {
    auto unicode = toUnicode(text);
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless "ı".
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string uppercased(std::string_view text) {
    auto unicode = toUnicode(text);
    // The result can be longer than the input: "ß" becomes "SS".
    unicode.toUpper(icu::Locale::getRoot());
    return toUTF8(unicode);
}

// Gives the first character alone, not the rest of the text after it.
std::string uppercasedFirstCharacter(std::string_view text) { return uppercased(prefix(text, 1)); }

namespace {

// The form in which lower-case texts are compared: lower-cased first, since
// lower-casing can leave a decomposed sequence ("İ" gives "i" and a
// combining dot), then composed.
std::string lowercasedComposed(std::string_view text) { return normalizedNFC(lowercased(text)); }

// Whether `part` (already in that form) occurs in `text` (in it too) at
// `from` or, when `anywhere`, later, on whole characters of `text`.
bool occursOnCharacters(const std::string& text, const std::string& part, bool anywhere) {
    if (part.empty()) return true;
    // Computed at the first byte match and then reused, so a text without one costs only the
    // find().
    std::optional<std::vector<std::size_t>> cuts;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        // find() reports the earliest match, so one past 0 already rules out a prefix.
        if (!anywhere && at > 0) return false;
        if (!cuts) cuts = boundaries(text);
        const auto end = at + part.size();
        // Both ends must fall on cuts, which are in ascending order as the binary search requires.
        // In "x" with a combining acute the cuts are 0 and 3, so a plain "x", ending at 1, does
        // not match.
        if (std::ranges::binary_search(*cuts, at) && std::ranges::binary_search(*cuts, end)) return true;
        if (!anywhere) return false;
    }
    return false;
}

}  // namespace

bool lowercasedContains(std::string_view text, std::string_view part) {
    return occursOnCharacters(lowercasedComposed(text), lowercasedComposed(part), true);
}

bool lowercasedStartsWith(std::string_view text, std::string_view part) {
    return occursOnCharacters(lowercasedComposed(text), lowercasedComposed(part), false);
}

namespace {

std::optional<UChar32> firstCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    UChar32 c = 0;
    std::int32_t offset = 0;
    // This macro yields a negative value for ill-formed bytes instead of U+FFFD, so such a text
    // begins with neither a letter nor white space.
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, static_cast<std::int32_t>(text.size()), c);
    if (c < 0) return std::nullopt;
    return c;
}

}  // namespace

bool beginsWithWhiteSpace(std::string_view text) {
    auto c = firstCodePoint(text);
    return c && u_hasBinaryProperty(*c, UCHAR_WHITE_SPACE);
}

bool beginsWithLetter(std::string_view text) {
    auto c = firstCodePoint(text);
    // The Alphabetic property is wider than the letter categories: it also covers Roman numeral
    // signs, for example.
    return c && u_hasBinaryProperty(*c, UCHAR_ALPHABETIC);
}

std::string normalizedNFC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    auto normalized = nfc->normalize(toUnicode(text), status);
    if (U_FAILURE(status)) return std::string(text);
    return toUTF8(normalized);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Equal bytes need no normalizing. Otherwise "é" as one code point and as "e" with a combining
    // acute meet in the same composed form.
    if (a == b) return true;
    return normalizedNFC(a) == normalizedNFC(b);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      std::optional<std::string> locale) {
    // Secondary strength: letters and accents count, case does not.
    return search(haystack, needle, localeFor(locale), icu::Collator::SECONDARY).has_value();
}

// The range counts bytes of the haystack: under English rules "cafe" is found in "Café au lait" at
// offset 0 with length 5, as "é" takes two bytes.
std::optional<Range> rangeIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle,
                                                    std::optional<std::string> locale) {
    // Primary strength: base letters only.
    return search(haystack, needle, localeFor(locale), icu::Collator::PRIMARY);
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b, std::optional<std::string> locale) {
    // Numeric collation reads digit runs as numbers, so "file2" comes before "file10". Tertiary
    // strength lets case decide between texts otherwise equal.
    auto* numeric = collator(localeFor(locale), icu::Collator::TERTIARY, true);
    if (numeric) {
        UErrorCode status = U_ZERO_ERROR;
        auto result = numeric->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // An equal or failed comparison falls through to the byte order below, so only identical
        // texts end up equivalent.
        if (U_SUCCESS(status) && result != UCOL_EQUAL) {
            return result == UCOL_LESS ? std::weak_ordering::less : std::weak_ordering::greater;
        }
    }
    // Collation-equal texts still get a fixed order.
    auto bytes = a <=> b;
    if (bytes < 0) return std::weak_ordering::less;
    if (bytes > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b,
                                                   std::optional<std::string> locale) {
    auto* folding = collator(localeFor(locale), icu::Collator::SECONDARY, false);
    // Without a collator, the bytes of the lower-cased texts decide.
    if (folding == nullptr) {
        const auto order = lowercased(a) <=> lowercased(b);
        return order < 0   ? std::weak_ordering::less
               : order > 0 ? std::weak_ordering::greater
                           : std::weak_ordering::equivalent;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto result = folding->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // No byte order breaks the tie here, unlike in localizedStandardCompare(): "apple" and "Apple"
    // stay equivalent, and only a stable sort keeps their order.
    if (U_FAILURE(status) || result == UCOL_EQUAL) return std::weak_ordering::equivalent;
    return result == UCOL_LESS ? std::weak_ordering::less : std::weak_ordering::greater;
}

// An ICU locale id such as "en_US", the form the locale parameters here accept.
std::string currentLocale() { return icu::Locale::getDefault().getName(); }

std::string trimmingSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Line breaks and other white space stay, unlike in trimmingWhitespace(). Once a first
    // character is found a last one exists too, so the length below is at least 1.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace tarnhollow::platform::foundation::text
