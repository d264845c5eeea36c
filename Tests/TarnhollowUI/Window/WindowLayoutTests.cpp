// The main window at its default size (1280 × 820) and at its smallest
// (1250 × 720): every control of every page can be brought inside the window
// with the wheel, nothing of the reservation editor's app grid is cut off at
// its column's edge, and its Done is reached by scrolling the editor.
#include <map>
#include <set>

#include "../Schedule/ScheduleFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::WindowPage;

bool windowLayoutControl(const v::AccessibilityNode& node) {
    return (node.traits & (v::traitButton | v::traitTextField | v::traitAdjustable)) != 0 && node.frame.width > 0 &&
           node.frame.height > 0;
}

// The controls never brought wholly inside the window's panes (16 pt in
// from its edges) while the wheel turns down every column of the window.
std::set<std::string> windowLayoutOutOfReach(v::ViewDriver& d, v::Size size, const std::function<void()>& settle) {
    std::map<std::string, bool> reached;
    const v::Rect inside = v::Rect::make(15.5, 15.5, size.width - 31, size.height - 31);
    auto look = [&] {
        const auto tree = d.tree();
        for (const auto* node : v::findAll(tree, {.where = windowLayoutControl})) {
            const auto key = node->role + " '" + node->identifier + "' '" + node->label + "'";
            reached[key] = reached[key] || inside.contains(node->frame);
        }
    };
    look();
    // Every pane is wider than 150 pt, so one column in each is turned.
    for (double x = 75; x < size.width; x += 150) {
        for (int turn = 0; turn < 10; ++turn) {
            d.scroll(v::Point{x, size.height / 2}, v::Point{0, -200});
            settle();
            look();
        }
    }
    std::set<std::string> missed;
    for (const auto& [key, ok] : reached)
        if (!ok) missed.insert(key);
    return missed;
}

struct WindowLayoutPage {
    const char* name;
    WindowPage page;
    bool editor;  // the schedule with a reservation's editor open, its app picker too
};

TEST(WindowLayout, EveryControlOfEveryPageIsReachableAtTheSmallestSize) {
    const v::Size smallest{1250, 720};
    const WindowLayoutPage pages[] = {{"today", WindowPage::today, false},
                                      {"schedule", WindowPage::schedule, false},
                                      {"editor", WindowPage::schedule, true},
                                      {"settings", WindowPage::settings, false},
                                      {"feedback", WindowPage::feedback, false},
                                      {"account", WindowPage::account, false}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.name);
        SchedulePageFixture page(false, 1, smallest);
        page.w.flow->openWindow(c.page);
        page.settle();
        if (c.editor) {
            page.open(page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1).id);
            ASSERT_TRUE(page.host()->editor());
            page.host()->editor()->setAppPickerOpen(true);
            page.settle();
            ASSERT_TRUE(page.d().exists("editor-app-search"));
        }
        const auto missed = windowLayoutOutOfReach(page.d(), smallest, [&] { page.settle(); });
        EXPECT_TRUE(missed.empty()) << [&] {
            std::string all;
            for (const auto& key : missed) all += key + "\n";
            return all;
        }();
    }
}

TEST(WindowLayout, TheEditorsGridFitsItsColumnAndDoneIsReachedByScrolling) {
    SchedulePageFixture page;  // 1280 × 820
    page.open(page.w.reserve("Notes", 10 * 60, 60, core::ExitMode::breaks, 1).id);
    page.host()->editor()->setAppPickerOpen(true);
    page.settle();
    const auto panel = page.d().frame("reservation-editor");
    const auto tiles = page.d().findAll({.where = [](const v::AccessibilityNode& n) {
        return (n.traits & v::traitButton) && n.value.find("icked") != std::string::npos;
    }});
    ASSERT_GE(tiles.size(), 9u) << page.d().dump();
    for (const auto& tile : tiles) {
        EXPECT_GE(tile.frame.minX(), panel.minX() + 16 - 0.5) << tile.label;
        EXPECT_LE(tile.frame.maxX(), panel.maxX() - 16 + 0.5) << tile.label << " is cut off at the column's edge";
    }

    // The form is taller than the window: Done comes into view with the wheel.
    for (int turn = 0; turn < 20 && page.d().frame("editor-done").maxY() > 820 - 16; ++turn) {
        page.d().scroll(v::Point{panel.midX(), panel.midY()}, v::Point{0, -120});
        page.settle();
    }
    EXPECT_LE(page.d().frame("editor-done").maxY(), 820 - 16);
    page.d().click("editor-done");
    page.settle();
    EXPECT_FALSE(page.host()->editor()) << "Done did not close the editor";
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
