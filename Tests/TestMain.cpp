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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>

#include "Platform/Dispatch/Queue.h"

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

}  // namespace

int main(int argc, char** argv) {
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    ::testing::InitGoogleMock(&argc, argv);
    const char* results = std::getenv("TARNHOLLOW_TEST_RESULTS");
    if (!results || !*results) return RUN_ALL_TESTS();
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
    return outcome != 0 && failedOutsideTests() ? 1 : 0;
}
