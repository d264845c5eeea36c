// The schedule page's side panels that only report.
//
// `WeekPanelView`, shown while nothing is selected: the week's heading and
// summary, a "Kept vs planned" card with a bar per day (against one hour,
// or against the busiest day when that plans more), a "Coming up" list of
// at most four upcoming blocks that select on a press, and a hint on how
// the calendar is used.
//
// `PastReservationView`, shown for a selected block whose time has passed:
// what it was, whether its session took place, a "Next time" button for a
// repeating reservation, and "Done".
//
// Both keep no state and call nothing but their callbacks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"

namespace tarnhollow::ui {

struct WeekPanelInputs {
    core::WeekSchedule week;
    platform::foundation::Calendar calendar;
    std::optional<std::string> heading;
    std::optional<std::string> hint;  // accepted, never shown
    std::optional<platform::foundation::Date> now;
    std::function<void(const core::ScheduleBlock&)> onSelect;
};

struct WeekPanelView final : platform::views::ComponentWith<WeekPanelView, WeekPanelInputs> {
    using ComponentWith::ComponentWith;
    // The minutes one bar stands for: 60, or the busiest day's plan above 60.
    static double scale(const std::vector<core::DayTotals>& totals);
    // Missed blocks per day index.
    static std::vector<std::int64_t> missedPerDay(const core::WeekSchedule& week);
    // The first four upcoming blocks that begin at or after `now`, leaving
    // out the after-midnight parts of occurrences.
    static std::vector<core::ScheduleBlock> upcoming(const core::WeekSchedule& week,
                                                     std::optional<platform::foundation::Date> now);
    // "Tue 9:00 AM – 10:30 AM".
    static std::string timeLine(const core::ScheduleBlock& block, const core::WeekSchedule& week,
                                const platform::foundation::Calendar& calendar);
    platform::views::View body() const override;
};

struct DayBar final : platform::views::ComponentOf<DayBar> {
    DayBar(double planned, double kept) : planned(planned), kept(kept) {}
    double planned = 0, kept = 0;
    platform::views::View body() const override;
};

struct PastReservationInputs {
    core::ScheduleBlock block;
    core::WeekSchedule week;
    platform::foundation::Calendar calendar;
    std::function<void()> onDone;
    std::function<void()> onNext;
};

struct PastReservationView final : platform::views::ComponentWith<PastReservationView, PastReservationInputs> {
    using ComponentWith::ComponentWith;
    // Kept when it went live or was kept; missed otherwise.
    static bool wasKept(const core::ScheduleBlock& block);
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
