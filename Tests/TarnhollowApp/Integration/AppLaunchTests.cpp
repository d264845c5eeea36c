// The app as a user starts it: its own desktop, the menu-bar item shown by
// the interface root, and an orderly quit on SIGTERM.
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/TempDir.h"

namespace tarnhollow::app {
namespace {

struct Launched {
    pid_t pid = -1;
    int output = -1;
    std::string seen;

    // Reads the app's output until `text` shows or `seconds` pass.
    bool waitFor(const std::string& text, int seconds) {
        for (int waited = 0; waited < seconds * 10 && seen.find(text) == std::string::npos; ++waited) {
            pollfd p{output, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return seen.find(text) != std::string::npos;
    }
};

Launched launch(const std::filesystem::path& home) {
    int pipeFds[2];
    EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const std::string app = std::string(TARNHOLLOW_BINARY_DIR) + "/Sources/TarnhollowApp/tarnhollow";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        ::unsetenv("TARNHOLLOW_DESKTOP");
        ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return Launched{pid, pipeFds[0], {}};
}

TEST(AppLaunch, ShowsItsMenuBarItemAndQuitsInOrderOnSigterm) {
    tarnhollow::testing::TempDir home;
    auto app = launch(home.path());
    ASSERT_GT(app.pid, 0);
    const bool shown = app.waitFor("menu-bar icon: visible true, frame {{", 30);
    ::kill(app.pid, SIGTERM);
    const bool quit = app.waitFor("Tarnhollow quit", 30);
    int status = 0;
    if (!quit) ::kill(app.pid, SIGKILL);
    ::waitpid(app.pid, &status, 0);
    ::close(app.output);
    EXPECT_TRUE(shown) << app.seen;
    EXPECT_TRUE(quit) << app.seen;
    // The signal came from this test, a process but not an app.
    EXPECT_NE(app.seen.find("asked to quit by another process"), std::string::npos) << app.seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << app.seen;
}

}  // namespace
}  // namespace tarnhollow::app
