// The speed a person feels, measured on the running app from outside its
// process: `tarnhollow` on a desktop of its own (the starter desktop, two
// displays, or another scenario), driven through the desktop's input, with the times taken by the
// driver between its input and what the desktop then shows, and the app's
// own costs read from /proc. `scripts/measure.sh` runs it the usual ways.
//
//   build/release/Benchmarks/AppSpeedBenchmark [OPTIONS] [RUN AMOUNT]...
//
// Options (before the runs):
//   --fresh          a home folder of a newcomer: the tour runs at launch and
//                    is stepped through to its end first
//   --backdrop KIND  a returning user whose sessions show this backdrop
//                    ("liquid", the standard one, "intent", a still one …)
//   --build DIR      the app and desktop of another build folder (another
//                    checkout's build/release), for a side-by-side run
//   --scenario FILE  the app's desktop starts from this scenario instead of
//                    the starter desktop (Benchmarks/Scenarios/crowded.json:
//                    60 apps, 300 windows)
//   --cores LIST     the app, its desktop and that desktop's apps run on
//                    these cores (as `taskset -c` takes them: "10-11"); the
//                    benchmark itself, which polls without pause, stays where
//                    it was started (`taskset -c 7 AppSpeedBenchmark …`)
//
// Runs, in the order given:
//   window SECONDS   the app at rest with its main window open (and nothing
//                    else): processor time as a share of one core, wake-ups
//   idle SECONDS     the same with no window open, only the menu-bar item
//                    (the main window is closed first)
//   sheet N          a click on the menu-bar item → the sheet's window on
//                    screen and showing (aim 50 ms), N times; the first click
//                    is also given alone (the first sheet after launch, when
//                    nothing opened it before); then its elements published,
//                    and its list showing a row (after the first click, when
//                    the catalogue has come); the sheets whose window
//                    showed at full opacity before its fade began are counted
//   start N          a click on "Start focus" → every other app hidden and
//                    every display covered (aim 100 ms, every one), N
//                    sessions in a row, each ended early from the session
//                    menu; the app's resident memory after each
//   session SECONDS  one session: processor time while it runs
//
// With no runs: window 60, idle 60, sheet 10, start 20, session 60, idle 60.
// A returning user's runs begin once the main window the launch opens shows.
// Times are from just before the click is sent until the driver first sees
// the change. The desktop is polled with a pause of a millisecond between
// polls, so they include at most one poll and that pause; each poll reads
// the window list once, and the desktop, which also serves the app, is not
// kept busy by the driver: the sheet's polls ask for the app's own windows
// only (on a crowded desktop the whole list costs the desktop about a
// quarter of a millisecond). A start learns of the hides from the desktop's
// notifications as they happen and reads the window list only once the
// apps are hidden: a list of the running apps read on every poll kept a
// crowded desktop busy for a third of its time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LiveApp.h"
#include "TourSteps.h"
#include "Support/TempDir.h"
#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace {

namespace fs = std::filesystem;
namespace core = tarnhollow::core;
namespace desktop = tarnhollow::platform::desktop;
using tarnhollow::tools::LiveApp;
using tarnhollow::tools::LiveElement;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Between two polls of a timed change.
void pollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double percentile(double p) const {
        if (values.empty()) return 0;
        auto sorted = values;
        std::ranges::sort(sorted);
        return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5)];
    }
    void print(const char* what, double aim) const {
        if (values.empty()) return;
        std::printf("%-44s median %7.1f ms  p90 %7.1f ms  max %7.1f ms  (%zu runs, aim <= %.0f ms)\n", what,
                    percentile(0.5), percentile(0.9), percentile(1), values.size(), aim);
    }
};

// What /proc tells of a process: processor time, context switches of all
// its threads (by thread name), resident memory.
struct ProcessFacts {
    double cpuSeconds = 0;
    std::map<std::string, long long> switchesByThread;
    long long switches() const {
        return std::accumulate(switchesByThread.begin(), switchesByThread.end(), 0LL,
                               [](long long sum, const auto& entry) { return sum + entry.second; });
    }
    long long residentKiB = 0;
};

