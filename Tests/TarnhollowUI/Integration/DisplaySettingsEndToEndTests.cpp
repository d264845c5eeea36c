// The person's display settings reaching what the running app draws: with
// the start sheet open, each of appearance, increase contrast, reduce
// transparency and reduce motion changed on the desktop (`ctl set`) changes
// what the sheet draws: its picture, or for reduce motion, that what moved
// by itself stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "TarnhollowUI/Integration/AppOnDesktop.h"
#include "TarnhollowUI/Integration/SettledPerson.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;

const char* const displaySettingsScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]}],
  "running": [{"bundleID": "com.example.notes"}]
})";

const std::string displaySheet = "surface-sheet";

class DisplaySettingsEndToEnd : public uitest::AppOnDesktop {
protected:
    // A window's own pixels, as the app drew it (without what the desktop
    // draws behind its translucent parts), one in every two.
    std::vector<std::uint32_t> windowPixels(const std::string& name) {
        std::vector<std::uint32_t> pixels;
        auto entry = window(name);
        if (!entry || !entry->contains("window")) return pixels;
        const auto file = folder.path() / "sheet.png";
        ctl({"screenshot", "--window", std::to_string((*entry)["window"].get<std::uint64_t>()), file.string()});
        auto picture = platform::graphics::Image::loadPNG(file.string());
        if (!picture) return pixels;
        for (int y = 0; y < picture->pixelHeight(); y += 2) {
            for (int x = 0; x < picture->pixelWidth(); x += 2) pixels.push_back(picture->argb(x, y));
        }
        return pixels;
    }
    // How many of the samples differ, leaving out those in `moving`.
    static std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                 const std::vector<bool>& moving) {
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        std::size_t count = 0;
        for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] && !moving[i];
        return count;
    }
    static void settle(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    void TearDown() override {
        if (HasFailure()) printLog();
        AppOnDesktop::TearDown();
    }
};

struct DisplaySettingCase {
    const char* name;
    const char* on;
    const char* off;
    // Seen in what moves by itself (the difficulty trail's sparkles, in
    // the main window beside the sheet), not in a still picture.
    bool stopsMotion = false;
};

TEST_F(DisplaySettingsEndToEnd, EachSettingChangedOnTheDesktopChangesWhatTheSheetAndTheWindowDraw) {
    serve(displaySettingsScenario);
    if (HasFatalFailure()) return;
    writePreferences(uitest::preferencesText(uitest::settledPerson()));
    giveAppClock(pictureMoment);
    launch();
    ASSERT_TRUE(waitUntil([&] { return window("tarnhollow-status-item").has_value(); })) << "no menu-bar icon";
    for (int attempt = 0; attempt < 3 && !shows(displaySheet, "start-sheet"); ++attempt) {
        const auto icon = frameOf("tarnhollow-status-item");
        clickAt({icon.x + icon.width / 2, icon.y + icon.height / 2});
        waitFor(displaySheet, "start-sheet", "", 10);
    }
    ASSERT_TRUE(shows(displaySheet, "start-sheet")) << "the sheet did not open";
    ASSERT_TRUE(waitFor(displaySheet, "target-a:com.example.notes", "Notes"));
    settle(1500);

    const DisplaySettingCase cases[] = {
        {"appearance", "dark", "light"},
        {"increase-contrast", "on", "off"},
        {"reduce-transparency", "on", "off"},
        {"reduce-motion", "on", "off", true},
    };
    for (const auto& setting : cases) {
        SCOPED_TRACE(setting.name);
        const std::string name = setting.stopsMotion ? "main-window" : displaySheet;
        auto pixels = [&] { return windowPixels(name); };
        // What moves by itself between two looks is left out.
        const auto before = pixels();
        settle(1200);
        const auto again = pixels();
        ASSERT_FALSE(before.empty()) << "no picture of " << name;
        ASSERT_EQ(before.size(), again.size()) << name << " changed size by itself";
        std::vector<bool> moving(before.size());
        for (std::size_t i = 0; i < before.size(); ++i) moving[i] = before[i] != again[i];

        ctl({"set", setting.name, setting.on});
        if (setting.stopsMotion) {
            EXPECT_GT(std::count(moving.begin(), moving.end(), true), 20) << "nothing in " << name << " moves";
            EXPECT_TRUE(waitUntil(
                [&] {
                    const auto first = pixels();
                    settle(1200);
                    return differing(first, pixels(), std::vector<bool>(first.size())) <= 20;
                },
                15))
                << "what moves in " << name << " kept moving with " << setting.name << " " << setting.on;
        } else {
            EXPECT_TRUE(waitUntil([&] { return differing(pixels(), again, moving) > 20; }, 15))
                << name << " drew the same with " << setting.name << " " << setting.on;
        }
        ctl({"set", setting.name, setting.off});
        settle(1500);
    }
}

}  // namespace
}  // namespace tarnhollow::ui
