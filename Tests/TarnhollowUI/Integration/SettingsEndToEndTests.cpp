// The settings as a person uses them: the app runs on a served desktop and
// the test works the main window's settings page only through the desktop's
// input (clicks, keys, typing, the wheel), reading what the window shows
// through accessibility. The always-allowed field opens on focus, filters as
// it is typed into, allows with Down and Return, drops the last chip with
// Backspace and closes with Escape; the other rows change their settings
// (the shapes slider with a click and an arrow key); and a relaunch shows
// every change kept. The note after a deletion request is selected with the
// pointer and the keys and copied to the clipboard. From the start sheet's
// gallery, a
// session task is added and ticked, and a backdrop previewed full screen is
// the one the next session draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Foundation/UUID.h"
#include "Platform/Graphics/Image.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/SettledPerson.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
using nlohmann::json;

// One display showing the starter desktop's picture.
std::string settingsScenario() {
    const auto picture = testing::builtExecutable("Tarnhollow.app/Resources/Scenarios/dusk.png");
    return R"({
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "picture": ")" +
           picture.string() + R"("}],
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]},
    {"bundleID": "com.example.maps", "name": "Maps", "bundlePath": "/Applications/Maps.app"}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";
}

// Key codes of the desktop's keyboard.
constexpr std::uint16_t keyReturn = 36, keyDelete = 51, keyEscape = 53, keyRight = 124, keyDown = 125;

class SettingsEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        serve(settingsScenario());
        writePreferences(uitest::preferencesText(uitest::settledPerson(std::nullopt)));
    }

    // The icon the desktop shows for the app, as `ctl apps` tells it.
    json appIcon() {
        const json apps = ctlOutput({"apps"});
        if (!apps.is_array()) return nullptr;
        for (const auto& app : apps) {
            if (app.value("pid", 0) == pid) return app.value("icon", json());
        }
        return nullptr;
    }

    core::Preferences saved() const {
        std::ifstream in(configFolder() / "preferences.json");
        auto parsed = json::parse(in, nullptr, false);
        if (parsed.is_discarded()) return {};
        return core::Preferences::decode(parsed).value_or(core::Preferences{});
    }

    bool shown(const std::string& id) {
        return waitOn("main-window", id, [](const json* node) { return node != nullptr; });
    }
    bool gone(const std::string& id) {
        return waitOn("main-window", id, [](const json* node) { return node == nullptr; });
    }
    bool selected(const std::string& id) {
        return waitOn("main-window", id, [](const json* node) { return node && node->value("selected", false); });
    }
    bool valued(const std::string& id, const std::string& value) {
        return waitOn("main-window", id,
                      [&value](const json* node) { return node && node->value("value", "") == value; });
    }
    void click(const std::string& id) {
        auto at = reveal("main-window", id);
        ASSERT_TRUE(at.has_value()) << id;
        clickAt(*at);
    }
    // Clicks the last element `id` of `window` (of pages laid over each
    // other, the one on top) once it lies wholly inside the window and holds
    // still across two reads. A page scrolled down has its header, and the
    // back button in it, above the sheet (a click there lands outside and
    // closes the sheet): it is scrolled back into view first, as a person
    // would, and a page still sliding in is pressed where it comes to rest.
    void clickTopmost(const std::string& name, const std::string& id) {
        std::optional<desktop::Point> at, last;
        waitUntil(
            [&] {
                // A read can come while the window republishes its elements.
                const auto entry = window(name);
                if (!entry) return false;
                std::vector<const json*> all;
                std::function<void(const json&)> collect = [&](const json& node) {
                    if (node.value("identifier", "") == id) all.push_back(&node);
                    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
                        for (const auto& child : *children) collect(child);
                    }
                };
                collect((*entry)["tree"]);
                if (all.empty()) return false;
                const auto frame = (*entry)["frame"].get<desktop::Rect>();
                const auto& f = (*all.back())["frame"];
                const double x = f[0].get<double>(), y = f[1].get<double>();
                const double w = f[2].get<double>(), h = f[3].get<double>();
                if (x < 0 || y < 0 || x + w > frame.width || y + h > frame.height) {
                    last.reset();
                    if (y < 0 || y + h > frame.height) {
                        scrollToward(frame, y < 0);
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    }
                    return false;
                }
                const desktop::Point centre{frame.x + x + w / 2, frame.y + y + h / 2};
                const bool still = last && last->x == centre.x && last->y == centre.y;
                last = centre;
                if (still) at = centre;
                return still;
            },
            20);
        ASSERT_TRUE(at.has_value()) << name << " shows no " << id << " at rest inside it";
        clickAt(*at);
    }
    void key(std::uint16_t code) {
        AppOnDesktop::key(code);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // The share of the display's pixels inside `area` (desktop points) that
    // are clearly bluer than red: the dusk picture's sky, even dimmed,
    // where the plain fallback is grey.
    double bluishShare(const desktop::Rect& area) {
        const auto file = home.path() / "wallpaper-check.png";
        std::filesystem::remove(file);
        screenshot(file);
        auto picture = platform::graphics::Image::loadPNG(file.string());
        if (!picture) return 0;
        const double scale = double(picture->pixelWidth()) / 1920.0;
        int bluish = 0, all = 0;
        for (int y = int(area.y * scale); y < int((area.y + area.height) * scale); y += 2) {
            for (int x = int(area.x * scale); x < int((area.x + area.width) * scale); x += 2) {
                if (x < 0 || y < 0 || x >= picture->pixelWidth() || y >= picture->pixelHeight()) continue;
                const auto c = picture->pixel(x, y);
                ++all;
                bluish += c.blue - c.red > 0.05;
            }
        }
        return all == 0 ? 0 : double(bluish) / all;
    }
    // With TARNHOLLOW_PICTURES_DIR set, the display's picture once shown is
    // kept there under `name`.
    bool showsTheDisplaysPicture(const desktop::Rect& area, const std::string& name) {
        const bool shows = waitUntil([&] { return bluishShare(area) > 0.3; }, 30);
        if (const char* folder = std::getenv("TARNHOLLOW_PICTURES_DIR"); folder && *folder) {
            screenshot(std::filesystem::path(folder) / (name + ".png"));
        }
        return shows;
    }
};

