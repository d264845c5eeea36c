/*
 * Plays a user at a running Chrome through one driver and, between those moves, runs the guard's
 * enforcement pass, comparing the returned plan and a fresh reading of the browser with what
 * should have happened. A typical step is a driver command, a wait, a pass, often a second wait,
 * then the check. The lock is the shared state: pass() writes its outcome back into it, so a step
 * starts where the one before left the browser and the steps can't be reordered freely. An error
 * from the driver's need() calls or from the guard is thrown as Stop and ends the whole run.
 */
#include "TarnhollowEngine/SelfTest/ChromeSelfTest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Browsers/ChromeEnforcement.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"
#include "TarnhollowEngine/SelfTest/SelfTestText.h"
#include "TarnhollowEngine/Session/ScreenWindow.h"

namespace tarnhollow::engine::ChromeSelfTest {

namespace {

namespace pages = selftest_pages;
namespace show = selftest_text;
using Window = ChromeSnapshot::Window;

// An error that ends the run's steps; its text becomes the detail of the
// failed "no Apple event errors" check.
struct Stop {
    std::string text;
};

// Gives Chrome a second and a half to carry out a command before it is read or enforced again. The
// thread really sleeps, so nothing queued on it runs meanwhile.
void wait() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

// Unwraps a driver result or ends the run: the error's description travels in Stop up to run(), so
// the steps can be written without error branches.
template <class T>
T need(ChromeDriver::Result<T> result) {
    if (!result) throw Stop{result.error().description};
    return std::move(*result);
}

// Overload for commands that return no value, which the template can't serve because there is
// nothing to move out.
void need(ChromeDriver::Result<void> result) {
    if (!result) throw Stop{result.error().description};
}

// A window that is gone counts as not having the tab, so callers can pass a failed lookup straight
// in.
bool hasTab(const std::optional<Window>& window, const std::string& id) {
    return window && std::ranges::any_of(window->tabs, [&](const auto& tab) { return tab.id == id; });
}

// Empty both for a missing window and for one without an active tab. An empty optional never
// equals a tab id, so comparisons with the result then simply fail.
std::optional<std::string> activeID(const std::optional<Window>& window) {
    if (!window) return std::nullopt;
    auto tab = window->activeTab();
    return tab ? std::optional(tab->id) : std::nullopt;
}

bool isOK(const LockVerdict& verdict) { return verdict.kind == LockVerdict::Kind::ok; }

// The pairs are tab id and page address; the address fills two fields of each locked tab, and the
// first pair becomes the front tab. The list must not be empty, since front() needs an element.
TabLockState lockOf(const std::string& window, const std::vector<std::pair<std::string, std::string>>& tabs) {
    TabLockState lock;
    lock.window = window;
    for (const auto& [id, page] : tabs) lock.tabs.push_back(LockedTab{id, page, page, "", {}});
    lock.front = tabs.front().first;
    return lock;
}

// Carries one run: the driver that acts as the user, the lock under test and the report that both
// scenarios write to.
class Run {
public:
    Run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop, std::unique_ptr<ChromeDriver> driver)
        : pid_(pid), desktop_(std::move(desktop)), driver_(std::move(driver)) {}

    // Both scenarios share one try block, so a Stop in the first also skips the second, which
    // depends on it. The report is closed in either case and gives the result code.
    std::int32_t run() {
        try {
            firstScenario();
            secondScenario();
        } catch (const Stop& stop) {
            report_.check("no Apple event errors", false, [&] { return stop.text; });
        }
        return report_.close("CHROME INTEGRATION");
    }

private:
    // One enforcement pass over the lock, carried into the lock.
    ChromePlan pass(bool allowNew = true) {
        // The lock goes in as a session of one, which is why the plan of interest is the first of
        // the result's locks.
        auto result = BrowserGuard::chromePass(box_, pid_, ChromeSession(lock_), allowNew, false, std::nullopt, false,
                                               platform::dispatch::RunLoop::main().now());
        if (!result) throw Stop{result.error().description};
        const ChromeSessionPlan& session = *result;
        // Actions, minimized windows and close counts belong to the session, not to a single lock.
        // They are folded into the one plan so that a check and its detail text need only this
        // object.
        ChromePlan plan = session.locks.empty() ? ChromePlan{} : session.locks.front();
        plan.actions = session.actions;
        plan.minimized = session.minimized;
        plan.windowsClosed = session.windowsClosed;
        plan.tabsClosed = session.tabsClosed;
        // When the pass opened a window, its ids replace the planned ones, so that the lock
        // updated below follows the new window and tab.
        if (session.opened) {
            plan.window = session.opened->window;
            plan.tab = session.opened->tab;
        }
        // A missing verdict leaves the lock untouched. The closed-window step needs this: a pass
        // that may not open anything is followed by one that may, and both must start from the
        // same lock.
        if (plan.verdict.kind != LockVerdict::Kind::missing) {
            lock_.window = plan.window;
            lock_.blankSince = plan.blankTabs;
            (void)lock_.land(plan.landings);
            lock_.noteInScope(plan.othersInScope);
            lock_.setTab(plan.tab);
        }
        return plan;
    }

