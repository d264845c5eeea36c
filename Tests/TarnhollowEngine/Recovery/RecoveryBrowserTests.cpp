// Bringing back minimized browser windows, by family: through the fake
// Chromium and Firefox drivers, and through the script runner for Safari
// (a stand-in runner, and the script itself on a fake Safari in Node).

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/FakeBrowserDrivers.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"
#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine {
namespace {

using Browser = RecoveryRecord::Browser;
using testing::BrowserDriversScope;
using testing::FakeBrowsers;

class BrowserRestore : public ::testing::Test {
protected:
    std::shared_ptr<FakeBrowsers> browsers = std::make_shared<FakeBrowsers>();
    // Declared after browsers because it is built from it. Members are destroyed in reverse order,
    // so the scope ends while the fake still exists.
    BrowserDriversScope scope{browsers->drivers()};
};

TEST_F(BrowserRestore, ChromiumBringsBackOnlyTheListedMinimizedWindows) {
    // Windows 1 and 7 are minimized and listed, so they come back. Window 2 isn't listed, 3 is
    // listed but already open and 9 doesn't exist; none of these counts or fails the call.
    browsers->chrome[40].windows = {{"1", true}, {"2", true}, {"3", false}, {"7", true}};
    browsers->chrome[40].snapshotFailures = 1;  // a race, read again
    Browser chrome{.bundleID = "com.google.Chrome", .pid = 40, .chromium = true, .restore = {"1", "3", "7", "9"}};
    EXPECT_EQ(Recovery::restoreWindows(chrome), 2);
    EXPECT_EQ(browsers->chrome[40].applied, (std::vector<std::string>{"unminimize 1", "unminimize 7"}));
    // Zero is still an answer: the browser was read and nothing was left to do. Nullopt means it
    // couldn't be dealt with.
    EXPECT_EQ(Recovery::restoreWindows(chrome), 0);  // all back already

    browsers->snapshots = 0;
    EXPECT_EQ(Recovery::restoreWindows({.pid = 40, .chromium = true}), 0);
    EXPECT_EQ(browsers->snapshots, 0);  // nothing listed: the browser isn't asked
}

TEST_F(BrowserRestore, ChromiumThatDoesNotAnswerIsKeptForLater) {
    Browser chrome{.bundleID = "com.google.Chrome", .pid = 40, .chromium = true, .restore = {"1"}};
    EXPECT_EQ(Recovery::restoreWindows(chrome), std::nullopt);  // no driver for the process

    browsers->chrome[40].windows = {{"1", true}};
    // A single failed snapshot is made up for by a second read, as the test above shows; two
    // failures use up that second read too.
    browsers->chrome[40].snapshotFailures = 2;
    EXPECT_EQ(Recovery::restoreWindows(chrome), std::nullopt);

    browsers->chrome[40].refuses = true;
    EXPECT_EQ(Recovery::restoreWindows(chrome), std::nullopt);
}

TEST_F(BrowserRestore, FirefoxBringsBackEveryMinimizedWindow) {
    // Window a is on the keepMinimized list and still comes back, so that list has no effect on a
    // Firefox record.
    browsers->firefox[50].windows = {{"a", true}, {"b", false}, {"c", true}};
    Browser firefox{
        .bundleID = "org.mozilla.firefox", .pid = 50, .keepMinimized = std::vector<std::string>{"a"}, .firefox = true};
    EXPECT_EQ(Recovery::restoreWindows(firefox), 2);
    EXPECT_EQ(browsers->firefox[50].applied, (std::vector<std::string>{"unminimize a", "unminimize c"}));

    // One failed snapshot is enough for nullopt here, where Chromium gets a second read.
    browsers->firefox[50].snapshotFailures = 1;
    EXPECT_EQ(Recovery::restoreWindows(firefox), std::nullopt);
}

// A stand-in for the script runner: records its arguments and answers as told.
class SafariRestore : public ::testing::Test {
protected:
    // The tool path is held outside the fixture, so TearDown has to reset it, or later tests would
    // still be pointed at this test's script.
    void SetUp() override { setOSAScriptTool(tool); }
    void TearDown() override { setOSAScriptTool(std::nullopt); }

