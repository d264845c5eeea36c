// A process's window pixels reach the served desktop through shared memory
// passed over the socket, and `ctl screenshot` shows them composed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Graphics/Image.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

using nlohmann::json;
namespace system = platform::system;

int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one request line, with a descriptor riding along when given, and
// reads its answer line.
json exchange(int socket, const json& request, int passed = -1) {
    std::string line = request.dump() + "\n";
    iovec io{line.data(), line.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (passed >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
    }
    if (::sendmsg(socket, &message, MSG_NOSIGNAL) != ssize_t(line.size()))
        return json{{"ok", false}, {"error", "send"}};
    std::string answer;
    char c = 0;
    while (::read(socket, &c, 1) == 1 && c != '\n') answer.push_back(c);
    return json::parse(answer);
}

int sealedBuffer(int w, int h, std::uint32_t argb) {
    int fd = ::memfd_create("window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    std::size_t bytes = std::size_t(w) * h * 4;
    EXPECT_EQ(::ftruncate(fd, off_t(bytes)), 0);
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (std::size_t i = 0; i < bytes / 4; ++i) pixels[i] = argb;
    ::munmap(pixels, bytes);
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    return fd;
}

int runCtl(const std::string& socket, std::vector<std::string> words) {
    words.insert(words.begin(), {"ctl", "--socket", socket});
    auto child = system::spawnProcess(system::SpawnOptions{
        .path = testing::builtExecutable("Sources/DesktopSim/tarnhollow-desktop").string(), .arguments = words});
    if (!child) return -1;
    int status = system::waitForExit(child->pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowPixels, SharedBufferIsComposedIntoTheScreenshot) {
    testing::TempDir folder;
    std::string socketPath = (folder / "desktop" / "desktop.sock").string();
    auto server = DesktopProcess::start(DesktopProcessOptions{
        .executable = testing::builtExecutable("Sources/DesktopSim/tarnhollow-desktop"), .socketPath = socketPath});
    ASSERT_TRUE(server) << server.error().message;

    int socket = connectTo(socketPath);
    ASSERT_GE(socket, 0);
    json created = exchange(
        socket, {{"op", "createWindow"},
                 {"newWindow", {{"bounds", {{"x", 100}, {"y", 100}, {"width", 50}, {"height", 40}}}, {"level", 3}}}});
    ASSERT_EQ(created["ok"], true) << created.dump();
    auto number = created["result"].get<std::uint32_t>();
    ASSERT_EQ(exchange(socket, {{"op", "orderFront"}, {"number", number}})["ok"], true);

    int buffer = sealedBuffer(100, 80, 0xFFFF0000u);  // opaque red at 2×
    json attached = exchange(
        socket, {{"op", "attachWindowBuffer"}, {"number", number}, {"width", 100}, {"height", 80}, {"stride", 400}},
        buffer);
    EXPECT_EQ(attached["ok"], true) << attached.dump();
    // Passing a buffer of the wrong size is refused, and the server serves on.
    int wrong = sealedBuffer(10, 10, 0);
    EXPECT_EQ(
        exchange(socket,
                 {{"op", "attachWindowBuffer"}, {"number", number}, {"width", 10}, {"height", 10}, {"stride", 40}},
                 wrong)["ok"],
        false);
    ::close(wrong);

    std::string picture = (folder / "screen.png").string();
    ASSERT_EQ(runCtl(socketPath, {"screenshot", picture}), 0);
    auto screen = platform::graphics::Image::loadPNG(picture);
    ASSERT_TRUE(screen) << screen.error();
    EXPECT_EQ(screen->pixel(250, 240), platform::graphics::Color::rgb(1.0, 0, 0));

    std::string alone = (folder / "window.png").string();
    ASSERT_EQ(runCtl(socketPath, {"screenshot", "--window", std::to_string(number), alone}), 0);
    auto window = platform::graphics::Image::loadPNG(alone);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pixelWidth(), 100);
    EXPECT_NE(runCtl(socketPath, {"screenshot", "--window", "999", alone}), 0);

    ::close(buffer);
    ::close(socket);
    int status = (*server)->stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace tarnhollow::desktopsim