TEST_F(SettingsEndToEnd, AllowedAppsKeysRowsAndARelaunchKeepsEveryChange) {
    launch();
    ASSERT_TRUE(shown("window-settings")) << "the main window did not open";
    click("window-settings");
    ASSERT_TRUE(shown("window-settings-page"));

    // Focus opens the list; typing filters it; Return allows the match.
    click("allowed-search");
    ASSERT_TRUE(shown("allowed-suggestions"));
    type("no");
    ASSERT_TRUE(shown("allow-com.example.notes"));
    EXPECT_TRUE(gone("allow-com.example.mail")) << "typing did not filter";
    key(keyReturn);
    ASSERT_TRUE(shown("allowed-com.example.notes"));
    // Down moves to the second of two matches, and Return allows it.
    type("ma");
    ASSERT_TRUE(shown("allow-com.example.maps"));
    key(keyDown);
    EXPECT_TRUE(selected("allow-com.example.maps"));
    key(keyReturn);
    ASSERT_TRUE(shown("allowed-com.example.maps"));
    // Backspace in the empty field removes the last chip.
    key(keyDelete);
    EXPECT_TRUE(gone("allowed-com.example.maps"));
    EXPECT_TRUE(shown("allowed-com.example.notes"));
    // Escape closes the list.
    key(keyEscape);
    EXPECT_TRUE(gone("allowed-suggestions"));

    // The other rows. The app's icon is its bundle's until a style is
    // picked; then the desktop shows that style's picture.
    const json bundleIcon = appIcon();
    EXPECT_EQ(bundleIcon.value("from", ""), "bundle") << bundleIcon.dump();
    EXPECT_TRUE(bundleIcon.value("file", "").ends_with("Tarnhollow.app/Resources/AppIcon.png")) << bundleIcon.dump();
    click("app-icon-teal");
    EXPECT_TRUE(selected("app-icon-teal"));
    EXPECT_TRUE(waitUntil([&] { return appIcon().value("from", "") == "app"; }, 10)) << appIcon().dump();
    EXPECT_EQ(appIcon(), (json{{"from", "app"}, {"width", 512}, {"height", 512}}));
    click("default-exit-impossible");
    EXPECT_TRUE(selected("default-exit-impossible"));
    click("toggle-allow-snooze");
    EXPECT_TRUE(valued("toggle-allow-snooze", "off"));
    click("setting-heads-up-5 min");
    EXPECT_TRUE(selected("setting-heads-up-5 min"));
    click("setting-after-sleep-Skip it");
    EXPECT_TRUE(selected("setting-after-sleep-Skip it"));
    // A press a loaded machine lost is pressed again, as a person would,
    // until the switch shows the change.
    for (int attempt = 0; attempt < 4; ++attempt) {
        click("usage-counts");
        if (waitOn("main-window", "usage-counts",
                   [](const json* node) { return node && node->value("value", "") == "on"; }, 8))
            break;
    }
    EXPECT_TRUE(valued("usage-counts", "on"));
    // A click on the shapes slider's middle sets it there and gives it the
    // keys: Right moves it one step on.
    click("setting-background-shapes");
    EXPECT_TRUE(valued("setting-background-shapes", "50 percent"));
    key(keyRight);
    EXPECT_TRUE(valued("setting-background-shapes", "55 percent"));

    const core::Preferences written = saved();
    ASSERT_EQ(written.allowed.size(), 1u);
    EXPECT_EQ(written.allowed[0].bundleID, "com.example.notes");
    EXPECT_EQ(written.appIcon, core::AppIconStyle::teal);
    EXPECT_EQ(written.exitMode, core::ExitMode::impossible);
    EXPECT_FALSE(written.reservationSettings.allowSnooze);
    EXPECT_EQ(written.reservationSettings.headsUpLead, core::HeadsUpLead::fiveMinutes);
    EXPECT_EQ(written.reservationSettings.afterSleep, core::AfterSleep::skip);
    EXPECT_TRUE(written.telemetry.on);
    EXPECT_EQ(written.backgroundShapes, 55);

    // Relaunched, the page shows every change kept, and the app its icon.
    quit();
    launch();
    ASSERT_TRUE(shown("window-settings"));
    EXPECT_EQ(appIcon().value("from", ""), "app") << appIcon().dump();
    click("window-settings");
    ASSERT_TRUE(shown("window-settings-page"));
    EXPECT_TRUE(shown("allowed-com.example.notes"));
    EXPECT_TRUE(gone("allowed-com.example.maps"));
    EXPECT_TRUE(selected("app-icon-teal"));
    EXPECT_TRUE(selected("default-exit-impossible"));
    EXPECT_TRUE(valued("toggle-allow-snooze", "off"));
    EXPECT_TRUE(selected("setting-heads-up-5 min"));
    EXPECT_TRUE(selected("setting-after-sleep-Skip it"));
    EXPECT_TRUE(valued("usage-counts", "on"));
    EXPECT_TRUE(valued("setting-background-shapes", "55 percent"));
    if (HasFailure()) printLog();
}

