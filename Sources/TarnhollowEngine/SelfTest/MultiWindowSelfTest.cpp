#include "TarnhollowEngine/SelfTest/MultiWindowSelfTest.h"

#include <chrono>
#include <thread>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowEngine/Guard/BrowserGuard.h"
#include "TarnhollowEngine/SelfTest/Benches.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"
#include "TarnhollowEngine/SelfTest/SelfTestText.h"

namespace tarnhollow::engine::MultiWindowSelfTest {

namespace {

namespace dispatch = platform::dispatch;
namespace pages = selftest_pages;
namespace show = selftest_text;

std::string upToFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// A read for a failure's detail: never throws.
template <class Read>
std::string quietly(Read&& read) {
    try {
        auto value = read();
        return value ? std::string(*value) : "nil";
    } catch (const BenchFailure&) {
        return "nil";
    }
}

bool beginsWith(const std::optional<std::string>& value, const std::string& prefix) {
    return value && value->starts_with(prefix);
}

class Run {
public:
    Run(std::string name, Pid pid, BrowserApp row, std::unique_ptr<Bench> bench,
        std::shared_ptr<platform::desktop::Desktop> desktop)
        : name_(std::move(name))
        , pid_(pid)
        , row_(std::move(row))
        , bench_(std::move(bench))
        , guard_(BrowserGuard::make(row_, false, pid_, GuardHooks{.desktop = std::move(desktop)})) {}

    dispatch::Task<std::int32_t> run() {
        std::optional<std::string> error;
        try {
            co_await scenario();
        } catch (const BenchFailure& failure) {
            error = failure.description;
        }
        if (error) {
            report_.check("no browser error", false, [&] { return *error; });
            (void)co_await guard_->stop();
        }
        for (const auto& window : opened_) {
            try {
                bench_->close(window);
            } catch (const BenchFailure&) {}
        }
        if (safari()) {
            const auto windows = guard_->sessionWindows();
            if (!windows.empty() && !windows.front().key.empty()) {
                try {
                    bench_->close(windows.front().key);
                } catch (const BenchFailure&) {}
            }
        }
        co_return report_.close("MULTI-WINDOW", " (" + name_ + ")");
    }

private:
    bool safari() const { return row_.family == BrowserFamily::safari; }

    Bench::Opened openWindow(const std::vector<std::string>& urls) {
        auto window = bench_->openWindow(urls);
        opened_.push_back(window.window);
        return window;
    }

    dispatch::Task<void> pump(double seconds) { co_await pumpPasses(seconds, *guard_); }

    static dispatch::Task<void> sleep(double seconds) { co_await dispatch::sleepFor(seconds); }

    LockedPage page(const Bench::Opened& window, const char* fallback) {
        if (window.tabs.empty()) throw BenchFailure{"window " + window.window + " reports no tab"};
        const std::string url = bench_->tabURL(window.window, window.tabs.front()).value_or(fallback);
        return LockedPage{window.tabs.front(), 1, url, upToFragment(url), ""};
    }

    bool minimized(const std::string& window) { return bench_->minimized(window) == true; }
    bool shown(const std::string& window) { return bench_->minimized(window) == false; }

