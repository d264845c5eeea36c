// The main of every test program: runs the tests, then ends every background
// queue's thread before the process destroys its static objects, so that a
// worker still drawing or logging never reads a table already gone.
//
// Run as a shard of its program (TARNHOLLOW_TEST_RESULTS names a folder; see
// cmake/TestShardsAdd.cmake), it also writes each test's result to a file of
// that folder named after the test ("/" written "~"): a first line as Google
// Test prints it ("[       OK ] …", "[  FAILED  ] …", "[  SKIPPED ] …"),
// then every failure with its place. It then answers success whenever every
// test ran, failed or not — each test's own check reads its result — and
// failure only for what belongs to no single test.
//
// What the code under test logs goes to the tests' own log (below), never
// to the person's.
//
// Every process the tests start carries a variable naming this run (unless
// a test hands it an environment of its own); one still running once the
// tests are done was left behind by them: it is named, ended, and fails the
// program.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gmock/gmock.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/System/ProcessFacts.h"

// Marks every test program as a test process for the log's path rule: what
// the code under test logs goes to a file of the tests' own, never to the
// log of the person's app.
extern "C" {
extern const bool tarnhollow_test_process;
const bool tarnhollow_test_process = true;
}

namespace {

class ResultFiles final : public ::testing::EmptyTestEventListener {
public:
    explicit ResultFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::string file = name;
        for (char& c : file) {
            if (c == '/') c = '~';
        }
        const auto& result = *test.result();
        std::ofstream out(folder_ / file, std::ios::binary | std::ios::trunc);
        const char* status = result.Skipped() ? "[  SKIPPED ] " : result.Failed() ? "[  FAILED  ] " : "[       OK ] ";
        out << status << name << " (" << result.elapsed_time() << " ms)\n";
        for (int i = 0; i < result.total_part_count(); ++i) {
            const auto& part = result.GetTestPartResult(i);
            if (part.type() == ::testing::TestPartResult::kSuccess) continue;
            out << (part.file_name() ? part.file_name() : "unknown file") << ":" << part.line_number() << ": "
                << (part.failed() ? "Failure" : "Skipped") << "\n"
                << part.message() << "\n";
        }
    }

private:
    std::filesystem::path folder_;
};

// Failures outside any single test: in an environment or a suite's set-up
// or tear-down.
bool failedOutsideTests() {
    const auto& unit = *::testing::UnitTest::GetInstance();
    if (unit.ad_hoc_test_result().Failed()) return true;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (unit.GetTestSuite(i)->ad_hoc_test_result().Failed()) return true;
    }
    return false;
}

// Not named TARNHOLLOW_…: tests start processes with this program's
// environment less its own TARNHOLLOW_ settings.
constexpr const char* runVariable = "TEST_RUN_MARK";

// This run's mark: the program's pid and when it started.
std::string markThisRun() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string mark = std::to_string(::getpid()) + "-" + std::to_string(now);
    ::setenv(runVariable, mark.c_str(), 1);
    return std::string(runVariable) + "=" + mark;
}

// Empty when the process is gone, even when it goes between the open and the
// read (which fails with ESRCH, and which a stream turns into an exception).
std::string procFile(const std::filesystem::path& process, const char* name) {
    return tarnhollow::platform::system::readProcessFile(process / name).value_or(std::string());
}

// Running, not a zombie waiting to be reaped.
bool running(const std::filesystem::path& process) {
    const std::string stat = procFile(process, "stat");
    const auto end = stat.rfind(") ");
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

bool carries(const std::filesystem::path& process, const std::string& entry) {
    const std::string environment = procFile(process, "environ");
    for (std::size_t at = 0; at < environment.size();) {
        const auto end = environment.find('\0', at);
        if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at, entry) == 0) {
            return true;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

std::vector<pid_t> processesOfThisRun(const std::string& mark) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid == ::getpid() || !running(entry.path()) || !carries(entry.path(), mark)) continue;
        found.push_back(pid);
    }
    return found;
}

// A process the tests ended may take a moment to go (a desktop sees its
// owner's pipe close), so those left are looked at again for a few seconds.
bool endProcessesLeftBehind(const std::string& mark) {
    auto left = processesOfThisRun(mark);
    for (int tries = 0; tries < 100 && !left.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = processesOfThisRun(mark);
    }
    for (const pid_t pid : left) {
        std::string command = procFile("/proc/" + std::to_string(pid), "cmdline");
        for (char& c : command) {
            if (c == '\0') c = ' ';
        }
        std::fprintf(stderr, "left running by the tests: %d %s\n", pid, command.c_str());
        ::kill(pid, SIGKILL);
    }
    return !left.empty();
}

}  // namespace

int main(int argc, char** argv) {
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    ::testing::InitGoogleMock(&argc, argv);
    const std::string mark = markThisRun();
    const char* results = std::getenv("TARNHOLLOW_TEST_RESULTS");
    if (!results || !*results) {
        const int outcome = RUN_ALL_TESTS();
        return endProcessesLeftBehind(mark) ? 1 : outcome;
    }
    const std::filesystem::path folder(results);
    // Not for the processes the tests start: a death test's child runs this
    // program again, and would clear the results.
    ::unsetenv("TARNHOLLOW_TEST_RESULTS");

    // Last run's results go first, so that no test reads a stale one.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResultFiles(folder));
    // Failed tests are told by their own checks; only what belongs to no
    // test fails the shard.
    const int outcome = RUN_ALL_TESTS();
    const bool leftBehind = endProcessesLeftBehind(mark);
    return leftBehind || (outcome != 0 && failedOutsideTests()) ? 1 : 0;
}
