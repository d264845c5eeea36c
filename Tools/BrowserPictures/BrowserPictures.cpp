// Draws one display of a simulated desktop with a Safari and a Chrome window
// of several tabs, back to front as the window server orders them, and writes
// it as a PNG picture:
//
//   tarnhollow-browser-pictures OUTPUT.png

#include <cstdio>
#include <string>

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Text.h"

namespace {

using namespace tarnhollow;
namespace graphics = platform::graphics;

// The raw string needs its JSON delimiter: the title "Inbox (3)" holds a parenthesis followed by a
// quote, which would end a plain one. The two windows overlap, from x 760 to 1120 and y 300 to
// 770, so the picture shows which one lies in front.
const char* const scenario = R"JSON({
  "installed": [
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
  "running": [
    {"bundleID": "com.apple.Safari", "browser": {"windows": [{"bounds": {"x": 80, "y": 70, "width": 1040, "height": 700}, "current": 2,
      "tabs": [{"url": "https://www.example.com/", "title": "Example Domain"},
               {"url": "https://docs.example.org/guide/getting-started", "title": "Getting started — Example Docs"},
               {"url": "https://news.example.net/", "title": "Example News"},
               {"url": "https://mail.example.net/inbox", "title": "Inbox (3)"}]}]}},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [{"bounds": {"x": 760, "y": 300, "width": 1080, "height": 700}, "current": 1,
      "tabs": [{"url": "https://calendar.example.com/week", "title": "Week of 14 December"},
               {"url": "https://tracker.example.org/issues/19", "title": "Simulated browsers <b>and</b> stand-ins"},
               {"url": "https://video.example.com/watch?v=42", "title": "A talk on focus"},
               {"url": "chrome://newtab/", "title": "New Tab"},
               {"url": "https://shop.example/cart", "title": "Cart"}]}]}}]
})JSON";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnhollow-browser-pictures OUTPUT.png\n");
        return 2;
    }
    // Declared before the model that is given it, so it is destroyed after the model.
    desktopsim::PlaceholderHost host;
    // The function answers 0.0 at every call, so what the model takes from it is the same in every
    // run.
    desktopsim::DesktopModel model(host, [] { return 0.0; }, {});
    auto parsed = desktopsim::parseScenario(scenario);
    // The test of parsed comes first, as only a parsed scenario may be dereferenced. Either
    // failure ends the program before anything is drawn.
    if (!parsed || !desktopsim::applyScenario(model, *parsed)) {
        std::fprintf(stderr, "couldn't set up the desktop\n");
        return 1;
    }
    // Needs a desktop with at least one display. Only its size is used; the drawing starts at 0,
    // 0, and windows are placed at their own bounds.
    auto display = model.displays().front().bounds;
    auto picture = graphics::render({display.width, display.height}, 1, [&](graphics::Canvas& canvas) {
        canvas.fill(graphics::Rect::make(0, 0, display.width, display.height),
                    graphics::LinearGradient{graphics::Gradient::evenly({graphics::Color::hex(0x3A4A6B), graphics::Color::hex(0x8A6F8F)}),
                                             {0, 0}, {display.width, display.height}});
        auto windows = model.windows(platform::desktop::WindowListOptions{});
        // Walks the list from its end, so the window listed first is painted last and covers the
        // others.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            auto frame = graphics::Rect::make(it->bounds.x, it->bounds.y, it->bounds.width, it->bounds.height);
            // A window for which there is no browser picture is left out.
            if (auto browser = desktopsim::browserWindowPicture(model, it->number)) {
                // One layer for each window, closed before the next opens, so that a window's
                // shadow falls on those already painted behind it.
                canvas.beginLayer({.shadow = graphics::Shadow{graphics::Color::black(0.35), 30, {0, 12}}});
                desktopsim::drawBrowserWindow(canvas, frame, *browser);
                canvas.endLayer();
            }
        }
    });
    auto written = picture.writePNG(argv[1]);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
