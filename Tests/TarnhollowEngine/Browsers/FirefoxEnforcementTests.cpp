#include <gtest/gtest.h>

#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowEngine/Browsers/FirefoxEnforcement.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::secondsToNanos;
using F = FirefoxAction;
using FirefoxActions = std::vector<FirefoxAction>;
using Strings = std::vector<std::string>;
namespace fe = firefox_enforcement;

const LockMoment lockNow = secondsToNanos(1000);

FirefoxSnapshot::Window firefoxWindow(std::string id, std::vector<std::string> tabs, std::string selected,
                                      std::string url, bool minimized = false) {
    FirefoxSnapshot::Window result{
        .id = std::move(id), .minimized = minimized, .url = std::move(url), .frame = Rect{0, 0, 900, 700}};
    for (auto& tab : tabs) result.tabs.push_back({std::move(tab), ""});
    if (!selected.empty()) result.selected = std::move(selected);
    return result;
}

LockedTab lockedTab(std::string id, std::string prefix) {
    return {.id = std::move(id), .prefix = prefix, .fallback = prefix};
}

// Window "ff1" holds locked tabs "t1" (a.com, the front) and "t2" (b.org).
FirefoxSession firefoxLock() {
    FirefoxSession session;
    session.locks.push_back({.window = "ff1",
                             .tabs = {lockedTab("t1", "https://a.com/"), lockedTab("t2", "https://b.org/")},
                             .front = "t1"});
    return session;
}

TEST(FirefoxEnforcementTests, CurrentTabRules) {
    struct Case {
        const char* name;
        FirefoxSnapshot::Window w;
        FirefoxActions actions;
        LockVerdict verdict;
        std::string tab;
        std::optional<std::string> bounced;
    };
    const Case cases[] = {
        {"steady",
         firefoxWindow("ff1", {"t1", "t2"}, "t1", "https://a.com/x"),
         {},
         LockVerdict::ok("https://a.com/x"),
         "t1",
         {}},
        {"other locked tab",
         firefoxWindow("ff1", {"t1", "t2"}, "t2", "https://b.org/"),
         {},
         LockVerdict::ok("https://b.org/"),
         "t2",
         {}},
        {"wandered off",
         firefoxWindow("ff1", {"t1", "t2"}, "t2", "https://evil.com/"),
         {{F::SendBack{"ff1", "t2", "https://b.org/", {}, "https://b.org/"}}},
         LockVerdict::reset("https://evil.com/"),
         "t2",
         "https://evil.com/"},
        {"new tab elsewhere",
         firefoxWindow("ff1", {"t1", "t2", "n1"}, "n1", "https://evil.com/"),
         {{F::Select{"ff1", "t1"}}},
         LockVerdict::switchedBack(),
         "t1",
         "https://evil.com/"},
        {"new tab in scope",
         firefoxWindow("ff1", {"t1", "t2", "n1"}, "n1", "https://b.org/more"),
         {},
         LockVerdict::ok("https://b.org/more"),
         "t1",
         {}},
        {"front elsewhere",
         firefoxWindow("ff1", {"t2", "n1"}, "n1", "https://evil.com/"),
         {{F::Select{"ff1", "t2"}}},
         LockVerdict::switchedBack(),
         "t2",
         "https://evil.com/"},
    };
    for (const auto& c : cases) {
        const auto plan = fe::plan({{c.w}}, firefoxLock(), true, lockNow);
        EXPECT_EQ(plan.actions, c.actions) << c.name;
        ASSERT_EQ(plan.locks.size(), 1u);
        EXPECT_EQ(plan.locks[0].verdict, c.verdict) << c.name;
        EXPECT_EQ(plan.locks[0].tab, c.tab) << c.name;
        EXPECT_EQ(plan.locks[0].bounced, c.bounced) << c.name;
        EXPECT_FALSE(plan.opened);
    }
}

TEST(FirefoxEnforcementTests, PendingLandingIsNotSentBack) {
    auto session = firefoxLock();
    session.locks[0].tabs[0].landing.pending = Landing{"https://a.com/", StartPage::Scope::page, lockNow};
    const FirefoxSnapshot snapshot{{firefoxWindow("ff1", {"t1"}, "t1", "about:blank")}};
    EXPECT_TRUE(fe::plan(snapshot, session, true, lockNow + secondsToNanos(9)).actions.empty());
    const auto late = fe::plan(snapshot, session, true, lockNow + secondsToNanos(10));
    EXPECT_EQ(late.actions, (FirefoxActions{{F::SendBack{"ff1", "t1", "https://a.com/", {}, "https://a.com/"}}}));
    ASSERT_TRUE(late.locks[0].landed);
    EXPECT_FALSE(late.locks[0].landed->landing.pending);
}

