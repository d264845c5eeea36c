/*
 * Checks text operations whose unit is the character a reader sees, not the byte or code point,
 * and comparisons that follow a locale. The shared samples below spell one visible character in
 * several code points, so code that cuts or matches by bytes gives a wrong answer on them. Accents
 * are ignored in the range search but count in the containment tests, while composed and
 * decomposed spellings of the same letter are treated as equal in both canonical comparison and
 * matching.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NameOrder.h"
#include "Platform/Foundation/Text.h"

namespace text = tarnhollow::platform::foundation::text;

namespace {

// "e" followed by a combining acute accent: one character, three bytes.
const std::string eAcuteDecomposed = "e\u0301";
// The same letter as one code point in two bytes. It is canonically equal to the decomposed form
// although the bytes differ.
const std::string eAcuteComposed = "\u00e9";
// A family emoji joined by zero-width joiners: one character, many code points.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
// A flag: two regional indicators, one character.
const std::string flag = "\U0001F1E9\U0001F1EA";

TEST(Text, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    // The mixed sample holds 5 + 1 + 2 = 8 code points: three people with two joiners, the letter,
    // and two indicators. It still counts as 3.
    for (const auto& [input, count] : std::vector<Case>{
             {"", 0},
             {"abc", 3},
             {eAcuteDecomposed, 1},
             {family + "a" + flag, 3},
             {"\r\n", 1},  // a line break pair is one character
         }) {
        EXPECT_EQ(text::characterCount(input), count) << input;
    }
}

// The length is in characters. A length beyond the end gives the whole text, and 0 gives an empty
// one.
TEST(Text, PrefixNeverSplitsACharacter) {
    EXPECT_EQ(text::prefix(family + family + "x", 1), family);
    EXPECT_EQ(text::prefix("a" + eAcuteDecomposed + "b", 2), "a" + eAcuteDecomposed);
    EXPECT_EQ(text::prefix("abc", 10), "abc");
    EXPECT_EQ(text::prefix("abc", 0), "");
    EXPECT_EQ(text::characters("a" + flag), (std::vector<std::string>{"a", flag}));
}

TEST(Text, TrimsUnicodeWhitespaceAndLineBreaksOnly) {
    // No-break space, line separator and ideographic space are trimmed along with the ASCII ones.
    // The space between "a" and "b" stays, since trimming works from the ends.
    EXPECT_EQ(text::trimmingWhitespace(" \t\n\r\u00a0\u2028 a b \u3000\n"), "a b");
    EXPECT_EQ(text::trimmingWhitespace(" \n "), "");
    EXPECT_EQ(text::trimmingWhitespace("\u200Bx"), "\u200Bx");  // zero-width space is not white space
}

TEST(Text, SplittingDropsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    // Leading, trailing and repeated separators add no piece, so a text made up of separators
    // alone gives an empty list, not a list of empty strings.
    EXPECT_EQ(text::splitDroppingEmpty("/a//b/", '/'), (Pieces{"a", "b"}));
    EXPECT_EQ(text::splitDroppingEmpty("beat  12", ' '), (Pieces{"beat", "12"}));
    EXPECT_EQ(text::splitDroppingEmpty("whole", ' '), (Pieces{"whole"}));
    EXPECT_TRUE(text::splitDroppingEmpty("///", '/').empty());
    EXPECT_TRUE(text::splitDroppingEmpty("", '/').empty());
}

TEST(Text, CanonicallyEquivalentTextsAreEqual) {
    EXPECT_TRUE(text::canonicallyEqual(eAcuteComposed, eAcuteDecomposed));
    EXPECT_FALSE(text::canonicallyEqual("e", eAcuteComposed));
    EXPECT_EQ(text::normalizedNFC(eAcuteDecomposed), eAcuteComposed);
}

TEST(Text, CaseInsensitiveContainsKeepsDiacritics) {
    EXPECT_TRUE(text::localizedCaseInsensitiveContains("Visual Studio Code", "studio", "en_US"));
    EXPECT_TRUE(text::localizedCaseInsensitiveContains("CAF" + eAcuteComposed, "caf" + eAcuteDecomposed, "en_US"));
    EXPECT_FALSE(text::localizedCaseInsensitiveContains("Caf" + eAcuteComposed, "cafe", "en_US"));
    // An empty search text is found nowhere here, whereas lowercasedContains finds it in any text
    // of its table. The two are not interchangeable for an empty search field.
    EXPECT_FALSE(text::localizedCaseInsensitiveContains("Notes", "", "en_US"));
}

TEST(Text, RangeIgnoringCaseAndDiacriticsIsInBytes) {
    const std::string haystack = "Le Caf" + eAcuteComposed + " Noir";
    auto range = text::rangeIgnoringCaseAndDiacritics(haystack, "CAFE", "fr");
    ASSERT_TRUE(range);
    // The match is longer than what was searched for: "CAFE" has 4 bytes, but "Café" takes 5
    // because its last letter has two. Cut with the returned length, not with the needle's.
    EXPECT_EQ(haystack.substr(range->offset, range->length), "Caf" + eAcuteComposed);
    EXPECT_FALSE(text::rangeIgnoringCaseAndDiacritics(haystack, "tea", "fr"));
    EXPECT_FALSE(text::rangeIgnoringCaseAndDiacritics(haystack, "", "fr"));
}

TEST(Text, StandardOrderComparesDigitsByValueAndIgnoresCase) {
    // By bytes "file 10" would come first, since '1' is below '2'; digits are compared as the
    // numbers 2 and 10.
    EXPECT_TRUE(text::localizedStandardCompare("file 2", "file 10", "en_US") < 0);
    EXPECT_TRUE(text::localizedStandardCompare("apple", "Banana", "en_US") < 0);
    EXPECT_TRUE(text::localizedStandardCompare("Zebra", "zoo", "en_US") < 0);
    EXPECT_TRUE(text::localizedStandardCompare("same", "same", "en_US") == 0);
    // Swedish sorts "ö" after "z"; English next to "o".
    EXPECT_TRUE(text::localizedStandardCompare("\u00f6l", "zoo", "sv") > 0);
    EXPECT_TRUE(text::localizedStandardCompare("\u00f6l", "zoo", "en_US") < 0);
}

TEST(Text, ThePOSIXLocaleStillIgnoresCase) {
    EXPECT_TRUE(text::localizedCaseInsensitiveContains("Notes", "NOTE", "en_US_POSIX"));
    // By bytes 'Z' precedes 'a', so a plain byte order would put "Zebra" first.
    EXPECT_TRUE(text::localizedStandardCompare("apple", "Zebra", "en_US_POSIX") < 0);
}

TEST(Text, LowercasesBeyondASCII) { EXPECT_EQ(text::lowercased("\u00c9COLE Stra\u00dfe"), "\u00e9cole stra\u00dfe"); }

// In lower case, canonically composed, on whole characters of the text.
TEST(Text, LowerCaseContainmentTakesWholeCharacters) {
    struct Case {
        std::string text, part;
        bool contains, startsWith;
    };
    for (const auto& c : std::vector<Case>{
             {"\u00dcbersicht", "\u00fcber", true, true},
             {"U\u0308bersicht", "\u00dcBER", true, true},  // written decomposed, typed composed
             {"Mein \u00dcberblick", "\u00fcber", true, false},
             {"\u00c5ngstr\u00f6m", "a", false, false},  // "Å" is not "A"
             {"Cafe\u0301", "cafe", false, false},       // nor "é" an "e"
             {"CAF" + eAcuteComposed, "caf" + eAcuteDecomposed, true, true},
             {family + "x", "\U0001F468", false, false},  // a part of one character
             {"Notes", "", true, true},
             {"", "a", false, false},
         }) {
        EXPECT_EQ(text::lowercasedContains(c.text, c.part), c.contains) << c.text << " / " << c.part;
        EXPECT_EQ(text::lowercasedStartsWith(c.text, c.part), c.startsWith) << c.text << " / " << c.part;
    }
}

TEST(Text, TheFirstCharacterUpperCasedIsAWholeCharacter) {
    // Only the first character is returned, not the rest of the word, and a decomposed letter
    // stays decomposed. A flag has no case and comes back unchanged.
    EXPECT_EQ(text::uppercasedFirstCharacter(eAcuteDecomposed + "crire"), "E\u0301");
    EXPECT_EQ(text::uppercasedFirstCharacter("\u00e9cole"), "\u00c9");
    EXPECT_EQ(text::uppercasedFirstCharacter(flag + " Berlin"), flag);
    // Upper-casing can lengthen the text: one letter becomes two, so the result is not bound to a
    // single character.
    EXPECT_EQ(text::uppercasedFirstCharacter("\u00dfe"), "SS");
    EXPECT_EQ(text::uppercasedFirstCharacter(""), "");
}

// The order names are shown in: the person's locale's, ignoring case.
TEST(Text, NamesAreOrderedByTheLocale) {
    struct Case {
        const char* locale;
        std::string before, after;
    };
    // The same word moves with the locale: German sorts "Å" with "A", so "Ångström" precedes
    // "Atlas" because n comes before t, while Swedish places "Å" after "Z".
    for (const auto& c : std::vector<Case>{
             {"fr_FR", "\u00c9crire", "Writer"},
             {"de_DE", "\u00c5ngstr\u00f6m", "Atlas"},
             {"sv_SE", "Zebra", "\u00c5ngstr\u00f6m"},
             {"de_DE", "\u00fcber", "\u00dcbersicht"},
             {"en_US", "apple", "Banana"},
         }) {
        EXPECT_TRUE(text::localizedCaseInsensitiveCompare(c.before, c.after, c.locale) < 0) << c.locale << c.before;
        // Both directions are checked, so a comparison that gave the same sign for either order
        // would fail.
        EXPECT_TRUE(text::localizedCaseInsensitiveCompare(c.after, c.before, c.locale) > 0) << c.locale << c.after;
    }
    EXPECT_TRUE(text::localizedCaseInsensitiveCompare("notes", "NOTES", "de_DE") == 0);
}

}  // namespace
