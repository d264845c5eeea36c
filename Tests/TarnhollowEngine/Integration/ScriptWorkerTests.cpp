// The script worker against the real osascript stand-in: one process serves
// many calls, and it is replaced after its call limit, after a time-out and
// after being killed; the Safari texts answer through it.

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/ProcessHelpers.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Browsers/SafariReply.h"
#include "TarnhollowEngine/Browsers/ScriptWorker.h"
#include "TarnhollowEngine/Fakes/ServedDesktop.h"

namespace tarnhollow::engine {
namespace {

// The second window is the minimized one; the restore calls below count on there being exactly
// one.
const char* const workerScenario = R"({
  "installed": [{"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [{"bundleID": "com.apple.Safari", "browser": {"windows": [
      {"tabs": [{"url": "https://mail.example.net/inbox"}]},
      {"tabs": [{"url": "https://video.example.com/watch"}], "minimized": true}]}}]
})";

// echo surrounds its result with blanks and a newline, which must be gone when call returns.
// nothing returns undefined, which must arrive as empty text, and spin never returns, to provoke
// the time-out.
const std::map<std::string, std::string> testFunctions = {
    {"echo", "function run(argv) { return \"  \" + argv.join(\"+\") + \"\\n\"; }"},
    {"nothing", "function run(argv) { }"},
    {"spin", "function run(argv) { for (;;) {} }"},
};

// Waits until the killed child has ended, every thread of it, and awaits
// reaping: its process descriptor turns readable exactly then.
bool becameZombie(int pid) {
    // Called by number through syscall, so no C library wrapper is needed; a kernel without it
    // gives -1 and the test fails.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return false;
    pollfd ended{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        // Waits at most a minute and starts over when a signal interrupts it. The wait doesn't
        // reap the child, so that stays with the worker.
        ready = ::poll(&ended, 1, 60'000);
    } while (ready < 0 && errno == EINTR);
    ::close(descriptor);
    // Zero would mean the minute ran out and -1 an error; both count as not ended.
    return ready == 1;
}

// The tests create their workers after SetUp has set the variable and the tool path, so a process
// they launch finds this test's desktop.
class ScriptWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.started());
        const char* previous = std::getenv("TARNHOLLOW_DESKTOP");
        // The copy must precede setenv, which may invalidate the pointer.
        previousDesktop = previous ? previous : "";
        ::setenv("TARNHOLLOW_DESKTOP", desktop.socketPath().c_str(), 1);
        setOSAScriptTool(tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string());
    }
    void TearDown() override {
        setOSAScriptTool(std::nullopt);
        if (previousDesktop.empty()) {
            ::unsetenv("TARNHOLLOW_DESKTOP");
        } else {
            ::setenv("TARNHOLLOW_DESKTOP", previousDesktop.c_str(), 1);
        }
    }

    testing::ServedDesktop desktop{workerScenario};
    std::string previousDesktop;
};

TEST_F(ScriptWorkerTest, OneProcessServesCallsUntilItsLimit) {
    // With a limit of 3, the echo, the empty result and the unknown name use up the first process:
    // failed calls count too.
    ScriptWorker worker(testFunctions, 3);
    const std::string accented = "https://caf\u00e9.example/\U0001F600?q=\u00fc";
    EXPECT_EQ(worker.call("echo", {"a", accented}, 10), (ScriptResult{true, "a+" + accented, ""}));
    const int first = worker.processID();
    EXPECT_EQ(worker.call("nothing", {}, 10), (ScriptResult{true, "", ""}));
    EXPECT_EQ(worker.call("nope", {}, 10), (ScriptResult{false, "", "Error: no function nope"}));
    EXPECT_EQ(worker.processID(), first);  // a script's own error keeps the process
    EXPECT_EQ(worker.launches(), 1);
    EXPECT_EQ(worker.calls(), 3);

    EXPECT_TRUE(worker.call("echo", {"b"}, 10).ok);  // the fourth call starts a new process first
    EXPECT_EQ(worker.launches(), 2);
    // calls() starts again with each process, while launches() goes on counting for the worker's
    // whole life.
    EXPECT_EQ(worker.calls(), 1);
    EXPECT_NE(worker.processID(), first);
}

TEST_F(ScriptWorkerTest, TimeOutAndKillEachStartANewProcess) {
    ScriptWorker worker(testFunctions);
    const auto late = worker.call("spin", {}, 2.0);
    EXPECT_EQ(late, (ScriptResult{false, "", "timed out after 2.0 s"}));
    // After a time-out there is no process until the next call starts one, so the second launch
    // belongs to the echo below.
    EXPECT_EQ(worker.processID(), -1);
    EXPECT_EQ(worker.call("echo", {"x"}, 10).output, "x");
    EXPECT_EQ(worker.launches(), 2);

    const int killed = worker.processID();
    ::kill(killed, SIGKILL);
    // kill returns before the process has ended. Without this wait the next call could still reach
    // the dying process, and the test would depend on timing.
    ASSERT_TRUE(becameZombie(killed));
    const auto again = worker.call("echo", {"y"}, 10);
    // The caller sees no trace of the dead process: the same call starts a new one and returns its
    // answer.
    EXPECT_EQ(again.output, "y") << again.error << " pid " << killed;
    EXPECT_EQ(worker.launches(), 3);
}

TEST_F(ScriptWorkerTest, SafariFunctionsAnswerThroughTheWorker) {
    ScriptWorker worker(BrowserScripts::workerFunctions());
    const std::string pid = std::to_string(desktop.pidOf("com.apple.Safari"));
    const auto baseline = worker.call("safariBaseline", {pid, ""}, 5);
    ASSERT_TRUE(baseline.ok) << baseline.error;
    const auto parsed = SafariReply::Baseline::parse(baseline.output);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->windows.size(), 2U);
    EXPECT_TRUE(parsed->windows[1].minimized);

    const std::string kept = parsed->windows[1].id;
    // Keeping the minimized window must come first; once it is restored, the second count could no
    // longer be 1.
    EXPECT_EQ(worker.call("safariRestore", {pid, kept}, 5).output, "0");
    EXPECT_EQ(worker.call("safariRestore", {pid, ""}, 5).output, "1");
    const auto gone = worker.call("safariBaseline", {"999999", ""}, 5);
    EXPECT_EQ(gone.error, "Error: Application isn't running. (-600)");
    // The failed call for a pid that isn't running is the script's own error, so one process
    // served all four calls.
    EXPECT_EQ(worker.launches(), 1);
}

TEST(ScriptWorkerProgramTests, AsciiEscapesAndProgramShape) {
    EXPECT_EQ(ScriptWorker::ascii(R"({"a":["plain"]})"), R"({"a":["plain"]})");
    // The left side holds real UTF-8 characters; the right is a raw string, so its backslashes are
    // literal. U+1F600 lies beyond 16 bits and becomes a surrogate pair.
    EXPECT_EQ(ScriptWorker::ascii("[\"caf\u00e9\U0001F600\"]"), R"(["caf\u00e9\ud83d\ude00"])");
    const auto program =
        ScriptWorker::program({{"b", "function run(argv) { return 1; }"}, {"a", "function run(argv) {}"}});
    // The functions were given as b, a and come out as a, b, in the table and in the bodies,
    // because the map sorts by name.
    EXPECT_TRUE(program.starts_with("ObjC.import(\"Foundation\");\nconst workerFunctions = { \"a\": a, \"b\": b };\n"));
    EXPECT_NE(program.find("function a(argv) {}\nfunction b(argv) { return 1; }\n"), std::string::npos);
    EXPECT_EQ(program.find("function run(argv)"), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::engine
