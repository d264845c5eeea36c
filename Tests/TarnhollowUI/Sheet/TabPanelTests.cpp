// The tab panel over the real flow: the texts of the whole choice and when
// the filter shows, the browser notes, which tabs count as web pages, and a
// person keeping single tabs, then the whole window, then closing.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/StartSheetFixtures.h"
#include "TarnhollowUI/Sheet/SheetViewFixture.h"
#include "TarnhollowUI/Sheet/TabPanelView.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace PanelCopy = core::Copy;

// A Chrome window row whose tabs are t0, t1 and so on. Only their number matters to the texts, so
// titles and addresses are alike.
core::TargetRow panelWindowRow(int tabs) {
    core::WindowItem window;
    window.browser = {"com.google.Chrome", "Chrome", "Google Chrome"};
    for (int i = 0; i < tabs; ++i) window.tabs.push_back({"t" + std::to_string(i), i, "T", "https://a.example/"});
    return core::TargetRow::browserWindow(window, 1);
}

// A window row words its choice by its number of tabs, with a form of its own for one. A browser
// row names the browser instead, and a missing row is treated as a browser without a name, which
// leaves the two spaces in the last text.
TEST(TabPanelTexts, WholeChoiceAndFilterFollowTheCursorRow) {
    const auto one = panelWindowRow(1), six = panelWindowRow(6), seven = panelWindowRow(7);
    const auto browser = core::TargetRow::browser(core::BrowserListing{{"org.mozilla.firefox", "Firefox", "Firefox"}});
    EXPECT_EQ(TabPanelView::wholeTitle(one), PanelCopy::wholeWindow);
    EXPECT_EQ(TabPanelView::wholeDetail(one), "This tab, and any new ones you open");
    EXPECT_EQ(TabPanelView::wholeDetail(seven), "All 7 tabs, and any new ones you open");
    EXPECT_EQ(TabPanelView::wholeTitle(browser), PanelCopy::wholeApp);
    EXPECT_EQ(TabPanelView::wholeDetail(browser), "Every Firefox window, as it is");
    EXPECT_EQ(TabPanelView::wholeTitle(std::nullopt), PanelCopy::wholeApp);
    EXPECT_EQ(TabPanelView::wholeDetail(std::nullopt), "Every  window, as it is");

    // The filter shows from seven tabs on, or whenever it holds text. The second rule keeps a
    // filter in reach, so that it can be cleared, even when the row has a single tab.
    EXPECT_FALSE(TabPanelView::showsFilter(six, ""));
    EXPECT_TRUE(TabPanelView::showsFilter(seven, ""));
    EXPECT_TRUE(TabPanelView::showsFilter(one, "x"));
    EXPECT_FALSE(TabPanelView::showsFilter(std::nullopt, ""));
    // Each row counts 52 points. No tabs still get the height of one row, six get 6 * 52 = 312,
    // and nine would need 468 but stop at 338, which is six and a half rows.
    EXPECT_DOUBLE_EQ(TabList::maxHeight(0), 52);
    EXPECT_DOUBLE_EQ(TabList::maxHeight(6), 312);
    EXPECT_DOUBLE_EQ(TabList::maxHeight(9), 338);
}

TEST(TabPanelTexts, NotesAndWebPages) {
    const core::BrowserRef firefox{"org.mozilla.firefox", "Firefox", "Firefox"};
    const core::BrowserRef brave{"com.brave.Browser", "Brave", "Brave"};
    EXPECT_EQ(TabList::browserNote(firefox), PanelCopy::frontAddressOnly("Firefox"));
    EXPECT_EQ(TabList::browserNote(brave), PanelCopy::separateApp("Brave"));
    EXPECT_EQ(TabList::browserNote(core::BrowserRef{"com.google.Chrome", "Chrome", "Chrome"}), std::nullopt);
    EXPECT_EQ(TabList::browserNote(core::BrowserRef{"com.apple.Safari", "Safari", "Safari"}), std::nullopt);
    EXPECT_EQ(TabList::browserNote(std::nullopt), std::nullopt);
    // The scheme decides, in upper or lower case, and only http and https count. A hidden tab
    // counts whatever its address says: about:blank is a web page when hidden and not otherwise.
    const struct {
        std::string url;
        bool hidden, web;
    } cases[] = {{"https://a.example/", false, true}, {"HTTP://a.example/", false, true},
                 {"about:blank", false, false},      {"file:///tmp/x", false, false},
                 {"about:blank", true, true},        {"chrome://settings", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TabList::isWebPage(core::TabItem{"x", 0, "T", c.url, c.hidden}), c.web) << c.url;
    }
}

