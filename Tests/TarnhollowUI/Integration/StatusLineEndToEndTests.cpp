// The backdrop's message line as a person meets it in a session holding one
// of Chrome's tabs: the app started from its bundle on a served desktop of
// two displays, the session started from the start sheet, and the app's
// permission to control Chrome reset from outside. The app hides Chrome and
// the primary display says why at its middle; the other display shows
// nothing new. Once the person allows it on the desktop's prompt, Chrome
// comes back and the line goes, leaving no letter of it behind.
//
// The displays are compared picture against picture, under Reduce Motion
// (the glass stands still): the two displays with each other, and each with
// itself before the reset. Only the backdrops' own pixels are compared: the
// windows over them (Chrome, the island, the prompt) and the menu bar are
// left out, and so are the minutes the cover counts down, which may tick
// between two pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"
#include "TarnhollowUI/Integration/SettledPerson.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
namespace graphics = platform::graphics;

// Two displays side by side; Chrome's one window on the first, low enough
// that the line has no room under it.
const char* const statusLineScenario = R"({
  "displays": [
    {"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
    {"id": 2, "bounds": {"x": 1920, "y": 0, "width": 1920, "height": 1080}}],
  "installed": [
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 2100, "y": 200, "width": 900, "height": 600}, "title": "Notes"}]}],
  "running": [
    {"bundleID": "com.example.notes"},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://docs.example.org/guide", "title": "Getting started"},
                {"url": "https://shop.example/cart", "title": "Cart"}],
       "bounds": {"x": 640, "y": 220, "width": 1160, "height": 760}}]}}],
  "permissions": {"automation": {"default": "notDetermined", "promptAnswer": "person"}}
})";

constexpr const char* statusLineMessage = "Chrome is hidden";

// A rectangle of a display, in its points.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The points of two pictures of a display (at 2×) that differ, outside the
// boxes left out, as the box around them (empty when none differs).
Box statusLineDifference(const graphics::Image& a, const graphics::Image& b, const std::vector<Box>& leftOut) {
    Box around{1e9, 1e9, -1e9, -1e9};
    const int width = std::min(a.pixelWidth(), b.pixelWidth()), height = std::min(a.pixelHeight(), b.pixelHeight());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = a.argb(x, y), q = b.argb(x, y);
            if (p == q) continue;
            bool near = true;
            for (int shift = 0; shift < 32 && near; shift += 8) {
                near = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) <= 6;
            }
            if (near) continue;
            const double px = x / 2.0, py = y / 2.0;
            if (std::ranges::any_of(leftOut, [&](const Box& box) { return box.contains(px, py); })) continue;
            around = {std::min(around.x0, px), std::min(around.y0, py), std::max(around.x1, px + 0.5),
                      std::max(around.y1, py + 0.5)};
        }
    }
    return around.empty() ? Box{} : around;
}

// At most the minutes the cover counts down.
bool statusLineAtMostMinutes(const Box& box) { return box.empty() || (box.width() <= 140 && box.height() <= 100); }

class StatusLineEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        serve(statusLineScenario);
        if (HasFatalFailure()) return;
        writePreferences(uitest::preferencesText(uitest::settledPerson()));
        ctl({"set", "reduce-motion", "on"});
    }
    void TearDown() override {
        if (HasFailure()) printLog();
        uitest::AppOnDesktop::TearDown();
    }

    // A picture of display `id` as the desktop composes it now; with
    // TARNHOLLOW_PICTURES_DIR set, kept there as status-line-NAME.png too.
    graphics::Image display(int id, const std::string& name) {
        const auto file = home.path() / ("status-line-" + name + ".png");
        ctl({"screenshot", "--display", std::to_string(id), file.string()});
        if (const char* folder = std::getenv("TARNHOLLOW_PICTURES_DIR"); folder && *folder) {
            std::filesystem::create_directories(folder);
            std::filesystem::copy_file(file, std::filesystem::path(folder) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        auto picture = graphics::Image::loadPNG(file.string(), 2);
        EXPECT_TRUE(picture.has_value()) << "no picture of display " << id;
        return picture.value_or(graphics::Image{});
    }
    // What lies over the backdrops, in display-local points of the display
    // at `left`: the menu bar and every window on screen but the backdrops,
    // with the reach of its shadow.
    std::vector<Box> overBackdrops(double left) {
        std::vector<Box> boxes{{0, 0, 1920, 25}};
        for (const auto& info : desk->windowList({.onScreenOnly = true})) {
            if (info.pid == pid && info.title == "backdrop") continue;
            const auto& b = info.bounds;
            boxes.push_back({b.x - left - 48, b.y - 48, b.x + b.width - left + 48, b.y + b.height + 48});
        }
        return boxes;
    }
    // Which displays' backdrops say `text`, by the x of their left edge.
    std::vector<double> backdropsSaying(const std::string& text) {
        std::vector<double> lefts;
        auto tree = desk->readAccessibility(pid);
        if (!tree) return lefts;
        auto parsed = json::parse(*tree, nullptr, false);
        if (parsed.is_discarded() || !parsed.contains("windows")) return lefts;
        for (const auto& entry : parsed["windows"]) {
            if (!entry.contains("tree") || entry["tree"].value("identifier", "") != "session-backdrop") continue;
            if (texts(entry["tree"]).find(text) != std::string::npos)
                lefts.push_back(entry["frame"]["x"].get<double>());
        }
        return lefts;
    }
    bool chromeShowing() {
        for (const auto& info : desk->windowList({.onScreenOnly = true})) {
            if (info.title == "Getting started") return true;
        }
        return false;
    }
    // Both displays' pictures, taken again (up to three times) while the
    // difference between them is more than `holds` allows: the minutes may
    // tick between the two.
    Box displaysDiffer(const std::string& name, const std::function<bool(const Box&)>& holds) {
        Box differ;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const graphics::Image first = display(1, name + "-1"), second = display(2, name + "-2");
            std::vector<Box> leftOut = overBackdrops(0);
            for (const Box& box : overBackdrops(1920)) leftOut.push_back(box);
            differ = statusLineDifference(first, second, leftOut);
            if (holds(differ)) break;
        }
        return differ;
    }
    // The session started from the start sheet, holding Chrome's
    // "Getting started" tab.
    void startWithChromesTab() {
        ASSERT_TRUE(waitForElement("window-close")) << "no main window";
        ASSERT_TRUE(pressUntil("window-close", [&] { return !element("main-window"); }));
        ASSERT_TRUE(waitForElement("tarnhollow-status-item")) << "no menu-bar item";
        ASSERT_TRUE(pressUntil("tarnhollow-status-item", [&] { return element("start-sheet").has_value(); }))
            << "the sheet did not open";
        ASSERT_TRUE(waitForElement("target-w:com.google.Chrome*")) << "the sheet lists no Chrome window";
        ASSERT_TRUE(pressUntil("target-w:com.google.Chrome*", [&] { return element("tab-panel").has_value(); }))
            << "the tab panel did not open";
        ASSERT_TRUE(waitForElement("tab-*", "Getting started")) << "the panel lists no Getting started tab";
        const auto row = element("tab-*", "Getting started");
        ASSERT_TRUE(row.has_value());
        const std::string id = row->node.value("identifier", "");
        ASSERT_TRUE(pressUntil(id,
                               [&] {
                                   auto now = element(id);
                                   return now && now->node.value("selected", false);
                               }))
            << id << " was not picked";
        ASSERT_TRUE(pressUntil("tabs-done", [&] { return !element("tab-panel"); })) << "Done left the panel up";
        ASSERT_TRUE(waitUntil([&] {
            auto start = element("start");
            return start && start->enabled();
        })) << "Start is not enabled";
        ASSERT_TRUE(pressUntil("start", [&] { return hidden("com.example.notes"); })) << "no session started";
        ASSERT_TRUE(waitUntil([&] { return chromeShowing() && backdropsSaying("").size() == 2; }))
            << "no backdrop on each display beside Chrome";
    }
};

