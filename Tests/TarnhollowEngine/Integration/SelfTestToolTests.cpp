// The browser self-tests as CI runs them: tarnhollow-selftest against the
// browsers of a served simulated desktop, every suite once, then browsers
// made to misbehave (permission refused, hung, windows that refuse to be
// minimized), judged by the closing line and the exit status.

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/ServedDesktop.h"

namespace tarnhollow::engine::testing {
namespace {

namespace sys = platform::system;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Chrome with one window of the user's; Firefox with the two home pages as
// tabs of one window (what the script before the Firefox suite opens).
constexpr const char* selfTestScenario = R"({
  "installed": [
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
    {"bundleID": "org.mozilla.firefox", "name": "Firefox", "bundlePath": "/Applications/Firefox.app"}],
  "running": [
    {"bundleID": "com.apple.Safari", "browser": {"windows": []}},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [{"tabs": [{"url": "https://mail.example.net/"}]}]}},
    {"bundleID": "org.mozilla.firefox", "browser": {"windows": [{"tabs": [
      {"url": "https://example.com/", "title": "Example Domain"},
      {"url": "https://example.org/", "title": "Example Domain"}]}]}}]
})";

// Used both as suite words, which turn into pids, and to find the pid for a control command.
constexpr const char* chromeID = "com.google.Chrome";
constexpr const char* firefoxID = "org.mozilla.firefox";
constexpr const char* safariID = "com.apple.Safari";

// The status stays -1 when the tool couldn't be started or was ended by a signal, so it can't be
// mistaken for an exit code.
struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output
    std::string last() const { return lines.empty() ? "" : lines.back(); }
    std::string all() const {
        // Puts a newline after every line, even if the output's last line had none.
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }
};

class SelfTestTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(desk.started()); }

    ToolRun run(std::vector<std::string> words) {
        // The variables go to the child alone, so this process's environment stays as it was and
        // needs no restoring. The log and the home folder lie in the test's temporary folder.
        std::vector<std::string> environment{"TARNHOLLOW_DESKTOP=" + desk.socketPath(),
                                             "TARNHOLLOW_LOG=" + (folder / "selftest.log").string(),
                                             "HOME=" + folder.path().string()};
        // Checked first, because building a string from a null pointer is undefined.
        if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
        // The sanitizer builds' options (suppressions among them) go along.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
        }
        auto child = sys::spawnProcess(sys::SpawnOptions{
            .path = tarnhollow::testing::builtExecutable("Tools/SelfTest/tarnhollow-selftest").string(),
            .arguments = std::move(words),
            .environment = environment,
            .output = sys::Stdio::pipe,
            .error = sys::Stdio::null});
        if (!child) {
            // ASSERT can't be used in a function that returns a value, so the failure is recorded
            // and an empty run with status -1 is returned.
            ADD_FAILURE() << child.error();
            return {};
        }
        // Read to the end before waiting: a tool that filled the pipe would block on writing and
        // never exit.
        const std::string output = tarnhollow::testing::readAll(child->output);
        ::close(child->output);
        const int status = sys::waitForExit(child->pid);
        ToolRun result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::size_t start = 0;
        // A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b". That is what lets
        // the closing line be the last one.
        while (start < output.size()) {
            const auto end = output.find('\n', start);
            // Without a newline end is npos, the length becomes huge, and substr stops at the end
            // of the text.
            result.lines.push_back(output.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return result;
    }

    std::string pid(const char* bundleID) { return std::to_string(desk.pidOf(bundleID)); }

    void control(const std::vector<std::string>& words) {
        auto done = desk.control(words);
        ASSERT_EQ(done.status, 0) << done.output;
    }

    tarnhollow::testing::TempDir folder;
    ServedDesktop desk{selfTestScenario};
};

// Every passing run ends in an empty line and the all-passed line, and every
// line before the empty one is a passed check.
void expectAllPassed(const ToolRun& run, const std::string& closing) {
    EXPECT_EQ(run.status, 0) << run.all();
    // Must be fatal: with fewer than two lines the unsigned size() - 2 below would wrap around and
    // index far outside the vector.
    ASSERT_GE(run.lines.size(), 3u) << run.all();
    EXPECT_EQ(run.last(), closing) << run.all();
    EXPECT_EQ(run.lines[run.lines.size() - 2], "");
    for (std::size_t i = 0; i + 2 < run.lines.size(); ++i) {
        if (run.lines[i].starts_with("  ")) continue;  // a bench figure
        EXPECT_THAT(run.lines[i], StartsWith("\u2714 ")) << run.all();
    }
}

struct Suite {
    std::vector<std::string> words;  // the browser's bundle identifier stands for its pid
    std::string closing;
};

// Joins the tool fixture with a parameter, so each suite runs against a fresh desktop.
class EverySuite : public SelfTestTool, public ::testing::WithParamInterface<Suite> {};

TEST_P(EverySuite, PassesAgainstItsSimulatedBrowser) {
    std::vector<std::string> words;
    // Pids exist only once the fixture's desktop runs, after the parameters are fixed, so the
    // parameters carry bundle identifiers. A dot marks them: "com.google.Chrome" becomes a pid,
    // while "bench", "--rounds" and "2" pass unchanged.
    for (const auto& word : GetParam().words)
        words.push_back(word.find('.') != std::string::npos ? pid(word.c_str()) : word);
    expectAllPassed(run(words), GetParam().closing);
}

