// Process-level helpers that need real time: the reopen shell that outlives
// the app, and a stack sample of a hung process taken with gdb.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "Platform/System/Spawn.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/TestLog.h"
#include "TarnhollowEngine/Foundation/AppInstances.h"
#include "TarnhollowEngine/Foundation/Diagnostics.h"

namespace tarnhollow::engine {
namespace {

namespace fs = std::filesystem;
namespace sys = platform::system;
using tarnhollow::testing::TempDir;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Polls: what is awaited happens in another process.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ReopenTests, ReopensTheBundleOnceAboutASecondLater) {
    TempDir dir;
    const auto opened = dir / "opened";
    const auto tool = dir / "open tool";
    std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n";
    ::chmod(tool.c_str(), 0700);
    AppInstances::setOpenTool(std::vector<std::string>{tool.string(), "--background"});

    AppInstances::reopenAfterQuit((dir / "Tarnhollow.zip").string());  // not a bundle: ignored
    const std::string bundle = (dir / "My \"Apps\"; $(touch x)" / "Tarnhollow.app").string();
    const auto start = std::chrono::steady_clock::now();
    AppInstances::reopenAfterQuit(bundle);
    AppInstances::reopenAfterQuit(bundle);  // only once per process

    ASSERT_TRUE(waitFor([&] { return fs::exists(opened); }, 30.0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a second run would have shown by now
    EXPECT_EQ(read(opened), "--background\n" + bundle + "\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_EQ(testing::logLinesContaining("  will reopen after quitting").size(), 1u);
    AppInstances::setOpenTool(std::nullopt);
}

TEST(HangSampleTests, SampleOfASleepingProcessIsStoredAsAReport) {
    TempDir dir;
    ::setenv("TARNHOLLOW_REPORTS", (dir / "reports").c_str(), 1);
    auto child = sys::spawnProcess(sys::SpawnOptions{
        .path = "/bin/sleep", .arguments = {"30"}, .output = sys::Stdio::null, .error = sys::Stdio::null});
    ASSERT_TRUE(child);

    // gdb may need more than the usual limit on a busy machine; what counts
    // here is that its backtrace is stored.
    Diagnostics::sampleHang(child->pid, 60.0);
    ::kill(child->pid, SIGKILL);
    sys::waitForExit(child->pid);
    ::unsetenv("TARNHOLLOW_REPORTS");

    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(dir / "reports")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    const auto name = reports[0].filename().string();
    EXPECT_TRUE(name.ends_with("-hang-sample.txt")) << name;
    EXPECT_TRUE(Diagnostics::reportDate(name));
    struct stat info {};
    ::stat(reports[0].c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(read(reports[0]).find("sleep"), std::string::npos) << read(reports[0]);
}

}  // namespace
}  // namespace tarnhollow::engine