TEST(FirefoxEnforcementTests, OtherWindowsMinimizedExceptPopUpsAndResting) {
    auto session = firefoxLock();
    session.resting = {"ff4"};
    auto popup = firefoxWindow("ff3", {"p"}, "p", "https://pay.io/");
    popup.popup = true;
    const FirefoxSnapshot snapshot{{firefoxWindow("ff1", {"t1"}, "t1", "https://a.com/", true),
                                    firefoxWindow("ff2", {"u"}, "u", "https://c.net/"), popup,
                                    firefoxWindow("ff4", {"r"}, "r", "https://c.net/"),
                                    firefoxWindow("ff5", {"m"}, "m", "https://c.net/", true)}};
    const auto plan = fe::plan(snapshot, session, true, lockNow);
    EXPECT_EQ(plan.actions, (FirefoxActions{F::minimize("ff2"), F::unminimize("ff1")}));
    EXPECT_EQ(plan.minimized, (Strings{"ff2"}));
    EXPECT_EQ(plan.front, "ff2");
    EXPECT_EQ(plan.seen, (std::set<std::string>{"ff1", "ff2", "ff3", "ff4", "ff5"}));
}

TEST(FirefoxEnforcementTests, DialogWindowIsLeftAlone) {
    auto dialog = firefoxWindow("ff1", {"t1"}, "t1", "https://evil.com/", true);
    dialog.dialog = true;
    const auto plan = fe::plan({{dialog}}, firefoxLock(), true, lockNow);
    EXPECT_EQ(plan.actions, (FirefoxActions{F::unminimize("ff1")}));
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok(""));
    EXPECT_EQ(plan.locks[0].tab, "t1");
}

TEST(FirefoxEnforcementTests, NewWindowsJoinAWholeWindowInFront) {
    FirefoxSession session;
    session.whole = {{"ffW", "https://home.org/"}};
    session.lastFront = "ffW";
    const FirefoxSnapshot snapshot{{firefoxWindow("ffP", {"p"}, "p", "https://pay.io/"),
                                    firefoxWindow("ffW", {"w"}, "w", "https://home.org/a", true)}};
    session.seen = {"ffW"};
    const auto adopted = fe::plan(snapshot, session, true, lockNow);
    EXPECT_EQ(adopted.adoptedWindows, (Strings{"ffP"}));
    EXPECT_EQ(adopted.whole.at("ffP").url, "https://pay.io/");
    EXPECT_EQ(adopted.whole.at("ffW").url, "https://home.org/a");
    EXPECT_EQ(adopted.actions, (FirefoxActions{F::unminimize("ffW")}));

    session.seen.clear();  // the first pass of a session adopts nothing
    const auto first = fe::plan(snapshot, session, true, lockNow);
    EXPECT_TRUE(first.adoptedWindows.empty());
    EXPECT_EQ(first.actions, (FirefoxActions{F::minimize("ffP"), F::unminimize("ffW")}));
}

TEST(FirefoxEnforcementTests, TwoLocksInOneWindowOnlyTheCurrentOneActs) {
    FirefoxSession session;
    session.locks = {{.window = "ff1", .tabs = {lockedTab("t1", "https://a.com/")}, .front = "t1"},
                     {.window = "ff1", .tabs = {lockedTab("t2", "https://b.org/")}, .front = "t2"}};
    auto w = firefoxWindow("ff1", {"t1", "t2"}, "t2", "https://evil.com/");
    w.tabs[0].title = "A";
    w.tabs[1].title = "B";
    const auto plan = fe::plan({{w}}, session, true, lockNow);
    EXPECT_EQ(plan.actions, (FirefoxActions{{F::SendBack{"ff1", "t2", "https://b.org/", {}, "https://b.org/"}}}));
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok("https://evil.com/"));
    EXPECT_TRUE(plan.locks[0].titles.empty());
    EXPECT_EQ(plan.locks[1].titles, (std::map<std::string, std::string>{{"t2", "B"}}));
}

TEST(FirefoxEnforcementTests, LockHomedInAWholeWindowIsNotEnforced) {
    auto session = firefoxLock();
    session.whole = {{"ff1", "https://a.com/"}};
    const auto plan = fe::plan({{firefoxWindow("ff1", {"t1", "n"}, "n", "https://evil.com/")}}, session, true, lockNow);
    EXPECT_TRUE(plan.actions.empty());
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok("https://evil.com/"));
}