    // Reads the browser anew on every call; two calls within one step can therefore show different
    // states.
    ChromeSnapshot snapshot() { return need(driver_->snapshot()); }

    // Takes its own snapshot and returns a copy of the match, which stays valid but doesn't follow
    // later changes. Look the window up again after each pass or command.
    std::optional<Window> window(const std::string& id) {
        for (auto& w : snapshot().windows) {
            if (w.id == id) return w;
        }
        return std::nullopt;
    }

    // The tab's address as Chrome reports it now, independent of any plan; empty when the window
    // or the tab is gone.
    std::optional<std::string> url(const std::string& windowID, const std::string& tab) {
        auto w = window(windowID);
        if (!w) return std::nullopt;
        for (const auto& t : w->tabs) {
            if (t.id == tab) return t.url;
        }
        return std::nullopt;
    }

    // Stops at the first verdict that isn't ok, leaving the remaining passes unrun. passes() is
    // the variant that runs them all and keeps the verdicts for the detail text.
    bool passesAllOK(int count) {
        for (int i = 0; i < count; ++i) {
            if (!isOK(pass().verdict)) return false;
        }
        return true;
    }

    std::vector<LockVerdict> passes(int count) {
        std::vector<LockVerdict> verdicts;
        for (int i = 0; i < count; ++i) verdicts.push_back(pass().verdict);
        return verdicts;
    }

    // Gives back what the session minimized, as the guard does at the end.
    void endSession() {
        // The actions are worked out from the current windows and the lock, so this has to run
        // before another scenario replaces the lock. A failed apply isn't raised here; it shows in
        // the check of the window that follows each call.
        const auto actions = chrome_enforcement::restore(snapshot(), ChromeSession(lock_));
        (void)driver_->apply(actions);
        wait();
    }

    bool minimizedNow(const std::string& id) {
        auto w = window(id);
        return w && w->minimized;
    }
    // Not the opposite of minimizedNow: for a window that no longer exists both are false, so a
    // closed window passes neither check.
    bool openNow(const std::string& id) {
        auto w = window(id);
        return w && !w->minimized;
    }

