// The engine reads the window list up to four times a second. This measures
// one window-list query over the simulated desktop's socket with 50 running
// apps and 300 windows (the aim: a median well under a millisecond), next to
// the same query on the in-process desktop.
//
//   build/release/Benchmarks/DesktopWindowList --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <fstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/InProcessDesktop.h"
#include "DesktopSim/RequestHandler.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;

// Together these give 50 × 6 = 300 windows; the count check after the socket loop is worked out
// from the same two constants, so changing either moves both.
constexpr int appCount = 50;
constexpr int windowsPerApp = 6;

// Builds the same apps in the same order on each call, so the three benchmarks query equal
// desktops. Within an app, window 4 alone gets false as its fourth value and window 5 alone gets 3
// as its second; the socket benchmark expects one window per app to be left out of the list.
tarnhollow::desktopsim::Scenario busyDesktop() {
    tarnhollow::desktopsim::Scenario scenario;
    for (int i = 0; i < appCount; ++i) {
        desktop::InstalledApp app;
        app.bundleID = "com.example.app" + std::to_string(i);
        app.name = "App " + std::to_string(i);
        app.bundlePath = "/Applications/App" + std::to_string(i) + ".app";
        for (int w = 0; w < windowsPerApp; ++w) {
            // Positions depend on both loops: app 2's window 3 sits at (20, 24), so windows
            // overlap heavily but no two within an app share an origin.
            app.windows.push_back(desktop::NewWindow{desktop::Rect{10.0 * i, 8.0 * w, 800, 600}, w == 5 ? 3 : 0, 1.0,
                                                     w != 4, "Window " + std::to_string(w)});
        }
        scenario.installed.push_back(app);
        scenario.running.push_back(tarnhollow::desktopsim::ScenarioRunning{app.bundleID});
    }
    return scenario;
}

// The installed apps go through the JSON library's own conversion for their type, while running
// entries are written by hand with the bundle ID alone. Another field set on a running entry would
// not reach the served desktop.
nlohmann::json toJSON(const tarnhollow::desktopsim::Scenario& scenario) {
    nlohmann::json running = nlohmann::json::array();
    for (const auto& entry : scenario.running) {
        running.push_back({{"bundleID", entry.bundleID}});
    }
    return {{"installed", scenario.installed}, {"running", running}};
}

// A server on a private socket.
class Server {
public:
    Server() {
        // A failed start is not reported here: process_ stays null, and the benchmark notices
        // through its window count.
        auto started = tarnhollow::testing::serveScenario(folder_.path(), toJSON(busyDesktop()).dump(), 30.0);
        if (started) {
            process_ = std::move(*started);
        }
    }
    std::string socket() const { return process_ ? process_->socketPath().string() : std::string(); }

private:
    // Declared before process_, so the folder exists when the constructor body starts the server
    // in it and is removed only after process_ has been destroyed.
    tarnhollow::testing::TempDir folder_;
    std::unique_ptr<tarnhollow::desktopsim::DesktopProcess> process_;
};

void WindowListOverSocket(benchmark::State& state) {
    Server server;
    // The poster drops the work it is given, which is enough here because the loop uses only the
    // direct return value of windowList().
    auto client = desktop::makeDesktopClient(
        desktop::DesktopClientOptions{.socketPath = server.socket(), .poster = [](std::function<void()>) {}});
    std::size_t count = 0;
    for (auto _ : state) {
        auto windows = client->windowList();
        count = windows.size();
        benchmark::DoNotOptimize(windows);
    }
    state.counters["windows"] = static_cast<double>(count);
    // Checked after the loop to keep it out of the timing, and on the last reading only: 50 × (6 −
    // 1) = 250. A server that never started or a wrong scenario thus ends as an error instead of a
    // misleadingly fast result.
    if (count != appCount * (windowsPerApp - 1)) {
        state.SkipWithError("the served desktop does not hold the expected windows");
    }
}

void WindowListInProcess(benchmark::State& state) {
    auto desk = tarnhollow::desktopsim::makeInProcessDesktop(
        tarnhollow::desktopsim::InProcessOptions{.poster = [](std::function<void()>) {}});
    if (!desk->load(busyDesktop())) {
        state.SkipWithError("couldn't load the scenario");
        return;
    }
    for (auto _ : state) {
        auto windows = desk->windowList();
        benchmark::DoNotOptimize(windows);
    }
}

// The server's share: reading the request, listing and writing the answer line.
void WindowListAnswer(benchmark::State& state) {
    double now = 0;
    tarnhollow::desktopsim::PlaceholderHost host;
    // The clock callback reads a local that is never changed, so the model's time stands at 0
    // throughout. Both now and host are declared first and so outlive the model.
    tarnhollow::desktopsim::DesktopModel model(host, [&] { return now; }, {});
    if (!tarnhollow::desktopsim::applyScenario(model, busyDesktop())) {
        state.SkipWithError("couldn't load the scenario");
        return;
    }
    tarnhollow::desktopsim::RequestHandler handler(model);
    tarnhollow::desktopsim::RequestContext context{1, 1, false};
    for (auto _ : state) {
        // The request text is handed over afresh in each pass with no socket involved, so the gap
        // to WindowListOverSocket is roughly the transport and the client's side.
        auto line = handler.handleLine(R"({"id": 1, "op": "windowList"})", context);
        benchmark::DoNotOptimize(line);
    }
}

}  // namespace

BENCHMARK(WindowListAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowListOverSocket)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowListInProcess)->Unit(benchmark::kMicrosecond);
