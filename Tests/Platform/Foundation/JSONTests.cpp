#include <gtest/gtest.h>

#include "Platform/Foundation/JSON.h"

namespace json = tarnhollow::platform::foundation::json;

namespace {

struct Pair {
    int a = 0;
    std::string b;
};

void from_json(const nlohmann::json& value, Pair& pair) {
    pair.a = value.at("a").get<int>();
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
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::parse(R"({"a":"1","b":"x"})")));
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::parse(R"({"a":1})")));
    EXPECT_FALSE(json::decode<Pair>(nlohmann::json::array()));
}

TEST(JSON, DumpIsCompactAndSurvivesBrokenUTF8) {
    EXPECT_EQ(json::dump(nlohmann::json::parse(R"({ "a" : [ 1, 2 ] })")), R"({"a":[1,2]})");
    EXPECT_EQ(json::dump(nlohmann::json(std::string("a\xFF"))), "\"a\xEF\xBF\xBD\"");
}

}  // namespace

namespace {

std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JSONDepth, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool within;
    };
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
    EXPECT_TRUE(json::parse(nested(json::maxDepth)));
    EXPECT_TRUE(json::parse("{\"a\":" + nested(json::maxDepth - 1) + "}"));
    for (std::size_t depth : {json::maxDepth + 1, std::size_t{100'000}, std::size_t{1'000'000}}) {
        auto refused = json::parse(nested(depth));
        ASSERT_FALSE(refused) << depth;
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
    EXPECT_FALSE(json::read<Named>("{\"name\":\"x\",\"extra\":" + nested(json::maxDepth) + "}"));
}

}  // namespace
