// The file the main window's frame is kept in: read afresh through one
// bounded open each time, anything else reading as no frame with one line.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Support/FilledPipe.h"
#include "Support/TempDir.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Window/WindowFrameStore.h"

namespace tarnhollow::ui {
namespace {

namespace fs = std::filesystem;
using Rect = WindowFrameStore::Rect;

TEST(WindowFrameStore, AFrameIsKeptInTheFileAndReadBack) {
    testing::TempDir dir;
    const fs::path file = dir / "config/window-frames.json";
    UILogCapture log;
    WindowFrameStore::file(file)->saveFrame("main", Rect::make(40, 60, 1280, 820));
    EXPECT_EQ(WindowFrameStore::file(file)->frame("main"), Rect::make(40, 60, 1280, 820));
    EXPECT_EQ(WindowFrameStore::file(file)->frame("other"), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
}

// A file over the bound is refused from its size, a pipe from its
// descriptor, before a byte is read; the next save writes the file anew.
TEST(WindowFrameStore, AFileThatIsNoSmallRegularFileReadsAsNoFrameWithOneLine) {
    testing::TempDir dir;
    const fs::path file = dir / "window-frames.json";
    const std::string saved = R"({"main": [40, 60, 1280, 820]})";
    UILogCapture log;
    auto frames = WindowFrameStore::file(file);

    std::ofstream(file) << saved;
    fs::resize_file(file, (1u << 20) + 1);
    EXPECT_EQ(frames->frame("main"), std::nullopt);
    EXPECT_EQ(frames->frame("main"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u) << "said once while the reason holds";
    EXPECT_EQ(log.lines()[0].second, "the window frames in " + file.string() +
                                         " were not read: it is larger than 1 MB; the window opens at its "
                                         "default place");

    frames->saveFrame("main", Rect::make(10, 20, 900, 700));
    EXPECT_LT(fs::file_size(file), 100u);
    EXPECT_EQ(frames->frame("main"), Rect::make(10, 20, 900, 700));

    fs::remove(file);
    testing::FilledPipe pipe(file, saved);
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(frames->frame("main"), std::nullopt);
    EXPECT_TRUE(pipe.untouched());
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[1].second.find("it is not a regular file"), std::string::npos) << log.lines()[1].second;
}

}  // namespace
}  // namespace tarnhollow::ui
