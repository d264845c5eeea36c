// Every reader of JSON from outside the process, fed documents nested around
// the shared depth limit and far past it: just under the limit reads, just
// over is refused through that reader's own error path, and no depth up to a
// million crashes anything.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/RequestHandler.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/Protocol.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Updater/Appcast.h"
#include "Support/TempDir.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow {
namespace {

using nlohmann::json;
namespace protocol = platform::desktop::protocol;
constexpr std::size_t limit = platform::foundation::json::maxDepth;

std::string nestedArray(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class OutsideInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The recovery store logs what it sets aside; keep that out of the user's log.
        static testing::TempDir logs;
        ::setenv("TARNHOLLOW_LOG", (logs / "test.log").c_str(), 1);
    }

    // One reader: wraps a nested value in an otherwise valid document of its
    // kind, `around` levels deep, and says whether the reader took it. When it
    // did not, the row checks the refusal took the reader's own path.
    struct Reader {
        const char* name;
        std::size_t around;
        std::function<bool(const std::string& nested)> reads;
    };

    testing::TempDir temp;
    std::string recoveryFolder = (temp / "Recovery").string();
    desktopsim::PlaceholderHost host;
    desktopsim::DesktopModel model{host, [] { return 1.0; }, desktopsim::ModelSink{}};
    desktopsim::RequestHandler handler{model};
    desktopsim::RequestContext caller{::getpid(), 1, false};

    std::vector<Reader> readers() {
        return {
            {"desktop request", 1,
             [this](const std::string& nested) {
                 auto answer =
                     json::parse(handler.handleLine(R"({"id":1,"op":"displays","extra":)" + nested + "}", caller));
                 if (answer["ok"] == true) return true;
                 EXPECT_EQ(answer["id"], nullptr);
                 EXPECT_FALSE(answer["error"].get<std::string>().empty());
                 return false;
             }},
            {"desktop answer", 1,
             [](const std::string& nested) {
                 auto result = protocol::readAnswer(R"({"id":1,"ok":true,"result":)" + nested + "}");
                 if (result) return true;
                 EXPECT_EQ(result.error(), "unreadable answer");
                 return false;
             }},
            {"window list answer", 1,
             [](const std::string& nested) {
                 auto result =
                     protocol::readWindowListAnswer(R"({"id":1,"ok":true,"x":)" + nested + R"(,"result":[]})");
                 if (result) return true;
                 EXPECT_EQ(result.error(), "unreadable answer");
                 return false;
             }},
            {"scenario file", 1,
             [](const std::string& nested) {
                 auto scenario = desktopsim::parseScenario(R"({"displays":[{"id":1,"bounds":{"x":0,"y":0,"width":800,"height":600}}],"x":)" + nested + "}");
                 if (scenario) return true;
                 EXPECT_NE(scenario.error().message.find("bad scenario"), std::string::npos);
                 return false;
             }},
            {"recovery record", 1,
             [this](const std::string& nested) {
                 std::filesystem::create_directories(recoveryFolder);
                 std::filesystem::permissions(recoveryFolder, std::filesystem::perms::owner_all);
                 auto file = engine::Recovery::path(9, recoveryFolder);
                 std::ofstream(file) << R"({"ownerPID":9,"x":)" + nested + "}";
                 std::filesystem::permissions(file,
                                              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                 if (engine::Recovery::read(9, recoveryFolder)) return true;
                 EXPECT_TRUE(std::filesystem::exists(file + ".unreadable")) << "not set aside";
                 EXPECT_FALSE(std::filesystem::exists(file));
                 return false;
             }},
            {"preferences", 1,
             [](const std::string& nested) {
                 auto preferences = core::Preferences::read(R"({"intent":"write","x":)" + nested + "}");
                 if (preferences) return preferences->intent == "write";
                 EXPECT_FALSE(preferences.error().message.empty());
                 return false;
             }},
            {"crash report", 4,
             [](const std::string& nested) {
                 std::string text =
                     R"({"crashDiagnostics":[{"diagnosticMetaData":{"exceptionType":1,"x":)" + nested + "}}]}";
                 core::CrashReport report;
                 report.contents.assign(text.begin(), text.end());
                 return report.machException() == 1;  // unreadable reports name no exception
             }},
        };
    }
};

TEST_F(OutsideInput, EachReaderTakesTheLimitAndRefusesDeeper) {
    for (const auto& reader : readers()) {
        SCOPED_TRACE(reader.name);
        EXPECT_TRUE(reader.reads(nestedArray(limit - reader.around))) << "just under the limit";
        for (std::size_t depth : {limit - reader.around + 1, std::size_t{100'000}, std::size_t{1'000'000}}) {
            EXPECT_FALSE(reader.reads(nestedArray(depth))) << depth << " levels";
        }
    }
}

TEST_F(OutsideInput, HeartbeatLinesCannotNestAndLongOnesAreDropped) {
    engine::Recovery::HeartbeatBuffer buffer;
    auto lines = buffer.feed(std::string(1'000'000, '[') + "\nbeat 5\n" + nestedArray(1000) + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(engine::Recovery::HeartbeatLine::parse(lines[0]),
              (engine::Recovery::HeartbeatLine{engine::Recovery::HeartbeatLine::Kind::beat, 5}));
    EXPECT_EQ(engine::Recovery::HeartbeatLine::parse(lines[1]).kind, engine::Recovery::HeartbeatLine::Kind::other);
}

// The update feed is XML, read without recursion and only one level into an
// item, so depth costs it nothing: the item still reads.
TEST_F(OutsideInput, TheUpdateFeedReadsPastAnyNesting) {
    std::string deep;
    for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
    for (int i = 0; i < 1'000'000; ++i) deep += "</a>";
    auto items = platform::updater::parseAppcast(
        "<rss><channel><item><version>2</version><enclosure url=\"https://example.com/a.zip\"/>" + deep +
        "</item></channel></rss>");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().version, "2");
}

}  // namespace
}  // namespace tarnhollow
