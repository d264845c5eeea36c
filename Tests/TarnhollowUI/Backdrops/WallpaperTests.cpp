// The desktop picture the `wall` backdrop draws: the file the desktop names
// for a display, taken only when it is a regular file the app may read, and
// followed by a session's backdrop to whichever display its window is on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Graphics/Canvas.h"
#include "Support/TempDir.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Backdrops/SessionBackdrop.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"

namespace tarnhollow::ui {
namespace {

namespace fs = std::filesystem;

void writeWallpaperPNG(const fs::path& file) {
    auto image = platform::graphics::Image::create(16, 9);
    platform::graphics::Canvas(image).clear(platform::graphics::Color::rgb(0.2, 0.4, 0.9));
    ASSERT_TRUE(image.writePNG(file.string()));
}

// Two displays side by side; the second has a desktop picture.
std::shared_ptr<desktopsim::InProcessDesktop> wallpaperDesktop(const fs::path& picture) {
    auto desk = desktopsim::makeInProcessDesktop();
    auto scenario = desktopsim::checkScenario(
        R"({"displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1440, "height": 900}},
                          {"id": 2, "bounds": {"x": 1440, "y": 0, "width": 1440, "height": 900},
                           "picture": ")" +
        picture.string() + R"("}]})");
    EXPECT_TRUE(scenario.has_value());
    if (scenario) {
        EXPECT_TRUE(desk->load(*scenario));
    }
    return desk;
}

TEST(Wallpaper, OnlyAnAbsoluteRegularFileWithinTheLimitIsTaken) {
    testing::TempDir folder;
    writeWallpaperPNG(folder / "dusk.png");
    fs::create_symlink(folder / "dusk.png", folder / "linked.png");
    fs::create_directory(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    {
        const int fd = ::open((folder / "huge.png").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(maximumWallpaperBytes) + 1), 0);
        ::close(fd);
    }
    struct Case {
        std::optional<fs::path> file;
        bool taken;
    };
    const Case cases[] = {
        {folder / "dusk.png", true},     {folder / "linked.png", true}, {std::nullopt, false},
        {fs::path("dusk.png"), false},   {folder / "gone.png", false},  {folder / "folder.png", false},
        {folder / "pipe.png", false},    {folder / "huge.png", false},  {fs::path(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkedWallpaper(c.file), c.taken ? c.file : std::nullopt) << c.file.value_or("(none)");
    }
}

TEST(Wallpaper, TheMainDisplaysPictureOrAGivenDisplays) {
    testing::TempDir folder;
    writeWallpaperPNG(folder / "dusk.png");
    auto desk = wallpaperDesktop(folder / "dusk.png");
    EXPECT_EQ(wallpaperOf(*desk), std::nullopt) << "the main display has none";
    EXPECT_EQ(wallpaperOf(*desk, 2), folder / "dusk.png");
    EXPECT_EQ(wallpaperOf(*desk, 9), std::nullopt);

    // The views' lookup goes where it is pointed, and back to the shared desktop.
    setMainWallpaperSource([&] { return wallpaperOf(*desk, 2); });
    EXPECT_EQ(mainWallpaper(), folder / "dusk.png");
    setMainWallpaperSource({});
    const auto before = platform::desktop::sharedDesktop();
    platform::desktop::setSharedDesktop(desk);
    EXPECT_EQ(mainWallpaper(), std::nullopt);
    platform::desktop::setSharedDesktop(before);
}

TEST(Wallpaper, ASessionBackdropFollowsItsWindowsDisplay) {
    GlassRenderer::setShared(nullptr);
    platform::dispatch::ManualClock clock;
    testing::TempDir folder;
    writeWallpaperPNG(folder / "dusk.png");
    auto desk = wallpaperDesktop(folder / "dusk.png");
    platform::desktop::NewWindow made;
    made.bounds = {1440, 0, 1440, 900};
    const auto window = desk->createWindow(made);
    ASSERT_TRUE(window);
    auto screen = std::make_shared<core::SessionScreen>();
    SessionBackdropHost host(
        screen, desk, [desk](const platform::desktop::Display& display) { return wallpaperOf(*desk, display.id); }, 1);
    host.attach(*window);
    EXPECT_EQ(host.model().wallpaper.peek(), std::nullopt) << "looked up inside the pass that attached it";
    clock.settle();
    EXPECT_EQ(host.model().wallpaper.peek(), folder / "dusk.png");
    ASSERT_TRUE(desk->setFrame(*window, {0, 0, 1440, 900}));
    host.resolveWallpaper();
    EXPECT_EQ(host.model().wallpaper.peek(), std::nullopt);
    // A new context of the same size is told in a pass too: the picture of
    // the window's display follows on the next turn.
    ASSERT_TRUE(desk->setFrame(*window, {1440, 0, 1440, 900}));
    host.update(DisplayContext{.isPrimary = true});
    EXPECT_EQ(host.model().wallpaper.peek(), std::nullopt);
    clock.settle();
    EXPECT_EQ(host.model().wallpaper.peek(), folder / "dusk.png");
}

}  // namespace
}  // namespace tarnhollow::ui