ProcessFacts readFacts(pid_t pid) {
    ProcessFacts facts;
    const fs::path proc = "/proc/" + std::to_string(pid);
    {
        std::ifstream stat(proc / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(text.substr(close + 2));
            std::string field;
            unsigned long long utime = 0, stime = 0;
            for (int i = 3; fields >> field; ++i) {
                if (i == 14) utime = std::stoull(field);
                if (i == 15) {
                    stime = std::stoull(field);
                    break;
                }
            }
            facts.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream status(task.path() / "status");
        long long switches = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
                switches += std::stoll(line.substr(line.find(':') + 1));
            }
        }
        facts.switchesByThread[name + " " + task.path().filename().string()] += switches;
    }
    std::ifstream status(proc / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) facts.residentKiB = std::stoll(line.substr(6));
    }
    return facts;
}

// A person who has seen the tour, answered the usage-count question and
// ends sessions early freely, with the given backdrop.
void writeReturningUser(const fs::path& home, core::BackdropKind backdrop) {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.hasFinishedASession = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = core::ExitMode::easy;
    preferences.backdrop = backdrop;
    const fs::path folder = home / ".config" / "Tarnhollow";
    fs::create_directories(folder);
    std::ofstream(folder / "preferences.json") << preferences.encode()->dump();
}

class Bench {
public:
    explicit Bench(LiveApp& app) : app_(app) {}

    // The app's windows on screen and showing, by number, with their alpha.
    std::map<desktop::WindowNumber, double> showingWindows() {
        std::map<desktop::WindowNumber, double> alphas;
        // The app's windows only: on a crowded desktop the whole list costs
        // the desktop, which also serves the app, a quarter of a millisecond
        // a poll, the app's few rows next to nothing.
        for (const auto& info : app_.desktop().windowList(
                 {.onScreenOnly = true, .excludeDesktopElements = false, .owner = app_.pid()})) {
            if (info.pid == app_.pid() && info.onScreen && info.alpha > 0) alphas[info.number] = info.alpha;
        }
        return alphas;
    }
    static std::set<desktop::WindowNumber> windowNumbers(const std::map<desktop::WindowNumber, double>& windows) {
        std::set<desktop::WindowNumber> numbers;
        for (const auto& [number, alpha] : windows) numbers.insert(number);
        return numbers;
    }
    bool sheetOpen() { return app_.shows("start-sheet"); }

    bool closeSheet() {
        if (!sheetOpen()) return true;
        app_.key(53);  // Escape
        return app_.waitUntil([&] { return !sheetOpen(); }, 10);
    }
    bool mainWindowOpen() { return app_.shows("window-close"); }
    // A returning user's launch opens the main window, some time after the
    // menu-bar item shows: a run that closes it waits for it first, or it
    // opens later and stays open.
    void awaitLaunchWindow() { app_.waitUntil([&] { return mainWindowOpen(); }, 10); }
    void closeMainWindow() {
        if (!mainWindowOpen()) return;
        if (!app_.press("window-close", [&] { return !mainWindowOpen(); }))
            throw std::runtime_error("the main window did not close");
    }

    std::string showingStep(core::TourStep step) { return tarnhollow::tools::surfaceShowingTourStep(app_, step); }
    std::optional<core::TourStep> currentStep() { return tarnhollow::tools::tourStepShown(app_); }

    // Steps through the tour a newcomer's launch opens, answering the
    // usage-count question no; it ends on the sheet, which is closed.
    void endTour() {
        if (!app_.waitUntil([&] { return currentStep().has_value(); }, 60))
            throw std::runtime_error("the tour did not open");
        for (int steps = 0; steps < 2 * static_cast<int>(core::allTourSteps.size()); ++steps) {
            const auto step = currentStep();
            if (!step) break;
            const std::string surface = showingStep(*step);
            const std::string button = *step == core::TourStep::consent ? "consent-no" : "tour-next";
            if (!app_.press(button, [&] { return showingStep(*step).empty(); }, 8, surface))
                throw std::runtime_error("the tour did not move on from " + std::string(core::caseName(*step)));
            if (*step == core::TourStep::ready) break;
            app_.waitUntil([&] { return currentStep().has_value(); }, 15);
        }
        if (!app_.waitUntil([&] { return !currentStep(); }, 15)) throw std::runtime_error("the tour stayed");
        app_.waitUntil([&] { return sheetOpen(); }, 5);
        closeSheet();
        std::printf("tour ended\n");
    }

    void sheet(int rounds) {
        closeMainWindow();
        const auto item = app_.waitSteady("tarnhollow-status-item");
        if (!item) throw std::runtime_error("no menu-bar item");
        Figures shown, published, first, listed, firstListed;
        int missed = 0, flashes = 0;
        for (int round = 0; round < rounds; ++round) {
            if (!closeSheet()) throw std::runtime_error("the sheet did not close");
            // Settled: nothing of the app over the desktop but what shows when idle.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const auto before = showingWindows();
            const auto start = Clock::now();
            app_.clickAt(item->centre());
            std::optional<desktop::WindowNumber> window;
            bool opened = false, rows = false;
            // The new window's alpha as polled: the fade starts from clear, so
            // the window at full opacity before a lower alpha is a flash.
            std::vector<double> alphas;
            // After the sheet opened, until its list shows a row: the first
            // opening's rows come with the catalogue, after the window shows.
            auto polling = [&] {
                const double ms = millisecondsSince(start);
                return ms < 5000 && !(opened && window && (rows || ms > 2000));
            };
            for (bool polled = false; polling(); polled = true) {
                if (polled) pollPause();
                const auto now = showingWindows();
                if (!window) {
                    const auto fresh =
                        std::ranges::find_if(now, [&](const auto& entry) { return !before.contains(entry.first); });
                    if (fresh != now.end()) {
                        shown.add(millisecondsSince(start));
                        if (round == 0) first.add(shown.values.back());
                        window = fresh->first;
                    }
                }
                if (window && now.contains(*window)) alphas.push_back(now.at(*window));
                // The poll's one window list serves both questions.
                if (!opened && app_.showsAmong("start-sheet", windowNumbers(now))) {
                    published.add(millisecondsSince(start));
                    opened = true;
                }
                if (opened && !rows && app_.showsAmong("target-*", windowNumbers(now))) {
                    listed.add(millisecondsSince(start));
                    if (round == 0) firstListed.add(listed.values.back());
                    rows = true;
                }
            }
            // The rest of the fade.
            while (window && millisecondsSince(start) < 800) {
                pollPause();
                const auto now = showingWindows();
                if (now.contains(*window)) alphas.push_back(now.at(*window));
            }
            const auto opaque = std::ranges::find_if(alphas, [](double alpha) { return alpha >= 0.999; });
            if (std::any_of(opaque, alphas.end(), [](double alpha) { return alpha < 0.999; })) ++flashes;
            // A click the app did not take (it was still busy with the last
            // close) is not timed.
            if (!opened) ++missed;
        }
        std::printf("%d of %d sheets flashed at full opacity before their fade\n", flashes, rounds);
        if (missed > 0) std::printf("%d clicks on the item opened no sheet within 5 s\n", missed);
        closeSheet();
        first.print("status item click -> sheet showing, first", 50);
        shown.print("status item click -> sheet window showing", 50);
        published.print("status item click -> sheet's elements published", 100);
        firstListed.print("status item click -> sheet's rows listed, first", 100);
        listed.print("status item click -> sheet's rows listed", 100);
    }

    // The regular apps other than Notes that run now, and which of them are
    // hidden already.
    struct Others {
        std::set<desktop::Pid> all, hidden;
    };
    Others othersRunning() {
        Others others;
        for (const auto& app : app_.desktop().runningApps()) {
            if (app.terminated || app.policy != desktop::ActivationPolicy::regular || !app.bundleID) continue;
            if (app.pid == app_.pid() || *app.bundleID == "com.example.notes") continue;
            others.all.insert(app.pid);
            if (app.hidden) others.hidden.insert(app.pid);
        }
        return others;
    }