    // One session window is carried through the steps. Each step expects the locked tab to be back
    // in front on an in-scope page, until the window itself is closed and the lock moves to its
    // replacement.
    void firstScenario() {
        const auto session = need(driver_->openWindow(pages::home));
        const std::string sessionWindow = session.window;
        const std::string lockedTab = session.tab;
        need(driver_->addTab(sessionWindow, pages::outside));
        const std::string yours = need(driver_->addWindow(false));
        wait();
        const ChromeSnapshot setup = snapshot();
        // Counts all windows in the snapshot, including ones open before the run, so later counts
        // are compared with this number instead of a fixed two.
        setupCount_ = static_cast<std::int64_t>(setup.windows.size());
        const Window* found = nullptr;
        for (const auto& w : setup.windows) {
            if (w.id == sessionWindow) found = &w;
        }
        if (!found || found->tabs.size() != 2) {
            report_.check("set up two windows, one with two tabs", false, [&] { return show::text(setup); });
            throw Stop{"setup"};
        }
        std::string otherTab;
        std::int64_t otherPosition = 0;
        for (std::size_t i = 0; i < found->tabs.size(); ++i) {
            if (found->tabs[i].id != lockedTab) {
                otherTab = found->tabs[i].id;
                // Counted from zero, unlike the positions activateTab takes.
                otherPosition = static_cast<std::int64_t>(i);
                break;
            }
        }

        lock_ = lockOf(sessionWindow, {{lockedTab, pages::home}});
        // Has to come after the other tab and window exist and before the first pass: the checks
        // below expect what this snapshot holds to be kept, and what appears later to be closed.
        adoptBaseline(lock_, setup);
        // Starts with the locked tab in front, whichever tab addTab left there.
        need(driver_->select(sessionWindow, lockedTab));

        wait();
        auto plan = pass();
        wait();
        {
            auto b = window(yours);
            report_.check("first pass: your other window is minimized, not closed",
                          b && b->minimized && plan.windowsClosed == 0,
                          [&] { return show::text(plan) + ", B: " + show::optional(b); });
        }
        report_.check("first pass: your other tab stays open", hasTab(window(sessionWindow), otherTab));

        {
            auto verdicts = passes(20);
            report_.check("steady state: 20 passes, all OK", std::ranges::all_of(verdicts, isOK),
                          [&] { return show::text(verdicts); });
        }
        {
            const auto count = static_cast<std::int64_t>(snapshot().windows.size());
            report_.check("steady state: no window created or closed", count == setupCount_,
                          [&] { return fmt::format("{} vs {}", count, setupCount_); });
        }
        {
            plan = pass();
            std::vector<Rect> kept;
            for (const auto& w : ScreenWindow::current(*desktop_)) {
                // The desktop lists windows of other processes as well, so the candidates are
                // narrowed to this pid, layer 0, at least 50 by 50 in size and not fully
                // transparent.
                if (w.pid == pid_ && w.layer == 0 && w.bounds.width >= 50 && w.bounds.height >= 50 && w.alpha > 0) {
                    kept.push_back(w.bounds);
                }
            }
            // Edges may differ by up to 2: a planned left edge at 100 matches 98 to 102 on screen.
            // All four edges have to match the same window.
            const auto near = [](double a, double b) { return std::abs(a - b) <= 2; };
            const bool matches = plan.frame && std::ranges::any_of(kept, [&](const Rect& r) {
                                     return near(r.minX(), plan.frame->minX()) && near(r.minY(), plan.frame->minY()) &&
                                            near(r.maxX(), plan.frame->maxX()) && near(r.maxY(), plan.frame->maxY());
                                 });
            report_.check("the session window's frame matches it on screen", matches, [&] {
                std::string bounds = "[";
                for (std::size_t i = 0; i < kept.size(); ++i) bounds += (i ? ", " : "") + show::text(kept[i]);
                return "frame " + show::optional(plan.frame) + ", on screen " + bounds + "]";
            });
        }
        {
            // With the other tab second in the window, otherPosition is 1 and the position passed
            // is 2.
            need(driver_->activateTab(sessionWindow, otherPosition + 1));
            wait();
            plan = pass();
            wait();
            auto w = window(sessionWindow);
            report_.check("switching to your other tab: the locked tab comes back",
                          plan.verdict.kind == LockVerdict::Kind::switchedBack && activeID(w) == lockedTab,
                          [&] { return show::text(plan) + ", active " + show::optional(activeID(w)); });
            report_.check("\u2026and your other tab is still open", hasTab(w, otherTab));
        }
        {
            need(driver_->addTab(sessionWindow, pages::outside));
            wait();
            plan = pass();
            // Exactly one, so closing the user's other tab along with the new one would fail as
            // well.
            report_.check("a tab opened during the session (Cmd-T) is closed", plan.tabsClosed == 1,
                          [&] { return show::text(plan); });
        }
        {
            const std::string extra = need(driver_->addWindow(false));
            wait();
            plan = pass();
            wait();
            report_.check("a window opened during the session (Cmd-N) is closed",
                          !window(extra) && plan.windowsClosed == 1, [&] { return show::text(plan); });
            report_.check("\u2026and your other window is still there", window(yours).has_value());
        }
        // Asked beforehand because a refused addWindow would throw Stop and take all remaining
        // steps with it.
        if (chromeIncognitoDisabled(desktop_, "com.google.Chrome")) {
            report_.line("\u2013 incognito window: SKIPPED, incognito is disabled by Chrome policy on this Mac");
        } else {
            (void)need(driver_->addWindow(true));
            wait();
            plan = pass();
            report_.check("an incognito window (Cmd-Shift-N) is closed", plan.windowsClosed == 1,
                          [&] { return show::text(plan); });
        }
        {
            need(driver_->navigate(sessionWindow, lockedTab, pages::outside));
            wait();
            plan = pass();
            report_.check("out-of-scope navigation is sent back", plan.verdict.kind == LockVerdict::Kind::reset,
                          [&] { return show::text(plan); });
            wait();
            // The pass before only sent the tab back and reported reset; it takes a second pass,
            // after the load, to see the page and report ok.
            plan = pass();
            report_.check("\u2026and lands on the page again",
                          isOK(plan.verdict) && plan.verdict.address.starts_with(pages::home),
                          [&] { return show::text(plan); });
        }
        {
            need(driver_->setMinimized(sessionWindow, true));
            wait();
            (void)pass();
            wait();
            report_.check("minimized locked window (Cmd-M) is restored", openNow(sessionWindow));
        }
        {
            // The window is in the baseline, so bringing it up during the session should get it
            // minimized again, not closed.
            need(driver_->setMinimized(yours, false));
            wait();
            (void)pass();
            wait();
            report_.check("your other window, un-minimized from the Dock, is minimized again", minimizedNow(yours));
        }
        {
            // The query keeps the address in scope yet tells it from the plain page: the new tab
            // must be closed and "adopted=1" must turn up in the locked tab's verdict.
            need(driver_->addTab(sessionWindow, std::string(pages::home) + "?adopted=1"));
            wait();
            plan = pass();
            report_.check("in-scope link opened in a new tab is followed, not lost",
                          plan.tabsClosed == 1 && isOK(plan.verdict) &&
                              plan.verdict.address.find("adopted=1") != std::string::npos,
                          [&] { return show::text(plan); });
        }
        {
            need(driver_->closeWindow(sessionWindow));
            wait();
            // false forbids the pass to open a window. With two windows at setup, one must be left
            // now, and the next pass, which may open, must bring the count back to two.
            plan = pass(false);
            auto count = static_cast<std::int64_t>(snapshot().windows.size());
            report_.check("closed locked window + breaker says no \u2192 nothing created, your window kept",
                          setupCount_ == count + 1 && plan.verdict.kind == LockVerdict::Kind::missing,
                          [&] { return fmt::format("{}, {} windows", show::text(plan), count); });
            plan = pass();
            wait();
            count = static_cast<std::int64_t>(snapshot().windows.size());
            report_.check("closed locked window + breaker allows \u2192 one new window",
                          count == setupCount_ && plan.verdict.kind == LockVerdict::Kind::opened,
                          [&] { return fmt::format("{}, {} windows", show::text(plan), count); });
        }
        {
            // The lock now names the window the pass opened. Had the new ids not been carried
            // over, the passes would keep looking for the closed one.
            auto verdicts = passes(10);
            report_.check("after reopening: 10 passes, all OK (no loop)", std::ranges::all_of(verdicts, isOK),
                          [&] { return show::text(verdicts); });
        }
        endSession();
        report_.check("session end: your window is restored", openNow(yours));
        // Handed to the second scenario, which minimizes and restores the same window again.
        yours_ = yours;
    }

