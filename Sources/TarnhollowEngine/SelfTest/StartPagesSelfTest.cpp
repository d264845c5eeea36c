/*
 * Drives a running Chrome through a browser guard and reports whether a session's start pages are
 * opened, held and released as expected. run() makes the driver and a Run, which works through its
 * three stages one after another. A stage builds its own guard, lets it take hold of pages, pumps
 * some passes, then reads the tabs through the test's own driver and compares them. Driver errors
 * travel as Stop, and the stages turn them into a failed check, so the guard is still stopped and
 * the window still closed. The driver and the report are shared by all stages.
 */
#include "TarnhollowEngine/SelfTest/StartPagesSelfTest.h"

#include <algorithm>

#include <fmt/format.h>

#include "TarnhollowEngine/Browsers/ChromeDriver.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"
#include "TarnhollowEngine/SelfTest/SelfTestText.h"

namespace tarnhollow::engine::StartPagesSelfTest {

namespace {

namespace dispatch = platform::dispatch;
namespace pages = selftest_pages;
namespace show = selftest_text;
using Window = ChromeSnapshot::Window;

// Thrown when a driver call fails or the expected window isn't there; its text becomes the detail
// of the "no browser error" check.
struct Stop {
    std::string text;
};

// Three host names for one port, which count as different addresses when prefixes are compared.
// `www` ends in a slash and is used whole; the other two have none, so a path such as "/start" can
// be appended.
struct Bases {
    std::string numeric;
    std::string named;
    std::string www;
};

Bases bases(int port) {
    return {fmt::format("http://127.0.0.1:{}", port), fmt::format("http://localhost:{}", port),
            fmt::format("http://www.localhost:{}/", port)};
}

// Takes any prefix, even one that doesn't fit the address, which is what the failing start in
// starts() needs. The prefix comes after the scope here but before it in StartPage.
StartPage pageOf(std::string url, std::optional<StartPage::Scope> scope, std::string prefix,
                 std::optional<std::string> name = std::nullopt) {
    return StartPage{std::move(url), std::move(prefix), scope, std::move(name)};
}

// Derives the prefix from the address itself, so the page begins on its own prefix.
StartPage scoped(const std::string& url, StartPage::Scope scope, std::optional<std::string> name = std::nullopt) {
    return pageOf(url, scope, prefixFor(scope, url), std::move(name));
}

// A plain text comparison of the beginning: ".../moved-" finds a tab at any address that continues
// after the dash. A window without tabs gives false.
bool hasTabAt(const Window& window, const std::string& prefix) {
    for (const auto& tab : window.tabs) {
        if (tab.url.starts_with(prefix)) return true;
    }
    return false;
}

std::string problemText(const BrowserGuardPort& guard) {
    auto problem = guard.health().reported();
    return problem ? show::text(*problem) : "nil";
}

class Run {
public:
    Run(Pid pid, int port, std::shared_ptr<platform::desktop::Desktop> desktop, std::unique_ptr<ChromeDriver> driver)
        : pid_(pid), base_(bases(port)), desktop_(std::move(desktop)), driver_(std::move(driver)) {}

    // The order matters: starts() expects no window at "/landed" after a failed or abandoned
    // start, so redirects(), which leaves a tab there, must have closed its window first.
    dispatch::Task<std::int32_t> run() {
        co_await publicPages();
        co_await redirects();
        co_await starts();
        co_return report_.close("SAVED-PAGES");
    }

private:
    // One guard for each scenario, so the health and the count of pages sent back that a check
    // reads belong to that scenario's pages. It gets the same desktop as the test's driver.
    std::shared_ptr<BrowserGuard> makeGuard() {
        return BrowserGuard::make(BrowserApp::chrome(), false, pid_, GuardHooks{.desktop = desktop_});
    }

    // The filter accepts everything, so no tab is left out by it. Titles are asked for only where
    // a check compares them. A failed read throws, so callers never see a half-filled snapshot.
    ChromeSnapshot read(bool titles = false) {
        auto snapshot = driver_->snapshot([](const std::string&) { return true; }, titles);
        if (!snapshot) throw Stop{snapshot.error().description};
        return std::move(*snapshot);
    }

    // Recognises the window by its content, from a fresh read: both start pages must be open in
    // it. If a tab was led away and not brought back, no window fits, and a check built on this
    // fails with "nil".
    std::optional<Window> sessionWindow() {
        // The snapshot is a temporary, but the loop binds to a member of it and so keeps it alive
        // to the end; the window returned is a copy.
        for (auto& window : read().windows) {
            if (hasTabAt(window, pages::home) && hasTabAt(window, pages::secondHome)) return window;
        }
        return std::nullopt;
    }