    // Which apps the desktop has hidden, as its notifications tell it: the
    // driver learns of each hide the moment the desktop makes it, and reads
    // no list of apps while the app starts its session. (Reading the list
    // on every poll kept the desktop, which the app waits on, busy for a
    // third of its time on a crowded desktop.) The notifications arrive on
    // the client's reader thread.
    class HideWatch {
    public:
        explicit HideWatch(desktop::Desktop& desk)
            : subscription_(desk.subscribe([this](const desktop::Notification& notification) {
                if (!notification.app) return;
                std::lock_guard lock(mutex_);
                if (notification.kind == desktop::NotificationKind::appHidden) hidden_.insert(notification.app->pid);
                if (notification.kind == desktop::NotificationKind::appUnhidden) hidden_.erase(notification.app->pid);
                changed_.notify_all();
            })) {}
        // From a read of the running apps: what was hidden then.
        void reset(const std::set<desktop::Pid>& hidden) {
            std::lock_guard lock(mutex_);
            hidden_ = hidden;
        }
        // Waits until every one of `pids` is hidden; false after `seconds`.
        bool waitForAll(const std::set<desktop::Pid>& pids, double seconds) {
            std::unique_lock lock(mutex_);
            return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return std::ranges::includes(hidden_, pids); });
        }

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        std::set<desktop::Pid> hidden_;
        desktop::Subscription subscription_;  // last: it ends before what it fills
    };

    // The sheet open with Notes picked and "Start focus" ready to click.
    // The button waits for the sheet's listing of apps and browsers, which
    // a busy machine may take long to read: the sheet is closed and opened
    // again once when it stays disabled.
    LiveElement readyToStart() {
        closeMainWindow();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt > 0) closeSheet();
            if (!app_.press("tarnhollow-status-item", [&] { return sheetOpen(); }))
                throw std::runtime_error("the sheet did not open");
            pickNotes();
            if (!app_.waitUntil(
                    [&] {
                        auto start = app_.element("start", "Start focus");
                        return start && start->enabled();
                    },
                    30))
                continue;
            const auto button = app_.waitSteady("start");
            if (!button) throw std::runtime_error("no start button");
            // The button takes its enabled look in a quarter of a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return *button;
        }
        throw std::runtime_error("start stayed disabled");
    }

    void pickNotes() {
        const std::string notes = "target-a:com.example.notes";
        const std::string picked = "pick-a:com.example.notes";
        if (app_.shows(picked)) return;
        // Browser windows come first in the list and push Notes below its
        // fold on the starter desktop: its name typed into the search leaves
        // it in reach, and Return picks the first match.
        const auto search = app_.waitSteady("app-search");
        if (!search || !app_.clickAt(search->centre())) throw std::runtime_error("no search field");
        app_.type("notes");
        if (!app_.waitUntil([&] { return app_.shows(notes, "Notes"); }, 10))
            throw std::runtime_error("Notes not found by the search");
        app_.key(36);
        if (!app_.waitUntil([&] { return app_.shows(picked); }, 5) &&
            !app_.press(notes, [&] { return app_.shows(picked); }, 8, {}, 1))
            throw std::runtime_error("Notes was not picked");
    }

    // Clicks "Start focus"; the milliseconds until every other app is
    // hidden and every display covered.
    double startSession() {
        const int displays = static_cast<int>(app_.desktop().displays().size());
        const auto button = readyToStart();
        const auto others = othersRunning();
        hides_.reset(others.hidden);
        const auto start = Clock::now();
        app_.clickAt(button.centre());
        // The app covers the displays before it hides the apps: once they
        // are hidden, few windows are left on screen to list.
        if (!hides_.waitForAll(others.all, 10)) throw std::runtime_error("the other apps were not hidden");
        for (bool polled = false; millisecondsSince(start) < 10000; polled = true) {
            if (polled) pollPause();
            if (app_.displaysCovered() == displays) return millisecondsSince(start);
        }
        throw std::runtime_error("the session did not start");
    }

    void sessions(int count) {
        Figures started;
        std::vector<long long> resident;
        resident.push_back(readFacts(app_.pid()).residentKiB);
        for (int session = 0; session < count; ++session) {
            started.add(startSession());
            endSession();
            resident.push_back(readFacts(app_.pid()).residentKiB);
        }
        started.print("start click -> others hidden, displays covered", 100);
        const auto over = std::ranges::count_if(started.values, [](double ms) { return ms > 100; });
        std::printf("  %td of %d starts over 100 ms; in order (ms):", over, count);
        for (double ms : started.values) std::printf(" %.0f", ms);
        std::printf("\n");
        std::printf("resident memory over %d sessions (MiB):", count);
        for (auto kib : resident) std::printf(" %.1f", static_cast<double>(kib) / 1024);
        std::printf("\n");
        if (resident.size() > 1) {
            std::printf("  growth %.1f %% from the first session to the last\n",
                        100.0 * static_cast<double>(resident.back() - resident[1]) / static_cast<double>(resident[1]));
        }
    }

    void endSession() {
        if (!app_.press("tarnhollow-status-item", [&] { return app_.shows("menu-end"); }))
            throw std::runtime_error("the session menu did not open");
        if (!app_.press("menu-end", [&] { return app_.shows("end-now"); }))
            throw std::runtime_error("no confirmation to end");
        if (!app_.press("end-now", [&] { return app_.shows("summary"); }, 15))
            throw std::runtime_error("no summary");
        if (!app_.press("summary-done", [&] { return !app_.shows("summary"); }))
            throw std::runtime_error("the summary stayed");
        if (!app_.waitUntil([&] { return app_.displaysCovered() == 0; }, 20))
            throw std::runtime_error("the backdrops stayed");
        ++sessionsRun_;
    }

    void session(double seconds) {
        startSession();
        const auto facts = cost(seconds);
        std::printf("session running %.0f s: %.2f %% of a core, %.1f wake-ups a second, %.1f MiB resident\n",
                    facts.seconds, facts.percent, facts.wakeUps, facts.residentMiB);
        endSession();
    }

    // The app left alone: with its main window open, or with none.
    void rest(double seconds, bool withWindow) {
        closeSheet();
        if (!withWindow) closeMainWindow();
        if (withWindow && !app_.waitUntil([&] { return mainWindowOpen(); }, 10))
            throw std::runtime_error("no main window to rest with");
        const std::string what = withWindow ? "main window open" : "no window open";
        const auto facts = cost(seconds, true);
        std::printf("rest, %s, after %d session(s), %.0f s: %.3f %% of a core, %.2f wake-ups a second, %.1f MiB "
                    "resident\n",
                    what.c_str(), sessionsRun_, facts.seconds, facts.percent, facts.wakeUps, facts.residentMiB);
        for (const auto& [thread, rate] : facts.byThread) std::printf("  %-28s %.2f a second\n", thread.c_str(), rate);
    }

