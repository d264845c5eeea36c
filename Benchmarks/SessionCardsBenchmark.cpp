// The session views against the view layer's aims: the summary card's first
// frame (built, laid out and painted at 2×; aim under 8 ms) and a hover
// moving from one session-menu row to the other at 2× (aim under 1 ms),
// both over the real app flow on its recording fakes.
//
//   build/release/Benchmarks/SessionCardsBenchmark

#include <benchmark/benchmark.h>

#include "Main/HoverFrames.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SummaryCard.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace {

namespace flow = tarnhollow::testing::flow;
namespace views = tarnhollow::platform::views;
using tarnhollow::core::ExitMode;
using namespace tarnhollow::ui;

void BM_SummaryCardFirstFrameAt2x(benchmark::State& state) {
    flow::FlowFixture f;
    f.runSession(45, ExitMode::easy);
    f.advance(12 * 60);
    f.flow->menuEnd();
    f.flow->confirmEnd();
    flow::settle();
    f.flow->toggleSummaryDetails();
    const views::View card = themed(SummaryCard(f.flow));
    { views::ViewHost warm(card, {340, 480}, 2); }  // fonts, glyphs and text layouts
    for (auto _ : state) {
        views::ViewHost host(card, {340, 480}, 2);
        benchmark::DoNotOptimize(host.image().isEmpty());
    }
}
BENCHMARK(BM_SummaryCardFirstFrameAt2x)->Unit(benchmark::kMillisecond);

void BM_SessionMenuRowHoverAt2x(benchmark::State& state) {
    flow::FlowFixture f;
    f.feedback = std::make_shared<flow::FakeFeedback>();
    f.runSession(25, ExitMode::easy);
    views::ViewHost host(themed(SessionMenuView(f.flow)), {300, 220}, 2);
    host.render();
    // The two rows' centres; each iteration moves the pointer to the other
    // row and draws the first frame of the highlight's slide (one frame
    // later on the flow's manual clock); then, untimed, the slide settles.
    const auto tree = views::accessibilityTree(host.graph().root());
    const auto centre = [&](const char* id) {
        const auto frame = tree.find(id)->frame;
        return views::Point{frame.midX(), frame.midY()};
    };
    const views::Point end = centre("menu-end"), feedback = centre("menu-feedback");
    tarnhollow::benchmarks::hoverFramesBetween(state, host, f.clock, end, feedback);
}
BENCHMARK(BM_SessionMenuRowHoverAt2x)->Unit(benchmark::kMicrosecond);

}  // namespace

