// How long the web sign-in's loopback listener takes to answer the browser's
// callback while 32 local clients connect, say nothing and reconnect as soon
// as they are let go (the aim: well under a second). Each iteration is one
// sign-in run: the stalling clients start, fill the listener for a moment,
// and then the callback is sent and timed until its answer is read.
//
//   build/release/Benchmarks/LoopbackListenerBenchmark --benchmark_repetitions=7
//   --benchmark_report_aggregates_only=true

#include <chrono>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Dispatch/Task.h"
#include "Support/StallingClients.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowApp/LiveAccountWeb.h"

namespace {

namespace app = tarnhollow::app;
namespace dispatch = tarnhollow::platform::dispatch;

constexpr int stallingClients = 32;

void CallbackAnswerWithStallingClients(benchmark::State& state) {
    (void)dispatch::RunLoop::main();
    for (auto _ : state) {
        double seconds = -1;
        long status = -1;
        std::shared_ptr<app::WebSheet> sheet;
        sheet = std::make_shared<app::WebSheet>(
            [&](const std::string&) {
                tarnhollow::testing::StallingClients stalling(sheet->port(), stallingClients);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                app::HTTPRequest request;
                request.method = "GET";
                request.url = "http://127.0.0.1:" + std::to_string(sheet->port()) + "/cb?state=s1&code=1";
                request.timeoutSeconds = 60;
                const auto sent = std::chrono::steady_clock::now();
                auto reply = app::send(request);
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
                status = reply ? reply->status : -1;
                return true;
            },
            [](const std::string&) {}, 120);
        if (!sheet->listen("/cb")) {
            state.SkipWithError("no listener");
            return;
        }
        auto answer = dispatch::blockOn(sheet->run("https://provider.example/auth", "Google", "s1"));
        if (!answer || status != 200) {
            state.SkipWithError("the callback was not answered");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(CallbackAnswerWithStallingClients)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