// The base scene has opened the sheet by the time this constructor runs, so the panel can be
// toggled on the Chrome window. Only the panel is then mounted, without the sheet around it, on
// the same model and geometry.
struct PanelScene : SheetScene {
    PanelScene() {
        sheet().togglePanel(SheetScene::chrome7);
        mount(TabPanelView(shared(), geometry), {TabPanelView::width, 700});
        finish();
    }
};

TEST(TabPanel, APersonKeepsTabsThenTheWholeWindowThenCloses) {
    PanelScene s;
    ASSERT_TRUE(s.has("tab-panel")) << s.text();
    EXPECT_TRUE(s.has("tab-t1"));
    EXPECT_TRUE(s.has("tab-t2"));
    EXPECT_FALSE(s.has("tab-filter"));
    EXPECT_FALSE(s.has("allow-tabs"));
    EXPECT_TRUE(s.shows("Nothing from this window yet"));
    // The choice of the whole window reports its position under a key of its own beside the tabs'
    // identifiers, so a tab must not be called "whole".
    for (const auto& key : {"whole", "t1", "t2"}) EXPECT_TRUE(s.geometry->tabTops().contains(key)) << key;

    s.click("tab-t1");
    s.finish();
    EXPECT_TRUE(s.sheet().isChosen("t1"));
    EXPECT_NE(s.driver->element("tab-t1").traits & v::traitSelected, 0u);
    EXPECT_TRUE(s.shows("Keeping 1 tab"));
    EXPECT_TRUE(s.shows("1 selected"));

    // Choosing the whole window after a single tab changes the summary from one kept tab to the
    // whole window.
    s.click("whole-app");
    s.finish();
    EXPECT_TRUE(s.sheet().cursorWhole());
    EXPECT_TRUE(s.shows("Keeping the whole window"));
    EXPECT_TRUE(s.shows(std::string(PanelCopy::allIncluded)));

    // Done only closes the panel. The choice was made with each click, so the pick outlives it.
    s.click("tabs-done");
    EXPECT_FALSE(s.sheet().panelOpen());
    EXPECT_TRUE(s.sheet().isPicked(SheetScene::chrome7));
}

TEST(TabPanel, HoveringATabAsksForItsPreview) {
    PanelScene s;
    s.driver->hover("tab-t2");
    s.redraw();
    s.advance(1);
    ASSERT_TRUE(s.sheet().hover().has_value());
    // The hover is marked as lying in the panel and carries the tab's identifier, which tells it
    // from a hover over a row of the list.
    EXPECT_TRUE(s.sheet().hover()->inPanel);
    EXPECT_EQ(s.sheet().hover()->tabID, std::optional<std::string>("t2"));
}

// Firefox's note stands above its tabs: every row is clear of it and takes
// a click.
TEST(TabPanel, FirefoxsNoteStandsAboveItsRows) {
    namespace fixture = tarnhollow::testing::sheet;
    SheetScene s;
    const core::BrowserRef firefox{"org.mozilla.firefox", "Firefox", "Firefox"};
    // The scene has already opened the sheet, and its rows are read from the catalogue at opening.
    // The sheet is therefore closed, the browser added and the sheet opened again, or the Firefox
    // window would have no row.
    s.f.flow->closeSheet();
    s.f.catalog->catalog.browsers.push_back(core::BrowserListing{
        firefox,
        400,
        core::BrowserAccess::granted,
        1,
        {fixture::window("5", {fixture::tab("f1"), fixture::tab("f2"), fixture::tab("f3")}, 1, 400, firefox)},
        false});
    s.f.openSheet();
    // The row's identifier is made of the bundle identifier, the 400 given to the listing and its
    // window, and the window's own "5". Changing one of them above means changing it here.
    s.sheet().togglePanel("w:org.mozilla.firefox/400/5");
    s.mount(TabPanelView(s.shared(), s.geometry), {TabPanelView::width, 700});
    s.finish();

    // The note is found by its words, and its bottom edge is the line that each row has to stay
    // below.
    const auto note = s.driver->element(v::ElementQuery{.label = PanelCopy::frontAddressOnly("Firefox")});
    for (const auto& id : {"tab-f1", "tab-f2", "tab-f3"}) {
        const auto row = s.driver->frame(id);
        EXPECT_GE(row.minY(), note.frame.maxY()) << id;
        EXPECT_LE(row.maxY(), s.driver->frame("tab-panel").maxY()) << id;
    }
    // The click goes to a point and not to an identifier, so anything lying over the row would
    // take it and fail the test.
    s.driver->click(s.driver->frame("tab-f2").center());
    s.redraw();
    EXPECT_TRUE(s.sheet().isChosen("f2"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