INSTANTIATE_TEST_SUITE_P(
    SelfTestTool, EverySuite,
    ::testing::Values(Suite{{"chrome", chromeID}, "ALL CHROME INTEGRATION CHECKS PASSED"},
                      Suite{{"firefox", firefoxID}, "ALL FIREFOX INTEGRATION CHECKS PASSED"},
                      Suite{{"start-pages", chromeID}, "ALL SAVED-PAGES CHECKS PASSED"},
                      Suite{{"multi-window", chromeID}, "ALL MULTI-WINDOW CHECKS PASSED (chrome)"},
                      Suite{{"multi-window", firefoxID}, "ALL MULTI-WINDOW CHECKS PASSED (firefox)"},
                      Suite{{"multi-window", "safari", safariID}, "ALL MULTI-WINDOW CHECKS PASSED (safari)"},
                      Suite{{"bench", chromeID, "--rounds", "2"}, "ALL BROWSER BENCH CHECKS PASSED (chrome)"},
                      Suite{{"bench", firefoxID, "--rounds", "2"}, "ALL BROWSER BENCH CHECKS PASSED (firefox)"},
                      Suite{{"bench", safariID, "--rounds", "2"}, "ALL BROWSER BENCH CHECKS PASSED (safari)"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so other
        // characters are dropped and the index is added: {"multi-window", "com.google.Chrome"} at
        // index 3 becomes "multiwindow_comgoogleChrome_3".
        std::string name;
        for (const auto& word : info.param.words) {
            for (char c : word) {
                // The cast matters because isalnum is undefined for negative char values.
                if (std::isalnum(static_cast<unsigned char>(c))) name += c;
            }
            name += '_';
        }
        return name + std::to_string(info.index);
    });

TEST_F(SelfTestTool, ARefusedPermissionFailsTheChecks) {
    // Both permissions are refused because the browsers are driven differently: the Chrome suite
    // reports Apple event errors, the Firefox suite Accessibility errors.
    control({"browser-permissions", R"({"automation": {"default": "denied"}, "accessibility": {"default": false}})"});

    const auto chrome = run({"chrome", pid(chromeID)});
    EXPECT_EQ(chrome.status, 1);
    EXPECT_THAT(chrome.all(), HasSubstr("\u2716 no Apple event errors \u2014 "));
    EXPECT_EQ(chrome.last(), "1 CHROME INTEGRATION CHECK(S) FAILED");

    const auto firefox = run({"firefox", pid(firefoxID)});
    EXPECT_EQ(firefox.status, 1);
    EXPECT_THAT(firefox.all(), HasSubstr("\u2716 no Accessibility errors \u2014 "));
    EXPECT_EQ(firefox.last(), "1 FIREFOX INTEGRATION CHECK(S) FAILED");
}

TEST_F(SelfTestTool, AHungBrowserFailsTheChecks) {
    control({"browser-knobs", pid(chromeID), R"({"hung": true})"});
    const auto chrome = run({"chrome", pid(chromeID)});
    EXPECT_EQ(chrome.status, 1);
    // Three lines are the failed check, the empty line and the closing, so the suite gives up
    // after its first failure instead of waiting on a hung browser again and again.
    ASSERT_EQ(chrome.lines.size(), 3u) << chrome.all();
    EXPECT_THAT(chrome.lines[0], StartsWith("\u2716 no Apple event errors \u2014 "));
    EXPECT_EQ(chrome.last(), "1 CHROME INTEGRATION CHECK(S) FAILED");
}

TEST_F(SelfTestTool, WindowsThatRefuseToMinimizeFailTheChecks) {
    control({"browser-knobs", pid(chromeID), R"({"fullScreenWindows": true})"});
    const auto multi = run({"multi-window", pid(chromeID)});
    EXPECT_EQ(multi.status, 1);
    // The newline right after the dash and space means that this failure carries no detail text.
    EXPECT_THAT(multi.all(), HasSubstr("\u2716 your other window is minimized \u2014 \n"));
    // MatchesRegex must match the whole line. The number of failures is left open, and the
    // parentheses are escaped to be taken literally.
    EXPECT_THAT(multi.last(), ::testing::MatchesRegex("[0-9]+ MULTI-WINDOW CHECK\\(S\\) FAILED \\(chrome\\)"));
}

TEST_F(SelfTestTool, ABrowserItCantTestGetsOneLineAndNoClosing) {
    // The pid of a process that has already ended, so no browser can be behind it.
    const std::string dead = std::to_string(tarnhollow::testing::deadPid());
    // The exit status tells the two apart: 1 when the browser can't be reached, 2 when the words
    // themselves make no sense to the tool.
    const struct {
        std::vector<std::string> words;
        std::string line;
        int status;
    } cases[] = {
        {{"chrome", dead}, "\u2716 can't address Chrome pid " + dead, 1},
        {{"multi-window", "Chrome", pid(chromeID)}, "\u2716 unknown browser Chrome", 2},
    };
    for (const auto& c : cases) {
        const auto result = run(c.words);
        EXPECT_EQ(result.status, c.status) << c.line;
        // Comparing the whole output proves that there is one line and no closing after it.
        EXPECT_EQ(result.all(), c.line + "\n");
    }
}

}  // namespace
}  // namespace tarnhollow::engine::testing
