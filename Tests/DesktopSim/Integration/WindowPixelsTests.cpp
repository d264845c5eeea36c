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
#include "DesktopSim/Integration/DesktopHarness.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Graphics/Image.h"
#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

using nlohmann::json;
namespace system = platform::system;

// Sends one request line, with a descriptor riding along when given, and
// reads its answer line.
json exchange(int socket, const json& request, int passed = -1) {
    // dump() without an indent writes the JSON on one line and escapes newlines inside strings, so
    // the newline added here is the only one in the request and marks its end.
    std::string line = request.dump() + "\n";
    // A failed send comes back in the shape of a refusal, so callers check "ok" alone and do not
    // wait in readLine for an answer to a request that did not go out.
    if (!platform::desktop::sendWithDescriptor(socket, line, passed)) return json{{"ok", false}, {"error", "send"}};
    return json::parse(readLine(socket));
}

// Makes a w × h buffer filled with one colour, four bytes a pixel and no padding between rows, so
// its stride is w * 4. The caller owns the returned descriptor and closes it.
int sealedBuffer(int w, int h, std::uint32_t argb) {
    int fd = ::memfd_create("window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    std::size_t bytes = std::size_t(w) * h * 4;
    EXPECT_EQ(::ftruncate(fd, off_t(bytes)), 0);
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (std::size_t i = 0; i < bytes / 4; ++i) pixels[i] = argb;
    ::munmap(pixels, bytes);
    // With its size sealed, neither holder of the descriptor can shrink the file under the other's
    // mapping, where touching a lost page would raise SIGBUS. Adding seals works only because the
    // file was created with MFD_ALLOW_SEALING. The pixels themselves stay writable.
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    return fd;
}

TEST(WindowPixels, SharedBufferIsComposedIntoTheScreenshot) {
    testing::TempDir folder;
    std::string socketPath = desktopSocket(folder.path()).string();
    auto server = DesktopProcess::start(DesktopProcessOptions{.executable = desktopTool(), .socketPath = socketPath});
    ASSERT_TRUE(server) << server.error().message;

    int socket = connectToSocket(socketPath);
    ASSERT_GE(socket, 0);
    json created = exchange(
        socket, {{"op", "createWindow"},
                 {"newWindow", {{"bounds", {{"x", 100}, {"y", 100}, {"width", 50}, {"height", 40}}}, {"level", 3}}}});
    ASSERT_EQ(created["ok"], true) << created.dump();
    auto number = created["result"].get<std::uint32_t>();
    ASSERT_EQ(exchange(socket, {{"op", "orderFront"}, {"number", number}})["ok"], true);

    // The window is 50 × 40 points, so at two pixels a point its buffer is 100 × 80, with a stride
    // of 100 * 4 = 400 bytes.
    int buffer = sealedBuffer(100, 80, 0xFFFF0000u);  // opaque red at 2×
    json attached = exchange(
        socket, {{"op", "attachWindowBuffer"}, {"number", number}, {"width", 100}, {"height", 80}, {"stride", 400}},
        buffer);
    EXPECT_EQ(attached["ok"], true) << attached.dump();
    // Passing a buffer of the wrong size is refused, and the server serves on.
    int wrong = sealedBuffer(10, 10, 0);
    // The stride agrees with the width (10 * 4 = 40), so the request is consistent in itself and
    // differs only from the 100 × 80 the window needs.
    EXPECT_EQ(
        exchange(socket,
                 {{"op", "attachWindowBuffer"}, {"number", number}, {"width", 10}, {"height", 10}, {"stride", 40}},
                 wrong)["ok"],
        false);
    ::close(wrong);

    std::string picture = (folder / "screen.png").string();
    ASSERT_EQ(runDesktopCtl(socketPath, {"screenshot", picture}).status, 0);
    auto screen = platform::graphics::Image::loadPNG(picture);
    ASSERT_TRUE(screen) << screen.error();
    // Pixel (250, 240) is point (125, 120), the middle of a window that spans 100 to 150 across
    // and 100 to 140 down. Red here also shows that the refused buffer did not replace the first
    // one.
    EXPECT_EQ(screen->pixel(250, 240), platform::graphics::Color::rgb(1.0, 0, 0));

    std::string alone = (folder / "window.png").string();
    ASSERT_EQ(runDesktopCtl(socketPath, {"screenshot", "--window", std::to_string(number), alone}).status, 0);
    auto window = platform::graphics::Image::loadPNG(alone);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pixelWidth(), 100);
    EXPECT_NE(runDesktopCtl(socketPath, {"screenshot", "--window", "999", alone}).status, 0);

    ::close(buffer);
    ::close(socket);
    // stop() gives a wait status, not an exit code: a server ended by a signal fails WIFEXITED,
    // even where WEXITSTATUS would read 0.
    int status = (*server)->stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace tarnhollow::desktopsim
