#include <gtest/gtest.h>

#include "TarnhollowEngine/Browsers/TabLockState.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::secondsToNanos;

TEST(TabLockStateTests, InScopeTable) {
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

TEST(TabLockStateTests, LandingOutcomesAtTheirLimits) {
    const Landing landing{"https://example.com/start#top", StartPage::Scope::site, secondsToNanos(100)};
    const std::string prefix = "https://example.com/start";
    using K = Landing::Outcome::Kind;
    struct Case {
        const char* address;
        double at;
        Landing::Outcome outcome;
    };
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
    EXPECT_EQ(ids(lock.locked()), (std::vector<std::string>{"b", "a", "c"}));
    lock.front = "gone";
    EXPECT_EQ(ids(lock.locked()), (std::vector<std::string>{"a", "b", "c"}));

    LockedTab landed{.id = "c", .fallback = "https://x.org/"};
    landed.landing.landed = "https://x.org/";
    EXPECT_EQ(ids(lock.land({landed, {.id = "zz"}, {.id = "a", .title = "A"}})), (std::vector<std::string>{"c"}));
    EXPECT_EQ(lock.tabs[0].title, "A");
    EXPECT_EQ(lock.tabs[2], landed);
}

}  // namespace
}  // namespace tarnhollow::engine
