// The desktop's open panel and the menu bar's menus as a person uses them
// through an app in this process: browsing folders by place, row and key,
// a typed path, Open and Cancel, the panel modal for its app; and the front
// app's main menu drawn after its name, opened by a click or Control-F2,
// moved along by the arrows, its choice told as its key equivalent's is.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Desktop/KeyCodes.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Support/EnvironmentScope.h"
#include "Support/LocaleScope.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

namespace fs = std::filesystem;
using desktop::DesktopEvent;
using desktop::EventType;
using desktop::Point;
using desktop::SyntheticInput;
using platform::dispatch::RunLoop;
using Kind = SyntheticInput::Kind;
namespace keyCode = desktop::keyCode;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class OpenPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Pictures/beach.png", "Downloads/notes.txt", "Downloads/sub/b.webp",
                                 "Downloads/sub/a.GIF", "Downloads/sub/.hidden.png", "Downloads/sub/c.tiff"}) {
            touch(home.path() / name);
        }
        fs::create_directories(home.path() / "Downloads/sub/deeper");
        desk->registerSelf({.bundleID = "io.example.self", .name = "Self", .policy = desktop::ActivationPolicy::regular});
        ASSERT_TRUE(desk->activate(::getpid()));
        subscription = desk->subscribeEvents([this](const DesktopEvent& event) { events.push_back(event); });
    }

    std::vector<DesktopEvent> take(EventType type) {
        RunLoop::main().drain();
        std::vector<DesktopEvent> picked;
        for (const auto& event : std::exchange(events, {})) {
            if (event.type == type) picked.push_back(event);
        }
        return picked;
    }
    nlohmann::json panelTree() {
        auto read = desk->readAccessibility(0);
        if (!read) return {};
        const auto all = nlohmann::json::parse(*read);
        for (const auto& window : all["windows"]) {
            if (window["tree"]["identifier"] == "open-panel") return window;
        }
        return {};
    }
    // The centre of a panel element on the desktop; none when not in sight.
    std::optional<Point> where(const std::string& id) {
        const auto window = panelTree();
        if (window.is_null()) return std::nullopt;
        const auto frame = window["frame"].get<desktop::Rect>();
        for (const auto& node : window["tree"]["children"]) {
            if (node.value("identifier", "") != id) continue;
            const auto& f = node["frame"];
            return Point{frame.x + f[0].get<double>() + f[2].get<double>() / 2,
                         frame.y + f[1].get<double>() + f[3].get<double>() / 2};
        }
        return std::nullopt;
    }
    void click(const std::string& id, int count = 1) {
        auto at = where(id);
        ASSERT_TRUE(at.has_value()) << id << "\n" << panelTree().dump();
        ASSERT_TRUE(desk->input({.kind = Kind::click, .at = *at, .count = count}).has_value());
    }
    void key(std::uint16_t code, std::uint64_t modifiers = 0) {
        ASSERT_TRUE(desk->input({.kind = Kind::key, .keyCode = code, .modifiers = modifiers}).has_value());
    }
    std::vector<std::string> rows() {
        std::vector<std::string> names;
        const auto tree = panelTree();
        for (const auto& node : tree["tree"]["children"]) {
            if (node["role"] == "AXRow" && node.value("identifier", "").starts_with("open-item:")) {
                names.push_back(node["label"].get<std::string>() + (node.value("selected", false) ? "*" : ""));
            }
        }
        return names;
    }

    tarnhollow::testing::TempDir home;
    tarnhollow::testing::EnvironmentScope homeScope{"HOME", home.path().string()};
    std::shared_ptr<InProcessDesktop> desk = makeInProcessDesktop();
    std::vector<DesktopEvent> events;
    desktop::Subscription subscription;
};

