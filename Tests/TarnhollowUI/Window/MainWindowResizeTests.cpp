// The main window resized by a drag on its bottom-right corner through the
// desktop's input: the window live-resizes while the button is down, and
// the frame it draws once the button is let go has the pixels of a window
// opened at that size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Graphics/ShadowCache.h"
#include "Platform/Views/KeptPictures.h"
#include "TarnhollowUI/InterfaceFixture.h"
#include "TarnhollowUI/Theme/WindowGlass.h"
#include "TarnhollowUI/Window/MainWindow.h"
#include "TarnhollowUI/Window/MainWindowView.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;

class MainWindowResize : public InterfaceTest {
protected:
    MainWindowResize() {
        f.make();
        f.flow->openWindow(core::WindowPage::today);
        settle();
    }
    ~MainWindowResize() override { f.flow->closeWindow(); }

    std::unique_ptr<MainWindow> open(const MainWindow::Frame& frame) {
        auto window = std::make_unique<MainWindow>(desk, events, MainWindowView(f.flow), MainWindow::Delegate{});
        window->setFrame(frame);
        window->makeKeyAndOrderFront();
        settle();
        return window;
    }
    void input(desktop::SyntheticInput::Kind kind, desktop::Point at) {
        ASSERT_TRUE(desk->input({.kind = kind, .at = at}).has_value());
        settle();
    }
};

// The window's pixels, row by row.
std::vector<std::uint8_t> pixelsOf(const platform::graphics::Image& image) {
    std::vector<std::uint8_t> out;
    const auto row = static_cast<std::size_t>(image.pixelWidth()) * 4;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const auto* from = image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
        out.insert(out.end(), from, from + row);
    }
    return out;
}

TEST_F(MainWindowResize, TheFrameAfterADragHasThePixelsOfAWindowOpenedAtItsSize) {
    const MainWindow::Frame start{100, 100, 1280, 820};
    auto window = open(start);
    const desktop::Point corner{start.x + start.width - 4, start.y + start.height - 4};
    input(Click::Kind::mouseDown, corner);
    EXPECT_TRUE(window->host().liveResize());
    for (int step = 1; step <= 3; ++step) input(Click::Kind::move, {corner.x + 14 * step, corner.y + 9 * step});
    input(Click::Kind::mouseUp, {corner.x + 42, corner.y + 27});
    EXPECT_FALSE(window->host().liveResize());
    const auto resized = window->frame();
    ASSERT_EQ(resized.width, start.width + 42);
    ASSERT_EQ(resized.height, start.height + 27);
    const auto after = pixelsOf(window->host().image());
    window.reset();

    // Opened at that size with nothing kept from before.
    BackdropCache::clear();
    platform::graphics::ShadowCache::shared().clear();
    views::KeptPictures::shared().clear();
    auto fresh = open(resized);
    EXPECT_TRUE(after == pixelsOf(fresh->host().image())) << "the frame after the drag is not drawn exactly";
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
