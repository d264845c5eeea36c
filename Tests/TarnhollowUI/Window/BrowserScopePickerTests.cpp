// The tab picker: its search, the per-window All/None rule, which tabs can
// be chosen, adding typed sites and pages (a refused one keeps its text),
// and the footer's count.
#include "TarnhollowUI/Window/BrowserScopePicker.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace views = platform::views;
using core::SavedPage;
using tarnhollow::testing::sheet::tab;
using tarnhollow::testing::sheet::window;

// Records what the tab picker reports through its callbacks, and tests the picker both through its
// static rules and as a mounted view. The rules for choosing and searching are called directly
// with hand-made windows. The mounted tests type and click, then compare the record with the texts
// on screen. A record can also hold a refusal, which plays the part of an owner that turns a page
// down.
struct PickerRecord {
    std::vector<std::string> flipped;
    std::vector<SavedPage> added, removed;
    std::optional<std::string> refuse;
};

// The callbacks hold the record by reference, so it must outlive the picker and any mount made
// from it.
BrowserScopePicker makePicker(PickerRecord& record, std::vector<core::WindowItem> windows,
                              std::set<std::string> selected = {}, std::vector<SavedPage> pages = {}) {
    BrowserScopePicker picker;
    picker.browser = tarnhollow::testing::sheet::chrome;
    picker.windows = std::move(windows);
    picker.selected = std::move(selected);
    picker.pages = std::move(pages);
    picker.onTab = [&record](const std::string& key) { record.flipped.push_back(key); };
    // The refusal is looked up at each call, so a test can set it after mounting. A refused page
    // is not recorded; an empty result means it was accepted.
    picker.onAddPage = [&record](const SavedPage& page) -> std::optional<std::string> {
        if (record.refuse) return record.refuse;
        record.added.push_back(page);
        return std::nullopt;
    };
    picker.onRemovePage = [&record](const SavedPage& page) { record.removed.push_back(page); };
    return picker;
}

TEST(BrowserScopePicker, AllOrNoneFlipsOnlyTheChoosableTabsThatDiffer) {
    const auto w = window("7", {tab("t1"), tab("t2"), tab("blank", "about:blank"),
                                core::TabItem{"h", 4, "Hidden", "", true}});
    // A key joins the window's identifier and the tab's, so equal tab identifiers in two windows
    // stay apart.
    const std::string k1 = w.id() + "/t1", k2 = w.id() + "/t2", kh = w.id() + "/h";
    struct Case {
        std::set<std::string> selected;
        bool allChosen;
        std::vector<std::string> flips;
    };
    // With k1 chosen, the flips are k2 and kh, which completes the selection. With all three
    // chosen, the same three flip back to none. The blank tab is in no list and does not stop
    // allChosen from being true.
    const std::vector<Case> cases{
        {{}, false, {k1, k2, kh}},
        {{k1}, false, {k2, kh}},
        {{k1, k2, kh}, true, {k1, k2, kh}},
    };
    for (const auto& c : cases) {
        const auto toggle = BrowserScopePicker::toggle(w, "", c.selected);
        EXPECT_EQ(toggle.allChosen, c.allChosen);
        EXPECT_EQ(toggle.flips, c.flips);
    }
    EXPECT_FALSE(BrowserScopePicker::choosable(w.tabs[2]));
    // This tab has an empty address and can still be chosen, unlike the about:blank one.
    EXPECT_TRUE(BrowserScopePicker::choosable(w.tabs[3]));
    // No choosable tab: "All", and nothing to flip.
    const auto blank = window("9", {tab("b", "about:blank")});
    // A plain check that every choosable tab is chosen would hold for an empty set, so this case
    // needs its own answer.
    EXPECT_FALSE(BrowserScopePicker::toggle(blank, "", {}).allChosen);
    EXPECT_TRUE(BrowserScopePicker::toggle(blank, "", {}).flips.empty());
}

