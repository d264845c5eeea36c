// The rest of today beside the focus-now picker: an hour grid from its top
// minute (now, or 10:00 once that has passed) down to midnight, the gone
// part of the day hatched, a mark at the current minute, today's
// reservations, and the proposed session as a blue block that always starts
// now. The handle at the block's foot sets the length: dragged (previewed
// in view state, written once when the drag ends, scrolling by itself near
// the viewport's edges), with the arrow and page keys, or as an adjustable
// element. A session that would run into a reservation is told so in a line
// below it; nothing is shortened or refused for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// The timeline's arithmetic; minutes of the day (0…1440), points from the
// content's top.
struct TimelineGeometry {
    static constexpr double scale = 0.75;          // points a minute
    static constexpr std::int64_t firstMinute = 600;  // 10:00
    static constexpr double gutter = 42;

    static std::int64_t top(std::int64_t nowMinute) { return std::min(nowMinute, firstMinute); }
    static double y(std::int64_t minute, std::int64_t top) { return static_cast<double>(minute - top) * scale; }
    static double contentHeight(std::int64_t top) { return static_cast<double>(1440 - top) * scale + 32; }
    // The hour rows' minutes: every whole hour after the top, to 1440.
    static std::vector<std::int64_t> hours(std::int64_t top);
    // Where the timeline opens: about 20 minutes before now, or its top.
    static std::int64_t openingMinute(std::int64_t nowMinute, std::int64_t top);
    // The dragged length: the origin moved by `moved` points over the
    // content (scrolling included), rounded and limited as the model does.
    static std::int64_t draggedLength(std::int64_t origin, double moved, std::int64_t nowMinute);
    // The edge scroll's step for a pointer in a viewport: −12, +12 or none.
    static std::optional<double> edgeStep(double pointer, double viewportHeight);
    // The minute an edge step scrolls to.
    static std::int64_t edgeTarget(double scroll, double step, std::int64_t top);
    // The first block the session (from now, `length` minutes) runs into.
    static std::optional<core::ScheduleBlock> overlap(const std::vector<core::ScheduleBlock>& blocks,
                                                      std::int64_t nowMinute, std::int64_t length);
};

struct FocusTodayTimeline final : platform::views::ComponentOf<FocusTodayTimeline> {
    explicit FocusTodayTimeline(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