// The start sheet's gear opens the settings page, its backdrop row the
// gallery; a tile's preview chip shows that backdrop full screen, "Use
// this" makes it the next session's, and the session started then draws it.
TEST_F(SettingsEndToEnd, TheGalleryPreviewsABackdropFullScreenAndTheNextSessionUsesIt) {
    const std::string sheet = "surface-sheet";
    launch();
    ASSERT_TRUE(AppOnDesktop::waitFor("tarnhollow-status-item", "tarnhollow-status-item")) << "no menu-bar icon";
    AppOnDesktop::click("tarnhollow-status-item", "tarnhollow-status-item");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "start-sheet")) << "the sheet did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    AppOnDesktop::click(sheet, "sheet-settings");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "settings-backdrop")) << "the sheet's settings page is empty";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    auto row = reveal(sheet, "settings-backdrop");
    ASSERT_TRUE(row.has_value());
    clickAt(*row);
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "backdrop-chrono")) << "the gallery did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));

    // A task for the session, typed and added with Return, then ticked.
    auto draft = reveal(sheet, "task-draft");
    ASSERT_TRUE(draft.has_value());
    clickAt(*draft);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    type("Outline the essay");
    key(keyReturn);
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "task-0", "Outline the essay")) << "Return added no task";
    auto task = reveal(sheet, "task-0");
    ASSERT_TRUE(task.has_value());
    clickAt(*task);
    EXPECT_TRUE(AppOnDesktop::waitFor(sheet, "task-0", "|Done|")) << "a click did not tick the task";

    // The chip shows on the hovered tile and opens the preview; a hover or a
    // press the loaded machine lost is made again until the preview shows.
    const auto previewShown = [&] { return shows("surface-fullScreen", "preview-kind", "Chronograph"); };
    for (int attempt = 0; attempt < 4 && !previewShown(); ++attempt) {
        auto tile = reveal(sheet, "backdrop-chrono");
        ASSERT_TRUE(tile.has_value());
        ASSERT_TRUE(desk->input({.kind = Input::Kind::move, .at = *tile}).has_value());
        if (!AppOnDesktop::waitFor(sheet, "preview-chrono", {}, 8)) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (previewShown()) break;
        AppOnDesktop::click(sheet, "preview-chrono");
        waitUntil(previewShown, 10);
    }
    ASSERT_TRUE(previewShown()) << "no full-screen preview";
    EXPECT_EQ(saved().backdrop, core::BackdropKind::liquid) << "previewing chose";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The preview fades in, and a click on a see-through window passes
    // below it: pressed again until the choice is saved.
    EXPECT_TRUE(pressUntil("surface-fullScreen", "use-backdrop",
                           [&] { return saved().backdrop == core::BackdropKind::chrono; }));
    EXPECT_TRUE(AppOnDesktop::waitFor("surface-fullScreen", "use-backdrop", "In use"));
    AppOnDesktop::click("surface-fullScreen", "close-preview");
    EXPECT_TRUE(waitUntil([&] { return !window("surface-fullScreen"); })) << "the preview stayed";

    // Back to the sheet's first page (each page leaves the tree once it has
    // slid away): pick Notes and start.
    for (const std::string page : {"backdrop-chrono", "settings-backdrop"}) {
        const auto left = [&] { return window(sheet) && !shows(sheet, page); };
        for (int tries = 0; tries < 3 && !left(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            clickTopmost(sheet, "back");
            waitUntil(left, 10);
        }
        ASSERT_TRUE(left()) << "back did not leave the page of " << page;
    }
    // The first page's rows come back once it has slid in.
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "target-a:com.example.notes", {}, 30)) << "the first page lists no Notes";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    AppOnDesktop::click(sheet, "target-a:com.example.notes");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "pick-a:com.example.notes"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    AppOnDesktop::click(sheet, "start");
    EXPECT_TRUE(AppOnDesktop::waitFor("session-backdrop", "backdrop", "Chronograph", 60))
        << "the session does not draw the chosen backdrop";
    if (HasFailure()) printLog();
}