TEST_F(OpenPanelTest, APictureInASubfolderIsChosenByPlacesRowsAndKeys) {
    auto id = desk->beginOpenPanel({.allowedTypes = {"image"}});
    ASSERT_TRUE(id.has_value());
    EXPECT_FALSE(desk->beginOpenPanel({}).has_value()) << "one panel at a time";
    // It opens at the person's Pictures, above the floating panels.
    EXPECT_EQ(rows(), (std::vector<std::string>{"beach.png"}));
    const auto window = panelTree();
    EXPECT_EQ(desk->windowList({.onScreenOnly = true})[0].number, window["window"].get<desktop::WindowNumber>());
    EXPECT_NE(desk->dump().find("Open panel #" + std::to_string(*id)), std::string::npos);

    // Downloads: its folder, and no file that is not a picture.
    click("open-place:Downloads");
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub"}));
    // A click selects a row, a double click opens it.
    click("open-item:sub");
    click("open-item:sub");
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub*"}));
    click("open-item:sub", 2);
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.GIF", "b.webp", "c.tiff", "deeper"}));
    EXPECT_NE(desk->dump().find("folder ~/Downloads/sub"), std::string::npos) << desk->dump();
    EXPECT_NE(desk->dump().find("  file b.webp"), std::string::npos);
    key(keyCode::returnKey);
    EXPECT_EQ(rows().size(), 4u) << "Return with nothing selected opens nothing";
    key(keyCode::downArrow);
    key(keyCode::downArrow);
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.GIF", "b.webp*", "c.tiff", "deeper"}));
    EXPECT_TRUE(take(EventType::openPanelEnded).empty());
    key(keyCode::returnKey);

    const auto ended = take(EventType::openPanelEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].menu, *id);
    EXPECT_EQ(ended[0].identifier, (home.path() / "Downloads/sub/b.webp").string());
    EXPECT_TRUE(panelTree().is_null());
    EXPECT_EQ(desk->dump().find("Open panel"), std::string::npos);
}

TEST_F(OpenPanelTest, UpATypedPathAndCancel) {
    ASSERT_TRUE(desk->beginOpenPanel({.allowedTypes = {"image"}, .folder = (home.path() / "Downloads/sub").string()}));
    // Up selects the folder just left; Command-Down opens it again.
    click("open-up");
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub*"}));
    key(keyCode::downArrow, desktop::modifierFlag::command);
    EXPECT_EQ(rows().size(), 4u);
    key(keyCode::upArrow, desktop::modifierFlag::command);
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub*"}));

    // Through accessibility a press selects a row, and a press of the selected one opens it.
    ASSERT_TRUE(desk->pressAccessibility(0, "open-item:sub").has_value());
    EXPECT_EQ(rows().size(), 4u);
    ASSERT_TRUE(desk->pressAccessibility(0, "open-item:deeper").has_value());
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.GIF", "b.webp", "c.tiff", "deeper*"}));
    click("open-up");

    // A typed path: a file that is no picture is refused with a reason, a picture is chosen.
    ASSERT_TRUE(desk->input({.kind = Kind::type, .text = "~/Downloads/notes.txt"}).has_value());
    click("open-open");
    EXPECT_NE(desk->dump().find("can\u2019t be opened here"), std::string::npos) << desk->dump();
    EXPECT_TRUE(take(EventType::openPanelEnded).empty());
    for (int i = 0; i < 9; ++i) key(keyCode::deleteBackward);
    ASSERT_TRUE(desk->input({.kind = Kind::type, .text = "sub/c.tiff"}).has_value());
    key(keyCode::returnKey);
    auto ended = take(EventType::openPanelEnded);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].identifier, (home.path() / "Downloads/sub/c.tiff").string());

    // Escape, or the Cancel button, answers with no file.
    ASSERT_TRUE(desk->beginOpenPanel({.allowedTypes = {"image"}}));
    key(keyCode::escape);
    ASSERT_TRUE(desk->beginOpenPanel({.allowedTypes = {"image"}}));
    ASSERT_TRUE(desk->pressAccessibility(0, "open-cancel").has_value());
    ended = take(EventType::openPanelEnded);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].identifier, "");
    EXPECT_EQ(ended[1].identifier, "");
}

