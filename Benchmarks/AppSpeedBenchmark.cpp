// The speed a person feels, measured on the running app from outside its
// process: `tarnhollow` on a desktop of its own, driven through the
// desktop's input, with the times taken by the driver between its input and
// what the desktop then shows, and the app's own costs read from /proc.
//
//   build/release/Benchmarks/AppSpeedBenchmark [sheet N] [start N] [idle SECONDS]
//
//   sheet N       a click on the menu-bar item → the sheet's window on screen
//                 and showing (aim under 100 ms), N times
//   start N       a click on "Start focus" → the last other app hidden and
//                 every display covered (aim under 300 ms), N sessions in a
//                 row, each ended early from the session menu; the app's
//                 resident memory after each
//   idle SECONDS  the app with no session and no window open: its threads'
//                 wake-ups (context switches) per second, its processor time
//                 as a share of one core, its resident memory every tenth
//
// With no arguments: sheet 10, start 20, idle 60. Times are from just before
// the click is sent until the driver first sees the change; the desktop is
// polled without pause, so they include at most one round trip of polling.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LiveApp.h"
#include "Support/TempDir.h"
#include "TarnhollowCore/Domain/Preferences.h"

namespace {

namespace fs = std::filesystem;
namespace core = tarnhollow::core;
namespace desktop = tarnhollow::platform::desktop;
using tarnhollow::tools::LiveApp;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
        std::printf("%-44s median %7.1f ms  p90 %7.1f ms  max %7.1f ms  (%zu runs, aim < %.0f ms)\n", what,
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
// ends sessions early freely.
void writeReturningUser(const fs::path& home) {
    core::Preferences preferences;
    preferences.tourSeen = true;
    preferences.hasFinishedASession = true;
    preferences.telemetry.asked = true;
    preferences.exitMode = core::ExitMode::easy;
    const fs::path folder = home / ".config" / "Tarnhollow";
    fs::create_directories(folder);
    std::ofstream(folder / "preferences.json") << preferences.encode()->dump();
}

class Bench {
public:
    explicit Bench(LiveApp& app) : app_(app) {}

    // The app's windows on screen and showing, by number.
    std::set<desktop::WindowNumber> showingWindows() {
        std::set<desktop::WindowNumber> numbers;
        for (const auto& info : app_.desktop().windowList({.onScreenOnly = true, .excludeDesktopElements = false})) {
            if (info.pid == app_.pid() && info.onScreen && info.alpha > 0) numbers.insert(info.number);
        }
        return numbers;
    }
    bool sheetOpen() { return app_.shows("start-sheet"); }

    bool closeSheet() {
        if (!sheetOpen()) return true;
        app_.key(53);  // Escape
        return app_.waitUntil([&] { return !sheetOpen(); }, 10);
    }

    void sheet(int rounds) {
        const auto item = app_.waitSteady("tarnhollow-status-item");
        if (!item) throw std::runtime_error("no menu-bar item");
        Figures shown, published;
        int missed = 0;
        for (int round = 0; round < rounds; ++round) {
            if (!closeSheet()) throw std::runtime_error("the sheet did not close");
            // Settled: nothing of the app over the desktop but what shows when idle.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const auto before = showingWindows();
            const auto start = Clock::now();
            app_.clickAt(item->centre());
            bool windowSeen = false, opened = false;
            while (millisecondsSince(start) < 5000 && !opened) {
                const auto now = showingWindows();
                if (!windowSeen && std::ranges::any_of(now, [&](auto n) { return !before.contains(n); })) {
                    shown.add(millisecondsSince(start));
                    windowSeen = true;
                }
                if (sheetOpen()) {
                    published.add(millisecondsSince(start));
                    opened = true;
                }
            }
            // A click the app did not take (it was still busy with the last
            // close) is not timed.
            if (!opened) ++missed;
        }
        if (missed > 0) std::printf("%d clicks on the item opened no sheet within 5 s\n", missed);
        closeSheet();
        shown.print("status item click -> sheet window showing", 100);
        published.print("status item click -> sheet's elements published", 100);
    }

    // The regular apps other than Notes that run now.
    std::vector<std::string> othersRunning() {
        std::vector<std::string> others;
        for (const auto& app : app_.desktop().runningApps()) {
            if (app.terminated || app.policy != desktop::ActivationPolicy::regular || !app.bundleID) continue;
            if (app.pid == app_.pid() || *app.bundleID == "com.example.notes") continue;
            others.push_back(*app.bundleID);
        }
        return others;
    }
    bool allOthersHidden(const std::vector<std::string>& others) {
        return std::ranges::all_of(others, [&](const std::string& id) { return app_.hidden(id); });
    }

    void sessions(int count) {
        const auto item = app_.waitSteady("tarnhollow-status-item");
        if (!item) throw std::runtime_error("no menu-bar item");
        const int displays = static_cast<int>(app_.desktop().displays().size());
        Figures started;
        std::vector<long long> resident;
        resident.push_back(readFacts(app_.pid()).residentKiB);
        for (int session = 0; session < count; ++session) {
            const auto others = othersRunning();
            if (!app_.press("tarnhollow-status-item", [&] { return sheetOpen(); }))
                throw std::runtime_error("the sheet did not open");
            if (!app_.shows("pick-a:com.example.notes") &&
                !app_.press("target-a:com.example.notes", [&] { return app_.shows("pick-a:com.example.notes"); }))
                throw std::runtime_error("Notes was not picked");
            if (!app_.waitUntil([&] {
                    auto start = app_.element("start", "Start focus");
                    return start && start->enabled();
                }))
                throw std::runtime_error("start stayed disabled");
            const auto button = app_.waitSteady("start");
            // The button takes its enabled look in a quarter of a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            const auto start = Clock::now();
            app_.clickAt(button->centre());
            bool done = false;
            while (millisecondsSince(start) < 10000) {
                if (allOthersHidden(others) && app_.displaysCovered() == displays) {
                    started.add(millisecondsSince(start));
                    done = true;
                    break;
                }
            }
            if (!done) throw std::runtime_error("session " + std::to_string(session + 1) + " did not start");
            endSession();
            resident.push_back(readFacts(app_.pid()).residentKiB);
        }
        started.print("start click -> others hidden, displays covered", 300);
        std::printf("resident memory over %d sessions (MiB):", count);
        for (auto kib : resident) std::printf(" %.1f", static_cast<double>(kib) / 1024);
        std::printf("\n");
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
    }

    void idle(double seconds) {
        closeSheet();
        // Whatever the last steps started settles first.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const auto first = readFacts(app_.pid());
        const auto start = Clock::now();
        std::vector<long long> resident{first.residentKiB};
        const double step = seconds / 10;
        for (int i = 1; i <= 10; ++i) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(step * i));
            resident.push_back(readFacts(app_.pid()).residentKiB);
        }
        const auto last = readFacts(app_.pid());
        const double elapsed = millisecondsSince(start) / 1000;
        std::printf("idle %.0f s: %.4f %% of a core, %.2f wake-ups a second\n", elapsed,
                    100 * (last.cpuSeconds - first.cpuSeconds) / elapsed,
                    static_cast<double>(last.switches() - first.switches()) / elapsed);
        for (const auto& [thread, switches] : last.switchesByThread) {
            auto before = first.switchesByThread.find(thread);
            const long long delta = switches - (before == first.switchesByThread.end() ? 0 : before->second);
            if (delta > 0) std::printf("  %-28s %.2f a second\n", thread.c_str(), static_cast<double>(delta) / elapsed);
        }
        std::printf("resident memory while idle (MiB):");
        for (auto kib : resident) std::printf(" %.1f", static_cast<double>(kib) / 1024);
        std::printf("\n");
    }

private:
    LiveApp& app_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, double>> runs;
    for (int i = 1; i + 1 < argc; i += 2) runs.emplace_back(argv[i], std::stod(argv[i + 1]));
    if (runs.empty()) runs = {{"sheet", 10}, {"start", 20}, {"idle", 60}};

