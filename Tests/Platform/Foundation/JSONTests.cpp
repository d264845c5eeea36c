/*
 * Feeds texts through parse, decode and read, which report failure as a value the caller can test,
 * and through the number conversion and the depth check beneath them. The two from_json functions
 * are found by the library through their argument types; they throw on a bad field, and decode
 * turns that exception into an error with a message. Depth is measured on the raw text, so a
 * deeply nested document is refused at parsing, before a decoder sees it.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/JSON.h"

namespace json = tarnhollow::platform::foundation::json;

namespace {

struct Pair {
    int a = 0;
    std::string b;
};

// The integer goes through wholeNumberAt and not get<int>(), which would convert numbers that do
// not fit. A missing key or a wrong type throws, and decode catches it.
void from_json(const nlohmann::json& value, Pair& pair) {
    pair.a = json::wholeNumberAt<int>(value, "a");
    pair.b = value.at("b").get<std::string>();
}

TEST(JSON, FailuresComeBackAsValues) {
    EXPECT_FALSE(json::parse("{"));
    EXPECT_FALSE(json::parse(""));
    auto parsed = json::parse(R"({"a":1,"b":"x"})");
    ASSERT_TRUE(parsed);
    auto pair = json::decode<Pair>(*parsed);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->b, "x");
    // Valid JSON of the wrong shape: a string where a number belongs, a missing key, and an array
    // in place of an object.
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::parse(R"({"a":"1","b":"x"})")));
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::parse(R"({"a":1})")));
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::array()));
}

TEST(JSON, DumpIsCompactAndSurvivesBrokenUTF8) {
    EXPECT_EQ(json::dump(nlohmann::json::parse(R"({ "a" : [ 1, 2 ] })")), R"({"a":[1,2]})");
    // The byte FF never occurs in valid UTF-8. It is written as U+FFFD, the three bytes EF BF BD,
    // where the library's default dump would throw.
    EXPECT_EQ(json::dump(nlohmann::json(std::string("a\xFF"))), "\"a\xEF\xBF\xBD\"");
}

}  // namespace

namespace {

// Wraps the inner text in depth arrays: nested(3) is "[[[1]]]", which nests three deep.
std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// The one conversion every integer from outside goes through: a whole number
// in the type's range, never one rounded, wrapped or cast out of range.
TEST(JSONWholeNumber, OnlyWholeNumbersInTheTypesRangeAreTaken) {
    struct Case {
        const char* spelling;
        std::optional<std::int32_t> int32;
        std::optional<std::uint32_t> uint32;
        std::optional<std::int64_t> int64;
        std::optional<std::uint64_t> uint64;
    };
    // The edges matter most. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits.
    // 9223372036854775808 is 2^63, one past the largest int64. 1.8446744073709552e19 is 2^64, one
    // past the largest uint64; that maximum itself rounds up to 2^64 as a double, so a plain
    // "value <= max" in floating point would wrongly accept it.
    const Case cases[] = {
        {"7", 7, 7u, 7, 7u},
        {"7.0", 7, 7u, 7, 7u},
        {"1e3", 1000, 1000u, 1000, 1000u},
        {"-1", -1, std::nullopt, -1, std::nullopt},
        {"1e300", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"-1e300", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"4294967297", std::nullopt, std::nullopt, 4294967297, 4294967297u},
        {"4294967295", std::nullopt, 4294967295u, 4294967295, 4294967295u},
        {"-2147483648", std::int32_t{-2147483647 - 1}, std::nullopt, -2147483648, std::nullopt},
        {"2.5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt, 9223372036854775808u},
        {"9.223372036854775808e18", std::nullopt, std::nullopt, std::nullopt, 9223372036854775808u},
        {"1.8446744073709552e19", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"\"7\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = nlohmann::json::parse(c.spelling);
        EXPECT_EQ(json::wholeNumber<std::int32_t>(value), c.int32) << c.spelling;
        EXPECT_EQ(json::wholeNumber<std::uint32_t>(value), c.uint32) << c.spelling;
        EXPECT_EQ(json::wholeNumber<std::int64_t>(value), c.int64) << c.spelling;
        EXPECT_EQ(json::wholeNumber<std::uint64_t>(value), c.uint64) << c.spelling;
    }
    // In a decoder the refusal is the library's exception, naming the field.
    const auto record = nlohmann::json::parse(R"({"a": 4294967297, "b": "x"})");
    auto decoded = json::decode<Pair>(record);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().message.find("\"a\" must be a whole number"), std::string::npos)
        << decoded.error().message;
    // For an optional, null means absent, but a number that does not fit still throws; it must not
    // pass for a missing one.
    EXPECT_EQ(json::valueAs<std::optional<std::uint32_t>>(nlohmann::json(nullptr)), std::nullopt);
    EXPECT_THROW(json::valueAs<std::optional<std::uint32_t>>(nlohmann::json(-1)), nlohmann::json::exception);
}

// The conversion wholeNumber() refuses is undefined behaviour: the sanitized
// build reports it wherever code does it, so a reader that skips the check
// does not go unseen.
TEST(JSONWholeNumber, TheSanitizedBuildReportsAFloatNoIntegerHolds) {
#ifndef TARNHOLLOW_SANITIZED
    GTEST_SKIP() << "built without the sanitizers";
#else
    EXPECT_DEATH(
        {
            volatile double far = 1e300;
            volatile int converted = static_cast<int>(far);
            (void)converted;
        },
        "outside the range of representable values");
#endif
}

TEST(JSONDepth, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool within;
    };
    // A bare value has depth 0 and each open bracket or brace adds one. {"a":[{"b":[]}]} opens
    // object, array, object, array, so it passes at 4 and fails at 3.
    const Case cases[] = {
        {"1", 0, true},
        {"[]", 0, false},
        {"[]", 1, true},
        {R"({"a":[{"b":[]}]})", 4, true},
        {R"({"a":[{"b":[]}]})", 3, false},
        {R"([[1],[2],[3]])", 2, true},  // siblings do not add up
        {R"(["[[[[", "{{{{"])", 1, true},
        {R"(["\"[[[", "\\", [[]]])", 3, true},  // escaped quote stays inside, escaped backslash ends
        {R"(["\"[[[", "\\", [[]]])", 2, false},
        {"]]]][[", 2, true},  // unbalanced closers do not buy depth back below zero
        {"]]]][[[", 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::nestsWithin(c.text, c.limit), c.within) << c.text << " within " << c.limit;
    }
}

TEST(JSONDepth, ParseRefusesPastTheLimitWithoutBuildingIt) {
    // The limit itself is still allowed. In the next line the object takes one level, which leaves
    // maxDepth - 1 for the arrays inside it.
    EXPECT_TRUE(json::parse(nested(json::maxDepth)));
    EXPECT_TRUE(json::parse("{\"a\":" + nested(json::maxDepth - 1) + "}"));
    for (std::size_t depth : {json::maxDepth + 1, std::size_t{100'000}, std::size_t{1'000'000}}) {
        auto refused = json::parse(nested(depth));
        ASSERT_FALSE(refused) << depth;
        // These texts are well formed, so the message must show that depth was the reason for
        // refusal.
        EXPECT_NE(refused.error().message.find("nested"), std::string::npos);
    }
    // An unterminated deep text is refused for its depth just the same.
    EXPECT_FALSE(json::parse(std::string(1'000'000, '{')));
}

struct Named {
    std::string name;
};

void from_json(const nlohmann::json& value, Named& named) { named.name = value.at("name").get<std::string>(); }

TEST(JSONDepth, ReadParsesAndDecodesInOneCall) {
    EXPECT_EQ(json::read<Named>(R"({"name":"x"})")->name, "x");
    EXPECT_FALSE(json::read<Named>(R"({"name":1})"));
    // Named never reads "extra", yet the object and its arrays together nest maxDepth + 1 deep, so
    // parsing refuses the text before decoding begins.
    EXPECT_FALSE(json::read<Named>("{\"name\":\"x\",\"extra\":" + nested(json::maxDepth) + "}"));
}

}  // namespace
