// tarnhollow-desktop-picture FILE.png [--dark]
//
// A sample of the simulated desktop as a person would see it: two displays at
// 2×, Notes, Mail and a browser, a translucent panel of this process over
// them, and the menu bar with this process's status item and its open menu.

#include <cmath>
#include <cstdio>
#include <string>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Dispatch/Queue.h"

namespace desktop = tarnhollow::platform::desktop;
namespace graphics = tarnhollow::platform::graphics;
using tarnhollow::desktopsim::InProcessDesktop;

namespace {

// The display bounds here come back as plain numbers in main (1920, 1440, 1080, 900), so a change
// of size has to be made in both places. Notes covers x 90 to 990 and Mail starts at x 700, so the
// two windows overlap. Safari's window starts at x 2000, which is 80 points into the second
// display because that one begins at 1920.
const char* const scenario = R"json({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 90, "y": 90, "width": 900, "height": 640}, "title": "Shopping list"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 700, "y": 240, "width": 1000, "height": 700}, "title": "Inbox (3)"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [
    {"bundleID": "com.apple.Safari", "browser": {"windows": [{"bounds": {"x": 2000, "y": 80, "width": 1200, "height": 760},
      "current": 1, "tabs": [{"url": "https://docs.example.org/guide", "title": "Guide — Example Docs"},
                             {"url": "https://news.example.net/", "title": "Example News"}]}]}},
    {"bundleID": "com.example.notes"},
    {"bundleID": "com.example.mail"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
               {"id": 2, "bounds": {"x": 1920, "y": 0, "width": 1440, "height": 900}}]
})json";

// The panel's own drawing: a card on a clear ground, over the desktop's material.
std::shared_ptr<desktop::PixelBuffer> panelPixels(double width, double height, double scale) {
    graphics::Image picture = graphics::render({width, height}, scale, [&](graphics::Canvas& canvas) {
        graphics::TextStyle title;
        title.font = graphics::Font::system(22, graphics::Weight::semibold);
        title.color = graphics::Color::white();
        graphics::TextStyle body = title;
        body.font = graphics::Font::system(14);
        body.color = graphics::Color::white(1, 0.8);
        canvas.drawText(graphics::TextLayout::make("Focus on one thing", title), {28, 26});
        // The wrap width leaves the same 28-point margin on both sides: for a 460-point panel the
        // text gets 460 - 56 = 404 points.
        canvas.drawText(graphics::TextLayout::make("Everything else stays hidden for 25 minutes.", body, width - 56),
                        {28, 64});
        // Placed from the bottom edge: at height 210 the button runs from y 134 to 182, which
        // leaves 28 points below it, the same as at the sides.
        auto button = graphics::Rect::make(28, height - 76, width - 56, 48);
        canvas.fill(graphics::Path::roundedRect(button, 12), graphics::Color::hex(0x2F6BFF));
        graphics::TextStyle label = title;
        label.font = graphics::Font::system(17, graphics::Weight::semibold);
        auto start = graphics::TextLayout::make("Start", label);
        // The text is centred by its measured size, so another word or font stays in the middle of
        // the button.
        canvas.drawText(start, {button.midX() - start.size().width / 2, button.midY() - start.size().height / 2});
    });
    // The buffer takes its size from the rendered image in pixels, not from the width and height
    // in points, so the rows copied below fit it.
    auto buffer = desktop::PixelBuffer::make(picture.pixelWidth(), picture.pixelHeight());
    if (!buffer) return nullptr;
    (*buffer)->copyFrom(picture.data(), picture.stride());
    return *buffer;
}

// The status item's template: a ring with a quarter filled, in black.
std::shared_ptr<desktop::PixelBuffer> ringPixels(double width, double scale) {
    graphics::Image picture = graphics::render({width, 24}, scale, [&](graphics::Canvas& canvas) {
        // The stroke straddles its path, so the circle is inset by 0.8, half the line width. The
        // outer edge then touches a 15-point box around the centre: 13.4 + 1.6 = 15.
        auto ring = graphics::Rect::make(width / 2 - 7.5 + 0.8, 12 - 7.5 + 0.8, 13.4, 13.4);
        canvas.stroke(graphics::Path::circle(ring), graphics::Color::black(), {.lineWidth = 1.6});
        graphics::Path pie;
        graphics::Point centre{width / 2, 12};
        pie.moveTo(centre);
        // The angle runs from -π/2, which is straight up where y grows downward, to 0 on the
        // right: the upper right quarter. Starting at the centre and closing the path makes it a
        // wedge. Its radius of 5.1 stays 0.8 inside the ring's inner edge, which is at 7.5 - 1.6 =
        // 5.9.
        pie.addArc(centre, 5.1, -M_PI / 2, 0);
        pie.closeSubpath();
        canvas.fill(pie, graphics::Color::black());
    });
    auto buffer = desktop::PixelBuffer::make(picture.pixelWidth(), picture.pixelHeight());
    if (!buffer) return nullptr;
    (*buffer)->copyFrom(picture.data(), picture.stride());
    return *buffer;
}

}  // namespace

