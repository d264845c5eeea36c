#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Support/TempDir.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {
namespace {

using tarnhollow::testing::TempDir;

ScriptResult shell(const std::string& script) { return run(ProcessCommand{"/bin/sh", {"-c", script}}, 10.0); }

TEST(RunnerTests, OutputAndErrorAreTrimmedAndStatusDecidesOk) {
    EXPECT_EQ(shell("printf '  hello\\n\\n'"), (ScriptResult{true, "hello", ""}));
    EXPECT_EQ(shell("true"), (ScriptResult{true, "", ""}));
    EXPECT_EQ(shell("echo ' oops ' >&2; exit 1"), (ScriptResult{false, "", "oops"}));
    EXPECT_EQ(shell("echo partial; kill -9 $$"), (ScriptResult{false, "partial", ""}));
}

TEST(RunnerTests, InvalidUTF8IsReplaced) {
    const auto result = shell("printf '\\377ok\\300\\n'; printf 'bad\\355\\240\\200' >&2");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, "\uFFFDok\uFFFD");
    EXPECT_EQ(result.error, "bad\uFFFD\uFFFD\uFFFD");
}

TEST(RunnerTests, MissingExecutableFailsWithTheStartError) {
    const auto result = run(ProcessCommand{"/nonexistent/tool", {"x"}}, 5.0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.error.find("/nonexistent/tool"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("No such file"), std::string::npos) << result.error;
}

TEST(RunnerTests, BothPipesAreDrainedWhileTheChildRuns) {
    // Far more than a pipe holds, on both pipes, with no time limit.
    const auto result = run(ProcessCommand{"/bin/sh",
                                           {"-c",
                                            "head -c 1000000 /dev/zero | tr '\\0' a; "
                                            "head -c 1000000 /dev/zero | tr '\\0' b >&2"}},
                            std::nullopt);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, std::string(1'000'000, 'a'));
    EXPECT_EQ(result.error, std::string(1'000'000, 'b'));
}

TEST(RunnerTests, RunCommandKeepsOkAndOutput) {
    EXPECT_EQ(runCommand("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, 5.0),
              (std::pair<bool, std::string>{false, "out"}));
}

TEST(RunnerTests, SecondsAreWrittenInTheirShortestFormWithAPoint) {
    EXPECT_EQ(formatSeconds(5), "5.0");
    EXPECT_EQ(formatSeconds(60), "60.0");
    EXPECT_EQ(formatSeconds(0.25), "0.25");
    EXPECT_EQ(formatSeconds(1.5), "1.5");
}

class OSAToolScope {
public:
    explicit OSAToolScope(std::optional<std::string> path) { setOSAScriptTool(std::move(path)); }
    ~OSAToolScope() { setOSAScriptTool(std::nullopt); }
};

TEST(RunOSATests, PassesTheScriptAndItsArgumentsToTheRunner) {
    TempDir dir;
    const auto tool = dir / "osascript";
    std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n";
    ::chmod(tool.c_str(), 0700);
    OSAToolScope scope(tool.string());

    const auto result = runOSA("function run(argv) { return argv[0] }", {"one two", "3"}, 5.0);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output, "[-l][JavaScript][-e][function run(argv) { return argv[0] }][one two][3]");
}

TEST(RunOSATests, MissingRunnerIsAnOrdinaryStartFailure) {
    OSAToolScope scope(std::string("/nonexistent/osascript"));
    const auto result = runOSA("1", {}, 5.0);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("/nonexistent/osascript"), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::engine
