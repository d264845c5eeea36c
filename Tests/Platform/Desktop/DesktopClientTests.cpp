// Choosing a desktop, and a socket client whose server is not there.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Desktop/DesktopClient.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::desktop {
namespace {

TEST(DesktopClientTest, UnreachableDesktopAnswersAsAnEmptyOne) {
    testing::TempDir folder;
    auto desk = makeDesktopClient(
        DesktopClientOptions{.socketPath = (folder / "none.sock").string(), .poster = [](std::function<void()>) {}});
    EXPECT_TRUE(desk->runningApps().empty());
    EXPECT_TRUE(desk->windowList().empty());
    EXPECT_TRUE(desk->displays().empty());
    EXPECT_FALSE(desk->app(1).has_value());
    EXPECT_FALSE(desk->hide(1));
    EXPECT_FALSE(desk->windowExists(5));
    EXPECT_FALSE(desk->isAppleSigned(1));
    EXPECT_FALSE(desk->createWindow(NewWindow{}).has_value());
    EXPECT_FALSE(desk->openApplication("/Applications/Notes.app", {}).has_value());
    auto key = desk->registerHotKey(HotKeyChord{14, 0x1B00}, "emergency", [] {});
    EXPECT_EQ(key.status(), hotKeyStatus::unavailable);
    EXPECT_TRUE(desk->subscribe([](const Notification&) {}).active());
}

TEST(OpenDesktopTest, SocketVariableWinsOverTheEmbeddedFactory) {
    int made = 0;
    auto embedded = makeDesktopClient(DesktopClientOptions{.poster = [](std::function<void()>) {}});
    setEmbeddedDesktopFactory([&] {
        ++made;
        return embedded;
    });

    ::unsetenv(desktopSocketVariable);
    EXPECT_EQ(openDesktop(), embedded);
    ::setenv(desktopSocketVariable, "/nonexistent/desktop.sock", 1);
    EXPECT_NE(openDesktop(), embedded);
    EXPECT_EQ(made, 1);

    ::unsetenv(desktopSocketVariable);
    setEmbeddedDesktopFactory(nullptr);
    EXPECT_NE(openDesktop(), nullptr);  // nothing to talk to is still a desktop
}

}  // namespace
}  // namespace tarnhollow::platform::desktop
