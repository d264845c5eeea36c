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