    void answer(const std::string& reply, int status = 0) {
        // One line per argument, so even an empty argument leaves a line to read back. The
        // temporary stream closes at the end of the statement, so the script is fully written
        // before it is made executable.
        std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile << "'\n"
                            << "echo '" << reply << "'\nexit " << status << "\n";
        ::chmod(tool.c_str(), 0700);
    }
    // Gives the arguments of the latest run, since each run overwrites the file. With no file the
    // result is empty.
    std::vector<std::string> arguments() {
        std::ifstream in(argsFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    tarnhollow::testing::TempDir temp;
    std::string tool = (temp / "osascript").string();
    std::string argsFile = (temp / "arguments").string();
};

TEST_F(SafariRestore, RunsTheScriptWithPidAndWindowsToKeep) {
    answer("2");
    Browser safari{.bundleID = "com.apple.Safari", .pid = 60, .keepMinimized = std::vector<std::string>{"3", "9"}};
    EXPECT_EQ(Recovery::restoreWindows(safari), 2);
    auto args = arguments();
    // The script text after -e can fill several lines, so the total isn't fixed. Stopping here
    // keeps the iterators below inside the vector.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
              (std::vector<std::string>{"-l", "JavaScript", "-e"}));
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), (std::vector<std::string>{"60", "3,9"}));
}

TEST_F(SafariRestore, ReadsTheReplyAndFailures) {
    // An empty list means that no window is kept minimized, and the script runs. An unset list, as
    // in the last record of this test, means it doesn't.
    Browser safari{.bundleID = "com.apple.Safari", .pid = 60, .keepMinimized = std::vector<std::string>{}};
    answer("");
    EXPECT_EQ(Recovery::restoreWindows(safari), 0);
    EXPECT_EQ(arguments().back(), "");  // no windows to keep
    answer("lots");
    EXPECT_EQ(Recovery::restoreWindows(safari), 0);
    answer("couldn't restore 1 window(s)", 1);
    EXPECT_EQ(Recovery::restoreWindows(safari), std::nullopt);

    // Without a list of windows to keep, nothing is run.
    std::filesystem::remove(argsFile);
    EXPECT_EQ(Recovery::restoreWindows({.bundleID = "com.apple.Safari", .pid = 60}), 0);
    EXPECT_FALSE(std::filesystem::exists(argsFile));
}

// The script itself, run by Node against a fake Safari object model.
std::string runScriptOnFakeSafari(const std::string& windows, const std::string& keep, const std::string& folder) {
    std::string harness = folder + "/harness.js";
    // The fake follows the shape the script expects: miniaturized is called to read it and
    // assigned to change it, hence a getter that returns a function. The eval makes the script's
    // run function callable. The keep text is pasted in as JavaScript source, so callers pass
    // their own quotes, or undefined.
    std::ofstream(harness)
        << "const windows = " << windows << ";\n"
        << "globalThis.Application = (pid) => {\n"
        << "  if (pid !== 60) throw new Error('wrong process ' + pid);\n"
        << "  return { windows: { id: () => windows.map(w => w.id),\n"
        << "    byId: (id) => { const w = windows.find(x => x.id === id);\n"
        << "      if (w.broken) throw new Error('gone');\n"
        << "      return Object.defineProperty({}, 'miniaturized', {\n"
        << "        get: () => () => w.min, set: (v) => { w.min = v; } }); } } };\n"
        << "};\n"
        << "eval(require('fs').readFileSync(process.argv[2], 'utf8'));\n"
        << "try { const r = run(['60', " << keep << "]);\n"
        << "  console.log(r + ' ' + JSON.stringify(windows.map(w => w.min)));\n"
        << "} catch (e) { console.log('threw: ' + e.message + ' ' + JSON.stringify(windows.map(w => w.min))); }\n";
    std::string script = folder + "/restore.js";
    std::ofstream(script) << Recovery::safariRestoreScript;
    auto result = run({.executable = "/usr/bin/node", .arguments = {harness, script}}, 10.0);
    return result.ok ? result.output : "failed: " + result.error;
}

TEST(SafariRestoreScript, RestoresAllButTheKeptWindowsAndReportsFailures) {
    if (!std::filesystem::exists("/usr/bin/node")) GTEST_SKIP() << "Node is not installed";
    tarnhollow::testing::TempDir temp;
    std::string folder = temp.path().string();
    // Window 3 is kept and 2 was open already, so just window 1 is counted.
    EXPECT_EQ(runScriptOnFakeSafari("[{id: 1, min: true}, {id: 2, min: false}, {id: 3, min: true}]", "'3'", folder),
              "1 [false,false,true]");
    // Empty items in the list are ignored, and ids are compared whole: keeping 3 doesn't keep 31.
    EXPECT_EQ(runScriptOnFakeSafari("[{id: 1, min: true}, {id: 31, min: true}]", "',3,,'", folder), "2 [false,false]");
    // The failure of window 2 is reported by throwing, yet window 1 has still been restored.
    EXPECT_EQ(runScriptOnFakeSafari("[{id: 1, min: true}, {id: 2, min: true, broken: true}]", "''", folder),
              "threw: couldn't restore 1 window(s) [false,true]");
    EXPECT_EQ(runScriptOnFakeSafari("[{id: undefined, min: true}]", "undefined", folder), "1 [false]");
}

}  // namespace
}  // namespace tarnhollow::engine
