// The interactive part of the week grid: the seven day columns, 1080 points
// high, with their layers (grid lines, now line, blocks, draft) stacked back
// to front. A press on an empty slot starts drawing a reservation, on a
// block's body moving it, in its bottom 7 points changing its length: the
// canvas hit-tests the press, hands the model the start, then every new
// (day, minute) slot under the pointer, then the end, and passes the end's
// outcome to the page. It never decides what a gesture means; the model
// snaps, checks, refuses and saves. Hovering sets the cursor that tells
// which gesture a press would start.
//
// While the model reports a drag, the edge auto-scroll (`CalendarEdgeScroll`)
// scrolls the grid when the pointer nears the visible area's top or bottom
// edge and sends the model the slot now under the still pointer; that slot
// also becomes the gesture's last one, so moving back onto the slot the
// pointer last reported is not swallowed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Controls.h"
#include "Platform/Views/Pointer.h"
#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui {

// The pointer during a move, shared with the draft layer: whether the moved
// block follows it, its height in the canvas, and how far below the block's
// top it was grabbed. Setting a field to its value notifies nobody.
struct DragPointer {
    platform::foundation::ObservedValue<bool> follows{false};
    platform::foundation::ObservedValue<double> y{0};
    platform::foundation::ObservedValue<double> grab{0};
};

// A day column and minute of the day under a point of the canvas.
struct GridSlot {
    std::int64_t day = 0;
    std::int64_t minute = 0;
    friend bool operator==(const GridSlot&, const GridSlot&) = default;
    // Day floor(x / column) in 0...6, minute y / 0.75 rounded (halves away
    // from zero) in 0...1440; a degenerate column or coordinate gives 0.
    static GridSlot at(platform::graphics::Point point, const GridMetrics& metrics);
};

// The canvas's own bookkeeping, never observed.
struct GestureTrack {
    bool active = false;
    std::optional<GridSlot> last;
    std::optional<platform::views::Cursor> shown;
    static platform::views::Cursor cursorFor(const std::optional<core::ScheduleModel::DragStart>& start);
    // Makes the cursor for a hit-test result current, unless it already is.
    void cursor(const std::optional<core::ScheduleModel::DragStart>& start);
};

// Scrolls the grid while a drag holds the pointer near the visible area's
// top or bottom edge: 60 ticks a second, a band of 48 points, 0.25 point a
// tick for each point inside the band, at most 12. The grid tells it where
// the scroll view stands; the canvas tells it where the pointer is and what
// to call after each step.
class CalendarEdgeScroll {
public:
    static constexpr double period = 1.0 / 60;
    static constexpr double band = 48;
    static constexpr double rate = 0.25;
    static constexpr double largestStep = 12;

    ~CalendarEdgeScroll() { timer_.cancel(); }

    // The offset after one tick for a pointer at `pointerY` in a visible area
    // [visibleMinY, visibleMaxY] of content scrolled to `current` (at most
    // `maximum`); none when the pointer is outside both bands or the clamped
    // offset would not change.
    static std::optional<double> nextOffset(double pointerY, double visibleMinY, double visibleMaxY, double current,
                                            double maximum);

    // The scroll view, through its reader: its offset and visible height
    // are read from the view itself whenever they are needed.
    void attach(platform::views::ScrollProxy proxy) { proxy_ = proxy; }
    // The pointer, in the canvas's coordinates.
    void pointerAt(platform::graphics::Point canvasPoint);
    void setActive(bool active, std::function<void(platform::graphics::Point)> moved);
    bool isActive() const { return timer_.active(); }
    void tick();
    // Scrolls so that content point `offset` is at the visible top.
    void scrollTo(double offset);

    static constexpr const char* topMarker = "schedule-scroll-top";

private:
    void readScrollView();
    platform::views::ScrollProxy proxy_;
    double offset_ = 0, viewport_ = 0, content_ = GridMetrics::dayHeight + 2 * GridMetrics::inset;
    std::optional<platform::graphics::Point> pointer_;  // x in the canvas, y in the visible area
    std::function<void(platform::graphics::Point)> moved_;
    platform::dispatch::SourceHandle timer_;
};

struct GridCanvasInputs {
    std::shared_ptr<core::ScheduleModel> model;
    GridMetrics metrics;
    std::function<void(const core::EditOutcome&)> onOutcome;
    std::shared_ptr<CalendarEdgeScroll> edge;  // none: no auto-scroll
};

struct GridCanvas final : platform::views::ComponentWith<GridCanvas, GridCanvasInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

// Offsets `content` by `x` and, while it may and the pointer follows, by
// the pointer's height less the grab distance (kept in 0...lowest), else
// by `resting`. Only this view reads the pointer, so only it redraws at the
// pointer's rate.
struct FollowsPointerInputs {
    std::shared_ptr<DragPointer> pointer;
    bool follows = false;
    double x = 0;
    double resting = 0;
    double lowest = 0;
    platform::views::View content;
};
struct FollowsPointer final : platform::views::ComponentWith<FollowsPointer, FollowsPointerInputs> {
    using ComponentWith::ComponentWith;
    static double offsetY(bool follows, bool pointerFollows, double pointerY, double grab, double resting,
                          double lowest);
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
