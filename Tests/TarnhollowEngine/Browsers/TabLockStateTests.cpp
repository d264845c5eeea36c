/*
 * Checks the rules that decide whether an address belongs to a locked tab, and the state changes
 * that follow from what the browser shows. Tables cover scope matching and address splitting. The
 * other tests take a lock through its life: started from opened tabs and pages, landed, written
 * back, reopened and stripped of its ids. Times are plain arguments, so limits are tested on both
 * sides without waiting.
 */
#include <gtest/gtest.h>

#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::secondsToNanos;

TEST(TabLockStateTests, InScopeTable) {
    // An address is in scope when it matches the prefix or one of the entries in also.
    struct Case {
        const char* address;
        const char* prefix;
        std::vector<std::string> also;
        bool inScope;
    };
    const Case cases[] = {
        {"HTTPS://Example.com/Docs/Page", "https://example.com/docs/", {}, true},
        {"https://example.com/docsmore", "https://example.com/docs", {}, true},
        {"https://www.example.com/any", "https://example.com/", {}, true},
        {"http://www.example.com/any", "https://example.com/", {}, true},
        {"https://example.com", "https://example.com/", {}, true},
        {"https://example.com:8080/", "https://example.com/", {}, false},
        {"https://example.community/", "https://example.com/", {}, false},
        {"https://example.com/", "https://www.example.com/", {}, true},
        {"https://www.example.com/docs/a", "https://example.com/docs/", {}, false},
        {"https://example.com/", "", {}, false},
        {"https://other.org/deep/page", "https://example.com/", {"https://other.org/"}, true},
        {"about:blank", "https://example.com/", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabLockState::inScope(c.address, c.prefix, c.also), c.inScope) << c.address << " in " << c.prefix;
    }
}

TEST(TabLockStateTests, SiteAndWebPartsTable) {
    struct Case {
        const char* url;
        std::optional<std::string> site;
        std::optional<std::string> host;
        std::string rest;
    };
    const Case cases[] = {
        {"HTTPS://WWW.Example.COM:8443/Path?q#f", "example.com:8443", "www.example.com:8443", "/path?q#f"},
        {"http://example.com", "example.com", "example.com", ""},
        {"https://user@host.org?x", "user@host.org", "user@host.org", "?x"},
        {"https:///nohost", std::nullopt, "", "/nohost"},
        {"about:blank", std::nullopt, std::nullopt, ""},
        {"file:///tmp/a.html", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabLockState::site(c.url), c.site) << c.url;
        const auto parts = TabLockState::webParts(c.url);
        // Turns missing parts into an empty option, so one comparison covers both the missing and
        // the present host.
        EXPECT_EQ(parts ? std::optional(parts->host) : std::nullopt, c.host) << c.url;
        if (parts) {
            EXPECT_EQ(parts->rest, c.rest) << c.url;
        }
    }
}

