// The bundle's information file as the app reads it: what is refused before
// it is read, what is refused after, and that each refusal is told.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Support/TempDir.h"
#include "TarnhollowApp/Bundle.h"

namespace tarnhollow::app {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends, and a load on
// the next line reads the whole text.
void writeBundleInfo(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(Bundle, AnInformationFileThatCannotBeUsedGivesAnEmptyBundleAndSaysWhy) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;  // puts something at Info.json
        const char* reason;
    };
    // Trailing spaces leave this valid JSON, so in the "over the bound" case the size alone can be
    // the reason for refusal: 1 << 20 spaces plus this text is just over 1 MB.
    const std::string valid = R"({"CFBundleIdentifier": "io.velmorra.tarnhollow"})";
    // Opening a FIFO with no writer can block, and /dev/zero never ends, so a load that read
    // before checking the file's kind could hang here instead of failing.
    const std::vector<Case> cases{
        {"missing", [](const fs::path&) {}, "is missing"},
        {"a FIFO", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, "is not a regular file"},
        {"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         "is not a regular file"},
        {"over the bound", [&](const fs::path& file) { writeBundleInfo(file, valid + std::string(1 << 20, ' ')); },
         "is larger than 1 MB"},
        {"damaged", [](const fs::path& file) { writeBundleInfo(file, R"({"CFBundleIdentifier": )"); }, "is not JSON"},
        {"not an object", [](const fs::path& file) { writeBundleInfo(file, R"(["io.velmorra.tarnhollow"])"); },
         "does not hold an object"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case: mkfifo and create_symlink fail if Info.json is already
        // there.
        testing::TempDir bundle;
        c.make(bundle / "Info.json");
        std::vector<std::string> heard;
        const Bundle loaded = Bundle::load(bundle.path(), [&](const std::string& line) { heard.push_back(line); });
        // A refusal leaves an empty object, not a JSON null.
        EXPECT_EQ(loaded.info(), nlohmann::json::object()) << c.label;
        EXPECT_EQ(loaded.path(), bundle.path()) << c.label;
        // Exactly one line for each refusal; the assert also guards heard[0] below.
        ASSERT_EQ(heard.size(), 1u) << c.label;
        EXPECT_NE(heard[0].find((bundle / "Info.json").string() + " " + c.reason), std::string::npos)
            << c.label << ": " << heard[0];
    }
}

TEST(Bundle, AKeyOfTheWrongKindCountsAsMissingAndIsTold) {
    testing::TempDir bundle;
    // The file is sound JSON, but three values have the wrong kind: a number for a text, and texts
    // for a number and a boolean.
    writeBundleInfo(bundle / "Info.json",
                    R"({"CFBundleIdentifier": "io.velmorra.tarnhollow", "CFBundleVersion": 200,
                        "TNUpdateAwaySeconds": "300", "TNAppleSignIn": "yes"})");
    std::vector<std::string> heard;
    // The bundle keeps this callback and calls it again from the lookups below, so `heard` is
    // declared first and outlives it.
    const Bundle loaded = Bundle::load(bundle.path(), [&](const std::string& line) { heard.push_back(line); });
    EXPECT_EQ(loaded.string("CFBundleIdentifier"), "io.velmorra.tarnhollow");
    // Loading doesn't check the kinds of the values; a wrong one is told when its key is asked
    // for.
    EXPECT_TRUE(heard.empty());

    // 200 is not turned into "200", nor "300" into 300 below.
    EXPECT_EQ(loaded.string("CFBundleVersion"), std::nullopt);
    EXPECT_EQ(loaded.number("TNUpdateAwaySeconds"), std::nullopt);
    EXPECT_EQ(loaded.boolean("TNAppleSignIn"), std::nullopt);
    EXPECT_EQ(loaded.string("TNServerURL"), std::nullopt);  // missing: nothing to tell
    const std::string in = " in " + (bundle / "Info.json").string();
    // The lines come in the order of the lookups, and the absent TNServerURL adds no fourth.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"bundle: CFBundleVersion" + in + " is not a text; taken as missing",
                                        "bundle: TNUpdateAwaySeconds" + in + " is not a number; taken as missing",
                                        "bundle: TNAppleSignIn" + in + " is not true or false; taken as missing"}));
}

}  // namespace
}  // namespace tarnhollow::app
