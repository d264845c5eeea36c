#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Support/TempDir.h"
#include "TarnhollowEngine/Browsers/ScriptWorker.h"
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

// One byte over the bound is enough: the child is killed at once (not left
// to its time limit) and nothing it wrote is handed on.
TEST(RunnerTests, AChildWritingMoreThanTheBoundIsStoppedAndNoneOfItRead) {
    const std::string over = std::to_string(largestScriptOutput + 1);
    struct Case {
        std::string script;
        const char* output;
    };
    const Case cases[] = {
        {"head -c " + over + " /dev/zero; exec sleep 60", "standard output"},
        {"head -c " + over + " /dev/zero >&2; exec sleep 60", "standard error"},
    };
    for (const auto& c : cases) {
        const auto result = run(ProcessCommand{"/bin/sh", {"-c", c.script}}, 120.0);
        EXPECT_EQ(result, (ScriptResult{false, "",
                                        std::string("its ") + c.output +
                                            " was larger than 4 MB; stopped it and read none of it"}))
            << c.script;
    }
    EXPECT_TRUE(shell("head -c " + std::to_string(largestScriptOutput) + " /dev/zero").ok)
        << "the bound itself is taken";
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

// The worker's answers: one JSON line each, read within the same bound; a
// longer line or one that is no answer replaces the process.
TEST(ScriptWorkerAnswers, ALineIsReadAsAnAnswerOnlyWhenItIsOne) {
    struct Case {
        std::string line;
        std::optional<ScriptResult> result;
    };
    const Case cases[] = {
        {R"({"ok": true, "out": "  OK|1 \n"})", ScriptResult{true, "OK|1", ""}},
        {R"({"ok": false, "err": "Error: no function x"})", ScriptResult{false, "", "Error: no function x"}},
        {R"({"ok": false})", ScriptResult{false, "", "script failed"}},
        {"[]", std::nullopt},
        {"not json", std::nullopt},
        {R"({"ok": true, "out": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptWorker::answerOf(c.line), c.result) << c.line.substr(0, 40);
}

TEST(ScriptWorkerAnswers, AnAnswerLongerThanTheBoundIsRefusedAndTheProcessReplaced) {
    TempDir dir;
    const auto tool = dir / "osascript";
    // Answers every request line with one line one byte over the bound.
    std::ofstream(tool) << "#!/bin/sh\nwhile read -r request; do head -c " << largestScriptOutput + 1
                        << " /dev/zero | tr '\\0' x; echo; done\n";
    ::chmod(tool.c_str(), 0700);
    OSAToolScope scope(tool.string());

    ScriptWorker worker(std::map<std::string, std::string>{{"echo", "function run(argv) { return argv[0]; }"}});
    EXPECT_EQ(worker.call("echo", {"a"}, 60.0),
              (ScriptResult{false, "", "the script worker's answer was larger than 4 MB; not read"}));
    EXPECT_EQ(worker.processID(), -1);
    EXPECT_EQ(worker.launches(), 1);
}

}  // namespace
}  // namespace tarnhollow::engine
