// The served desktop reading what it knows apps by: the code of an app met
// for the first time, read off its loop while other clients are served, and
// the privacy store, whose damage it says in its own log.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/Sockets.h"
#include "Support/BundledClient.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::codesigning::SigningKey;

const char* const oneDisplay =
    R"({"displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}}]})";

// What a process has read so far through read() and its kin, in bytes.
std::uint64_t bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
    }
    return 0;
}

// What a client printed, once it ended.
std::string outputOf(const platform::system::ChildProcess& child) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(child.output, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
    ::close(child.output);
    platform::system::waitForExit(child.pid);
    return text;
}

// The code of a sealed app the desktop meets for the first time is read
// off its loop: another client is answered while the desktop is still
// reading it, and the app's registration answers once it is read.
TEST(ServedCode, OtherClientsAreServedWhileTheCodeOfANewAppIsRead) {
    testing::TempDir folder;
    const SigningKey key = *SigningKey::generate();
    // Within the bound, and far more than the desktop reads in the moment
    // it takes to answer a request.
    constexpr std::uintmax_t codeBytes = std::uintmax_t{768} << 20;
    auto executable = testing::makeBundledClient(
        folder / "Big.app", R"({"CFBundleIdentifier": "io.example.big", "CFBundleName": "Big"})", key, codeBytes);
    ASSERT_TRUE(executable.has_value()) << executable.error();
    auto served = serveScenario(folder.path(), oneDisplay);
    ASSERT_TRUE(served.has_value()) << served.error().message;
    const std::string socket = desktopSocket(folder.path()).string();
    const int other = connectToSocket(socket);
    ASSERT_GE(other, 0);

    const std::uint64_t before = bytesRead((*served)->pid());
    auto app = testing::startBundledClient(*executable, socket, R"({"id": 1, "op": "registerSelf", "self": {}})");
    ASSERT_TRUE(app.has_value()) << app.error();
    // The desktop has begun reading the code.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bytesRead((*served)->pid()) - before < (32u << 20) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(platform::desktop::sendAll(other, "{\"id\": 2, \"op\": \"displays\"}\n"));
    const std::string displays = readLine(other);
    EXPECT_EQ(json::parse(displays, nullptr, false)["ok"], true) << displays;
    EXPECT_LT(bytesRead((*served)->pid()) - before, codeBytes) << "answered only once the whole code was read";

    const std::string line = outputOf(*app);
    const auto registered = json::parse(line, nullptr, false);
    ASSERT_TRUE(registered.is_object()) << line;
    EXPECT_EQ(registered["ok"], true) << line;
    EXPECT_EQ(registered["result"]["bundleID"], "io.example.big") << line;
    ::close(other);
}

// A store it can't read is moved aside, and the line saying so reaches the
// desktop's own log beside the store as well as its standard error.
TEST(ServedStore, ADamagedStoreIsSaidInTheDesktopsLog) {
    testing::TempDir folder;
    const fs::path state = folder / "state";
    fs::create_directories(state);
    fs::permissions(state, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(state / "privacy.json") << "not a store";
    std::ofstream(folder / "scenario.json") << oneDisplay;
    auto served = DesktopProcess::start({.executable = testing::desktopTool(),
                                         .socketPath = desktopSocket(folder.path()),
                                         .scenario = folder / "scenario.json",
                                         .privacyStore = state / "privacy.json"});
    ASSERT_TRUE(served.has_value()) << served.error().message;
    std::stringstream log;
    log << std::ifstream(state / "desktop.log").rdbuf();
    EXPECT_NE(log.str().find("the privacy store is not JSON; moved aside as " + (state / "privacy.damaged-").string()),
              std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find(".json: every grant and denial it held is forgotten, and apps are asked again\n"),
              std::string::npos)
        << log.str();
    (*served)->stop();
}

}  // namespace
}  // namespace tarnhollow::desktopsim
