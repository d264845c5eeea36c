/*
 * Acts as the user of a running Firefox and checks how the guard's passes hold a lock on two
 * chosen tabs. It doesn't open the two pages itself but searches the open windows for them and
 * stops when either is missing. Driver and reader use the same shared registry, so an id found by
 * reading can be handed to the driver. After each pass the lock takes over the resulting window
 * and tab, and later steps build on it, so their order counts. Errors are thrown as Stop and end
 * the scenario as one failed check.
 */
#include "TarnhollowEngine/SelfTest/FirefoxSelfTest.h"

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowEngine/Browsers/FirefoxDriver.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"
#include "TarnhollowEngine/SelfTest/SelfTestText.h"

namespace tarnhollow::engine::FirefoxSelfTest {

namespace {

namespace pages = selftest_pages;
namespace show = selftest_text;

// Carries the message of an error that ends the scenario up to run().
struct Stop {
    std::string text;
};

// Time for Firefox to carry out a command before the next pass or reading; the thread is blocked
// throughout.
void sleep() { std::this_thread::sleep_for(std::chrono::seconds(2)); }

class Run {
public:
    Run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop)
        : pid_(pid), access_{std::move(desktop), {}}, driver_(pid, FirefoxRegistry::shared(), access_) {}

    std::int32_t run() {
        try {
            scenario();
        } catch (const Stop& stop) {
            report_.check("no Accessibility errors", false, [&] { return stop.text; });
        }
        return report_.close("FIREFOX INTEGRATION");
    }

private:
    // A new reading on every call, so what an earlier call returned doesn't reflect later
    // commands.
    FirefoxSnapshot live() {
        auto read = firefox_reader::live(pid_, FirefoxRegistry::shared(), access_);
        if (!read) throw Stop{read.error().detail};
        return std::move(*read);
    }

    // Runs a single action as the user. A caller that passes opened gets what the driver reports
    // as opened, which can be empty.
    void apply(const FirefoxAction& action, std::optional<OpenedTab>* opened = nullptr) {
        auto done = driver_.apply({action});
        if (!done) throw Stop{done.error()};
        if (opened) *opened = *done;
    }

    void press(const std::string& tab) {
        if (auto pressed = driver_.press(tab); !pressed) throw Stop{pressed.error().description};
    }

    // One guard pass over the lock, carried into the lock.
    FirefoxPlan pass() {
        // The pass works on a session, so the single lock is wrapped in one and its startMinimized
        // is repeated at session level.
        FirefoxSession session;
        session.locks = {lock_};
        session.startMinimized = lock_.startMinimized;
        auto result = BrowserGuard::firefoxPass(pid_, session, true, false, std::nullopt,
                                                platform::dispatch::RunLoop::main().now());
        if (!result) throw Stop{result.error().description};
        FirefoxPlan plan = result->locks.empty() ? FirefoxPlan{} : result->locks.front();
        // Session-wide results are folded into the one plan, and a window opened by the pass
        // overrides the planned ids, so that the lock follows it.
        plan.actions = result->actions;
        plan.minimized = result->minimized;
        if (result->opened) {
            plan.window = result->opened->window;
            plan.tab = result->opened->tab;
        }
        if (plan.verdict.kind != LockVerdict::Kind::missing) {
            lock_.window = plan.window;
            lock_.setTab(plan.tab);
            // The fallback moves only on an ok verdict with an in-scope address, so a page outside
            // the lock is never stored here.
            if (plan.verdict.kind == LockVerdict::Kind::ok && lock_.inScope(plan.verdict.address)) {
                lock_.setFallback(plan.verdict.address);
            }
        }
        return plan;
    }

    // The lock's window, found by id, and not whichever window is foremost on screen. pass() may
    // have changed that id.
    std::optional<FirefoxSnapshot::Window> front() {
        for (auto& window : live().windows) {
            if (window.id == lock_.window) return window;
        }
        return std::nullopt;
    }

