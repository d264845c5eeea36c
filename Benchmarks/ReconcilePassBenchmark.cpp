// The session engine runs its reconcile pass four times a second on the main
// thread. This measures one full pass (the running apps read afresh) on a
// busy desktop: 10, 50, 100, 200 or 400 running apps with six windows each on 2
// displays. Nine apps are accessory apps that can't be hidden (each shows one
// floating panel, masked where it shows), one is the target, the session hides
// the rest. The pass runs on the in-process desktop (the engine's own cost)
// and over the simulated desktop's socket (as the app runs it); a light pass
// (cached apps) with the tick's idle check is measured beside the full one.
// `desktopCallsPerPass` counts the round trips.
//
//   build/release/Benchmarks/ReconcilePassBenchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Dispatch/Task.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Session/SessionEngine.h"
#include "TarnhollowEngine/Session/UserActivity.h"
#include "Platform/Dispatch/Queue.h"

namespace {

namespace desktop = tarnhollow::platform::desktop;
namespace desktopsim = tarnhollow::desktopsim;
namespace engine = tarnhollow::engine;
using tarnhollow::platform::dispatch::blockOn;

constexpr int accessoryCount = 9;
constexpr int windowsPerApp = 6;
const std::string target = "com.example.app0";

// App 0 is the target; apps 1–9 are accessory apps; the rest are ordinary.
// Windows alternate between the two displays, in a cascade that starts over
// every 50 apps.
desktopsim::Scenario busyDesktop(int appCount) {
    desktopsim::Scenario scenario;
    scenario.displays = {desktop::Display{1, desktop::Rect{0, 0, 1920, 1080}},
                         desktop::Display{2, desktop::Rect{1920, 0, 1920, 1080}}};
    for (int i = 0; i < appCount; ++i) {
        desktop::InstalledApp app;
        app.bundleID = "com.example.app" + std::to_string(i);
        app.name = "App " + std::to_string(i);
        app.bundlePath = "/Applications/App" + std::to_string(i) + ".app";
        if (i >= 1 && i <= accessoryCount) app.policy = desktop::ActivationPolicy::accessory;
        const bool accessory = app.policy == desktop::ActivationPolicy::accessory;
        for (int w = 0; w < windowsPerApp; ++w) {
            const double step = 12.0 * (i % 50);
            const double x = (i + w) % 2 == 0 || i == 0 ? 40.0 + step : 1960.0 + step;
            if (accessory) {
                // A floating panel on screen; its other windows are closed
                // (off screen), as with most menu-bar helpers.
                app.windows.push_back(desktop::NewWindow{desktop::Rect{x + 900, 40.0 * i, 300, 200}, 3, 1.0, w == 0,
                                                         "Panel " + std::to_string(w)});
                continue;
            }
            app.windows.push_back(desktop::NewWindow{desktop::Rect{x, 30.0 + 9 * w, 700, 500}, 0, 1.0, true,
                                                     "Window " + std::to_string(w)});
        }
        scenario.installed.push_back(app);
    }
    // The target starts last, so it is in front.
    for (int i = appCount - 1; i >= 0; --i)
        scenario.running.push_back(desktopsim::ScenarioRunning{scenario.installed[i].bundleID});
    return scenario;
}

nlohmann::json toJSON(const desktopsim::Scenario& scenario) {
    nlohmann::json running = nlohmann::json::array();
    for (const auto& entry : scenario.running) running.push_back({{"bundleID", entry.bundleID}});
    return {{"installed", scenario.installed}, {"running", running}, {"displays", scenario.displays}};
}

// The benchmark needs no watcher process.
class NoWatcher final : public engine::SessionWatcher {
public:
    void setRelaunch(std::optional<std::string>) override {}
    bool ensureRunning() override { return true; }
    void stop() override {}
    void setDeadline(tarnhollow::platform::system::MonotonicInstant) override {}
};

// Counts the desktop calls a pass makes: each is a round trip over the socket.
class CallCounter final : public tarnhollow::engine::testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    std::int64_t calls = 0;

    std::vector<desktop::RunningApp> runningApps() override { return ++calls, inner_->runningApps(); }
    std::optional<desktop::RunningApp> app(Pid pid) override { return ++calls, inner_->app(pid); }
    std::optional<desktop::RunningApp> frontmostApp() override { return ++calls, inner_->frontmostApp(); }
    desktop::RunningAppsAndFront runningAppsAndFront() override { return ++calls, inner_->runningAppsAndFront(); }
    desktop::WindowsAndDisplays windowsAndDisplays(const desktop::WindowListOptions& options) override {
        return ++calls, inner_->windowsAndDisplays(options);
    }
    std::vector<double> secondsSinceLastEvents(const std::vector<desktop::InputKind>& kinds) override {
        return ++calls, inner_->secondsSinceLastEvents(kinds);
    }
    bool hide(Pid pid) override { return ++calls, inner_->hide(pid); }
    bool unhide(Pid pid) override { return ++calls, inner_->unhide(pid); }
    bool activate(Pid pid) override { return ++calls, inner_->activate(pid); }
    std::vector<desktop::WindowInfo> windowList(const desktop::WindowListOptions& options) override {
        return ++calls, inner_->windowList(options);
    }
    using ForwardingDesktop::windowList;
    bool windowExists(WindowNumber number) override { return ++calls, inner_->windowExists(number); }
    std::vector<desktop::Display> displays() override { return ++calls, inner_->displays(); }
    bool mainDisplayAsleep() override { return ++calls, inner_->mainDisplayAsleep(); }
    double secondsSinceLastEvent(desktop::InputKind kind) override {
        return ++calls, inner_->secondsSinceLastEvent(kind);
    }
    bool isAppleSigned(Pid pid) override { return ++calls, inner_->isAppleSigned(pid); }
    bool setFrame(WindowNumber number, const Rect& frame) override { return ++calls, inner_->setFrame(number, frame); }
    bool setLevel(WindowNumber number, desktop::Level level) override {
        return ++calls, inner_->setLevel(number, level);
    }
    bool orderFront(WindowNumber number) override { return ++calls, inner_->orderFront(number); }
    bool orderOut(WindowNumber number) override { return ++calls, inner_->orderOut(number); }
    bool isVisible(WindowNumber number) override { return ++calls, inner_->isVisible(number); }
};

