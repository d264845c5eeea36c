// One frame of a drag on the schedule page's week grid at 2×, with 100
// reservations in the shown week: the pointer moves a block by a quarter
// hour (the model snaps, checks for clashes and shows the draft; the draft
// layer and the moved block redraw) and the window is laid out and painted.
// Also a frame where the pointer moves within one slot (only the lifted
// block follows it) and a hover frame over the grid (a hit test and the
// cursor). The aim is a frame well under the 16.7 ms of 60 Hz.
//
//   build/release/Benchmarks/ScheduleGridDragFrameBenchmark

#include <benchmark/benchmark.h>

#include <cstdio>

#include "Platform/Views/Node.h"
#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/AppFlowFixture.h"
#include "TarnhollowCore/Flow/ScheduleHost.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/GridMetrics.h"
#include "TarnhollowUI/Window/MainWindowView.h"

using namespace tarnhollow;
using namespace tarnhollow::platform::views;
namespace flowtest = tarnhollow::testing::flow;

namespace {

struct BusyScheduleWindow {
    flowtest::FlowFixture f;
    std::unique_ptr<ViewDriver> driver;
    core::ScheduleModel* model = nullptr;
    Rect grid;

    BusyScheduleWindow() {
        f.apps->installed = {{"com.example.Notes", "Notes"}, {"com.example.Mail", "Mail"}};
        auto services = f.services();
        services.wallClock = core::WallClock::fixed("en_US", "UTC");
        f.flow = core::AppFlow::create(
            std::move(services), [](const std::string&) {},
            core::AppFlow::Neighbours{nullptr, f.updates, f.usage, nullptr, f.account});
        f.flow->openWindow(core::WindowPage::schedule);
        flowtest::settle();
        model = &f.flow->scheduleHost()->host()->schedule();
        // Next week, so every reservation lies ahead: 100 of them, 14 or 15
        // a day between 7:00 and 19:00, some overlapping.
        model->setWeekOffset(1);
        flowtest::settle();
        const auto days = model->week().days;
        auto& center = *f.flow->reservations();
        for (int number = 0; number < 100; ++number) {
            core::Reservation r;
            r.id = platform::foundation::UUID::random();
            r.app = core::ReservedApp{"com.example.app" + std::to_string(number), "App " + std::to_string(number), false};
            r.day = days[static_cast<std::size_t>(number % 7)];
            r.firstDay = r.day;
            r.start = 7 * 60 + (number / 7) * 45 + (number % 3) * 10;
            r.length = 30 + (number % 4) * 15;
            center.create(r, true);
        }
        flowtest::settle();
        driver = std::make_unique<ViewDriver>(ui::themed(ui::MainWindowView(f.flow)), Size{1280, 820},
                                              EnvironmentValues{}, 2);
        driver->settle();
        flowtest::settle();
        driver->settle();
        grid = driver->frame("schedule-grid");
    }
    ~BusyScheduleWindow() {
        driver.reset();
        f.flow->closeWindow();
    }
    // The window point of a minute in a day's column.
    Point at(std::int64_t day, double minute) const {
        return {grid.x + (static_cast<double>(day) + 0.5) * grid.width / 7, grid.y + minute * ui::GridMetrics::scale};
    }
    // Presses the body of the first block of Thursday that begins at 9:00 or later.
    Point pressOnABlock() {
        for (const auto& block : model->week().blocks) {
            if (block.dayIndex == 3 && block.start >= 9 * 60 && block.reservation) {
                const Point p = at(3, static_cast<double>(block.start) + 5);
                driver->host().events().pointerMoved(p);
                driver->host().events().mouseDown(p);
                driver->settle();
                return p;
            }
        }
        return {};
    }
};

// Drags the block pressed at `start` to `to(step)` on each iteration, each
// frame drawn and settled, and lets go at the end.
template <class To>
void dragFrames(benchmark::State& state, BusyScheduleWindow& window, Point start, To to) {
    auto& events = window.driver->host().events();
    int step = 0;
    for (auto _ : state) {
        events.mouseDragged(to(++step));
        window.driver->settle();
        benchmark::DoNotOptimize(window.driver->host().image().data());
    }
    events.mouseUp(start);
}

void ScheduleDragFrameAcrossSlots(benchmark::State& state) {
    BusyScheduleWindow window;
    const Point start = window.pressOnABlock();
    // A quarter hour down and back: every frame is a new slot.
    dragFrames(state, window, start, [start](int step) {
        return Point{start.x + (step % 2) * 8, start.y + (step % 2) * 15 * ui::GridMetrics::scale};
    });
    state.counters["blocks"] = static_cast<double>(window.model->week().blocks.size());
    int count = 0;
    window.driver->host().graph().root().visit([&](Element&) { ++count; return true; });
    state.counters["elements"] = count;
}
BENCHMARK(ScheduleDragFrameAcrossSlots)->Unit(benchmark::kMillisecond);

void ScheduleDragFrameWithinASlot(benchmark::State& state) {
    BusyScheduleWindow window;
    const Point start = window.pressOnABlock();
    // Within one slot: only the lifted block follows the pointer.
    dragFrames(state, window, start, [start](int step) { return Point{start.x, start.y + (step % 2) * 0.3}; });
}
BENCHMARK(ScheduleDragFrameWithinASlot)->Unit(benchmark::kMillisecond);

void ScheduleHoverFrame(benchmark::State& state) {
    BusyScheduleWindow window;
    auto& events = window.driver->host().events();
    int step = 0;
    for (auto _ : state) {
        ++step;
        events.pointerMoved(window.at(step % 7, 9 * 60 + (step % 40) * 9));
        window.driver->settle();
        benchmark::DoNotOptimize(window.driver->host().image().data());
    }
}
BENCHMARK(ScheduleHoverFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