TEST_F(StatusLineEndToEnd, TheLineSaysWhyChromeIsHiddenAtTheDisplaysMiddleAndLeavesNothingOnceItIsAllowed) {
    launchFromBundle();
    ASSERT_TRUE(waitForElement("tarnhollow-status-item")) << "the app did not start";
    // Allowed to control Chrome long ago.
    ctl({"permission", std::to_string(pid), "automation", "granted", "com.google.Chrome"});
    startWithChromesTab();
    if (HasFatalFailure()) return;
    // The backdrops faded in and the glass stands still.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const graphics::Image before1 = display(1, "before-1"), before2 = display(2, "before-2");
    const std::vector<Box> overBefore = overBackdrops(0);

    // Reset from outside, as the platform's reset does.
    ctl({"reset", "automation", "io.velmorra.tarnhollow"});
    ASSERT_TRUE(waitUntil([&] { return !backdropsSaying(statusLineMessage).empty(); }))
        << "no backdrop says why Chrome is hidden";
    ASSERT_TRUE(waitForDesktopElement("prompt-allow")) << "the desktop asks nothing again";
    EXPECT_EQ(backdropsSaying(statusLineMessage), std::vector<double>{0})
        << "said elsewhere than on the primary display";
    // The line has come and settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The target hidden, the line stands at the primary display's middle,
    // at most 780 points wide; nothing else differs from the other display.
    const Box line = displaysDiffer("hidden", [](const Box& box) {
        return !box.empty() && std::abs((box.x0 + box.x1) / 2 - 960) <= 4 &&
               std::abs((box.y0 + box.y1) / 2 - 540) <= 6 && box.width() <= 780 && box.height() <= 80;
    });
    EXPECT_FALSE(line.empty()) << "the primary display shows no line";
    EXPECT_NEAR((line.x0 + line.x1) / 2, 960, 4) << "from x " << line.x0 << " to " << line.x1;
    EXPECT_NEAR((line.y0 + line.y1) / 2, 540, 6) << "from y " << line.y0 << " to " << line.y1;
    EXPECT_LE(line.width(), 780);
    EXPECT_LE(line.height(), 80) << "from y " << line.y0 << " to " << line.y1;
    {
        std::vector<Box> leftOut = overBackdrops(1920);
        const Box changed = statusLineDifference(before2, display(2, "hidden-2-again"), leftOut);
        EXPECT_TRUE(statusLineAtMostMinutes(changed)) << "display 2 changed from x " << changed.x0 << " to "
                                                      << changed.x1 << ", y " << changed.y0 << " to " << changed.y1;
    }

    // Allowed on the desktop's prompt: Chrome comes back and the line goes.
    pressDesktopElement("prompt-allow", "Allow");
    ASSERT_TRUE(waitUntil([&] { return chromeShowing() && backdropsSaying(statusLineMessage).empty(); }, 30))
        << "Chrome did not come back, or the line stayed";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        const double left = id == 1 ? 0 : 1920;
        std::vector<Box> leftOut = overBackdrops(left);
        if (id == 1) leftOut.insert(leftOut.end(), overBefore.begin(), overBefore.end());
        const Box changed =
            statusLineDifference(id == 1 ? before1 : before2, display(id, "allowed-" + std::to_string(id)), leftOut);
        EXPECT_TRUE(statusLineAtMostMinutes(changed))
            << "changed from x " << changed.x0 << " to " << changed.x1 << ", y " << changed.y0 << " to " << changed.y1;
    }
}

}  // namespace
}  // namespace tarnhollow::ui
