// How long the web sign-in's loopback listener takes to answer the browser's
// callback under the attacks a local program can make (the aim: well under
// a second in each): 16, 64, 512 or 1,024 clients that connect, say nothing
// and reconnect as soon as they are let go, or two threads that connect and
// close as fast as they can. Each iteration is one sign-in run: the attack
// starts, goes on for 300 ms, and then the callback is sent and timed until
// its answer is read. A callback not answered within 20 s ends the benchmark
// with an error.
//
//   taskset -c 7,8 build/release/Benchmarks/LoopbackListenerBenchmark --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true

#include <chrono>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/ConnectFlood.h"
#include "Support/StallingClients.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/LiveAccountWeb.h"

namespace {

namespace app = tarnhollow::app;
namespace dispatch = tarnhollow::platform::dispatch;

// One run under the attack `start` makes; the callback's answer time, or a
// skip with the reason.
template <typename Attack>
void answerTimeUnder(benchmark::State& state, Attack start) {
    // The attackers' descriptors and the listener's are all in this process.
    tarnhollow::testing::DescriptorLimitRaised room(8192);
    (void)dispatch::RunLoop::main();
    for (auto _ : state) {
        double seconds = -1;
        long status = -1;
        std::shared_ptr<app::WebSheet> sheet;
        sheet = std::make_shared<app::WebSheet>(
            [&](const std::string&) {
                auto attack = start(sheet->port());
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                app::HTTPRequest request;
                request.method = "GET";
                request.url = "http://127.0.0.1:" + std::to_string(sheet->port()) + "/cb?state=s1&code=1";
                request.timeoutSeconds = 20;
                const auto sent = std::chrono::steady_clock::now();
                auto reply = app::send(request);
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
                status = reply ? reply->status : -1;
                return true;
            },
            [](const std::string&) {}, 30);
        if (!sheet->listen("/cb")) {
            state.SkipWithError("no listener");
            return;
        }
        auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
        if (!answer || status != 200) {
            state.SkipWithError("the callback was not answered within 20 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void CallbackAnswerWithIdleClients(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    answerTimeUnder(state, [clients](int port) {
        return std::make_unique<tarnhollow::testing::StallingClients>(port, clients);
    });
}
BENCHMARK(CallbackAnswerWithIdleClients)
    ->Arg(16)
    ->Arg(64)
    ->Arg(512)
    ->Arg(1024)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void CallbackAnswerUnderAConnectFlood(benchmark::State& state) {
    answerTimeUnder(state, [](int port) { return std::make_unique<tarnhollow::testing::ConnectFlood>(port, 2); });
}
BENCHMARK(CallbackAnswerUnderAConnectFlood)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