TEST(BrowserScopePicker, SearchMatchesTitleOrAddressInAnyCase) {
    const auto w = window("7", {tab("t1", "https://docs.Example.com/Guide", "Reading"), tab("t2")});
    // The first query matches only in the address and the second only in the title; an empty query
    // keeps both tabs.
    EXPECT_EQ(BrowserScopePicker::matching(w, "GUIDE").size(), 1u);
    EXPECT_EQ(BrowserScopePicker::matching(w, "reading").size(), 1u);
    EXPECT_EQ(BrowserScopePicker::matching(w, "").size(), 2u);
    EXPECT_TRUE(BrowserScopePicker::matching(w, "nothing").empty());
}

TEST(BrowserScopePicker, SearchFieldFromSevenTabsAndTheFooterCount) {
    PickerRecord record;
    std::vector<core::TabItem> six;
    for (int i = 0; i < 6; ++i) six.push_back(tab("t" + std::to_string(i)));
    {
        WindowMount mount(makePicker(record, {window("7", six)}), {372, 500});
        EXPECT_FALSE(mount.driver.exists("browser-tab-search"));
    }
    // The blank tab is the seventh and brings the search field, so the threshold counts tabs that
    // cannot be chosen too.
    six.push_back(tab("blank", "about:blank"));
    WindowMount mount(makePicker(record, {window("7", six)}, {window("7", six).id() + "/t1"},
                                 {*SavedPage::parse("example.org")}),
                      {372, 500});
    EXPECT_TRUE(mount.driver.exists("browser-tab-search"));
    // Seven tabs and one saved page make 8; the chosen t1 and the page make 2.
    EXPECT_TRUE(says(mount.driver.tree(), "2 of 8 tabs stay open"));
}

TEST(BrowserScopePicker, AddsTypedSitesAndKeepsWhatItCannotAdd) {
    PickerRecord record;
    WindowMount mount(makePicker(record, {}), {372, 400});
    auto& d = mount.driver;
    // No windows: the empty text, no access button without an action.
    EXPECT_TRUE(says(d.tree(), "No readable open tabs"));
    EXPECT_FALSE(says(d.tree(), "Set up browser access"));

    d.click("browser-add-site");
    d.type("nodot");
    d.key(views::Key::returnKey);
    d.settle();
    // No refusal is set, so a call to onAddPage would have left an entry: the picker turned the
    // text down itself.
    EXPECT_TRUE(record.added.empty());
    EXPECT_TRUE(says(d.tree(), BrowserScopePicker::invalidAddress));
    EXPECT_EQ(d.element("browser-add-site").value, "nodot");

    d.key(views::Key::deleteBackward, views::modCommand);
    // Five presses match the five letters of "nodot", so the field is empty before the next
    // address, whatever the press above removed.
    for (int i = 0; i < 5; ++i) d.key(views::Key::deleteBackward);
    d.type("  Docs.Example.COM  ");
    d.key(views::Key::returnKey);
    d.settle();
    ASSERT_EQ(record.added.size(), 1u);
    // The surrounding spaces go, the host is lowered, and the scheme and closing slash are added.
    // A bare host is saved as a whole site.
    EXPECT_EQ(record.added[0].url, "https://docs.example.com/");
    EXPECT_EQ(record.added[0].scope, core::Scope::site);
    EXPECT_EQ(d.element("browser-add-site").value, "");
    EXPECT_FALSE(says(d.tree(), BrowserScopePicker::invalidAddress));

    // A creator that refuses the address: the text stays, with the reason.
    record.refuse = "This reservation is locked.";
    d.type("example.org/page?q=1");
    d.key(views::Key::returnKey);
    d.settle();
    // The count stays at one because the callback returned its reason before recording the page.
    EXPECT_EQ(record.added.size(), 1u);
    EXPECT_EQ(d.element("browser-add-site").value, "example.org/page?q=1");
    EXPECT_TRUE(says(d.tree(), "This reservation is locked."));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