// The note after "Delete my data" names the identifier a person must quote:
// dragged over with the pointer, or taken whole with Command-A once
// clicked, it is copied with Command-C to the desktop's clipboard.
TEST_F(SettingsEndToEnd, TheDeletionNoteIsSelectedAndCopiedToTheClipboard) {
    const auto id = *platform::foundation::UUID::parse("6F1C2A7E-4B3D-4E21-9A0B-5C6D7E8F9012");
    core::Preferences preferences = uitest::settledPerson(std::nullopt);
    preferences.telemetry = {.on = true, .asked = true, .installID = id};
    writePreferences(preferences.encode()->dump());
    launch();
    ASSERT_TRUE(shown("window-settings")) << "the main window did not open";
    click("window-settings");
    ASSERT_TRUE(shown("window-settings-page"));
    click("delete-my-data");
    ASSERT_TRUE(waitOn("main-window", "deletion-note", [&id](const json* node) {
        return node && node->value("label", "").find(id.uuidString()) != std::string::npos;
    })) << "no note names the identifier";
    ASSERT_TRUE(reveal("main-window", "deletion-note").has_value());
    const std::string note = node("main-window", "deletion-note")->value("label", "");
    const auto frame = frameOf("main-window", "deletion-note");
    ASSERT_TRUE(frame.has_value());
    const auto clipboardHolds = [this](const std::string& text) {
        return waitUntil([&] { return desk->clipboardText().value_or("") == text; }, 10);
    };
    const auto copy = [this] {
        AppOnDesktop::key(desktop::keyForCharacter('c')->first, desktop::modifierFlag::command);
    };

    // The note's text lies inside its padding (2 above, 6 at the sides, 10
    // below): from before its first character to past the end of its last
    // line is all of it.
    const desktop::Point start{frame->x + 6.5, frame->y + 6};
    const desktop::Point end{frame->x + frame->width - 7, frame->y + frame->height - 14};
    ASSERT_TRUE(desk->setClipboardText("before"));
    ASSERT_TRUE(desk->input({.kind = Input::Kind::drag, .at = start, .to = end}).has_value());
    copy();
    EXPECT_TRUE(clipboardHolds(note)) << "copied: " << desk->clipboardText().value_or("");
    if (const char* folder = std::getenv("TARNHOLLOW_PICTURES_DIR"); folder && *folder) {
        screenshot(std::filesystem::path(folder) / "selectable-text-desktop.png");
    }

    // A shorter drag along the first line copies its beginning only.
    ASSERT_TRUE(desk->input({.kind = Input::Kind::drag, .at = start, .to = {start.x + 60, start.y}}).has_value());
    copy();
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string copied = desk->clipboardText().value_or("");
            return !copied.empty() && copied.size() < note.size() && note.starts_with(copied);
        },
        10))
        << "copied: " << desk->clipboardText().value_or("");

    // Clicked, then Command-A and Command-C: the whole note again.
    ASSERT_TRUE(desk->setClipboardText("before"));
    clickAt({frame->x + frame->width / 2, frame->y + 6});
    AppOnDesktop::key(desktop::keyForCharacter('a')->first, desktop::modifierFlag::command);
    copy();
    EXPECT_TRUE(clipboardHolds(note)) << "copied: " << desk->clipboardText().value_or("");
    if (HasFailure()) printLog();
}

// With "Wallpaper" chosen, the session's backdrop shows the display's own
// desktop picture, dimmed, around the target.
TEST_F(SettingsEndToEnd, TheWallpaperBackdropShowsTheDisplaysPicture) {
    core::Preferences preferences = uitest::settledPerson(std::nullopt);
    preferences.backdrop = core::BackdropKind::wall;
    writePreferences(preferences.encode()->dump());
    const std::string sheet = "surface-sheet";
    launch();
    ASSERT_TRUE(AppOnDesktop::waitFor("tarnhollow-status-item", "tarnhollow-status-item")) << "no menu-bar icon";
    AppOnDesktop::click("tarnhollow-status-item", "tarnhollow-status-item");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "target-a:com.example.notes")) << "the sheet did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(pressUntil(sheet, "target-a:com.example.notes", [&] { return shows(sheet, "pick-a:com.example.notes"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(pressUntil(sheet, "start", [&] { return shows("session-backdrop", "backdrop", "Wallpaper"); }, 30))
        << "no wallpaper backdrop";
    // The band above Notes, right of it: the picture's sky.
    EXPECT_TRUE(showsTheDisplaysPicture({960, 30, 900, 60}, "wallpaper-backdrop")) << "the backdrop does not show the desktop picture";
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui
