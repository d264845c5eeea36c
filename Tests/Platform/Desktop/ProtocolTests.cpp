// Answer lines of the desktop protocol, as the client reads them.

#include <gtest/gtest.h>

#include "Platform/Desktop/Protocol.h"

namespace tarnhollow::platform::desktop::protocol {
namespace {

TEST(ProtocolTest, AnswerIDIsReadOnlyFromTheLinesTheServerWrites) {
    EXPECT_EQ(answerID(answerLine(7, true)), 7u);
    EXPECT_EQ(answerID(failureLine(12, "no")), 12u);
    EXPECT_EQ(answerID(windowListAnswerLine(3, {})), 3u);
    for (const char* line : {R"({"id":null,"ok":false,"error":"x"})", R"({"event":"hotKey","registration":1})",
                             R"({"id":7})", R"({"id":-1,"ok":true})", R"({"id": 7,"ok":true})", ""}) {
        EXPECT_FALSE(answerID(line).has_value()) << line;
    }
}

TEST(ProtocolTest, AnswersGiveTheirResultOrTheirError) {
    EXPECT_EQ(readAnswer(answerLine(1, {{"pid", 5}})).value()["pid"], 5);
    EXPECT_EQ(readAnswer(failureLine(1, "no running app")).error(), "no running app");
    EXPECT_FALSE(readAnswer("{\"id\":1,\"ok\":tr").has_value());
    EXPECT_EQ(readWindowListAnswer(failureLine(1, "refused")).error(), "refused");
    EXPECT_FALSE(readWindowListAnswer("{\"id\":1,\"ok\":true,\"result\":[[1,2").has_value());

    std::vector<WindowInfo> windows{{4, 10, -1, Rect{0.5, -20, 1920, 1080}, 0.25, false, "tab\there \"x\""},
                                    {9, 11, 2147483631, Rect{1, 2, 3, 4}, 1.0, true, ""}};
    EXPECT_EQ(readWindowListAnswer(windowListAnswerLine(2, windows)).value(), windows);
}

}  // namespace
}  // namespace tarnhollow::platform::desktop::protocol