    // Must follow the first scenario, whose end sets yours_ and leaves that window open. The lock
    // is built afresh here, with two tabs that each have their own page.
    void secondScenario() {
        const auto opened = need(driver_->openWindow(pages::home));
        const std::string two = opened.window;
        const std::string first = opened.tab;
        need(driver_->addTab(two, pages::secondHome));
        wait();
        const ChromeSnapshot setup = snapshot();
        // The second tab is identified as the one in this window that isn't the first.
        std::optional<std::string> second;
        for (const auto& w : setup.windows) {
            if (w.id != two) continue;
            for (const auto& tab : w.tabs) {
                if (tab.id != first) {
                    second = tab.id;
                    break;
                }
            }
        }
        if (!second) {
            report_.check("set up a window with two chosen tabs", false, [&] { return show::text(setup); });
            throw Stop{"setup"};
        }
        lock_ = lockOf(two, {{first, pages::home}, {*second, pages::secondHome}});
        adoptBaseline(lock_, setup);
        need(driver_->select(two, first));
        wait();

        report_.check("two chosen tabs: 10 passes, all OK", passesAllOK(10));
        {
            need(driver_->activateTab(two, 2));
            wait();
            auto plan = pass();
            // An ok verdict alone isn't enough: the plan must hold no tab switch, which shows that
            // the lock accepted the user's choice.
            const bool noActivate = std::ranges::none_of(plan.actions, [](const ChromeAction& action) {
                return std::holds_alternative<ChromeAction::ActivateTab>(action.value);
            });
            report_.check("switching to the other chosen tab is allowed",
                          plan.tab == *second && isOK(plan.verdict) && noActivate, [&] { return show::text(plan); });
        }
        {
            const bool allOK = passesAllOK(5);
            auto w = window(two);
            report_.check("\u2026and it stays in front", allOK && activeID(w) == *second,
                          [&] { return "front " + show::optional(activeID(w)); });
        }
        {
            // The second tab is in front at this point, so this moves the one behind. sentBack
            // must list that single outside address and nothing else.
            need(driver_->navigate(two, first, pages::outside));
            wait();
            auto plan = pass();
            wait();
            auto now = url(two, first);
            report_.check(
                "the chosen tab behind, sent elsewhere, is sent back to its own site",
                plan.sentBack == std::vector<std::string>{pages::outside} && now && now->starts_with(pages::home),
                [&] { return show::text(plan) + ", now " + show::optional(now); });
        }
        {
            // The address is a locked page, but the first tab's. Scope is kept per tab, so the
            // second must return to its own.
            need(driver_->navigate(two, *second, pages::home));
            wait();
            (void)pass();
            wait();
            auto now = url(two, *second);
            report_.check("the chosen tab in front can't take the other's site",
                          now && now->starts_with(pages::secondHome), [&] { return "now " + show::optional(now); });
        }
        {
            // The address belongs to the first tab, which is behind. That tab must load it and
            // come forward, and the next step relies on this when it closes the first tab as the
            // front one.
            need(driver_->addTab(two, std::string(pages::home) + "?adopted=2"));
            wait();
            auto plan = pass();
            wait();
            auto now = url(two, first);
            report_.check(
                "a link for the tab behind opens in it, and it comes forward",
                plan.tabsClosed == 1 && plan.tab == first && now && now->find("adopted=2") != std::string::npos,
                [&] { return show::text(plan) + ", now " + show::optional(now); });
        }
        {
            (void)driver_->apply({ChromeAction{ChromeAction::CloseTab{two, first}}});
            wait();
            auto plan = pass();
            wait();
            auto w = window(two);
            // Losing one chosen tab isn't losing the session: the lock must move to the remaining
            // tab, and a verdict of opened would mean a needless new window.
            report_.check(
                "the chosen tab in front closed: the other one takes over, no new window",
                plan.tab == *second && plan.verdict.kind != LockVerdict::Kind::opened && activeID(w) == *second,
                [&] { return show::text(plan) + ", front " + show::optional(activeID(w)); });
        }
        report_.check("\u2026and keeps to its own site", passesAllOK(5));
        endSession();
        report_.check("session end with two chosen tabs: your window is restored", openNow(yours_));
    }

    Pid pid_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::unique_ptr<ChromeDriver> driver_;
    // Given to the guard's passes, while driver_ stays with the test's own commands.
    ChromeDriverBox box_;
    SelfTestReport report_;
    TabLockState lock_;
    std::int64_t setupCount_ = 0;
    std::string yours_;
};

}  // namespace

// Without a driver for the pid no scenario starts; the line is printed through a temporary report
// and the result is 1, as for a failed check.
std::int32_t run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop) {
    if (!desktop) desktop = platform::desktop::sharedDesktop();
    auto driver = ChromeDriver::make(pid, 10, desktop);
    if (!driver) {
        SelfTestReport().line("\u2716 can't address Chrome pid " + std::to_string(pid));
        return 1;
    }
    return Run(pid, desktop, std::move(driver)).run();
}

}  // namespace tarnhollow::engine::ChromeSelfTest