    std::optional<Window> windowShowing(const std::string& prefix) {
        for (auto& window : read().windows) {
            if (hasTabAt(window, prefix)) return window;
        }
        return std::nullopt;
    }

    // A lookup in which a read error counts as finding no window.
    std::optional<Window> windowShowingQuietly(const std::string& prefix) {
        // starts() has no try block, so a Stop that got past here would skip the stopping of its
        // guard and the closing of its window.
        try {
            return windowShowing(prefix);
        } catch (const Stop&) {
            return std::nullopt;
        }
    }

    // Follows a tab by id, since its address is the very thing that changes. No window, or no tab
    // with that id, gives nothing, so callers can pass a lookup's result straight in.
    std::optional<std::string> tabURL(const std::optional<Window>& window, const std::string& id) {
        if (!window) return std::nullopt;
        for (const auto& tab : window->tabs) {
            if (tab.id == id) return tab.url;
        }
        return std::nullopt;
    }

    // Cleanup after the checks are done: a failure to close is dropped and doesn't change the
    // result. No window means nothing to do.
    void closeQuietly(const std::optional<Window>& window) {
        if (window) (void)driver_->closeWindow(window->id);
    }

    dispatch::Task<void> publicPages() {
        auto g1 = makeGuard();
        // The order of this list is the order expected of the tabs: tabs[0] is the first page,
        // tabs[1] the second.
        std::vector<StartPage> start{scoped(pages::home, StartPage::Scope::page),
                                     scoped(pages::secondHome, StartPage::Scope::page)};
        const auto err = co_await g1->prepareFront(start);
        report_.check("two saved pages are taken hold of", !err, [&] { return err.value_or(""); });
        co_await pumpPasses(4, *g1);

        // Both are declared outside the try block because the cleanup after it needs them.
        std::optional<Window> opened;
        std::optional<std::string> error;
        try {
            auto w = sessionWindow();
            // Exactly two tabs are required, because the steps below index them. Otherwise the
            // whole snapshot goes into the failed check and the Stop skips the rest of the stage.
            if (!w || w->tabs.size() != 2) {
                const auto all = read();
                report_.check("both pages are open as tabs of one new window", false, [&] { return show::text(all); });
                throw Stop{"setup"};
            }
            report_.check("both pages are open as tabs of one new window", true);
            opened = w;
            report_.check("the first page is in front", w->activeTab() && w->activeTab()->url.starts_with(pages::home),
                          [&] { return show::optional(w->activeTab()); });

            const std::string firstTab = w->tabs[0].id;
            const std::string secondTab = w->tabs[1].id;
            if (auto done = driver_->navigate(w->id, firstTab, pages::outside); !done)
                throw Stop{done.error().description};
            co_await pumpPasses(4, *g1);
            auto now = tabURL(sessionWindow(), firstTab);
            report_.check("the first page, sent to a third site, is sent back to its own page",
                          now && now->starts_with(pages::home), [&] { return now.value_or("nil"); });

            // This address is allowed in the session, but only for the other tab, so the check
            // shows that each tab is held to its own page.
            if (auto done = driver_->navigate(w->id, secondTab, pages::home); !done)
                throw Stop{done.error().description};
            co_await pumpPasses(4, *g1);
            now = tabURL(sessionWindow(), secondTab);
            report_.check("the second page can't take the first page's site",
                          now && now->starts_with(pages::secondHome), [&] { return now.value_or("nil"); });

            if (auto done = driver_->addTab(w->id, pages::outside); !done) throw Stop{done.error().description};
            co_await pumpPasses(4, *g1);
            std::vector<std::string> addresses;
            if (auto after = sessionWindow()) {
                for (const auto& tab : after->tabs) addresses.push_back(tab.url);
            }
            // The count matters as much as the search: none_of is true for an empty list, so
            // without it a missing window would pass as a refusal.
            const bool refused = addresses.size() == 2 && std::ranges::none_of(addresses, [](const std::string& url) {
                                     return url.starts_with(pages::outsideOrigin);
                                 });
            report_.check("a third site opened in a tab is refused", refused, [&] { return show::text(addresses); });
            report_.check("guard healthy", g1->healthy(), [&] { return problemText(*g1); });
        } catch (const Stop& stop) {
            // Only the text is kept, because co_await isn't allowed inside a catch handler; the
            // report and the awaited stop follow after it.
            error = stop.text;
        }
        if (error) report_.check("no browser error", false, [&] { return *error; });
        (void)co_await g1->stop();
        closeQuietly(opened);
    }