// The engine's log also goes to standard output; keep it out of the report
// while a scene starts and ends.
class QuietOutput {
public:
    QuietOutput() : saved_(::dup(STDOUT_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~QuietOutput() {
        engine::flushLog();
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }

private:
    int saved_;
};

// One started session on a busy desktop, after its first pass.
class Scene {
public:
    Scene(bool overSocket, int appCount) {
        QuietOutput quiet;
        if (overSocket) {
            // 400 apps start 400 processes.
            auto started =
                tarnhollow::testing::serveScenario(folder_.path(), toJSON(busyDesktop(appCount)).dump(), 180.0);
            if (!started) {
                error_ = "the desktop didn't start: " + started.error().message;
                return;
            }
            server_ = std::move(*started);
            desk_ = desktop::makeDesktopClient(desktop::DesktopClientOptions{
                .socketPath = server_->socketPath().string(), .poster = [](std::function<void()>) {}});
        } else {
            auto desk =
                desktopsim::makeInProcessDesktop(desktopsim::InProcessOptions{.poster = [](std::function<void()>) {}});
            if (auto loaded = desk->load(busyDesktop(appCount)); !loaded) {
                error_ = "the desktop didn't load: " + loaded.error().message;
                return;
            }
            desk_ = desk;
        }
        counter_ = std::make_shared<CallCounter>(desk_);
        auto config = engine::EngineConfig::withTarget(engine::EngineTarget::app(target), {}, false);
        engine::SessionEnvironment environment{.desktop = counter_,
                                               .recoveryFolder = (folder_ / "Recovery").string(),
                                               .watcher = std::make_shared<NoWatcher>(),
                                               .hotKeys = desk_};
        auto prepared = blockOn(engine::SessionEngine::prepare(std::move(config), nullptr, environment));
        if (!prepared) {
            error_ = "the session didn't start: " + prepared.error().message;
            return;
        }
        engine_ = *prepared;
        engine_->start();  // the first pass hides the 40 ordinary apps
        engine_->runPass(true);
    }

    ~Scene() {
        QuietOutput quiet;
        if (engine_) blockOn(engine_->end("benchmark over"));
    }

    engine::SessionEngine* engine() const { return engine_.get(); }
    std::size_t windowsOnScreen() const { return desk_ ? desk_->windowList().size() : 0; }
    std::int64_t desktopCalls() const { return counter_->calls; }
    const std::string& error() const { return error_; }
    double idleSeconds() const { return engine::UserActivity::idleSeconds(*counter_); }

private:
    tarnhollow::testing::TempDir folder_;
    std::unique_ptr<desktopsim::DesktopProcess> server_;
    std::shared_ptr<desktop::Desktop> desk_;
    std::shared_ptr<CallCounter> counter_;
    std::shared_ptr<engine::SessionEngine> engine_;
    std::string error_;
};

// Scenes live across the benchmark's runs and end after all of them.
std::map<std::pair<bool, int>, std::unique_ptr<Scene>>& scenes() {
    static std::map<std::pair<bool, int>, std::unique_ptr<Scene>> all;
    return all;
}

Scene& scene(bool overSocket, int appCount) {
    auto& slot = scenes()[{overSocket, appCount}];
    if (!slot) slot = std::make_unique<Scene>(overSocket, appCount);
    return *slot;
}

// A light pass is measured with the idle check of the tick that runs it.
void pass(benchmark::State& state, bool overSocket, bool full) {
    Scene& current = scene(overSocket, static_cast<int>(state.range(0)));
    if (current.engine() == nullptr) {
        state.SkipWithError(current.error().c_str());
        return;
    }
    const std::int64_t callsBefore = current.desktopCalls();
    for (auto _ : state) {
        if (!full) benchmark::DoNotOptimize(current.idleSeconds());
        current.engine()->runPass(full);
    }
    state.counters["desktopCallsPerPass"] =
        static_cast<double>(current.desktopCalls() - callsBefore) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["windowsOnScreen"] = static_cast<double>(current.windowsOnScreen());
}

void FullPassInProcess(benchmark::State& state) { pass(state, false, true); }
void LightPassInProcess(benchmark::State& state) { pass(state, false, false); }
void FullPassOverSocket(benchmark::State& state) { pass(state, true, true); }
void LightPassOverSocket(benchmark::State& state) { pass(state, true, false); }

}  // namespace

BENCHMARK(FullPassInProcess)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightPassInProcess)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(FullPassOverSocket)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(LightPassOverSocket)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    // The engine's log of a benchmark run goes to a private file.
    tarnhollow::testing::TempDir logFolder;
    ::setenv("TARNHOLLOW_LOG", (logFolder / "tarnhollow.log").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    scenes().clear();
    benchmark::Shutdown();
    return 0;
}
