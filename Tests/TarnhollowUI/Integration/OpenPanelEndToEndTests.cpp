// The desktop's open panel and the app's menus in the menu bar as a person
// uses them: the app runs on a served desktop, and the test works it only
// through the desktop's input. A picture in a subfolder of Downloads is
// chosen in the open panel, by pointer, for the "Your own" backdrop and, by
// keys, for a bug report; the Edit menu opened from the menu bar pastes
// into a text field; `ctl dump` names the menus and the open panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/Desktop/KeyCodes.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"
#include "TarnhollowUI/Integration/SettledPerson.h"

namespace tarnhollow::ui {
namespace {

namespace desktop = platform::desktop;
namespace fs = std::filesystem;
using nlohmann::json;

std::string openPanelScenario() {
    return R"({
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}}],
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.maps", "name": "Maps", "bundlePath": "/Applications/Maps.app"}],
  "running": [{"bundleID": "com.example.notes"}]
})";
}

constexpr std::uint16_t returnKey = desktop::keyCode::returnKey, downKey = desktop::keyCode::downArrow;

class OpenPanelEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override {
        serve(openPanelScenario());
        writePreferences(uitest::preferencesText(uitest::settledPerson(std::nullopt)));
        // A real picture, two folders down in Downloads, beside a file that is none.
        fs::create_directories(home.path() / "Downloads/sub");
        fs::copy_file(testing::builtExecutable("Tarnhollow.app/Resources/Scenarios/dusk.png"),
                      home.path() / "Downloads/sub/view.png");
        std::ofstream(home.path() / "Downloads/sub/notes.txt") << "not a picture";
    }

    // What `ctl dump` prints.
    std::string dump() {
        const std::string command = "'" + testing::desktopTool().string() + "' ctl --socket '" +
                                    server->socketPath().string() + "' dump 2>/dev/null";
        FILE* out = ::popen(command.c_str(), "r");
        if (out == nullptr) return {};
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        ::pclose(out);
        return text;
    }
    bool dumpShows(const std::string& text, int seconds = 20) {
        return waitUntil([&] { return dump().find(text) != std::string::npos; }, seconds);
    }

    // The open panel's entry in the desktop's own tree.
    std::optional<json> panel() {
        auto read = desk->readAccessibility(server->pid());
        if (!read) return std::nullopt;
        auto parsed = json::parse(*read, nullptr, false);
        if (parsed.is_discarded()) return std::nullopt;
        for (const auto& entry : parsed["windows"]) {
            if (entry["tree"].value("identifier", "") == "open-panel") return entry;
        }
        return std::nullopt;
    }
    // Clicks an element of the panel where it lies on the screen.
    void pressInPanel(const std::string& id, int count = 1) {
        std::optional<desktop::Point> at;
        waitUntil(
            [&] {
                auto entry = panel();
                if (!entry) return false;
                const auto frame = (*entry)["frame"].get<desktop::Rect>();
                for (const auto& node : (*entry)["tree"]["children"]) {
                    if (node.value("identifier", "") != id) continue;
                    const auto& f = node["frame"];
                    at = desktop::Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                                        frame.y + f[1].get<double>() + f[3].get<double>() / 2};
                }
                return at.has_value();
            },
            20);
        ASSERT_TRUE(at.has_value()) << "the open panel shows no " << id << "\n" << dump();
        ASSERT_TRUE(desk->input({.kind = Input::Kind::click, .at = *at, .count = count}).has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    core::Preferences saved() const {
        std::ifstream in(configFolder() / "preferences.json");
        auto parsed = json::parse(in, nullptr, false);
        if (parsed.is_discarded()) return {};
        return core::Preferences::decode(parsed).value_or(core::Preferences{});
    }

    // The window, of the main window and the surfaces, showing `id`.
    std::optional<std::string> showing(const std::string& id) {
        for (const std::string name : {"main-window", "surface-feedback", "surface-sheet"}) {
            if (shows(name, id)) return name;
        }
        return std::nullopt;
    }
    void clickWhereShown(const std::string& id) {
        std::optional<std::string> name;
        waitUntil([&] { return (name = showing(id)).has_value(); }, 10);
        // Else further down the main window, scrolled to.
        if (!name) name = "main-window";
        auto at = reveal(*name, id);
        ASSERT_TRUE(at.has_value()) << id;
        clickAt(*at);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Where a title of the menu bar lies, from `ctl dump`'s line of them.
    std::optional<desktop::Point> menuTitle(const std::string& title) {
        const std::string text = dump();
        const std::string key = "\"" + title + "\" ";
        const auto line = text.find("titles at x:");
        if (line == std::string::npos) return std::nullopt;
        const auto at = text.find(key, line);
        if (at == std::string::npos) return std::nullopt;
        double from = 0, to = 0;
        if (std::sscanf(text.c_str() + at + key.size(), "%lf-%lf", &from, &to) != 2) return std::nullopt;
        return desktop::Point{(from + to) / 2, 12};
    }
};

TEST_F(OpenPanelEndToEnd, APictureInASubfolderBecomesTheOwnBackdropByPointer) {
    const std::string sheet = "surface-sheet";
    launch();
    ASSERT_TRUE(AppOnDesktop::waitFor("tarnhollow-status-item", "tarnhollow-status-item")) << "no menu-bar icon";
    AppOnDesktop::click("tarnhollow-status-item", "tarnhollow-status-item");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "start-sheet")) << "the sheet did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    AppOnDesktop::click(sheet, "sheet-settings");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "settings-backdrop")) << "the sheet's settings page is empty";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    clickWhereShown("settings-backdrop");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "backdrop-own")) << "the gallery did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    clickWhereShown("backdrop-own");
    ASSERT_TRUE(AppOnDesktop::waitFor(sheet, "gallery-own-image", "Choose an image"));
    clickWhereShown("gallery-own-image");

    // The panel opens at the person's Pictures; Downloads, then "sub": a
    // click selects a row, a double click opens it.
    ASSERT_TRUE(waitUntil([&] { return panel().has_value(); })) << "no open panel";
    pressInPanel("open-place:Downloads");
    pressInPanel("open-item:sub", 2);
    ASSERT_TRUE(dumpShows("folder ~/Downloads/sub")) << dump();
    const std::string shown = dump();
    EXPECT_NE(shown.find("  file view.png"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("notes.txt"), std::string::npos) << "a file that is no picture is listed";
    pressInPanel("open-item:view.png");
    pressInPanel("open-open");

    EXPECT_TRUE(waitUntil([&] { return !panel().has_value(); })) << "the panel stayed";
    EXPECT_TRUE(waitUntil([&] { return saved().ownImagePath.has_value(); })) << "no picture was taken";
    EXPECT_EQ(saved().backdrop, core::BackdropKind::own);
    EXPECT_TRUE(AppOnDesktop::waitFor(sheet, "gallery-own-image", "Change image"));
    if (HasFailure()) printLog();
}

