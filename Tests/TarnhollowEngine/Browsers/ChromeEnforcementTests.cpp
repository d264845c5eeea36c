/*
 * Feeds hand-built window snapshots and session states to the planner and checks the actions,
 * verdicts and bookkeeping it returns, with no browser involved. Most tests start from the same
 * session with one lock, change the session or the snapshot, and ask for a plan at a fixed time,
 * so that grace periods can be checked exactly. A plan only describes what should happen, and the
 * order of its actions is part of what is compared. The last tests cover giving windows back at
 * the end and the session's own record of what was there at the start.
 */
#include <gtest/gtest.h>

#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"

namespace tarnhollow::engine {
namespace {

using platform::dispatch::secondsToNanos;
using A = ChromeAction;
using Actions = std::vector<ChromeAction>;
namespace ce = chrome_enforcement;

// A fixed moment well above zero, so that tests can subtract from it to place events in the past.
const LockMoment now = secondsToNanos(1000);

// The active index counts from 1, as in the driver's snapshots, so 2 means the second tab in the
// list.
ChromeSnapshot::Window window(std::string id, std::vector<ChromeSnapshot::Tab> tabs, std::int64_t active = 1,
                              bool minimized = false) {
    return {.id = std::move(id),
            .minimized = minimized,
            .activeTabIndex = active,
            .tabs = std::move(tabs),
            .bounds = Rect{0, 0, 800, 600}};
}

// The prefix serves both as the allowed scope and as the address to return to, so a tab that
// strays is expected back at exactly the prefix.
LockedTab locked(std::string id, std::string prefix) {
    return {.id = std::move(id), .prefix = prefix, .fallback = prefix};
}

// The user's window "w1" holds locked tab "t1" on a.com and their own tab
// "u1"; their window "w2" holds "u2".
ChromeSession oneLock() {
    TabLockState lock{.window = "w1", .tabs = {locked("t1", "https://a.com/")}, .front = "t1"};
    ChromeSession session(lock);
    // What is listed here counts as the user's own from before the session. Windows and tabs with
    // other ids, such as "n1" in the tests below, are treated as new, which decides between
    // minimizing and closing.
    session.knownWindows = {"w1", "w2"};
    session.knownTabs = {"t1", "u1", "u2"};
    return session;
}

TEST(ChromeEnforcementTests, SteadyLockTouchesNothing) {
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/x", "A"}})}};
    // The page lies under the prefix and its tab is in front, so there is nothing to do. The known
    // window "w2" is missing from the snapshot, and that causes no action either.
    const auto plan = ce::plan(snapshot, oneLock(), true, now);
    EXPECT_TRUE(plan.actions.empty());
    ASSERT_EQ(plan.locks.size(), 1u);
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok("https://a.com/x"));
    EXPECT_EQ(plan.locks[0].titles, (std::map<std::string, std::string>{{"t1", "A"}}));
    EXPECT_EQ(plan.front, "w1");
}

TEST(ChromeEnforcementTests, UsersTabSwitchedBackAndOtherWindowMinimized) {
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}, {"u1", "https://b.org/"}}, 2),
                                   window("w2", {{"u2", "https://c.net/"}})}};
    const auto plan = ce::plan(snapshot, oneLock(), true, now);
    // "u1" is known, so it stays open and only loses the front, and "w2" is known, so it is
    // minimized rather than closed. The minimizing comes before the tab switch.
    EXPECT_EQ(plan.actions, (Actions{A::minimize("w2"), {A::ActivateTab{"w1", "t1"}}}));
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::switchedBack());
    EXPECT_EQ(plan.locks[0].bounced, "https://b.org/");
    EXPECT_EQ(plan.minimized, (std::vector<std::string>{"w2"}));
}

TEST(ChromeEnforcementTests, NewTabsClosedBlankOnesAfterTheirGrace) {
    struct Case {
        const char* url;
        std::optional<double> blankFor;  // seconds since first seen blank
        bool closed;
    };
    // The grace lasts one second and its end is included: a tab first seen blank at 999.1 s is
    // kept at 1000 s, one seen at 999 s is closed. Case doesn't matter in the blank address. A tab
    // with a real address gets no grace.
    const Case cases[] = {
        {"https://news.example/", std::nullopt, true},
        {"", std::nullopt, false},
        {"About:Blank", 0.9, false},
        {"about:blank", 1.0, true},
    };
    for (const auto& c : cases) {
        auto session = oneLock();
        // Rows without a time leave the record empty, as for a tab that is seen for the first
        // time.
        if (c.blankFor) session.locks[0].blankSince["n1"] = now - secondsToNanos(*c.blankFor);
        const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}, {"n1", c.url}}, 1)}};
        const auto plan = ce::plan(snapshot, session, true, now);
        EXPECT_EQ(plan.actions, (c.closed ? Actions{{A::CloseTab{"w1", "n1"}}} : Actions{})) << c.url;
        EXPECT_EQ(plan.tabsClosed, c.closed ? 1 : 0) << c.url;
        // Blank tabs are recorded whether or not they are closed in this pass, since the next pass
        // measures the grace from that record.
        EXPECT_EQ(plan.locks[0].blankTabs.contains("n1"), std::string(c.url).find("http") != 0) << c.url;
    }
}

TEST(ChromeEnforcementTests, NewTabInsideALockedScopeMovesIntoIt) {
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}, {"n1", "https://a.com/deep"}}, 2)}};
    const auto plan = ce::plan(snapshot, oneLock(), true, now);
    // The address is carried over to the locked tab, so the person still reaches the page they
    // opened. The verdict already names the deep address although the snapshot shows "t1" at the
    // root, and nothing counts as bounced.
    EXPECT_EQ(plan.actions, (Actions{{A::CloseTab{"w1", "n1"}},
                                     {A::SetURL{"w1", "t1", "https://a.com/deep"}},
                                     {A::ActivateTab{"w1", "t1"}}}));
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok("https://a.com/deep"));
    EXPECT_FALSE(plan.locks[0].bounced);
}