    dispatch::Task<void> scenario() {
        const auto other = openWindow({pages::firstRegistry});
        const auto firstChosen = openWindow({pages::home, pages::secondRegistry});
        const auto secondChosen = openWindow({pages::secondHome});
        const auto whole = openWindow({pages::secondRegistry, pages::home});
        co_await sleep(3);
        if (firstChosen.tabs.size() < 2)
            throw BenchFailure{"window " + firstChosen.window + " reports fewer than two tabs"};

        std::vector<BrowserLock> locks{
            BrowserLock{row_, pid_, firstChosen.window, {page(firstChosen, pages::home)}},
            BrowserLock{row_, pid_, secondChosen.window, {page(secondChosen, pages::secondHome)}},
            BrowserLock::wholeWindow(row_, pid_, whole.window)};
        const auto err = co_await guard_->prepare(locks);
        report_.check("two windows of chosen tabs and a whole window are taken hold of", !err,
                      [&] { return err.value_or(""); });

        co_await pump(4);
        report_.check("your other window is minimized", minimized(other.window));
        std::vector<std::string> staying;
        if (!safari()) staying = {firstChosen.window, secondChosen.window};
        staying.push_back(whole.window);
        for (const auto& window : staying) report_.check("session window " + window + " stays open", shown(window));
        {
            const auto held = guard_->sessionWindows().size();
            report_.check("one session window per chosen window", held == (safari() ? 2u : 3u),
                          [&] { return std::to_string(held); });
        }
        report_.check("guard healthy", guard_->healthy(), [&] {
            auto problem = guard_->health().reported();
            return problem ? show::text(*problem) : "nil";
        });

        // The whole window.
        bench_->navigateFront(whole.window, pages::firstRegistry);
        co_await pump(3);
        report_.check("the whole window goes anywhere",
                      beginsWith(bench_->frontURL(whole.window), pages::firstRegistry),
                      [&] { return quietly([&] { return bench_->frontURL(whole.window); }); });
        if (auto tab = bench_->addTab(whole.window, pages::secondHome)) {
            co_await pump(3);
            report_.check("a tab opened in the whole window stays", bench_->tabExists(whole.window, *tab));
        }
        bench_->minimize(whole.window);
        co_await pump(3);
        report_.check("the whole window, minimized, comes back", shown(whole.window));

        if (safari()) {
            bench_->raise(whole.window);
        } else {
            // Windows of chosen tabs.
            bench_->navigateFront(secondChosen.window, pages::firstRegistry);
            co_await pump(4);
            report_.check("a chosen tab that left its site is sent back",
                          beginsWith(bench_->frontURL(secondChosen.window), pages::secondSite),
                          [&] { return quietly([&] { return bench_->frontURL(secondChosen.window); }); });
            bench_->selectTab(firstChosen.window, firstChosen.tabs[1]);
            co_await pump(3);
            report_.check("another tab in front of a chosen one is switched away from",
                          bench_->frontTab(firstChosen.window) == firstChosen.tabs[0],
                          [&] { return quietly([&] { return bench_->frontTab(firstChosen.window); }); });
            bench_->minimize(firstChosen.window);
            co_await pump(3);
            report_.check("a window of chosen tabs, minimized, comes back", shown(firstChosen.window));

            if (row_.family == BrowserFamily::chromium) {
                bench_->raise(whole.window);
            } else {
                co_await waitingWhileElsewhere(firstChosen, secondChosen, whole);
            }
        }

        // New windows and the user's own window.
        co_await pump(2);
        const auto popup = openWindow({pages::secondRegistry});
        co_await pump(3);
        report_.check("a window opened from the whole window (a pop-up) stays", shown(popup.window));
        std::string chosen = firstChosen.window;
        if (safari()) {
            const auto windows = guard_->sessionWindows();
            if (!windows.empty()) chosen = windows.front().key;
        }
        bench_->raise(chosen);
        co_await pump(2);
        const auto fromChosen = openWindow({pages::firstRegistry});
        co_await pump(3);
        {
            bool held = true;
            try {
                held = bench_->minimized(fromChosen.window) != false;
            } catch (const BenchFailure&) {
                held = true;  // the window is gone
            }
            report_.check("a window opened from a window of chosen tabs is closed or minimized", held);
        }
        bench_->unminimize(other.window);
        co_await pump(3);
        report_.check("your window, brought back from the Dock, is minimized again", minimized(other.window));

        // The end of the session.
        const bool ended = co_await guard_->stop();
        report_.check("the end goes through", ended);
        co_await sleep(1.5);
        report_.check("the end gives your window back", shown(other.window));
        if (safari()) {
            report_.check("\u2026and Safari's windows of chosen tabs, yours again",
                          shown(firstChosen.window) && shown(secondChosen.window));
        }
    }

    // Firefox: a chosen tab that leaves its site while the user works in
    // another window waits, and is sent back once its window is in front.
    dispatch::Task<void> waitingWhileElsewhere(const Bench::Opened& firstChosen, const Bench::Opened& secondChosen,
                                               const Bench::Opened& whole) {
        bench_->navigateFront(secondChosen.window, pages::firstRegistry);
        for (int read = 0; read < 50; ++read) {
            if (!beginsWith(bench_->frontURL(secondChosen.window), pages::firstRegistry)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        bench_->raise(firstChosen.window);
        const auto sentBefore = guard_->pagesSentBack();
        co_await pump(3);
        report_.check("a chosen tab that left its site waits while you're in another window",
                      beginsWith(bench_->frontURL(secondChosen.window), pages::firstRegistry) && guard_->healthy() &&
                          guard_->pagesSentBack() == sentBefore,
                      [&] {
                          return quietly([&] { return bench_->frontURL(secondChosen.window); }) + ", sent back " +
                                 std::to_string(guard_->pagesSentBack() - sentBefore) + " meanwhile";
                      });
        bench_->raise(secondChosen.window);
        co_await pump(3);
        report_.check("\u2026and is sent back once its window is in front",
                      beginsWith(bench_->frontURL(secondChosen.window), pages::secondSite),
                      [&] { return quietly([&] { return bench_->frontURL(secondChosen.window); }); });
        bench_->raise(whole.window);
    }

    std::string name_;
    Pid pid_;
    BrowserApp row_;
    std::unique_ptr<Bench> bench_;
    std::shared_ptr<BrowserGuard> guard_;
    SelfTestReport report_;
    std::vector<std::string> opened_;
};

}  // namespace

dispatch::Task<std::int32_t> run(std::string browser, Pid pid, std::shared_ptr<platform::desktop::Desktop> desktop) {
    co_await dispatch::resumeOnMain();
    if (!desktop) desktop = platform::desktop::sharedDesktop();
    std::unique_ptr<Bench> bench;
    BrowserApp row;
    if (browser == "chrome") {
        auto driver = ChromeDriver::make(pid, 10, desktop);
        if (!driver) {
            SelfTestReport().line("\u2716 can't address Chrome pid " + std::to_string(pid));
            co_return 1;
        }
        bench = std::make_unique<ChromeBench>(std::move(driver));
        row = BrowserApp::chrome();
    } else if (browser == "firefox") {
        bench = std::make_unique<FirefoxBench>(pid, desktop);
        row = BrowserApp::firefox();
    } else if (browser == "safari") {
        bench = std::make_unique<SafariBench>(pid);
        row = BrowserApp::safari();
    } else {
        SelfTestReport().line("\u2716 unknown browser " + browser);
        co_return 2;
    }
    Run test(std::move(browser), pid, std::move(row), std::move(bench), std::move(desktop));
    co_return co_await test.run();
}

}  // namespace tarnhollow::engine::MultiWindowSelfTest