TEST_F(OpenPanelEndToEnd, TheEditMenuInTheMenuBarPastesIntoTheFocusedField) {
    launch();
    ASSERT_TRUE(AppOnDesktop::waitFor("main-window", "window-settings")) << "the main window did not open";

    // The main window's menus follow the app's name in the menu bar.
    EXPECT_TRUE(dumpShows("Menu bar: \"Tarnhollow\", menus \"Tarnhollow\" \"Edit\" \"Window\"")) << dump();
    clickWhereShown("window-settings");
    ASSERT_TRUE(AppOnDesktop::waitFor("main-window", "allowed-search"));

    // Edit > Paste from the menu bar, by a click on its title and the keys,
    // into the focused field.
    clickWhereShown("allowed-search");
    ctl({"clipboard", "Ma"});
    auto edit = menuTitle("Edit");
    ASSERT_TRUE(edit.has_value()) << dump();
    clickAt(*edit);
    ASSERT_TRUE(dumpShows("\"Edit\" open")) << dump();
    for (int i = 0; i < 5; ++i) key(downKey);  // Undo, Redo, Cut, Copy, Paste
    key(returnKey);
    EXPECT_TRUE(waitOn("main-window", "allowed-search",
                       [](const json* node) { return node && node->value("value", "") == "Ma"; }))
        << "Paste from the menu bar put nothing in the field";
    EXPECT_TRUE(AppOnDesktop::waitFor("main-window", "allow-com.example.maps")) << "the pasted text did not filter";

    if (HasFailure()) printLog();
}

TEST_F(OpenPanelEndToEnd, ABugReportTakesAPictureChosenByKeys) {
    // The build's bundle, its information naming a feedback service (the
    // form is offered only with one; nothing is sent here), the executable
    // and resources linked in.
    const auto bundle = home.path() / "Apps" / "Tarnhollow.app";
    fs::create_directories(bundle / "bin");
    std::ifstream in(testing::builtExecutable("Tarnhollow.app/Info.json"));
    auto info = json::parse(in, nullptr, false);
    ASSERT_TRUE(info.is_object());
    info["TNFeedbackURL"] = "http://127.0.0.1:9/";
    std::ofstream(bundle / "Info.json") << info.dump();
    std::error_code error;
    fs::create_directory_symlink(testing::builtExecutable("Tarnhollow.app/Resources"), bundle / "Resources", error);
    bundledExecutable = bundle / "bin" / "tarnhollow";
    const auto built = testing::builtExecutable("Tarnhollow.app/bin/tarnhollow");
    fs::create_hard_link(built, bundledExecutable, error);
    if (error) fs::copy_file(built, bundledExecutable, error);
    ASSERT_FALSE(error) << error.message();
    launch();
    ASSERT_TRUE(AppOnDesktop::waitFor("main-window", "window-settings")) << "the main window did not open";
    clickWhereShown("window-settings");
    ASSERT_TRUE(AppOnDesktop::waitFor("main-window", "window-settings-page"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));

    // A bug report: Attach screenshot opens the panel, and a typed path and
    // the keys choose the picture.
    ASSERT_TRUE(AppOnDesktop::waitFor("main-window", "send-feedback"))
        << (window("main-window") ? window("main-window")->dump() : std::string("no window"));
    clickWhereShown("send-feedback");
    clickWhereShown("feedback-bug");
    clickWhereShown("feedback-attach");
    ASSERT_TRUE(waitUntil([&] { return panel().has_value(); })) << "no open panel";
    EXPECT_TRUE(dumpShows("Open panel #")) << dump();
    type("~/Downloads/sub");
    key(returnKey);
    ASSERT_TRUE(dumpShows("folder ~/Downloads/sub")) << dump();
    key(downKey);
    EXPECT_TRUE(dumpShows("file view.png (selected)")) << dump();
    key(returnKey);
    EXPECT_TRUE(waitUntil([&] { return !panel().has_value(); })) << "the panel stayed";
    EXPECT_TRUE(waitUntil([&] { return showing("feedback-remove-screenshot").has_value(); }))
        << "no screenshot attached";
    if (HasFailure()) printLog();
}

}  // namespace
}  // namespace tarnhollow::ui