TEST(FirefoxEnforcementTests, LostLocksReopenOneAtATime) {
    FirefoxSession session = firefoxLock();
    session.locks.push_back({.window = "ff2", .tabs = {lockedTab("t9", "https://z.org/")}, .front = "t9"});
    auto strayPopup = firefoxWindow("ff2", {"x"}, "x", "https://q.org/");
    strayPopup.popup = true;
    struct Case {
        const char* name;
        FirefoxSnapshot snapshot;
        bool allowNew;
        FirefoxActions actions;
        std::optional<PlanOpening> opening;
    };
    const Case cases[] = {
        {"own window still there",
         {{firefoxWindow("ff1", {"n"}, "n", "https://c.net/", true), strayPopup}},
         true,
         {F::minimize("ff2"), F::unminimize("ff1"), {F::OpenTab{"ff1", "https://a.com/"}}},
         PlanOpening::lock(0)},
        {"own window gone",
         {{strayPopup}},
         true,
         {F::minimize("ff2"), {F::OpenWindow{"https://a.com/"}}},
         PlanOpening::lock(0)},
        {"not allowed",
         {{firefoxWindow("ff1", {"n"}, "n", "https://c.net/"), strayPopup}},
         false,
         {F::minimize("ff1"), F::minimize("ff2")},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto plan = fe::plan(c.snapshot, session, c.allowNew, lockNow);
        EXPECT_EQ(plan.actions, c.actions) << c.name;
        EXPECT_EQ(plan.opening, c.opening) << c.name;
        EXPECT_EQ(plan.locks[0].verdict, c.opening ? LockVerdict::opened() : LockVerdict::missing()) << c.name;
        EXPECT_EQ(plan.locks[1].verdict, LockVerdict::missing()) << c.name;
        EXPECT_FALSE(plan.locks[0].frame) << c.name;
    }
}

TEST(FirefoxEnforcementTests, TabDraggedOutMovesTheHome) {
    const FirefoxSnapshot snapshot{
        {firefoxWindow("ff1", {"n"}, "n", "https://c.net/"), firefoxWindow("ff7", {"t2"}, "t2", "https://b.org/")}};
    const auto plan = fe::plan(snapshot, firefoxLock(), true, lockNow);
    EXPECT_EQ(plan.actions, (FirefoxActions{F::minimize("ff1")}));
    EXPECT_EQ(plan.locks[0].window, "ff7");
    EXPECT_EQ(plan.locks[0].tab, "t2");
}

TEST(FirefoxEnforcementTests, GoneWholeWindowsReopenOnlyWithoutLocks) {
    FirefoxSession session;
    session.whole = {{"ffA", "https://first.org/"}, {"ffB", "https://second.org/"}};
    const auto plan = fe::plan({}, session, true, lockNow);
    EXPECT_EQ(plan.wholeGone, (Strings{"ffA", "ffB"}));
    EXPECT_EQ(plan.opening, PlanOpening::wholeWindow());
    EXPECT_EQ(plan.actions, (FirefoxActions{{F::OpenWindow{"https://first.org/"}}}));

    auto withLock = firefoxLock();
    withLock.whole = session.whole;
    const auto lockedTab = fe::plan({{firefoxWindow("ff1", {"t1"}, "t1", "https://a.com/")}}, withLock, true, lockNow);
    EXPECT_FALSE(lockedTab.opening);
    EXPECT_TRUE(lockedTab.actions.empty());
}

TEST(FirefoxEnforcementTests, SettleLandingsOnTheManualClock) {
    platform::dispatch::ManualClock clock;
    auto lock = firefoxLock().locks[0];
    lock.tabs[0].landing.pending = Landing{"https://a.com/", StartPage::Scope::site, clock.now()};
    lock.tabs[1].landing.pending = Landing{"https://b.org/", StartPage::Scope::site, clock.now()};
    int reads = 0;
    auto read = [&](const std::string& id) -> std::expected<std::optional<std::string>, std::string> {
        ++reads;
        if (id == "t1") return std::optional<std::string>("https://a.com/");  // arrived: done after 3 s
        return clock.nowSeconds() < 1001.0 ? std::nullopt : std::optional<std::string>("https://sso.x.io/");
    };
    auto sleep = [&](double seconds) { clock.advance(seconds); };
    const auto changed = fe::settleLandings(
        lock, read, [&] { return clock.now(); }, sleep);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->size(), 1u);
    EXPECT_EQ((*changed)[0].landing.landed, "https://sso.x.io/");
    EXPECT_FALSE(lock.tabs[0].landing.pending);
    EXPECT_FALSE(lock.tabs[1].landing.pending);
    EXPECT_NEAR(clock.nowSeconds(), 1003.0, 0.15);

    reads = 0;
    EXPECT_TRUE(fe::settleLandings(
                    lock, read, [&] { return clock.now(); }, sleep)
                    ->empty());
    EXPECT_EQ(reads, 0);

    lock.tabs[0].landing.pending = Landing{"https://a.com/", StartPage::Scope::site, clock.now()};
    auto failing = [](const std::string&) -> std::expected<std::optional<std::string>, std::string> {
        return std::unexpected("Firefox element ff1 is gone");
    };
    EXPECT_EQ(fe::settleLandings(
                  lock, failing, [&] { return clock.now(); }, sleep)
                  .error(),
              "Firefox element ff1 is gone");
}

TEST(FirefoxEnforcementTests, RestoreKeepsTheKeepSet) {
    const FirefoxSnapshot snapshot{
        {firefoxWindow("a", {}, "", "", true), firefoxWindow("b", {}, "", ""), firefoxWindow("c", {}, "", "", true)}};
    EXPECT_EQ(fe::restore(snapshot, {"c"}), (FirefoxActions{F::unminimize("a")}));
    EXPECT_TRUE(fe::restore(snapshot, {"a", "c"}).empty());
}

}  // namespace
}  // namespace tarnhollow::engine
