// The hover preview card: its caption for each kind of row and for a tab,
// the three tabs of the sketch's strip, and the hint with its identifier.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/ComponentFixture.h"
#include "TarnhollowUI/Sheet/HoverPreviewView.h"

namespace tarnhollow::ui::uitest {
namespace {

// Checks the hover card at two levels: the caption and strip rules are called directly with
// hand-made windows, and whole cards are mounted and searched for identifiers or drawing
// operations. The windows come from this builder, whose values are predictable: tab i has the id
// "t" plus i, the position i + 1 and a site of its own. An expected text such as site1.example/a
// therefore shows which tab was used.
core::WindowItem hoverWindow(int tabs, bool incognito = false, std::int64_t index = 1) {
    core::WindowItem window;
    window.browser = {"com.google.Chrome", "Chrome", "Google Chrome"};
    window.index = index;
    window.incognito = incognito;
    for (int i = 0; i < tabs; ++i) {
        window.tabs.push_back({"t" + std::to_string(i), i + 1, "Tab " + std::to_string(i), "https://www.site" +
                                                                                           std::to_string(i) + ".example/a"});
    }
    return window;
}

TEST(HoverPreviewCaption, NamesTheTabOrTheRow) {
    using Row = core::TargetRow;
    using C = HoverPreviewView::Caption;
    const auto two = hoverWindow(2);
    EXPECT_EQ(HoverPreviewView::caption(Row::browserWindow(two, 1), two.tabs[1]),
              (C{"Tab 1", "site1.example/a", core::Copy::tabOf(2, 2)}));
    // Without a tab the caption is about the window. The middle line is the first tab's host
    // without its path, and the count covers all tabs.
    EXPECT_EQ(HoverPreviewView::caption(Row::browserWindow(two, 1), std::nullopt), (C{"Chrome", "site0.example", "2 tabs"}));
    // Incognito takes the place of the site in the middle line.
    EXPECT_EQ(HoverPreviewView::caption(Row::browserWindow(hoverWindow(1, true), 3), std::nullopt).sub, "Incognito");
    // A second window is told apart by its number, again in place of the site.
    EXPECT_EQ(HoverPreviewView::caption(Row::browserWindow(hoverWindow(1, false, 2), 2), std::nullopt).sub, "Window 2");
    // A window without tabs has no first tab to take a site from; the count must still be written.
    EXPECT_EQ(HoverPreviewView::caption(Row::browserWindow(hoverWindow(0), 1), std::nullopt).count, "0 tabs");
    // For an app the middle line is its window title, or a fixed sentence when it has no windows
    // and no title.
    EXPECT_EQ(HoverPreviewView::caption(Row::app(core::AppItem{"n", "Notes", 0, std::nullopt, 1}), std::nullopt).sub,
              "No open windows");
    EXPECT_EQ(HoverPreviewView::caption(Row::app(core::AppItem{"n", "Notes", 1, std::string("Draft"), 1}), std::nullopt).sub,
              "Draft");
}

TEST(HoverPreviewStrip, ShowsThreeTabsAroundTheShownOne) {
    const auto eight = hoverWindow(8).tabs;
    // Joins the ids with a space after each, the last included, which is why the expected strings
    // end in one.
    auto ids = [](const std::vector<core::TabItem>& tabs) {
        std::string out;
        for (const auto& tab : tabs) out += tab.id + " ";
        return out;
    };
    // The shown tab sits in the middle where it can. At either end the three are shifted inwards
    // instead of cut short: for index 7 of 8 they start at 5, not 6.
    EXPECT_EQ(ids(HoverPreviewView::strip(eight, eight[0])), "t0 t1 t2 ");
    EXPECT_EQ(ids(HoverPreviewView::strip(eight, eight[7])), "t5 t6 t7 ");
    EXPECT_EQ(ids(HoverPreviewView::strip(eight, eight[3])), "t2 t3 t4 ");
    // With no shown tab the strip starts at the first one, and a window with fewer than three tabs
    // gives what it has.
    EXPECT_EQ(ids(HoverPreviewView::strip(eight, std::nullopt)), "t0 t1 t2 ");
    EXPECT_EQ(ids(HoverPreviewView::strip(hoverWindow(2).tabs, std::nullopt)), "t0 t1 ");
}

TEST(HoverPreviewCard, ShowsTheHintOnlyWhenThereIsOne) {
    const auto window = hoverWindow(2);
    const auto row = core::TargetRow::browserWindow(window, 1);
    // The three cards differ in two arguments. A tab with previews on gives the front-only hint,
    // no tab gives none, and a false fourth argument gives the previews-off hint even without a
    // tab.
    Mount with(HoverPreviewView(hoverPreview(row, window.tabs[1], true, true, nullptr)), {370, 330});
    ASSERT_TRUE(with.driver.exists("hover-hint"));
    std::vector<std::string> identifiers;
    for (const auto& node : with.driver.findAll({.where = [](const auto& n) { return !n.identifier.empty(); }})) {
        identifiers.push_back(node.identifier);
    }
    // Comparing the whole list also catches a second node with the same identifier, which exists
    // would not.
    EXPECT_EQ(identifiers, std::vector<std::string>{"hover-hint"}) << "the hint's is the card's one identifier";
    EXPECT_NE(with.driver.element("hover-hint").dump().find(core::Copy::liveViewFrontOnly), std::string::npos);
    Mount without(HoverPreviewView(hoverPreview(row, std::nullopt, true, true, nullptr)), {370, 330});
    EXPECT_FALSE(without.driver.exists("hover-hint"));
    Mount off(HoverPreviewView(hoverPreview(row, std::nullopt, true, false, nullptr)), {370, 330});
    EXPECT_NE(off.driver.element("hover-hint").dump().find(core::Copy::previewsOffHint), std::string::npos);
}

// The sketch's page sits 18 pt under the tab strip and 20 pt in from its
// sides: its letter tile (the only 20-pt square) is placed there.
TEST(HoverPreviewCard, TheSketchPageIsInsetUnderTheStrip) {
    const auto window = hoverWindow(2);
    Mount card(HoverPreviewView(hoverPreview(core::TargetRow::browserWindow(window, 1), std::nullopt, true, true, nullptr)),
               {370, 330});
    // Neither shape has an identifier, so both are recognised in the drawing list: the strip by
    // its exact colour, the tile by its size. The first match in drawing order is kept.
    std::optional<v::Rect> strip, tile;
    for (const auto& op : card.list().ops) {
        if (op.kind != v::DrawOp::Kind::fill) continue;
        // Null when the fill's paint is not a plain colour; such a fill can still be the tile.
        const auto* colour = std::get_if<v::Color>(&op.paint);
        if (!strip && colour && *colour == v::Color::rgb8(241, 242, 244)) strip = op.bounds;
        if (!tile && near(op.bounds.width, 20, 0.5) && near(op.bounds.height, 20, 0.5)) tile = op.bounds;
    }
    // Both must have been found before they are dereferenced below.
    ASSERT_TRUE(strip && tile);
    EXPECT_NEAR(strip->height, 30, 0.5);
    EXPECT_NEAR(tile->x, strip->x + 20, 0.5);
    // With a strip 30 high, the tile's top lies 48 points below the strip's top.
    EXPECT_NEAR(tile->y, strip->maxY() + 18, 0.5);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
