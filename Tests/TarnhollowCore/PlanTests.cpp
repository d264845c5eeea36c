/*
 * Checks the texts a session plan shows and how it merges the browser pages it holds. Each target
 * supplies its own title, subtitle and tab count; a plan with one target passes those on, while
 * one with several adds up apps, windows and tabs. The order of targets is part of a plan's value,
 * so merging has to put the combined target in a definite place. Windows, tabs and browsers come
 * from shared fixtures, and only the fields under test are varied.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "TarnhollowCore/Domain/Plan.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

// Everything but the targets is fixed, so two plans made here differ only through their targets.
SessionPlan plan(std::vector<PlanTarget> targets) {
    return SessionPlan(std::move(targets), 25, ExitMode::easy, {}, BackdropChoice{}, {});
}

ChosenTab chosen(TabItem tab, Scope scope = Scope::section) { return ChosenTab{std::move(tab), scope}; }

TEST(PlanTarget, TitlesAndSubtitlesByCase) {
    auto w = window(chrome(), 10, 2, {tab(1, "Mail"), tab(2, "Docs")});
    auto empty = window(chrome(), 10, 1, {});
    auto privateWindow = window(chrome(), 10, 3, {tab(1, "Secret")}, true);
    struct Case {
        PlanTarget target;
        const char* title;
        const char* subtitle;
        std::int64_t tabs;
    };
    for (const auto& c : std::vector<Case>{
             {PlanTarget::app(app("com.apple.Notes", "Notes", 1, "Groceries")), "Groceries", "Notes", 0},
             {PlanTarget::app(app("com.apple.Notes", "Notes", 1, "")), "", "Notes", 0},
             {PlanTarget::app(app("com.apple.Notes", "Notes")), "Notes", "Notes", 0},
             {PlanTarget::browserTabs(w, {chosen(tab(2, "Docs"))}), "Docs", "Chrome · Window 2", 1},
             {PlanTarget::browserTabs(w, {chosen(tab(1, "Mail")), chosen(tab(2, "Docs"))}), "2 tabs",
              "Chrome · Window 2", 2},
             {PlanTarget::browserTabs(w, {}), "0 tabs", "Chrome · Window 2", 0},
             {PlanTarget::browserWindow(w), "Mail", "Chrome · Window 2", 0},
             {PlanTarget::browserWindow(empty), "Whole window", "Chrome · Window 1", 0},
             {PlanTarget::browserWindow(privateWindow), "Secret", "Chrome · Incognito", 0},
             {PlanTarget::browserWhole(chrome()), "All of Chrome", "Chrome", 0},
             {PlanTarget::browserPages(safari(), {{"https://www.example.com/a/b", Scope::page}}), "example.com/a/b",
              "Safari", 1},
             {PlanTarget::browserPages(safari(), {{"https://a.com/", Scope::site}, {"https://b.com/", Scope::site}}),
              "2 tabs", "Safari", 2},
         }) {
        EXPECT_EQ(c.target.title(), c.title);
        EXPECT_EQ(c.target.subtitle(), c.subtitle) << c.title;
        EXPECT_EQ(c.target.tabCount(), c.tabs) << c.title;
    }
    // A browser without pages means the whole browser; with pages it becomes a pages target.
    EXPECT_EQ(PlanTarget::browser(chrome(), {}), PlanTarget::browserWhole(chrome()));
    EXPECT_EQ(PlanTarget::browser(chrome(), {{"https://a.com/", Scope::site}}).tabCount(), 1);
}

TEST(ChosenTab, PrefixFollowsItsScope) {
    // A section reaches up to the last slash, so "c.html" and the fragment are cut. A page loses
    // only the fragment.
    EXPECT_EQ(chosen(tab(1, "x", "https://a.com/b/c.html#f")).prefix(), "https://a.com/b/");
    EXPECT_EQ(chosen(tab(1, "x", "https://a.com/b/c.html#f"), Scope::page).prefix(), "https://a.com/b/c.html");
}

TEST(SessionPlan, OneTargetSpeaksForThePlan) {
    // The app has no window title, so its name serves as both title and subtitle, and the summary
    // joins the two without dropping the repeat.
    auto single = plan({PlanTarget::app(app("com.apple.Notes", "Notes", 1, std::nullopt))});
    EXPECT_EQ(single.title(), "Notes");
    EXPECT_EQ(single.subtitle(), "Notes");
    EXPECT_EQ(single.summaryTarget(), "Notes · Notes");

    auto whole = plan({PlanTarget::browserWhole(chrome())});
    EXPECT_EQ(whole.title(), "All of Chrome");
    EXPECT_EQ(whole.summaryTarget(), "All of Chrome · Chrome");
}

TEST(SessionPlan, SeveralTargetsAreSummed) {
    auto w = window(chrome(), 10, 1, {tab(1, "A"), tab(2, "B"), tab(3, "C")});
    auto mixed = plan({PlanTarget::browserTabs(w, {chosen(tab(1, "A")), chosen(tab(2, "B")), chosen(tab(3, "C"))}),
                       PlanTarget::app(app("com.apple.Notes", "Notes"))});
    // The title names the apps and adds the tab count. The subtitle counts instead: Chrome and
    // Notes are 2 apps, and the three chosen tabs share 1 window.
    EXPECT_EQ(mixed.title(), "Chrome, Notes · 3 tabs");
    EXPECT_EQ(mixed.subtitle(), "2 apps · 1 window · 3 tabs");
    // With several targets the summary is the title alone, without the subtitle that a single
    // target adds.
    EXPECT_EQ(mixed.summaryTarget(), mixed.title());
    EXPECT_EQ(mixed.appName(), "Chrome, Notes");

    auto sameApp =
        plan({PlanTarget::app(app("com.apple.Notes", "Notes")), PlanTarget::app(app("com.apple.Notes", "Notes"))});
    // Two targets of the same app name it once, and the subtitle counts it once as well.
    EXPECT_EQ(sameApp.appNames(), (std::vector<std::string>{"Notes"}));
    EXPECT_EQ(sameApp.title(), "Notes");  // no tabs, no tab part
    // Counts of zero are left out, so no windows or tabs are mentioned.
    EXPECT_EQ(sameApp.subtitle(), "1 app");
}

TEST(SessionPlan, EqualityFollowsTargetOrder) {
    auto a = PlanTarget::app(app("a", "A"));
    auto b = PlanTarget::app(app("b", "B"));
    EXPECT_NE(plan({a, b}), plan({b, a}));
    EXPECT_EQ(plan({a, b}), plan({a, b}));
    // The constructor for one target must give the same plan as a list holding just that target.
    EXPECT_EQ(SessionPlan(a, 25, ExitMode::easy, {}, BackdropChoice{}, {}), plan({a}));
}

TEST(SessionPlan, CombineBrowserPagesMergesWhereTheFirstTargetStood) {
    auto w = window(chrome(), 10, 1, {tab(1, "A", "https://a.com/x#frag"), tab(2, "B", "https://b.com/")});
    auto notes = PlanTarget::app(app("com.apple.Notes", "Notes"));
    auto p = plan({PlanTarget::browserTabs(w, {chosen(w.tabs[0]), chosen(w.tabs[1], Scope::site)}), notes,
                   PlanTarget::browserPages(chrome(), {{"https://a.com/x#frag", Scope::section}})});
    p.combineBrowserPages();
    ASSERT_EQ(p.targets.size(), 2u);
    // The chosen tabs become pages with their scopes and join the later Chrome pages. The a.com
    // page is in both targets with the same scope and stays once, and the result stands where the
    // first Chrome target was, before Notes.
    EXPECT_EQ(p.targets[0], PlanTarget::browserPages(
                                chrome(), {{"https://a.com/x#frag", Scope::section}, {"https://b.com/", Scope::site}}));
    EXPECT_EQ(p.targets[1], notes);
}

TEST(SessionPlan, CombineBrowserPagesDropsWholeTargetsAndKeepsOtherBrowsers) {
    auto w = window(chrome(), 10, 1, {tab(1, "A")});
    // Has the bundle identifier of chrome() under other names, so it counts as the same browser
    // when targets are merged.
    BrowserRef renamed{"com.google.Chrome", "Chrome Beta", "Google Chrome Beta"};
    auto safariWindow = PlanTarget::browserWindow(window(safari(), 20, 1, {tab(1, "S")}));
    auto p =
        plan({PlanTarget::browserWindow(w), safariWindow, PlanTarget::browserWhole(chrome()),
              PlanTarget::browserPages(chrome(), {{"https://a.com/", Scope::site}}),
              PlanTarget::browserPages(renamed, {{"https://a.com/", Scope::page}, {"https://a.com/", Scope::site}})});
    // Chrome's window and whole-browser targets disappear, since there are pages of the same
    // browser to narrow the plan to. What is left takes the first Chrome target's place.
    p.combineBrowserPages();
    ASSERT_EQ(p.targets.size(), 2u);
    // The reference is that of the last pages target; equal pages appear once.
    EXPECT_EQ(p.targets[0],
              PlanTarget::browserPages(renamed, {{"https://a.com/", Scope::site}, {"https://a.com/", Scope::page}}));
    // Safari has no pages target, so its window is neither dropped nor merged.
    EXPECT_EQ(p.targets[1], safariWindow);

    // No browser here has a pages target, so there is nothing to narrow to and the plan must stay
    // equal.
    auto untouched = plan({PlanTarget::browserWindow(w), PlanTarget::browserWhole(safari())});
    auto before = untouched;
    untouched.combineBrowserPages();
    EXPECT_EQ(untouched, before);
}

}  // namespace