private:
    struct Cost {
        double seconds = 0, percent = 0, wakeUps = 0, residentMiB = 0;
        std::vector<std::pair<std::string, double>> byThread;
    };
    // The app's processor time and wake-ups over `seconds`, after five for
    // whatever the last steps started to settle.
    Cost cost(double seconds, bool threads = false) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const auto first = readFacts(app_.pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto last = readFacts(app_.pid());
        Cost cost;
        cost.seconds = millisecondsSince(start) / 1000;
        cost.percent = 100 * (last.cpuSeconds - first.cpuSeconds) / cost.seconds;
        cost.wakeUps = static_cast<double>(last.switches() - first.switches()) / cost.seconds;
        cost.residentMiB = static_cast<double>(last.residentKiB) / 1024;
        if (!threads) return cost;
        for (const auto& [thread, switches] : last.switchesByThread) {
            auto before = first.switchesByThread.find(thread);
            const long long delta = switches - (before == first.switchesByThread.end() ? 0 : before->second);
            if (delta > 0) cost.byThread.emplace_back(thread, static_cast<double>(delta) / cost.seconds);
        }
        return cost;
    }

    LiveApp& app_;
    HideWatch hides_{app_.desktop()};
    int sessionsRun_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool fresh = false;
    core::BackdropKind backdrop = core::standardBackdropKind;
    std::optional<fs::path> build;
    std::vector<std::string> appArguments;
    std::string cores;
    std::vector<std::pair<std::string, double>> runs;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--fresh") {
            fresh = true;
        } else if (word == "--backdrop" && i + 1 < argc) {
            const auto kind = core::backdropKindFromRawValue(argv[++i]);
            if (!kind) {
                std::cerr << "AppSpeedBenchmark: no backdrop named " << argv[i] << '\n';
                return 2;
            }
            backdrop = *kind;
        } else if (word == "--build" && i + 1 < argc) {
            build = argv[++i];
        } else if (word == "--scenario" && i + 1 < argc) {
            appArguments = {"--scenario", fs::absolute(argv[++i]).string()};
        } else if (word == "--cores" && i + 1 < argc) {
            cores = argv[++i];
        } else if (i + 1 < argc) {
            runs.emplace_back(word, std::stod(argv[++i]));
        } else {
            std::cerr << "AppSpeedBenchmark: " << word << " wants an amount\n";
            return 2;
        }
    }
    if (runs.empty()) runs = {{"window", 60}, {"idle", 60}, {"sheet", 10}, {"start", 20}, {"session", 60}, {"idle", 60}};

    tarnhollow::testing::TempDir home;
    if (!fresh) writeReturningUser(home.path(), backdrop);
    const auto executable = [&](const std::string& path) {
        return build ? *build / path : tarnhollow::testing::builtExecutable(path);
    };
    auto launched = LiveApp::launch({
        .app = executable("Tarnhollow.app/bin/tarnhollow"),
        .desktopTool = executable("Tarnhollow.app/bin/tarnhollow-desktop"),
        .home = home.path(),
        .arguments = appArguments,
        .cores = cores,
    });
    if (!launched) {
        std::cerr << "AppSpeedBenchmark: " << launched.error() << '\n';
        return 1;
    }
    LiveApp& app = **launched;
    std::printf("app %d on %zu display(s), %zu running apps, %zu windows, %s%s%s\n", static_cast<int>(app.pid()),
                app.desktop().displays().size(), app.desktop().runningApps().size(),
                app.desktop().windowList({.onScreenOnly = false, .excludeDesktopElements = true}).size(),
                fresh ? "a newcomer's home" : "a returning user's home", cores.empty() ? "" : ", on cores ",
                cores.c_str());
    std::fflush(stdout);
    Bench bench(app);
    try {
        if (!app.waitFor("tarnhollow-status-item", {}, 60)) throw std::runtime_error("no menu-bar item");
        if (fresh) bench.endTour();
        else bench.awaitLaunchWindow();
        for (const auto& [what, amount] : runs) {
            if (what == "window") bench.rest(amount, true);
            else if (what == "idle") bench.rest(amount, false);
            else if (what == "sheet") bench.sheet(static_cast<int>(amount));
            else if (what == "start") bench.sessions(static_cast<int>(amount));
            else if (what == "session") bench.session(amount);
            else throw std::runtime_error("unknown run " + what);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        // What the desktop showed when the step did not happen.
        const auto picture = fs::temp_directory_path() / "AppSpeedBenchmark-failed.png";
        app.screenshot(picture);
        std::cerr << "AppSpeedBenchmark: " << error.what() << " (the desktop then: " << picture.string() << ")\n"
                  << app.logTail();
        app.quit();
        return 1;
    }
    return app.quit() == 0 ? 0 : 1;
}