TEST(TabLockStateTests, LandingOutcomesAtTheirLimits) {
    // Opened at 100 s, so the times in the table are 100 plus the time waited.
    const Landing landing{"https://example.com/start#top", StartPage::Scope::site, secondsToNanos(100)};
    const std::string prefix = "https://example.com/start";
    using K = Landing::Outcome::Kind;
    struct Case {
        const char* address;
        double at;
        Landing::Outcome outcome;
    };
    // The start page itself, compared without case or fragment, waits 2.9 s and is done at 3. A
    // blank page waits 9.9 s and is done at 10. Another page under the prefix is done at once, and
    // another site gives its root address, without path or query.
    const Case cases[] = {
        {"HTTPS://example.com/START", 102.9, {K::waiting, {}}},
        {"https://example.com/start", 103.0, {K::done, {}}},
        {"about:blank", 109.9, {K::waiting, {}}},
        {"about:blank", 110.0, {K::done, {}}},
        {"https://example.com/start/next", 100.5, {K::done, {}}},
        {"https://login.other.org/form?x=1", 101, {K::elsewhere, "https://login.other.org/"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(landing.outcome(c.address, prefix, secondsToNanos(c.at)), c.outcome) << c.address << " at " << c.at;
    }

    LockedTab tab{.id = "t", .prefix = prefix, .fallback = "https://example.com/start"};
    tab.landing.pending = landing;
    // The returned tab has no pending landing. It records the root of the new site as landed and
    // the full address as its fallback, while its prefix stays as it was.
    const auto moved = tab.landed("https://login.other.org/form", secondsToNanos(101));
    EXPECT_FALSE(moved.landing.pending);
    EXPECT_EQ(moved.landing.landed, "https://login.other.org/");
    EXPECT_EQ(moved.fallback, "https://login.other.org/form");
    EXPECT_EQ(moved.prefix, prefix);
}

TEST(TabLockStateTests, LockedListsTheFrontOnceAndLandReportsChanges) {
    TabLockState lock{.tabs = {{.id = "a"}, {.id = "b"}, {.id = "c"}}, .front = "b"};
    auto ids = [](const std::vector<LockedTab>& tabs) {
        std::vector<std::string> result;
        for (const auto& tab : tabs) result.push_back(tab.id);
        return result;
    };
    // The front tab moves to the head and is not repeated; the others keep their order.
    EXPECT_EQ(ids(lock.locked()), (std::vector<std::string>{"b", "a", "c"}));
    // A front that names no tab is passed over, leaving the plain list order.
    lock.front = "gone";
    EXPECT_EQ(ids(lock.locked()), (std::vector<std::string>{"a", "b", "c"}));

    LockedTab landed{.id = "c", .fallback = "https://x.org/"};
    landed.landing.landed = "https://x.org/";
    // Tabs are replaced by id. Here "c", whose landing changed, is reported; "a", with only a new
    // title, is stored but not reported; and the unknown "zz" is not added.
    EXPECT_EQ(ids(lock.land({landed, {.id = "zz"}, {.id = "a", .title = "A"}})), (std::vector<std::string>{"c"}));
    EXPECT_EQ(lock.tabs[0].title, "A");
    EXPECT_EQ(lock.tabs[2], landed);
}

TEST(TabLockStateTests, StartingPairsOpenedTabsWithPages) {
    // Three tabs meet two pages. The blank "t3" has no page and does not become a locked tab.
    const std::vector<TabLockState::Opened> opened = {
        {"t1", "https://docs.example.com/a#intro"}, {"t2", "https://mail.example.net/"}, {"t3", "about:blank"}};
    const std::vector<StartPage> pages = {
        {"https://docs.example.com/a", "https://docs.example.com/", StartPage::Scope::site, "Docs"},
        {"https://mail.example.net/", "https://mail.example.net/", std::nullopt, std::nullopt}};
    const auto lock = TabLockState::starting("w9", opened, pages, secondsToNanos(5));
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->window, "w9");
    EXPECT_EQ(lock->front, "t1");
    ASSERT_EQ(lock->tabs.size(), 2U);
    // The fallback is the address the tab really opened, fragment included, while the pending
    // landing below holds the page's own address.
    EXPECT_EQ(lock->tabs[0].fallback, "https://docs.example.com/a#intro");
    EXPECT_EQ(lock->tabs[0].landing.pending,
              (Landing{"https://docs.example.com/a", StartPage::Scope::site, secondsToNanos(5)}));
    EXPECT_EQ(lock->tabs[0].landing.name, "Docs");
    EXPECT_FALSE(lock->tabs[1].landing.pending);  // no scope: held from the first moment

    // Without pages, each tab's own address becomes its prefix, less the fragment: "#intro" is
    // gone from the first.
    const auto plain = TabLockState::starting("w9", {opened[0], opened[1]}, {}, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->tabs[0].prefix, "https://docs.example.com/a");
    EXPECT_EQ(plain->tabs[1].prefix, "https://mail.example.net/");

    // The page's address lies outside its own prefix. That refuses the whole start, and the error
    // carries both addresses.
    const std::vector<StartPage> wrong = {{"https://a.org/", "https://b.org/", std::nullopt, std::nullopt}};
    EXPECT_EQ(TabLockState::starting("w", {{"t", "https://a.org/"}}, wrong, 0).error(),
              (TabLockState::PageOutsideItsPrefix{"https://a.org/", "https://b.org/"}));
}

TEST(TabLockStateTests, WriteBacksFollowTheBrowser) {
    // One lock runs through all the steps below, so each expectation depends on the calls before
    // it.
    TabLockState lock{.window = "w", .front = "a"};
    lock.tabs = {{.id = "a", .prefix = "https://a.com/", .fallback = "https://a.com/1"},
                 {.id = "b", .prefix = "https://b.com/", .fallback = "https://b.com/1"},
                 {.id = "c", .prefix = "https://c.com/", .fallback = "https://c.com/1"}};
    // Set here so that the end of the test can show that forgetIDs keeps the known tabs but clears
    // the blank times.
    lock.knownTabs = {"x"};
    lock.blankSince["z"] = 1;

    lock.noteInScope({{"a", "https://a.com/2"}, {"b", "https://b.com/2"}});
    EXPECT_EQ(lock.tabs[0].fallback, "https://a.com/1");  // the front tab is not written here
    EXPECT_EQ(lock.tabs[1].fallback, "https://b.com/2");
    EXPECT_EQ(lock.others().size(), 2U);

    lock.setTab("b");  // another locked tab: only the front moves
    EXPECT_EQ(lock.front, "b");
    EXPECT_EQ(lock.tabs[1].id, "b");
    lock.setTab("b2");  // unknown: the front tab was renamed
    EXPECT_EQ(lock.tabs[1].id, "b2");
    EXPECT_EQ(lock.front, "b2");

    // The page followed is recorded without its query, while the fallback takes the full address.
    // An id that is not locked changes nothing and gives false.
    EXPECT_TRUE(lock.follow("c", "https://c.com/login", "https://c.com/login?n=1"));
    EXPECT_EQ(lock.tabs[2].landing.followed, "https://c.com/login");
    EXPECT_EQ(lock.tabs[2].fallback, "https://c.com/login?n=1");
    EXPECT_FALSE(lock.follow("nope", "p", "a"));

    // Opened at 0, so that the new time shows. Reopening restarts the clock of a pending landing,
    // and its waiting limits then count from 7 s.
    lock.tabs[1].landing.pending = Landing{"https://b.com/", StartPage::Scope::page, 0};
    lock.reopened(secondsToNanos(7));
    EXPECT_EQ(lock.tabs[1].landing.pending->opened, secondsToNanos(7));

    // Only the front tab survives, with its id emptied, so "b2" moves from index 1 to 0 and is
    // recognised by its prefix. Window and front are emptied as well.
    lock.forgetIDs();
    ASSERT_EQ(lock.tabs.size(), 1U);
    EXPECT_EQ(lock.tabs[0].id, "");
    EXPECT_EQ(lock.tabs[0].prefix, "https://b.com/");
    EXPECT_EQ(lock.window, "");
    EXPECT_EQ(lock.front, "");
    EXPECT_TRUE(lock.blankSince.empty());
    EXPECT_EQ(lock.knownTabs, std::set<std::string>{"x"});
}

TEST(TabLockStateTests, SafariPageOfAStartPage) {
    const StartPage scoped{"https://a.com/x", "https://a.com/", StartPage::Scope::site, "A"};
    const auto page = safariPage(scoped, secondsToNanos(3));
    EXPECT_EQ(page.prefix, "https://a.com/");
    EXPECT_EQ(page.lastGood, "https://a.com/x");
    EXPECT_EQ(page.landing.pending, (Landing{"https://a.com/x", StartPage::Scope::site, secondsToNanos(3)}));
    EXPECT_EQ(page.landing.name, "A");
    // Without a scope there is no landing to wait for, just as for the tabs of a lock.
    EXPECT_FALSE(safariPage({"https://a.com/x", "https://a.com/x", std::nullopt, std::nullopt}, 0).landing.pending);
}

}  // namespace
}  // namespace tarnhollow::engine