TEST_F(OpenPanelTest, TheWheelMovesALongListAndStopsAtItsEnds) {
    for (int i = 1; i <= 30; ++i) touch(home.path() / "Pictures/many" / ("shot " + std::to_string(i) + ".png"));
    ASSERT_TRUE(desk->beginOpenPanel({.allowedTypes = {"image"}, .folder = (home.path() / "Pictures/many").string()}));
    ASSERT_EQ(rows().size(), openPanelRows);
    EXPECT_EQ(rows().front(), "shot 1.png");
    const auto at = where(openPanelItemIdentifier("shot 5.png"));
    ASSERT_TRUE(at.has_value());
    auto wheel = [&](double deltaY, bool precise) {
        ASSERT_TRUE(desk->input({.kind = Kind::scroll, .at = *at, .deltaY = deltaY, .precise = precise}).has_value());
    };
    // A notch down shows three rows further on; a trackpad's points add up to whole rows.
    wheel(-1, false);
    EXPECT_EQ(rows().front(), "shot 4.png");
    wheel(-11, true);
    wheel(-11, true);
    EXPECT_EQ(rows().front(), "shot 5.png");
    // Past the end it shows the last rows, and back past the top the first.
    wheel(-20, false);
    EXPECT_EQ(rows().back(), "shot 30.png");
    EXPECT_EQ(rows().size(), openPanelRows);
    wheel(20, false);
    EXPECT_EQ(rows().front(), "shot 1.png");
}

TEST_F(OpenPanelTest, ThePanelIsModalForItsApp) {
    auto own = desk->createWindow({.bounds = {0, 600, 300, 200}, .level = 0});
    ASSERT_TRUE(own.has_value());
    ASSERT_TRUE(desk->orderFront(*own));
    ASSERT_TRUE(desk->makeKey(*own));
    ASSERT_TRUE(desk->beginOpenPanel({.allowedTypes = {"image"}}));
    take(EventType::leftMouseDown);
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = {100, 700}}).has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::type, .text = "x"}).has_value());
    RunLoop::main().drain();
    for (const auto& event : std::exchange(events, {})) {
        EXPECT_FALSE(event.window == *own && (event.type == EventType::leftMouseDown || event.type == EventType::keyDown))
            << toText(event.type);
    }
    EXPECT_NE(desk->dump().find("typed \"x\""), std::string::npos);
    // The app going away takes its panel with it.
    ASSERT_TRUE(desk->closeWindowOf(panelTree()["window"].get<desktop::WindowNumber>()));
    EXPECT_EQ(take(EventType::openPanelEnded).size(), 1u);
}

TEST(OpenPanelEntries, ListFoldersAndAllowedFilesInTheLocalesOrder) {
    struct Case {
        const char* locale;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"sv_SE", {"apple 9.png", "Apple 10.jpeg", "folder.png", "Zoo.GIF", "\u00d6l.webp"}},
        {"de_DE", {"apple 9.png", "Apple 10.jpeg", "folder.png", "\u00d6l.webp", "Zoo.GIF"}},
    };
    for (const auto& c : cases) {
        tarnhollow::testing::LocaleScope locale(c.locale);
        tarnhollow::testing::TempDir temp;
        for (const auto& name : c.listed) {
            if (name == "folder.png") {
                fs::create_directories(temp.path() / name);
            } else {
                touch(temp.path() / name);
            }
        }
        for (const char* other : {"notes.txt", ".hidden.png", "noextension"}) touch(temp.path() / other);
        fs::create_symlink(temp.path() / "Zoo.GIF", temp.path() / "link.png");
        std::vector<std::string> names;
        for (const auto& entry : openPanelEntries(temp.path(), desktop::openPanelEndings({"image"}))) {
            if (entry.name != "link.png") names.push_back(entry.name);
        }
        EXPECT_EQ(names, c.listed) << c.locale;
        EXPECT_EQ(openPanelEntries(temp.path(), desktop::openPanelEndings({"image"})).size(), c.listed.size() + 1)
            << "a link to a picture is listed";
        EXPECT_EQ(openPanelEntries(temp.path(), desktop::openPanelEndings({"png"})).size(), 3u)
            << "a png, a folder and the link";
    }
    EXPECT_FALSE(desktop::hasAllowedEnding("x.txt", desktop::openPanelEndings({"nothing-known."})));
}

// The menu bar ---------------------------------------------------------------