// Loads the scenario, adds this process's panel, status item and menu through the desktop's own
// calls, and only then composes both displays, so that the pictures include them. Returns 2 for a
// missing file name, 1 when loading, composing or writing fails, and 0 once the PNG is written.
int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnhollow-desktop-picture FILE.png [--dark]\n");
        return 2;
    }
    // The poster drops whatever it is given, so work posted through it never runs. The scene is
    // built by the direct calls below, with no run loop.
    auto desk = tarnhollow::desktopsim::makeInProcessDesktop({.poster = [](std::function<void()>) {}});
    auto parsed = tarnhollow::desktopsim::parseScenario(scenario);
    if (!parsed || !desk->load(*parsed)) {
        std::fprintf(stderr, "the sample scenario does not load\n");
        return 1;
    }
    desk->registerSelf(
        {.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow", .policy = desktop::ActivationPolicy::accessory});
    // The flag counts only as the second argument, since the first is always taken as the output
    // path.
    if (argc > 2 && std::string(argv[2]) == "--dark") desk->changeSettings({.appearance = desktop::Appearance::dark});

    const double scale = 2;
    // The panel spans x 560 to 1020 and y 300 to 510, across the edge where Mail and Notes
    // overlap, so its translucent material has both windows behind it.
    const desktop::Rect panelFrame{560, 300, 460, 210};
    auto panel =
        desk->createWindow({.bounds = panelFrame, .level = desktop::levelForKey(desktop::LevelKey::mainMenu) + 3});
    desk->setStyle(*panel, {.kind = desktop::WindowKind::panel,
                            .canBecomeMain = false,
                            .nonActivating = true,
                            .joinsAllSpaces = true,
                            .material = desktop::Material::hudWindow});
    desk->orderFront(*panel);
    // Drawn at the scale that the displays are composed at below, so both share one pixel density.
    desk->attachPixels(*panel, panelPixels(panelFrame.width, panelFrame.height, scale));

    const double itemWidth = 30;
    auto item = desk->addStatusItem(itemWidth);
    // As a template image the black ring serves as a shape for the desktop to tint, so its own
    // colour doesn't matter. The highlight goes with the open menu.
    desk->setStyle(*item, {.kind = desktop::WindowKind::statusItem,
                           .canBecomeKey = false,
                           .nonActivating = true,
                           .templateImage = true,
                           .highlighted = true});
    desk->attachPixels(*item, ringPixels(itemWidth, scale));
    // Worked out by hand, not read back from the item: x is 1920 - 12 - 30 = 1878. The menu is
    // anchored to this frame and the pointer position below is derived from it.
    desktop::Rect itemFrame{1920 - 12 - itemWidth, 0, itemWidth, 24};
    desk->popUpMenu({{{.title = "Open Tarnhollow", .identifier = "menu-open"},
                      {.title = "Reserve an app…",
                       .identifier = "reserve-an-app",
                       .keyEquivalent = "r",
                       .keyModifiers = desktop::modifierFlag::command | desktop::modifierFlag::option},
                      {.separator = true},
                      {.title = "About Tarnhollow", .identifier = "menu-about"},
                      {.title = "Settings…", .identifier = "menu-settings", .keyEquivalent = ","},
                      {.separator = true},
                      {.title = "Quit Tarnhollow", .identifier = "menu-quit", .keyEquivalent = "q"}}},
                    itemFrame);
    // The pointer goes to (1898, 40), 16 points below the item's lower edge, and the move comes
    // after the menu is opened.
    desk->input({.kind = desktop::SyntheticInput::Kind::move, .at = {itemFrame.x + 20, 24 + 5 + 11}});

    auto first = desk->composeDisplay(1, scale);
    auto second = desk->composeDisplay(2, scale);
    if (!first || !second) {
        // Reports the first display's error if it has one. The second's is read only when the
        // first succeeded, since error() belongs to a failed result.
        std::fprintf(stderr, "can't compose: %s\n", (!first ? first.error() : second.error()).message.c_str());
        return 1;
    }
    graphics::Image both = graphics::render({1920 + 1440, 1080}, scale, [&](graphics::Canvas& canvas) {
        // The second display is 900 points high on a 1080-point canvas, so this fill is what shows
        // in the 180-point strip beneath it.
        canvas.fill(graphics::Rect::make(0, 0, 1920 + 1440, 1080), graphics::Color::hex(0x1E1E1E));
        canvas.drawImage(*first, graphics::Rect::make(0, 0, 1920, 1080), graphics::Interpolation::none);
        canvas.drawImage(*second, graphics::Rect::make(1920, 0, 1440, 900), graphics::Interpolation::none);
    });
    // Half size, so the picture is a reasonable file to keep.
    graphics::Image small = graphics::render({1920 + 1440, 1080}, 1, [&](graphics::Canvas& canvas) {
        // Two pixels in each direction become one here, hence the high interpolation. The displays
        // above were drawn at their own scale and needed none.
        canvas.drawImage(both, graphics::Rect::make(0, 0, 1920 + 1440, 1080), graphics::Interpolation::high);
    });
    if (auto written = small.writePNG(argv[1]); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