    void scenario() {
        const FirefoxSnapshot first = live();
        std::optional<std::string> firstTab, secondTab, sessionWindow;
        for (const auto& window : first.windows) {
            if (window.tabs.empty()) continue;
            for (const auto& tab : window.tabs) {
                // The title narrows the search first, because reading the address of a tab that is
                // behind brings it forward.
                if (tab.title.find(titleWord) == std::string::npos) continue;
                auto address = driver_.address(tab.id, window.id);
                if (!address) throw Stop{address.error().description};
                // Reading can succeed and still yield no address; the tab then can't be matched to
                // a page, so the run ends here too.
                if (!*address) throw Stop{"couldn't read the address of a Firefox tab"};
                if ((*address)->starts_with(pages::home)) {
                    // Both pages are expected in one window: sessionWindow is simply the window of
                    // the last match.
                    firstTab = tab.id;
                    sessionWindow = window.id;
                } else if ((*address)->starts_with(pages::secondHome)) {
                    secondTab = tab.id;
                    sessionWindow = window.id;
                }
            }
        }
        if (!sessionWindow || !firstTab || !secondTab) {
            report_.check("the two pages opened by the script are found", false, [&] {
                std::map<std::string, std::string> found;
                if (firstTab) found[pages::home] = *firstTab;
                if (secondTab) found[pages::secondHome] = *secondTab;
                return show::text(first) + ", found " + show::text(found);
            });
            throw Stop{"setup"};
        }
        report_.check("both chosen tabs' addresses are read, the one behind by bringing it forward", true);
        // Reading the addresses may have left another tab in front, while the lock below starts
        // with the first tab as its front.
        press(*firstTab);

        lock_.window = *sessionWindow;
        lock_.tabs = {LockedTab{*firstTab, pages::home, pages::home, "", {}},
                      LockedTab{*secondTab, pages::secondHome, pages::secondHome, "", {}}};
        lock_.front = *firstTab;
        // Remembers which windows were minimized before the session, so that the end can tell them
        // from those the session minimized.
        std::set<std::string> preMinimized;
        for (const auto& window : first.windows) {
            if (window.minimized) preMinimized.insert(window.id);
        }
        sleep();

        {
            bool allOK = true;
            // The pass stands left of && so that all ten run even after one has failed.
            for (int i = 0; i < 10; ++i) allOK = pass().verdict.kind == LockVerdict::Kind::ok && allOK;
            report_.check("steady state: 10 passes, all OK", allOK);
        }
        {
            press(*secondTab);
            sleep();
            auto plan = pass();
            // Stricter than a verdict: the plan must hold no action at all.
            report_.check("switching to the other chosen tab is allowed",
                          plan.tab == *secondTab && plan.actions.empty(), [&] { return show::text(plan); });
        }
        {
            auto typed = driver_.navigate(lock_.window, pages::outside, true);
            if (!typed) throw Stop{typed.error().description};
            sleep();
            auto plan = pass();
            sleep();
            auto w = front();
            const std::string now = w ? w->url : "";
            // The whole verdict is compared, so the reset must also name the outside address. The
            // second tab is in front, hence the return to the second page.
            report_.check("the chosen tab in front, sent elsewhere, goes back to its own page",
                          plan.verdict == LockVerdict::reset(pages::outside) && now.starts_with(pages::secondHome),
                          [&] { return show::text(plan) + ", now " + now; });
        }
        {
            apply(FirefoxAction{FirefoxAction::OpenTab{lock_.window, pages::outside}});
            sleep();
            auto plan = pass();
            sleep();
            auto w = front();
            // The second tab was in front before and must be selected again. At least three tabs
            // means the two chosen ones plus the new one, which shows that it wasn't closed.
            report_.check("a new tab elsewhere is switched away from, never closed",
                          plan.verdict.kind == LockVerdict::Kind::switchedBack && w && w->selected == *secondTab &&
                              w->tabs.size() >= 3,
                          [&] { return show::text(plan); });
        }
        {
            apply(FirefoxAction::minimize(lock_.window));
            sleep();
            (void)pass();
            sleep();
            auto w = front();
            report_.check("the session window minimized (Cmd-M) comes back", w && !w->minimized);
        }
        {
            std::optional<OpenedTab> opened;
            apply(FirefoxAction{FirefoxAction::OpenWindow{pages::outside}}, &opened);
            sleep();
            (void)pass();
            sleep();
            std::optional<FirefoxSnapshot::Window> found;
            // The new window is recognized by the id the driver reported. Without one, found stays
            // empty and the check fails.
            for (auto& window : live().windows) {
                if (opened && window.id == opened->window) found = window;
            }
            std::vector<std::string> windows;
            for (const auto& window : live().windows) {
                windows.push_back(window.id + " min=" + (window.minimized ? "true" : "false") +
                                  " tabs=" + std::to_string(window.tabs.size()));
            }
            report_.check("a new window (Cmd-N) is minimized, not closed", found && found->minimized,
                          [&] { return "opened " + show::optional(opened) + ", windows now " + show::text(windows); });
        }
        {
            // If window A was minimized beforehand and B during the session, B must be up again at
            // the end, while A may stay minimized.
            auto actions = firefoxRestoreActions(live(), preMinimized);
            if (auto done = driver_.apply(actions); !done) throw Stop{done.error()};
            sleep();
            bool back = true;
            for (const auto& window : live().windows) {
                if (window.minimized && !preMinimized.contains(window.id)) back = false;
            }
            report_.check("session end: every window it minimized is back", back);
        }
    }

    Pid pid_;
    // Must stay declared before driver_, which is built from it: members are initialized in order
    // of declaration.
    FirefoxAccess access_;
    FirefoxDriver driver_;
    SelfTestReport report_;
    TabLockState lock_;
};

}  // namespace

std::int32_t run(Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop) {
    if (!desktop) desktop = platform::desktop::sharedDesktop();
    return Run(pid, std::move(desktop)).run();
}

}  // namespace tarnhollow::engine::FirefoxSelfTest