    dispatch::Task<void> redirects() {
        auto g2 = makeGuard();
        std::vector<StartPage> start{
            scoped(base_.numeric + "/start", StartPage::Scope::page),
            scoped(base_.named + "/", StartPage::Scope::site),
            scoped(base_.numeric + "/away", StartPage::Scope::page),
            scoped(base_.numeric + "/account", StartPage::Scope::page),
        };
        const auto err = co_await g2->prepareFront(start);
        report_.check("four pages that redirect are taken hold of", !err, [&] { return err.value_or(""); });
        co_await pumpPasses(6, *g2);

        std::optional<Window> landed;
        std::optional<std::string> error;
        try {
            // Titles are read too, for the signed-in check. The window is found by where its first
            // page should have landed, not where it began.
            for (auto& window : read(true).windows) {
                if (hasTabAt(window, base_.numeric + "/landed")) {
                    landed = window;
                    break;
                }
            }
            // Without a window the list is empty and the checks fail; the size tests in them also
            // keep the indexes within range.
            std::vector<ChromeSnapshot::Tab> tabs = landed ? landed->tabs : std::vector<ChromeSnapshot::Tab>{};
            std::vector<std::string> addresses;
            for (const auto& tab : tabs) addresses.push_back(tab.url);
            const auto list = [&] { return show::text(addresses); };
            report_.check("a page redirected to another page of its site stays where it landed",
                          !addresses.empty() && addresses[0] == base_.numeric + "/landed", list);
            report_.check("a site redirected to its www. name stays there",
                          addresses.size() == 4 && addresses[1].starts_with(base_.www), list);
            report_.check("a page redirected to another site stays there",
                          addresses.size() == 4 && addresses[2] == base_.named + "/elsewhere", list);
            // The address alone would not show the round trip, as it begins and ends at
            // "/account", so the title is compared as well. The detail lists the tabs from the
            // fourth on, "[]" if there are fewer.
            report_.check(
                "a page that went to its sign-in page and back is signed in, on its page",
                tabs.size() == 4 && tabs[3].url == base_.numeric + "/account" && tabs[3].title == signedInTitle, [&] {
                    std::string rest = "[";
                    for (std::size_t i = 3; i < tabs.size(); ++i) rest += (i > 3 ? ", " : "") + show::text(tabs[i]);
                    return rest + "]";
                });
            // Has to be read before the navigation below, which is meant to make the guard send a
            // page back.
            report_.check("none is sent back on the way", g2->pagesSentBack() == 0,
                          [&] { return std::to_string(g2->pagesSentBack()) + " sent back"; });

            if (landed && !landed->tabs.empty()) {
                if (auto done = driver_->navigate(landed->id, landed->tabs[0].id, base_.named + "/elsewhere"); !done) {
                    throw Stop{done.error().description};
                }
                co_await pumpPasses(4, *g2);
            }
            std::optional<std::string> now;
            if (auto w = windowShowing(base_.numeric + "/landed"); w && !w->tabs.empty()) now = w->tabs[0].url;
            report_.check(
                "a later visit to another site (even one another tab landed on) is sent back to where it landed",
                now == base_.numeric + "/landed", [&] { return now.value_or("nil"); });
            report_.check("guard healthy", g2->healthy(), [&] { return problemText(*g2); });
        } catch (const Stop& stop) {
            error = stop.text;
        }
        if (error) report_.check("no browser error", false, [&] { return *error; });
        (void)co_await g2->stop();
        closeQuietly(landed);
    }

