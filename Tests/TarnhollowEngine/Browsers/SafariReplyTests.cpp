/*
 * Feeds literal reply texts to the SafariReply parsers and compares the results field by field.
 * The fifteen-field reply is checked once with every field filled, then in a table where the reply
 * helper changes one field at a time. The last test covers the shorter open and capture replies,
 * the JSON baseline and the text that stands in for a reply in the log. The tests share no state,
 * only the helper.
 */
#include <map>

#include <gtest/gtest.h>

#include "TarnhollowEngine/Browsers/SafariReply.h"

namespace tarnhollow::engine {
namespace {

using Strings = std::vector<std::string>;

TEST(SafariReplyTests, ParsesTheFifteenFields) {
    // Lists are split at their commas before each entry is percent-decoded, so "x%2Cy" stays one
    // entry, "x,y", while ",," leaves an empty entry in its place.
    const auto reply = SafariReply::parse(
        "RESET|42|3|7,8|7,8,9|3:0:1,,3:2:5|10,20,800,600|0|https%3A%2F%2Fa.com%2F,,b|x%2Cy|11|42|42,7,8,9|1,z,2|"
        "https://away.org/|tail");
    // Stops the test on a refused reply, because the lines below dereference the optional.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, "RESET");
    EXPECT_EQ(reply->windowID, "42");
    EXPECT_EQ(reply->tabCount, 3);
    EXPECT_EQ(reply->minimized, (Strings{"7", "8"}));
    EXPECT_EQ(reply->others, (Strings{"7", "8", "9"}));
    EXPECT_EQ(reply->signatures, (Strings{"3:0:1", "", "3:2:5"}));
    EXPECT_EQ(reply->frame, (Rect{10, 20, 800, 600}));
    EXPECT_EQ(reply->front, 0);
    EXPECT_EQ(reply->pageURLs, (Strings{"https://a.com/", "", "b"}));
    EXPECT_EQ(reply->sentBack, (Strings{"x,y"}));
    EXPECT_EQ(reply->adopted, (Strings{"11"}));
    EXPECT_EQ(reply->frontWindow, "42");
    EXPECT_EQ(reply->allWindows, (Strings{"42", "7", "8", "9"}));
    // The sixth-last character group "1,z,2" shows that an entry that is no number is dropped and
    // does not refuse the reply.
    EXPECT_EQ(reply->resetPages, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(reply->url, "https://away.org/|tail");  // a "|" past the fifteenth field stays in it
}

// A reply of fifteen fields, "OK", window "1" and two tabs unless changed.
std::string reply(std::map<int, std::string> changed) {
    std::vector<std::string> fields(15);
    fields[0] = "OK";
    fields[1] = "1";
    fields[2] = "2";
    // Keys count from one, so {3, "x"} sets fields[2]. A key has to lie between 1 and 15, as the
    // index is used unchecked.
    for (auto& [field, value] : changed) fields[field - 1] = value;
    std::string text;
    // The bar goes before every field but the first, so fifteen fields are joined by fourteen bars
    // even when most are empty.
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
    return text;
}

TEST(SafariReplyTests, FieldRulesTable) {
    // The defaults are what an unchanged reply parses to, so a row names only what differs. An
    // empty signature field gives one empty entry, but empty page and sent-back fields give empty
    // lists.
    struct Case {
        std::string text;
        bool parses;
        std::optional<Rect> frame = std::nullopt;
        std::int64_t front = -1;
        Strings signatures = {""};
        Strings pageURLs = {};
        Strings sentBack = {};
    };
    const Case cases[] = {
        {"OK|1|0|||||||||||", false},  // fourteen fields
        {reply({{1, ""}}), false},
        {reply({{2, ""}}), false},
        {reply({{3, "x"}}), false},
        {reply({{3, "+2"}}), true},
        {reply({{8, "x"}}), true},  // a front that is no number: -1
        {reply({{8, "3"}}), true, std::nullopt, 3},
        {reply({{7, "0,0,0,10"}}), true},  // zero width: no frame
        {reply({{7, "0,0,10"}}), true},    // three numbers: no frame
        {reply({{7, "1,2,3,4"}}), true, Rect{1, 2, 3, 4}},
        {reply({{6, "a,,b"}}), true, std::nullopt, -1, {"a", "", "b"}},
        {reply({{9, "a%2Cb,"}}), true, std::nullopt, -1, {""}, {"a,b", ""}},
        {reply({{10, "%zz"}}), true, std::nullopt, -1, {""}, {}, {"%zz"}},  // undecodable stays as it is
    };
    for (const auto& c : cases) {
        const auto parsed = SafariReply::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses) << c.text;
        // A refused text has no fields to compare.
        if (!parsed) continue;
        EXPECT_EQ(parsed->frame, c.frame) << c.text;
        EXPECT_EQ(parsed->front, c.front) << c.text;
        EXPECT_EQ(parsed->signatures, c.signatures) << c.text;
        EXPECT_EQ(parsed->pageURLs, c.pageURLs) << c.text;
        EXPECT_EQ(parsed->sentBack, c.sentBack) << c.text;
    }
}

TEST(SafariReplyTests, OpenCaptureAndBaseline) {
    EXPECT_EQ(SafariReply::parseOpen("12||"), (SafariReply::Opened{"12", {""}, ""}));
    EXPECT_EQ(SafariReply::parseOpen("12|2:0:1,2:1:2|https://a.com/?x=|y"),
              (SafariReply::Opened{"12", {"2:0:1", "2:1:2"}, "https://a.com/?x=|y"}));
    // An empty window id refuses the reply, and so does a missing second bar.
    EXPECT_EQ(SafariReply::parseOpen("|a|b"), std::nullopt);
    EXPECT_EQ(SafariReply::parseOpen("12|a"), std::nullopt);

    // A capture has one separating bar. The address may be empty, but the window id and the bar
    // may not be missing.
    EXPECT_EQ(SafariReply::parseCapture("12|"), (SafariReply::Captured{"12", ""}));
    EXPECT_EQ(SafariReply::parseCapture("12|https://a.com/|b"), (SafariReply::Captured{"12", "https://a.com/|b"}));
    EXPECT_EQ(SafariReply::parseCapture("|https://a.com/"), std::nullopt);
    EXPECT_EQ(SafariReply::parseCapture("12"), std::nullopt);

    using Baseline = SafariReply::Baseline;
    // An empty window list is a valid baseline, distinct from the nullopt of a refused text.
    EXPECT_EQ(Baseline::parse(R"({"windows": []})"), Baseline{});
    EXPECT_EQ(Baseline::parse(R"({"windows": [{"id": "3", "minimized": true}, {"id": "4", "minimized": false}]})"),
              (Baseline{{{"3", true}, {"4", false}}}));
    // One bad entry refuses the whole baseline: "minimized" is required, and the id must be a
    // string, so the number 3 fails.
    EXPECT_EQ(Baseline::parse(R"({"windows": [{"id": "3"}]})"), std::nullopt);
    EXPECT_EQ(Baseline::parse(R"({"windows": [{"id": 3, "minimized": true}]})"), std::nullopt);
    EXPECT_EQ(Baseline::parse("not json"), std::nullopt);
    // Read through the depth-checked reader: a value nested deeper than any
    // reply of ours refuses the whole reply, even under a key nobody reads.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The brackets balance and the entry is otherwise valid, so only the depth can cause the
    // refusal.
    EXPECT_EQ(Baseline::parse(R"({"windows": [{"id": "3", "minimized": true, "extra": )" + deep + "}]}"), std::nullopt);

    // The count is in bytes: "é" takes two in UTF-8, so five characters give 6.
    EXPECT_EQ(unloggedReply("héllo"), "(6 bytes; not logged: it holds your tab addresses)");
}

}  // namespace
}  // namespace tarnhollow::engine