TEST(ChromeEnforcementTests, LockedTabsOffTheirSiteAreSentBack) {
    auto session = oneLock();
    session.locks[0].tabs.push_back(locked("t2", "https://b.org/"));
    session.knownTabs.insert("t2");
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://evil.com/"}, {"t2", "https://evil.com/2"}}, 1)}};
    const auto plan = ce::plan(snapshot, session, true, now);
    // Each tab goes back to its own fallback. The actions carry the prefix along because the
    // driver checks the tab again when it acts.
    EXPECT_EQ(plan.actions, (Actions{{A::ResetIfOutside{"w1", "t1", "https://a.com/", {}, "https://a.com/"}},
                                     {A::ResetIfOutside{"w1", "t2", "https://b.org/", {}, "https://b.org/"}}}));
    const auto& lock = plan.locks[0];
    // The front tab supplies the verdict and the bounced address; the tab behind it is listed
    // under sentBack instead. Both appear in resetTabs, and resetFrom remembers by tab id where
    // each one was.
    EXPECT_EQ(lock.verdict, LockVerdict::reset("https://evil.com/"));
    EXPECT_EQ(lock.bounced, "https://evil.com/");
    EXPECT_EQ(lock.sentBack, (std::vector<std::string>{"https://evil.com/2"}));
    EXPECT_EQ(lock.resetTabs, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(lock.resetFrom.at("t2"), "https://evil.com/2");
}

TEST(ChromeEnforcementTests, LandingPagesWaitOrSettleElsewhere) {
    auto session = oneLock();
    // The start page was requested at this moment, and a redirect to another site is tolerated
    // while the landing is pending.
    session.locks[0].tabs[0].landing.pending = Landing{"https://a.com/", StartPage::Scope::site, now};
    const ChromeSnapshot away{{window("w1", {{"t1", "https://login.b.org/sso"}})}};

    const auto waiting = ce::plan(away, session, true, now);
    EXPECT_TRUE(waiting.actions.empty());

    const auto settled = ce::plan(away, session, true, now + secondsToNanos(1));
    EXPECT_TRUE(settled.actions.empty());
    ASSERT_EQ(settled.locks[0].landings.size(), 1u);
    EXPECT_EQ(settled.locks[0].landings[0].landing.landed, "https://login.b.org/");
    EXPECT_EQ(settled.locks[0].landings[0].fallback, "https://login.b.org/sso");
}

TEST(ChromeEnforcementTests, LostLockReopensOnlyWhenAllowed) {
    const ChromeSnapshot snapshot{{window("w2", {{"u2", "https://c.net/"}}), window("n9", {{"x", "https://d.io/"}})}};
    for (const bool allowNew : {true, false}) {
        const auto plan = ce::plan(snapshot, oneLock(), allowNew, now);
        // While the lock is missing, a new window is minimized, not closed.
        Actions expected{A::minimize("w2"), A::minimize("n9")};
        // The reopening comes last, after the other windows have been put away.
        if (allowNew) expected.push_back({A::OpenWindow{"https://a.com/"}});
        EXPECT_EQ(plan.actions, expected) << allowNew;
        EXPECT_EQ(plan.opening, allowNew ? std::optional(PlanOpening::lock(0)) : std::nullopt);
        EXPECT_EQ(plan.locks[0].verdict, allowNew ? LockVerdict::opened() : LockVerdict::missing());
        // The plan keeps the old window id even when the window is gone; forgetting it is left to
        // letGoWindows.
        EXPECT_EQ(plan.locks[0].window, "w1");
        EXPECT_EQ(plan.windowsClosed, 0);
    }
}

TEST(ChromeEnforcementTests, FrontTabClosedAnotherLockedTabTakesOver) {
    auto session = oneLock();
    session.locks[0].tabs.push_back(locked("t2", "https://b.org/"));
    const ChromeSnapshot snapshot{{window("w1", {{"t2", "https://b.org/p"}})}};
    // "t1" is gone, but "t2" belongs to the same lock, so the lock lives on in it and no window is
    // opened. "t2" isn't in knownTabs either: being locked is enough to protect it from being
    // closed as new.
    const auto plan = ce::plan(snapshot, session, true, now);
    EXPECT_TRUE(plan.actions.empty());
    EXPECT_FALSE(plan.opening);
    EXPECT_EQ(plan.locks[0].tab, "t2");
}

TEST(ChromeEnforcementTests, WindowsOpenedDuringTheSessionAreClosedOrMinimized) {
    auto session = oneLock();
    // A resting window is left alone, unlike "w2", which would be minimized if it weren't already.
    session.resting = {"w3"};
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}}),
                                   window("n1", {{"x1", "https://d.io/"}, {"x2", "https://e.io/"}}), window("n2", {}),
                                   window("w2", {{"u2", "https://c.net/"}}, 1, true),
                                   window("w3", {{"u3", "https://c.net/"}})}};
    session.knownWindows.insert("w3");
    const auto plan = ce::plan(snapshot, session, true, now);
    // A new window is closed by closing each of its tabs. "n2" has no tabs to close, so it can
    // only be minimized, and that is why a single window counts as closed.
    EXPECT_EQ(plan.actions, (Actions{{A::CloseTab{"n1", "x1"}}, {A::CloseTab{"n1", "x2"}}, A::minimize("n2")}));
    EXPECT_EQ(plan.windowsClosed, 1);
}

TEST(ChromeEnforcementTests, TwoLocksInOneWindowOnlyTheFirstActs) {
    auto session = oneLock();
    session.locks.push_back({.window = "w1", .tabs = {locked("t2", "https://b.org/")}, .front = "t2"});
    session.locks[0].knownTabs = {};
    // The window is minimized and the user switched to the second lock's tab.
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}, {"t2", "https://b.org/"}}, 2, true)}};
    const auto plan = ce::plan(snapshot, session, true, now);
    // The first lock restores the window. It doesn't pull its own tab forward, because the tab in
    // front belongs to the other lock, and two locks doing so would fight over the window forever.
    EXPECT_EQ(plan.actions, (Actions{A::unminimize("w1")}));
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok("https://a.com/"));
    EXPECT_EQ(plan.locks[1].verdict, LockVerdict::ok("https://b.org/"));
}

