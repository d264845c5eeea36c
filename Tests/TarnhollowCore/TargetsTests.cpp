/*
 * Pins the value types behind the list of things to pick, and the builder that turns browser
 * listings and running apps into ordered rows. Listings whose windows were read become one row per
 * window; the others become browser rows, where copies of one browser may merge. Apps follow after
 * the browsers. Row ids carry the kind, bundle id, process id and window id, and the tests compare
 * them literally, so a change of format shows up here.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Fixtures.h"
#include "TarnhollowCore/Domain/Targets.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

TEST(TabItem, DisplayTitleHostAndLockability) {
    struct Case {
        TabItem tab;
        const char* shown;
        const char* host;
        bool lockable;
    };
    for (const auto& c : std::vector<Case>{
             {{"1", 1, "Inbox", "about:blank", false}, "Inbox", "", false},
             {{"1", 1, "", "https://www.example.com/a", false}, "example.com", "example.com", true},
             {{"1", 1, "", "HTTP://news.example.com", false}, "news.example.com", "news.example.com", true},
             {{"1", 1, "", "about:blank", false}, "New tab", "", false},
             {{"1", 1, "", "", true}, "New tab", "", true},
             {{"1", 1, "", "https://wwwx.example.com/", false}, "wwwx.example.com", "wwwx.example.com", true},
             {{"1", 1, "", "file:///tmp/a.html", false}, "New tab", "", false},
             {{"1", 1, "", "chrome://settings", false}, "New tab", "settings", false},
             {{"1", 1, "", "not a url", false}, "New tab", "", false},
         }) {
        EXPECT_EQ(c.tab.displayTitle(), c.shown) << c.tab.url;
        EXPECT_EQ(c.tab.host(), c.host) << c.tab.url;
        EXPECT_EQ(c.tab.isLockable(), c.lockable) << c.tab.url;
    }
}

TEST(TabItem, WithURLRevealsTheAddress) {
    TabItem hidden{"9", 3, "Docs", "", true};
    // Giving the address also clears the hidden flag, while id, index and title carry over. If the
    // flag stayed set, the tab would count as lockable whatever its URL.
    auto revealed = hidden.with("https://example.com/");
    EXPECT_EQ(revealed, (TabItem{"9", 3, "Docs", "https://example.com/", false}));
}

TEST(WindowItem, IdentityActiveTabAndLookup) {
    auto w = WindowItem{chrome(), 512, "17", 1, false, 5, {tab(1, "A"), tab(2, "B"), tab(3, "C")}};
    // The id is built from bundle id, process id and window id, so it does not change when tabs
    // open or the title changes.
    EXPECT_EQ(w.id(), "com.google.Chrome/512/17");
    EXPECT_EQ(w.activeTab()->title, "A");  // index 5 does not exist: the first tab
    w.activeTabIndex = 2;
    EXPECT_EQ(w.activeTab()->title, "B");
    EXPECT_EQ(w.tab("t3")->title, "C");
    // Tab ids are matched with their case: "t3" is found above and "T3" is not.
    EXPECT_FALSE(w.tab("T3"));
    w.tabs.clear();
    // The fallback to the first tab needs a first tab; with none there is no active tab at all.
    EXPECT_FALSE(w.activeTab());
}

TEST(WindowItem, EqualityAndHashCoverTheTabs) {
    auto a = window(chrome(), 1, 1, {tab(1, "A"), tab(2, "B")});
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<WindowItem>{}(a), std::hash<WindowItem>{}(b));
    b.tabs[1].title = "B2";
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general, but this pair must not: it differs only in one
    // tab's title, so the titles have to feed the hash.
    EXPECT_NE(std::hash<WindowItem>{}(a), std::hash<WindowItem>{}(b));
}

TEST(BrowserRef, JSONNeedsAllThreeKeysAndKnowsFirefoxFamily) {
    nlohmann::json json = chrome();
    EXPECT_EQ(json,
              nlohmann::json::parse(R"({"bundleID":"com.google.Chrome","name":"Chrome","fullName":"Google Chrome"})"));
    EXPECT_EQ(json.get<BrowserRef>(), chrome());
    // A missing key throws instead of leaving an empty name, and so does a value of the wrong type
    // in the next line.
    EXPECT_ANY_THROW(nlohmann::json::parse(R"({"bundleID":"a","name":"b"})").get<BrowserRef>());
    EXPECT_ANY_THROW(nlohmann::json::parse(R"({"bundleID":"a","name":"b","fullName":3})").get<BrowserRef>());
    EXPECT_TRUE(firefox().readsByAccessibility());
    // This id begins like the Firefox family's but goes on without a dot, so a plain prefix test
    // on "org.mozilla" would wrongly accept it.
    EXPECT_FALSE((BrowserRef{"org.mozillaX", "", ""}).readsByAccessibility());
}

// Reduces rows to their ids, so that one comparison covers both the number of rows and their
// order.
std::vector<std::string> ids(const std::vector<TargetRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id());
    return out;
}

TEST(CatalogBuilder, WindowRowsCarryTheirLabels) {
    // The listing claims 3 windows but only 2 were read. Numbering and ofCount go by the 2 that
    // have rows.
    auto two = CatalogBuilder::rows({listing(chrome(), 40, BrowserAccess::granted, 3,
                                             {window(chrome(), 40, 1, {tab(1, "Mail")}),
                                              window(chrome(), 40, 2, {tab(1, "A"), tab(2, "B")}, true)})},
                                    {});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(ids(two), (std::vector<std::string>{"w:com.google.Chrome/40/w1", "w:com.google.Chrome/40/w2"}));
    EXPECT_EQ(two[0].meta(), "  Window 1");
    EXPECT_EQ(two[1].meta(), "  Incognito · Window 2");
    EXPECT_EQ(two[0].count(), "1 tab");
    EXPECT_EQ(two[1].count(), "2 tabs");
    EXPECT_EQ(two[0].subtitle(), "Mail");
    EXPECT_EQ(std::get<TargetRow::BrowserWindow>(two[0].value()).ofCount, 2);  // read windows, not windowCount
    EXPECT_EQ(two[0].name(), "Chrome");
    EXPECT_TRUE(two[0].isBrowser());
    EXPECT_EQ(two[0].window(), window(chrome(), 40, 1, {tab(1, "Mail")}));

    // A lone window needs no number, so its meta text is empty. A window without tabs still gets a
    // row, with an empty subtitle and a count of 0 tabs.
    auto one =
        CatalogBuilder::rows({listing(chrome(), 40, BrowserAccess::granted, 1, {window(chrome(), 40, 1, {})})}, {});
    EXPECT_EQ(one[0].meta(), "");
    EXPECT_EQ(one[0].subtitle(), "");
    EXPECT_EQ(one[0].count(), "0 tabs");
    auto private1 = CatalogBuilder::rows(
        {listing(chrome(), 40, BrowserAccess::granted, 1, {window(chrome(), 40, 1, {}, true)})}, {});
    EXPECT_EQ(private1[0].meta(), "  Incognito");
}

TEST(CatalogBuilder, BrowserRowsSubtitles) {
    struct Case {
        BrowserListing listing;
        const char* subtitle;
    };
    // Denied access wins over the count: the first case has 4 windows and still shows the refusal.
    // Otherwise the text is the listing's count, with its own wording for 0 and a singular for 1.
    // These listings hold no read windows, so one browser row stands for the process.
    for (const auto& c : std::vector<Case>{
             {listing(safari(), 9, BrowserAccess::denied, 4), "Not allowed to see tabs"},
             {listing(safari(), 9, BrowserAccess::granted, 2, {}, true), "2 windows"},
             {listing(safari(), 9, BrowserAccess::granted, 0), "No open windows"},
             {listing(safari(), 9, BrowserAccess::notDetermined, 1), "1 window"},
         }) {
        auto rows = CatalogBuilder::rows({c.listing}, {});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id(), "b:com.apple.Safari/9");
        EXPECT_EQ(rows[0].subtitle(), c.subtitle);
        EXPECT_EQ(rows[0].meta(), "");
        EXPECT_EQ(rows[0].count(), "");
        EXPECT_FALSE(rows[0].window());
    }
}

TEST(CatalogBuilder, CopiesThatCannotBeListedShareOneRow) {
    // Two processes of one browser give a single row, which keeps the id of the first, process 9.
    auto denied = CatalogBuilder::rows(
        {listing(safari(), 9, BrowserAccess::denied, 1), listing(safari(), 11, BrowserAccess::denied, 2)}, {});
    ASSERT_EQ(denied.size(), 1u);
    EXPECT_EQ(denied[0].id(), "b:com.apple.Safari/9");
    EXPECT_EQ(denied[0].subtitle(), "Not allowed to see tabs");

    auto undetermined = CatalogBuilder::rows({listing(chrome(), 1, BrowserAccess::notDetermined, 1),
                                              listing(chrome(), 2, BrowserAccess::granted, 2, {}, true)},
                                             {});
    ASSERT_EQ(undetermined.size(), 1u);
    const auto& merged = std::get<TargetRow::Browser>(undetermined[0].value()).listing;
    // The merged listing keeps the first copy's process and access, adds the counts (1 + 2 = 3)
    // and has the last flag set because the second copy had it.
    EXPECT_EQ(merged, listing(chrome(), 1, BrowserAccess::notDetermined, 3, {}, true));
    EXPECT_EQ(undetermined[0].subtitle(), "3 windows");
}

TEST(CatalogBuilder, OrderBrowsersFirstAndBrowsersNeverAsApps) {
    // Chrome runs twice here: process 1 has a read window and gets a window row, process 3 is
    // denied and gets its own browser row after Safari. Chrome also comes in as an app and is
    // dropped there, since it would otherwise be listed twice.
    auto rows = CatalogBuilder::rows(
        {listing(chrome(), 1, BrowserAccess::granted, 1, {window(chrome(), 1, 1, {tab(1, "A")})}),
         listing(safari(), 2, BrowserAccess::denied, 1), listing(chrome(), 3, BrowserAccess::denied, 1)},
        {app("com.apple.Notes", "Notes", 1), app("com.google.Chrome", "Chrome"), app("com.apple.mail", "Mail", 2, "")});
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"w:com.google.Chrome/1/w1", "b:com.apple.Safari/2",
                                                   "b:com.google.Chrome/3", "a:com.apple.Notes", "a:com.apple.mail"}));
    EXPECT_EQ(rows[3].subtitle(), "1 window");
    EXPECT_EQ(rows[4].subtitle(), "");  // an empty window title is still a title
    EXPECT_FALSE(rows[3].browser());
    EXPECT_EQ(rows[3].bundleID(), "com.apple.Notes");
}

TEST(TargetRow, HashSeparatesCasesAndValues) {
    auto windowRow = TargetRow::browserWindow(window(chrome(), 1, 1, {tab(1, "A")}), 1);
    // The two window rows differ only in ofCount and both stay; the two equal app rows collapse
    // into one, which makes 3 of the 4.
    std::unordered_set<TargetRow> rows{windowRow, TargetRow::browserWindow(window(chrome(), 1, 1, {tab(1, "A")}), 2),
                                       TargetRow::app(app("x", "X")), TargetRow::app(app("x", "X"))};
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.contains(windowRow));
}

}  // namespace