class MenuBarTest : public OpenPanelTest {
protected:
    desktop::Menu mainMenu() {
        using namespace desktop::modifierFlag;
        return {{{.title = "Self", .enabled = false, .heading = true},
                 {.title = "About Self", .identifier = "about"},
                 {.title = "Quit Self", .identifier = "terminate:", .keyEquivalent = "q"},
                 {.title = "Edit", .enabled = false, .heading = true},
                 {.title = "Undo", .identifier = "undo:", .keyEquivalent = "z", .enabled = false},
                 {.separator = true},
                 {.title = "Paste", .identifier = "paste:", .keyEquivalent = "v"},
                 {.title = "Window", .enabled = false, .heading = true},
                 {.title = "Close", .identifier = "performClose:", .keyEquivalent = "w"}}};
    }
    std::optional<desktop::OpenMenu> open() { return desk->openMenu(); }
    Point title(const std::string& name) {
        for (const auto& t : desk->menuBarTitles()) {
            if (t.title == name) return {t.frame.midX(), t.frame.midY()};
        }
        ADD_FAILURE() << "no title " << name << "\n" << desk->dump();
        return {};
    }
};

TEST_F(MenuBarTest, TheFrontAppsMenusFollowItsNameAndOpenByClickAndKeys) {
    EXPECT_NE(desk->dump().find("Menu bar: \"Self\", no menus"), std::string::npos) << desk->dump();
    auto id = desk->setMainMenu(mainMenu());
    ASSERT_TRUE(id.has_value());
    EXPECT_NE(desk->dump().find("Menu bar: \"Self\", menus \"Self\" \"Edit\" \"Window\""), std::string::npos)
        << desk->dump();

    // A click on "Edit" opens its items under it; a click on Paste chooses it.
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = title("Edit")}).has_value());
    ASSERT_TRUE(open().has_value());
    EXPECT_EQ(open()->menu.items.size(), 3u);
    EXPECT_FALSE(open()->menu.items[0].enabled) << "Undo shows disabled";
    EXPECT_NE(desk->dump().find("\"Edit\" open"), std::string::npos);
    take(EventType::menuChosen);
    ASSERT_TRUE(desk->chooseMenuItem("Paste").has_value());
    auto chosen = take(EventType::menuChosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].menu, *id);
    EXPECT_EQ(chosen[0].identifier, "paste:");
    EXPECT_EQ(chosen[0].itemIndex, 6);

    // Control-F2 opens the first menu with its first item lit; Right moves
    // to Edit, Return runs what is lit, a disabled item is passed over.
    key(keyCode::functionKeys[1], desktop::modifierFlag::control);
    ASSERT_TRUE(open().has_value());
    EXPECT_EQ(open()->menu.items[0].title, "About Self");
    key(keyCode::rightArrow);
    ASSERT_TRUE(open().has_value());
    EXPECT_EQ(open()->menu.items[*open()->highlighted].title, "Paste");
    key(keyCode::returnKey);
    chosen = take(EventType::menuChosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].identifier, "paste:");

    // Moving over another title with a menu open opens that one; a click
    // on the open title, or Escape, closes it and tells the app nothing.
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = title("Self")}).has_value());
    EXPECT_EQ(open()->menu.items[0].title, "About Self");
    ASSERT_TRUE(desk->input({.kind = Kind::move, .at = title("Window")}).has_value());
    EXPECT_EQ(open()->menu.items[0].title, "Close");
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = title("Window")}).has_value());
    EXPECT_FALSE(open().has_value());
    key(keyCode::functionKeys[1], desktop::modifierFlag::control);
    key(keyCode::escape);
    EXPECT_FALSE(open().has_value());
    EXPECT_TRUE(take(EventType::menuChosen).empty());

    // No main menu: the name alone, and nothing opens.
    ASSERT_TRUE(desk->setMainMenu({}).has_value());
    ASSERT_TRUE(desk->input({.kind = Kind::click, .at = {45, 12}}).has_value());
    EXPECT_FALSE(open().has_value());
    EXPECT_NE(desk->dump().find("Menu bar: \"Self\", no menus"), std::string::npos);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