    tarnhollow::testing::TempDir home;
    writeReturningUser(home.path());
    auto launched = LiveApp::launch({
        .app = tarnhollow::testing::builtExecutable("Sources/TarnhollowApp/tarnhollow"),
        .desktopTool = tarnhollow::testing::builtExecutable("Sources/DesktopSim/tarnhollow-desktop"),
        .home = home.path(),
    });
    if (!launched) {
        std::cerr << "AppSpeedBenchmark: " << launched.error() << '\n';
        return 1;
    }
    LiveApp& app = **launched;
    if (!app.waitFor("tarnhollow-status-item", {}, 60)) {
        std::cerr << "AppSpeedBenchmark: no menu-bar item\n" << app.logTail();
        return 1;
    }
    // A launch that opens the main window: closed, so that nothing but the
    // menu-bar item shows.
    if (app.shows("main-window")) app.key(13, 1u << 20);  // Command-W
    app.waitUntil([&] { return !app.shows("main-window"); }, 10);
    Bench bench(app);
    try {
        for (const auto& [what, amount] : runs) {
            if (what == "sheet") bench.sheet(static_cast<int>(amount));
            else if (what == "start") bench.sessions(static_cast<int>(amount));
            else if (what == "idle") bench.idle(amount);
            else throw std::runtime_error("unknown run " + what);
        }
    } catch (const std::exception& error) {
        std::cerr << "AppSpeedBenchmark: " << error.what() << "\n" << app.logTail();
        return 1;
    }
    return app.quit() == 0 ? 0 : 1;
}