TEST(ChromeEnforcementTests, WholeWindowsAdoptPopUpsAndReopen) {
    ChromeSession session;
    session.whole = {{"h1", "https://home.org/"}, {"h2", "https://gone.org/"}};
    session.knownWindows = {"h1", "w2"};
    session.lastFront = "h1";
    session.locks.push_back({.window = "h1", .tabs = {locked("t1", "https://a.com/")}, .front = "t1"});
    const ChromeSnapshot snapshot{{window("p1", {{"pt", "https://pay.io/"}}),
                                   window("h1", {{"t1", "https://x.org/"}, {"ht", "https://home.org/a"}}, 2, true),
                                   window("w2", {{"u2", "https://c.net/"}})}};
    const auto plan = ce::plan(snapshot, session, true, now);
    // "w2" is put away as usual, while "h1" comes back because it was the last in front. "t1" is
    // on a foreign site but isn't reset, since its lock lies inside a whole window.
    EXPECT_EQ(plan.actions, (Actions{A::minimize("w2"), A::unminimize("h1")}));
    // The unknown window "p1" would be closed under a tab lock alone. Here it joins the session
    // with its tab.
    EXPECT_EQ(plan.adoptedWindows, (std::vector<std::string>{"p1"}));
    EXPECT_EQ(plan.adoptedTabs, (std::set<std::string>{"pt", "t1", "ht"}));
    // The address follows the active tab, the second one here, so it is that of "ht" and not of
    // "t1".
    EXPECT_EQ(plan.whole.at("h1").url, "https://home.org/a");
    EXPECT_EQ(plan.whole.at("p1").url, "https://pay.io/");
    // "h2" is reported as gone but not reopened, because "h1" is still there. The session further
    // down has no whole window left, and so its last address is opened.
    EXPECT_EQ(plan.wholeGone, (std::vector<std::string>{"h2"}));
    // A lock inside a whole window is left to it.
    EXPECT_EQ(plan.locks[0].verdict, LockVerdict::ok(""));

    ChromeSession onlyWhole;
    onlyWhole.whole = {{"h2", "https://gone.org/"}};
    const auto reopen = ce::plan({}, onlyWhole, true, now);
    EXPECT_EQ(reopen.opening, PlanOpening::wholeWindow());
    EXPECT_EQ(reopen.actions, (Actions{{A::OpenWindow{"https://gone.org/"}}}));
}

TEST(ChromeEnforcementTests, RestoreGivesBackOnlyWhatTheSessionMinimized) {
    auto session = oneLock();
    session.knownWindows.insert("w3");
    session.startMinimized = {"w3"};
    const ChromeSnapshot snapshot{{window("w1", {{"t1", "https://a.com/"}}, 1, true),
                                   window("w2", {{"u2", "https://c.net/"}}, 1, true), window("w3", {}, 1, true),
                                   window("n1", {{"x", "https://d.io/"}}, 1, true)}};
    // All four windows are minimized, but "w1" is the lock's own, "w3" was minimized from the
    // start and "n1" is not the user's from before. Only "w2" is left.
    EXPECT_EQ(ce::restore(snapshot, session), (Actions{A::unminimize("w2")}));
}

TEST(ChromeSessionTests, BaselineKnownWindowsAndLettingGo) {
    ChromeSession session(TabLockState{.window = "w1", .tabs = {locked("t1", "https://a.com/")}, .front = "t1"});
    session.whole = {{"h1", ""}};
    session.adoptBaseline({{window("w1", {}, 1, true), window("w2", {{"u2", ""}})}});
    // The baseline takes only what the snapshot shows: "h1" and the locked tab "t1" aren't in it
    // and so aren't recorded.
    EXPECT_EQ(session.knownWindows, (std::set<std::string>{"w1", "w2"}));
    EXPECT_EQ(session.knownTabs, (std::set<std::string>{"u2"}));
    EXPECT_EQ(session.startMinimized, (std::set<std::string>{"w1"}));
    // A window with an unknown id is still known when it holds a locked tab, so a locked tab moved
    // into a window of its own isn't treated as an intruder.
    EXPECT_TRUE(session.isKnown(window("nX", {{"t1", ""}})));
    EXPECT_FALSE(session.isKnown(window("nY", {{"zz", ""}})));

    ChromeSessionPlan plan;
    // The plan has one lock more than the session, so letting go must not index past the session's
    // own locks.
    plan.locks = {{.verdict = LockVerdict::missing()}, {.verdict = LockVerdict::missing()}};
    letGoWindows(session, plan);
    EXPECT_EQ(session.locks[0].window, "");
    // A lock without a window adds no empty id to the set; only the whole window remains.
    EXPECT_EQ(session.sessionWindows(), (std::set<std::string>{"h1"}));
}

}  // namespace
}  // namespace tarnhollow::engine
