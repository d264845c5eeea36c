/*
 * Drives one browser through a fixed tour of window and tab operations and reports how each went
 * and how long it took. The free function picks the bench for the browser name and hands it to a
 * Run, which repeats the tour and gathers checks, samples and open windows as it goes. Each step
 * depends on the state the one before left behind, so the order matters. A BenchFailure that
 * escapes a round ends the remaining rounds too, but the cleanup, the figures and the closing line
 * still follow.
 */
#include "TarnhollowEngine/SelfTest/BenchRun.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "TarnhollowEngine/SelfTest/Benches.h"
#include "TarnhollowEngine/SelfTest/SelfTestPages.h"
#include "TarnhollowEngine/SelfTest/SelfTestReport.h"

namespace tarnhollow::engine::BenchRun {

namespace {

namespace pages = selftest_pages;
using Clock = std::chrono::steady_clock;

// Lets a real browser catch up before a look; not timed.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

class Run {
public:
    explicit Run(std::unique_ptr<Bench> bench) : bench_(std::move(bench)) {}

    std::int32_t run(const std::string& name, int rounds) {
        std::optional<std::string> error;
        try {
            // A failure in round 2 of 5 leaves rounds 3 to 5 unplayed, and the figures then cover
            // only what ran.
            for (int round = 0; round < rounds; ++round) this->round(round == 0);
        } catch (const BenchFailure& failure) {
            error = failure.description;
        }
        if (error) report_.check("no browser error", false, [&] { return *error; });
        // Windows still listed here are ones whose closing wasn't confirmed. Each gets its own
        // try, so one that can't be closed doesn't keep the others open, and these closes stay out
        // of the figures.
        for (const auto& window : opened_) {
            try {
                bench_->close(window);
            } catch (const BenchFailure&) {}
        }
        for (const auto& [operation, samples] : figures_) report_.line(figure(operation, samples));
        return report_.close("BROWSER BENCH", " (" + name + ")");
    }

private:
    template <class F>
    auto timed(const char* operation, F&& work) {
        const auto start = Clock::now();
        // The sample is taken in a destructor so that one body serves both void and
        // value-returning work. It also means an operation that throws still leaves its sample.
        struct Record {
            std::vector<double>& samples;
            Clock::time_point start;
            ~Record() { samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count()); }
        } record{figures_[operation], start};
        return work();
    }

    static std::string figure(const std::string& operation, std::vector<double> samples) {
        std::ranges::sort(samples);
        // There is at least one sample, because an operation enters the map only through timed().
        // Five samples give the one at index 2; four give the mean of those at 1 and 2.
        const double median = samples.size() % 2 ? samples[samples.size() / 2]
                                                 : (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
        return fmt::format("  {:<14} {:>3} runs, median {:8.2f} ms, slowest {:8.2f} ms", operation, samples.size(),
                           median, samples.back());
    }

    // One pass over every operation. Only the first round prints its checks;
    // later rounds count a failure as one failed check each.
    void round(bool first) {
        const auto check = [&](const std::string& name, bool held, std::function<std::string()> detail = {}) {
            if (first || !held) report_.check(name, held, std::move(detail));
        };
        const auto opened = timed("openWindow", [&] { return bench_->openWindow({pages::home, pages::secondHome}); });
        // Listed before anything is checked, so a later throw in this round still gets the window
        // closed by run().
        opened_.push_back(opened.window);
        settle();
        const auto w = opened.window;
        check("a window opens with its two pages", opened.tabs.size() == 2,
              [&] { return std::to_string(opened.tabs.size()) + " tabs"; });
        // The steps below index tabs[0] and tabs[1], so the round can't go on without both.
        if (opened.tabs.size() < 2) throw BenchFailure{"window " + w + " reports fewer than two tabs"};
        const auto front = timed("frontTab", [&] { return bench_->frontTab(w); });
        check("the first page is in front", front == opened.tabs[0], [&] { return front.value_or("nil"); });
        const auto frontURL = timed("frontURL", [&] { return bench_->frontURL(w); });
        check("the front address is the first page's", frontURL && frontURL->starts_with(pages::home),
              [&] { return frontURL.value_or("nil"); });
        const auto second = timed("tabURL", [&] { return bench_->tabURL(w, opened.tabs[1]); });
        check("the second tab's address is read", second && second->starts_with(pages::secondHome),
              [&] { return second.value_or("nil"); });
        timed("selectTab", [&] { bench_->selectTab(w, opened.tabs[0]); });
        settle();
        // Not timed, so frontTab gets one sample a round, from the look above.
        check("a tab selected comes to the front", bench_->frontTab(w) == opened.tabs[0]);
        timed("navigateFront", [&] { bench_->navigateFront(w, pages::outside); });
        settle();
        const auto now = bench_->frontURL(w);
        check("the front tab goes where it is sent", now && now->starts_with(pages::outside),
              [&] { return now.value_or("nil"); });
        const auto added = timed("addTab", [&] { return bench_->addTab(w, pages::firstRegistry); });
        settle();
        // Without an id from addTab there is nothing to look for: the check fails and tabExists
        // gets no sample this round.
        const bool exists = added && timed("tabExists", [&] { return bench_->tabExists(w, *added); });
        check("an added tab is there", exists, [&] { return added.value_or("nil"); });
        timed("minimize", [&] { bench_->minimize(w); });
        settle();
        // An empty answer equals neither true nor false, so a window that can't be found fails
        // this check and the one after unminimize.
        check("a window minimized is minimized", timed("minimized", [&] { return bench_->minimized(w); }) == true);
        timed("unminimize", [&] { bench_->unminimize(w); });
        settle();
        check("a window brought back is not minimized", bench_->minimized(w) == false);
        timed("raise", [&] { bench_->raise(w); });
        timed("close", [&] { bench_->close(w); });
        settle();
        bool gone = false;
        // Benches differ in how they answer for a missing window: some return nothing, others
        // throw. Both count as gone.
        try {
            gone = !bench_->minimized(w).has_value();
        } catch (const BenchFailure&) {
            gone = true;
        }
        check("a window closed is gone", gone);
        // This round's window was pushed last, so it is the one removed; unclosed windows of
        // earlier rounds stay listed.
        if (gone) opened_.pop_back();
    }

    std::unique_ptr<Bench> bench_;
    SelfTestReport report_;
    std::vector<std::string> opened_;
    // Milliseconds by operation. The map's order makes the figure lines alphabetical, not in the
    // order played.
    std::map<std::string, std::vector<double>> figures_;
};

}  // namespace

std::int32_t run(const std::string& browser, Pid pid, int rounds, std::shared_ptr<platform::desktop::Desktop> desktop) {
    if (!desktop) desktop = platform::desktop::sharedDesktop();
    std::unique_ptr<Bench> bench;
    if (browser == "chrome") {
        auto driver = ChromeDriver::make(pid, 10, desktop);
        if (!driver) {
            SelfTestReport().line("\u2716 can't address Chrome pid " + std::to_string(pid));
            return 1;
        }
        bench = std::make_unique<ChromeBench>(std::move(driver));
    } else if (browser == "firefox") {
        bench = std::make_unique<FirefoxBench>(pid, desktop);
    } else if (browser == "safari") {
        bench = std::make_unique<SafariBench>(pid);
    } else {
        SelfTestReport().line("\u2716 unknown browser " + browser);
        return 2;
    }
    // A count of 0 or less still plays one round.
    return Run(std::move(bench)).run(browser, std::max(rounds, 1));
}

}  // namespace tarnhollow::engine::BenchRun
