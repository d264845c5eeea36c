// The menu-bar item: the icon and title of each state, clicks routed to the
// flow or to the menu, and the menu's items chosen on the desktop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <nlohmann/json.hpp>

#include "InterfaceFixture.h"
#include "TarnhollowUI/Panels/StatusItem.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::StatusIcon;
using Phase = core::AppFlow::Phase;
namespace graphics = platform::graphics;

// Whether the icon covers a point (in points from its top-left).
bool inked(const graphics::Image& image, double x, double y) {
    // The image has two pixels to a point, so both coordinates are doubled and then cut to whole
    // pixels: (7.5, 0.9) reads pixel (15, 1). Only alpha above one half counts, so a faint
    // smoothed edge reads as not covered.
    return image.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)).alpha > 0.5;
}

TEST(StatusIconLook, EachStateDrawsItsShapeTitleAndHighlight) {
    struct Case {
        const char* name;
        StatusIcon icon;
        bool rightHalf, leftHalf, mark;  // pie's right and left halves, "!"
        StatusItemLook look;
    };
    // The session's fraction picks the pie: 0 fills neither half, 0.5 only the right one, and 1.3,
    // past the end, is drawn as a full pie. In the look, a title that isn't empty starts with a
    // space to part it from the icon, and the last text is the same title without that space.
    const Case cases[] = {
        {"idle", StatusIcon::idle(false), false, false, false, {"", false, ""}},
        {"idle pressed", StatusIcon::idle(true), false, false, false, {"", true, ""}},
        {"session none", StatusIcon::session(0, "25:00", false), false, false, false, {" 25:00", false, "25:00"}},
        {"session half", StatusIcon::session(0.5, "12:30", true), true, false, false, {" 12:30", true, "12:30"}},
        {"session over", StatusIcon::session(1.3, "0:00", false), true, true, false, {" 0:00", false, "0:00"}},
        {"attention", StatusIcon::attention("3:10", true), false, false, true, {" 3:10", true, "3:10"}},
        {"break", StatusIcon::onBreak("Break 4:59"), false, false, false, {" Break 4:59", false, "Break 4:59"}},
        {"reserved",
         StatusIcon::reserved("Writing 9:00", false),
         false,
         false,
         false,
         {" Writing 9:00", false, "Writing 9:00"}},
    };
    for (const auto& c : cases) {
        const auto image = StatusIconRenderer::image(c.icon);
        EXPECT_TRUE(inked(image, 7.5, 0.9)) << c.name;   // the ring's top
        EXPECT_TRUE(inked(image, 14.1, 7.5)) << c.name;  // its right side
        // The two probes sit 2.5 points either side of the middle column and below the centre,
        // where they hit the pie's halves but miss the "!", so the attention case expects both to
        // be bare.
        EXPECT_EQ(inked(image, 10, 9.5), c.rightHalf) << c.name;
        EXPECT_EQ(inked(image, 5, 9.5), c.leftHalf) << c.name;
        // The centre pixel belongs to the right half of the pie, so a half-full pie covers it just
        // as a full pie or the "!" does.
        EXPECT_EQ(inked(image, 7.5, 7.5), c.rightHalf || c.mark) << c.name;
        EXPECT_EQ(StatusItemLook::of(c.icon), c.look) << c.name;
    }
}

class StatusItemTest : public InterfaceTest {
protected:
    // The flow must be made before the item that is built on it. The two commands only note their
    // names in calls, so a test can choose About or Quit and read afterwards what was asked for.
    StatusItemTest() {
        f.make();
        item = std::make_unique<StatusItemController>(
            f.flow, desk, events,
            StatusCommands{[this] { calls.push_back("about"); }, [this] { calls.push_back("quit"); }});
    }
    // Lists the open menu from top to bottom with "-" for a separator, so one comparison checks
    // both order and grouping. A menu must be open when this is called.
    std::vector<std::string> identifiers() {
        std::vector<std::string> ids;
        const auto open = desk->openMenu();
        for (const auto& entry : open->menu.items) ids.push_back(entry.separator ? "-" : entry.identifier);
        return ids;
    }
    std::unique_ptr<StatusItemController> item;
    std::vector<std::string> calls;
};

TEST_F(StatusItemTest, StandsInTheMenuBarWithItsIdentifierAndRedrawsOnlyOnChange) {
    auto window = info(item->item());
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->bounds.y, 0);
    EXPECT_EQ(window->bounds.height, 24);
    EXPECT_EQ(window->bounds.maxX(), 1920 - 12);  // the first item from the right
    ASSERT_TRUE(item->anchor().has_value());
    // The window's bounds count down from the top of the screen while the anchor counts up from
    // the bottom, so the same place reads as y 0 above and as a top edge at the screen's height
    // here.
    EXPECT_EQ(item->anchor()->maxY(), screenHeight);

    desk->setPermission(::getpid(), desktop::Permission::accessibility, desktop::PermissionState::granted);
    auto tree = nlohmann::json::parse(*desk->readAccessibility(::getpid()));
    EXPECT_EQ(tree["windows"][0]["tree"]["identifier"], "tarnhollow-status-item");
    EXPECT_EQ(tree["windows"][0]["tree"]["label"], "Tarnhollow");

    EXPECT_EQ(item->drawings(), 1u);
    // Nothing has changed since the first drawing, so this render must leave the count at 1.
    // Opening the sheet turns the highlight on, which is a new look and costs exactly one more
    // drawing.
    item->render();
    EXPECT_EQ(item->drawings(), 1u);
    flow().openSheet(core::SheetSource::menuBar);
    settle();
    item->render();
    EXPECT_EQ(item->drawings(), 2u);
    EXPECT_TRUE(item->highlighted());
}

