// A drag step on the schedule's week grid, which runs at the display's
// frame rate: the pointer moves a block (a clash check against every
// reservation) and the week model rebuilds and describes its week. 100
// reservations of every repeat kind.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "TarnhollowCore/Flow/ScheduleModel.h"

using namespace tarnhollow::core;
using tarnhollow::platform::foundation::Calendar;
using tarnhollow::platform::foundation::UUID;

namespace {

// Both timer calls discard the block they are given and return an empty Cancellable, so nothing
// scheduled ever fires during a run and the time never moves from the value given at construction.
// The measured work is therefore only what the loop itself asks for.
class FixedWall final : public Scheduler {
public:
    explicit FixedWall(Date now) : now_(now) {}
    Date now() const override { return now_; }
    std::shared_ptr<Cancellable> after(double, Block) override { return std::make_shared<Cancellable>(nullptr); }
    std::shared_ptr<Cancellable> every(double, Block) override { return std::make_shared<Cancellable>(nullptr); }

private:
    Date now_;
};

Preferences hundredReservations(CalendarDay monday) {
    Preferences stored;
    const ReservationRepeat rules[] = {ReservationRepeat::never(), ReservationRepeat::daily(),
                                       ReservationRepeat::weekdays(), ReservationRepeat::weekly(),
                                       ReservationRepeat::custom(CustomRepeat::make({2, 4, 6}, 2))};
    for (int number = 0; number < 100; ++number) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
        Reservation r;
        // The dereference needs a well-formed id: the 24 fixed characters and 12 zero-padded
        // digits make 36, which with the terminator fit the buffer of 40.
        r.id = *UUID::parse(text);
        r.app = ReservedApp{"com.example.app" + std::to_string(number), "App " + std::to_string(number), false};
        r.day = monday.adding(2 + number % 5);
        r.firstDay = r.day;
        // 37 shares no factor with 1000, so the hundred starts all differ. Number 27 gives the
        // latest, 360 + 999 = 1359 (22:39); even with the longest length, 75, it ends at 1434,
        // before midnight.
        r.start = 360 + (number * 37) % 1000;
        r.length = 30 + (number % 4) * 15;
        // The same remainder picks the day, so each repeat kind begins on one weekday: the 20 that
        // never repeat on Wednesday, the daily ones on Thursday, and so on.
        r.repeats = rules[number % 5];
        stored.reservations.push_back(r);
    }
    return stored;
}

void DragStepWithAHundredReservations(benchmark::State& state) {
    const CalendarDay monday{2025, 3, 10};
    const WallClock clock = WallClock::fixed("en_US", "Europe/Berlin");
    auto scheduler = std::make_shared<FixedWall>(monday.at(8 * 60, clock.calendar()));
    ReservationCenter center(hundredReservations(monday), scheduler, clock, nullptr);
    ScheduleModel model(center);
    std::string block;
    for (const auto& candidate : model.week().blocks) {
        if (candidate.dayIndex >= 3 && candidate.reservation) {
            block = candidate.id;
            break;
        }
    }
    model.beginDrag(ScheduleModel::DragStart::move(block, 600));
    std::int64_t step = 0;
    for (auto _ : state) {
        ++step;
        // Odd steps ask for minute 630 in week offset 1, even steps for 600 in offset 0, so no
        // step repeats the request before it.
        model.drag(4, 600 + (step % 2) * 30);
        // The week shown again as the drag scrolls it: a full rebuild.
        model.setWeekOffset(static_cast<int>(step % 2));
        benchmark::DoNotOptimize(model.draft());
    }
    // Counts the week left shown by the last step, so it depends on whether the number of steps
    // was odd or even.
    state.counters["blocks"] = static_cast<double>(model.week().blocks.size());
}
BENCHMARK(DragStepWithAHundredReservations)->Unit(benchmark::kMicrosecond);

}  // namespace