    dispatch::Task<void> starts() {
        const std::string landed = base_.numeric + "/landed";
        {
            auto g3 = makeGuard();
            std::vector<StartPage> start{pageOf(landed, std::nullopt, base_.named + "/")};
            const auto err = co_await g3->prepareFront(start);
            // Here an error is the expected outcome, so the check passes when there is one.
            report_.check("a start whose page is off its own prefix fails", err.has_value(),
                          [] { return "it started"; });
            auto w = windowShowingQuietly(landed);
            report_.check("\u2026and closes the window it had opened", !w, [&] { return show::optional(w); });
            (void)co_await g3->stop();
            // Has an effect only when the check above failed and a window was left open.
            closeQuietly(w);
        }
        {
            auto g4 = makeGuard();
            std::vector<StartPage> start{scoped(landed, StartPage::Scope::page)};
            const auto err = co_await g4->prepareFront(start);
            report_.check("a start that goes ahead takes hold", !err, [&] { return err.value_or(""); });
            // Takes the place of stop() in this scenario: the guard already holds the page, and
            // the session is given up before it runs.
            co_await g4->abandon();
            auto w = windowShowingQuietly(landed);
            report_.check("a start abandoned after that (the watcher didn't start) closes its window", !w,
                          [&] { return show::optional(w); });
            closeQuietly(w);
        }
        {
            auto g5 = makeGuard();
            std::vector<StartPage> start{scoped(base_.numeric + "/hop", StartPage::Scope::page, hoppingName)};
            const auto err = co_await g5->prepareFront(start);
            report_.check("a page that moves on by itself each time it loads is taken hold of", !err,
                          [&] { return err.value_or(""); });
            BrowserGuard& guard = *g5;
            // The condition turns true as soon as the guard is no longer healthy, the outcome
            // waited for here; the pass count is far higher than elsewhere because the page has to
            // leave again and again.
            co_await pumpPasses(30, guard, [&guard] { return !guard.healthy(); });
            // Compares the whole problem, name included, so another kind of problem or another
            // page's name fails the check.
            report_.check("\u2026and trips the safety stop, naming the page, instead of being sent back forever",
                          g5->health().reported() == EngineProblem::browserPageKeptLeaving(hoppingName),
                          [&] { return problemText(*g5) + ", " + std::to_string(g5->pagesSentBack()) + " sent back"; });
            (void)co_await g5->stop();
            // The page may be caught at one of its numbered addresses or still at "/hop", so both
            // are tried.
            auto w = windowShowingQuietly(base_.numeric + "/moved-");
            if (!w) w = windowShowingQuietly(base_.numeric + "/hop");
            closeQuietly(w);
        }
    }

    Pid pid_;
    Bases base_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::unique_ptr<ChromeDriver> driver_;
    SelfTestReport report_;
};

}  // namespace

// `desktop` is copied, not moved, into the driver because the Run needs it too. Without a driver
// no check runs and the result is 1.
dispatch::Task<std::int32_t> run(Pid pid, int port, std::shared_ptr<platform::desktop::Desktop> desktop) {
    if (!desktop) desktop = platform::desktop::sharedDesktop();
    auto driver = ChromeDriver::make(pid, 10, desktop);
    if (!driver) {
        SelfTestReport().line("\u2716 can't address Chrome pid " + std::to_string(pid));
        co_return 1;
    }
    // Lives in this coroutine's frame until the awaited stages are done, which they need as they
    // work on its members.
    Run test(pid, port, desktop, std::move(driver));
    co_return co_await test.run();
}

// Builds its addresses with the same bases() as the checks, so both must be given the same port.
// "/account" and "/sign-in" point at each other; "once" on the first is what lets the round trip
// end at "/account". The inner lists under "titles" are pairs that begin with a text, which the
// JSON library turns into one object from address to title.
nlohmann::json localTestSite(int port) {
    const Bases base = bases(port);
    return nlohmann::json{
        {"redirects",
         nlohmann::json::array({
             {{"from", base.numeric + "/start"}, {"to", base.numeric + "/landed"}, {"after", 0.3}},
             {{"from", base.named + "/"}, {"to", base.www}, {"after", 0.3}},
             {{"from", base.numeric + "/away"}, {"to", base.named + "/elsewhere"}, {"after", 0.3}},
             {{"from", base.numeric + "/account"}, {"to", base.numeric + "/sign-in"}, {"after", 0.3}, {"once", true}},
             {{"from", base.numeric + "/sign-in"}, {"to", base.numeric + "/account"}, {"after", 0.5}},
             // Never stays: each page it moves to moves on again.
             {{"from", base.numeric + "/hop"}, {"to", base.numeric + "/moved-a"}, {"after", 0.3}, {"numbered", true}},
             {{"from", base.numeric + "/moved-*"},
              {"to", base.numeric + "/moved-b"},
              {"after", 0.3},
              {"numbered", true}},
         })},
        {"titles", {{base.numeric + "/account", signedInTitle}, {base.numeric + "/sign-in", "Sign in"}}}};
}

}  // namespace tarnhollow::engine::StartPagesSelfTest