// The flow's clock ticks several times a second; the item is drawn again
// when its countdown's text changes, once a second, with the pie then.
TEST_F(StatusItemTest, ASessionRedrawsTheItemOnlyWhenItsCountdownChanges) {
    f.runSession(1);
    settle();
    ASSERT_EQ(flow().phase(), Phase::session);
    item->render();
    // The counts are taken after a render in the session, so the drawing and the change of width
    // that come with its start are left out of the differences below.
    const auto drawings = item->drawings();
    const auto resizes = item->resizes();
    const auto title = item->title();
    // The set starts with the title already on show, so its size less one is the number of new
    // texts seen in the loop.
    std::set<std::string> titles{title};
    // Twelve quarter-second steps make three seconds. About four renders share each text, and
    // those that find it unchanged must not draw.
    for (int step = 0; step < 12; ++step) {
        f.clock.advance(0.25);
        settle();
        item->render();
        titles.insert(item->title());
    }
    EXPECT_EQ(item->drawings() - drawings, titles.size() - 1) << "one drawing for each new text";
    EXPECT_GE(titles.size(), 3u);
    EXPECT_NE(item->title(), title);
    EXPECT_EQ(item->resizes(), resizes) << "the countdown's digits keep the item's width: nothing points elsewhere";
}

TEST_F(StatusItemTest, LeftClickGoesToTheFlowAndRightClickOpensTheMenu) {
    // The anchor is read again for each click because the item's width follows its title. A left
    // click toggles: the first opens the sheet and the second closes it.
    click(*item->anchor());
    EXPECT_EQ(flow().phase(), Phase::sheet);
    click(*item->anchor());
    EXPECT_EQ(flow().phase(), Phase::idle);

    // From idle, a right click opens the desktop's menu and leaves the flow's phase alone; the
    // flow moves only when an item is chosen, which also closes the menu.
    click(*item->anchor(), true);
    ASSERT_TRUE(desk->openMenu().has_value());
    EXPECT_EQ(flow().phase(), Phase::idle);
    ASSERT_TRUE(desk->chooseMenuItem("menu-settings").has_value());
    settle();
    EXPECT_EQ(flow().phase(), Phase::sheet);
    EXPECT_EQ(flow().page(), core::AppFlow::Page::settings);
    EXPECT_FALSE(item->openMenu().has_value());
}

TEST_F(StatusItemTest, RightClickDuringASessionGoesToTheFlow) {
    f.runSession();
    ASSERT_EQ(flow().phase(), Phase::session);
    // In a session the flow shows a menu of its own, so the same right click sets menuOpen there
    // and the desktop has no menu open.
    click(*item->anchor(), true);
    EXPECT_FALSE(desk->openMenu().has_value());
    EXPECT_TRUE(flow().menuOpen());
}

TEST_F(StatusItemTest, MenuHoldsItsItemsKeysAndIdentifiers) {
    f.updates->service = false;
    click(*item->anchor(), true);
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"menu-open", "reserve-an-app", "-", "menu-about",
                                                       "menu-settings", "-", "menu-quit"}));
    desk->chooseMenuItem("menu-about");
    settle();

    // The service is switched between two openings, and the second menu has the extra item, so the
    // menu's contents follow the service's state at the time of opening.
    f.updates->service = true;
    click(*item->anchor(), true);
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"menu-open", "reserve-an-app", "-", "menu-about",
                                                       "menu-check-for-updates", "menu-settings", "-", "menu-quit"}));
    const auto items = desk->openMenu()->menu.items;
    struct Expected {
        std::size_t index;
        const char* title;
        const char* key;
        std::uint64_t modifiers;
    };
    // The indices count separators, so 2 and 6 are left out of the table. Items without a key
    // still carry Command as their modifier.
    const auto command = desktop::modifierFlag::command, option = desktop::modifierFlag::option;
    for (const auto& e :
         {Expected{0, "Open Tarnhollow", "", command}, Expected{1, "Reserve an app…", "r", command | option},
          Expected{3, "About Tarnhollow", "", command}, Expected{4, "Check for Updates…", "", command},
          Expected{5, "Settings…", ",", command}, Expected{7, "Quit Tarnhollow", "q", command}}) {
        EXPECT_EQ(items[e.index].title, e.title);
        EXPECT_EQ(items[e.index].keyEquivalent, e.key) << e.title;
        EXPECT_EQ(items[e.index].keyModifiers, e.modifiers) << e.title;
    }
    desk->chooseMenuItem("menu-quit");
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"about", "quit"}));

    // Choosing an item closes the menu, so it is opened again for the last choice. The update
    // check goes to the updates service and not through the two commands.
    click(*item->anchor(), true);
    desk->chooseMenuItem("menu-check-for-updates");
    settle();
    EXPECT_EQ(f.updates->calls.back(), "check now");
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
