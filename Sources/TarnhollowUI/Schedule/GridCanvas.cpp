/*
 * Turns pointer input over the week into calls on the schedule model and stacks the layers that
 * draw the result. A drag runs through begin, changed and ended: the model gets snapped slots,
 * while DragPointer carries the raw height for smooth following. While the model reports a drag,
 * CalendarEdgeScroll ticks on a timer, scrolls near the edges and feeds the new canvas point back
 * through scrolled. The gesture record is shared by these paths and holds whether a drag is on and
 * which slot was last sent.
 */
#include "TarnhollowUI/Schedule/GridCanvas.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Node.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Schedule/DraftLayer.h"
#include "TarnhollowUI/Schedule/GridChrome.h"
#include "TarnhollowUI/Schedule/ReservationBlocks.h"

namespace tarnhollow::ui {

using namespace platform::views;
using DragStart = core::ScheduleModel::DragStart;

// With columns of 100, x 250 is day 2 and x 720 is held at day 6; y 405 at 0.75 points a minute is
// minute 540. Clamping comes before the cast, because converting an out-of-range double to an
// integer is undefined. Minute 1440, the end of the day, is a possible result.
GridSlot GridSlot::at(Point point, const GridMetrics& metrics) {
    const double width = std::isfinite(metrics.columnWidth) && metrics.columnWidth > 0 ? metrics.columnWidth : 0;
    const double x = std::isfinite(point.x) ? point.x : 0;
    const double y = std::isfinite(point.y) ? point.y : 0;
    const auto day = width > 0 ? static_cast<std::int64_t>(std::clamp(std::floor(x / width), 0.0, 6.0)) : 0;
    const auto minute = static_cast<std::int64_t>(std::clamp(std::round(y / GridMetrics::scale), 0.0, 1440.0));
    return {day, minute};
}

Cursor GestureTrack::cursorFor(const std::optional<DragStart>& start) {
    if (!start) return Cursor::arrow;
    switch (start->kind) {
        case DragStart::Kind::create: return Cursor::crosshair;
        case DragStart::Kind::move: return Cursor::openHand;
        case DragStart::Kind::resize: return Cursor::resizeUpDown;
    }
    return Cursor::arrow;
}

void GestureTrack::cursor(const std::optional<DragStart>& start) {
    const Cursor chosen = cursorFor(start);
    if (shown == chosen) return;
    shown = chosen;
    setCursor(chosen);
}

// ---- Edge auto-scroll ------------------------------------------------------------

std::optional<double> CalendarEdgeScroll::nextOffset(double pointerY, double visibleMinY, double visibleMaxY,
                                                     double current, double maximum) {
    // The step grows with the depth of the pointer inside the band, up to largestStep, and the
    // result is held between 0 and maximum. With 1080 points of content and 600 visible the
    // maximum is 480; at 480 a pointer near the bottom changes nothing and gives nullopt.
    if (!std::isfinite(pointerY) || !std::isfinite(current)) return std::nullopt;
    double next;
    if (pointerY < visibleMinY + band) {
        next = current - std::min(rate * (visibleMinY + band - pointerY), largestStep);
    } else if (pointerY > visibleMaxY - band) {
        next = current + std::min(rate * (pointerY - (visibleMaxY - band)), largestStep);
    } else {
        return std::nullopt;
    }
    next = std::min(std::max(0.0, maximum), std::max(0.0, next));
    if (next == current) return std::nullopt;
    return next;
}

void CalendarEdgeScroll::readScrollView() {
    // The scroll view itself, when laid out, is the truth: its offset and
    // visible height (what the grid last told may be a turn behind).
    if (!proxy_.reader_) return;
    Element* scroller = nullptr;
    proxy_.reader_->visit([&](Element& e) {
        if (scroller) return false;
        if (e.node && e.node->isScrollContainer()) scroller = &e;
        return !scroller;
    });
    // With no scroll view found, or one not laid out yet, the last known offset and height stay in
    // use.
    if (!scroller || scroller->frame.height <= 0) return;
    offset_ = scroller->scrollOffset.y;
    viewport_ = scroller->frame.height;
}

void CalendarEdgeScroll::pointerAt(Point canvasPoint) {
    readScrollView();
    // The pointer is kept relative to the visible area, where it stays put while the content
    // scrolls beneath it. tick() reverses this sum with the new offset.
    pointer_ = Point{canvasPoint.x, canvasPoint.y + GridMetrics::inset - offset_};
}

void CalendarEdgeScroll::setActive(bool active, std::function<void(Point)> moved) {
    if (!active) {
        moved_ = {};
        timer_.cancel();
        timer_ = {};
        pointer_.reset();
        return;
    }
    // A pointer recorded before activation is kept, since the first drag event can arrive before
    // this call. A timer already running is kept too, and just gets the new callback.
    moved_ = std::move(moved);
    if (timer_.active()) return;
    // The tick holds the scroller weakly through a plain pointer guarded by
    // the handle: the destructor cancels the timer before the object goes.
    timer_ = platform::dispatch::RunLoop::main().every(period, 0.0, [this] { tick(); });
}

void CalendarEdgeScroll::tick() {
    readScrollView();
    if (!pointer_ || viewport_ <= 0) return;
    const auto next = nextOffset(pointer_->y, 0, viewport_, offset_, content_ - viewport_);
    if (!next) return;
    // scrollTo stores the new offset before moved_ is called, so the point passed on is the one
    // now under the pointer: 10 points further down after scrolling by 10.
    scrollTo(*next);
    if (moved_) moved_(Point{pointer_->x, pointer_->y + offset_ - GridMetrics::inset});
}

void CalendarEdgeScroll::scrollTo(double offset) {
    offset_ = offset;
    if (viewport_ <= 0) return;
    // A zero-high marker at the content's top, anchored at −offset/visible
    // of the visible height, lands the content's point `offset` at the top.
    proxy_.scrollTo(std::string(topMarker), UnitPoint{0, -offset / viewport_});
}

// ---- Following the pointer -------------------------------------------------------

double FollowsPointer::offsetY(bool follows, bool pointerFollows, double pointerY, double grab, double resting,
                               double lowest) {
    if (!follows || !pointerFollows) return resting;
    // Subtracting grab keeps the block under the spot where it was taken: pointer 500 and grab 20
    // give a top of 480. The limits keep it inside the day.
    return std::min(lowest, std::max(0.0, pointerY - grab));
}

View FollowsPointer::body() const {
    double y = resting;
    if (follows) y = offsetY(true, pointer->follows.get(), pointer->y.get(), pointer->grab.get(), resting, lowest);
    return content.offset(x, y);
}

// ---- The canvas ------------------------------------------------------------------

namespace {

// Copied into each callback of the canvas. The copies share the model, pointer and gesture, while
// metrics is the value from the layout that made them.
struct CanvasParts {
    std::shared_ptr<core::ScheduleModel> model;
    GridMetrics metrics;
    std::function<void(const core::EditOutcome&)> onOutcome;
    std::shared_ptr<CalendarEdgeScroll> edge;
    std::shared_ptr<DragPointer> pointer;
    std::shared_ptr<GestureTrack> gesture;

    void begin(Point point) const {
        gesture->active = true;
        const auto target = metrics.target(point, model->week().blocks);
        if (target.kind == DragStart::Kind::move) {
            const auto& blocks = model->week().blocks;
            const auto found =
                std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.id == target.block; });
            if (found != blocks.end()) {
                // A block starting at minute 540 has its top at 405, so a press at 425 gives a
                // grab of 20.
                pointer->grab.set(point.y - GridMetrics::scale * static_cast<double>(found->start));
                pointer->follows.set(true);
                setCursor(Cursor::closedHand);
            }
        }
        model->beginDrag(target);
    }
    void changed(const DragValue& value) const {
        // The drag begins where the press was, not where the pointer has got to by the first
        // report, so the block or edge under the press is the one taken.
        if (!gesture->active) begin(value.startLocation);
        // The pointer and the edge scroller are updated before the slot check, since both need
        // movements too small to change the slot.
        pointer->y.set(value.location.y);
        if (edge) edge->pointerAt(value.location);
        const auto slot = GridSlot::at(value.location, metrics);
        if (gesture->last == slot) return;
        gesture->last = slot;
        model->drag(slot.day, slot.minute);
    }
    void ended() const {
        pointer->follows.set(false);
        gesture->active = false;
        gesture->last.reset();
        gesture->cursor(std::nullopt);
        // endDrag comes last, so the gesture is already reset when onOutcome runs. Without a
        // handler the drag still ends and its outcome is dropped.
        if (auto outcome = model->endDrag(); outcome && onOutcome) onOutcome(*outcome);
    }
    void scrolled(Point point) const {
        pointer->y.set(point.y);
        const auto slot = GridSlot::at(point, metrics);
        // The model now has this slot: a pointer moving back onto the slot
        // it last reported must reach the model again.
        if (gesture->active) gesture->last = slot;
        model->drag(slot.day, slot.minute);
    }
    void hovered(std::optional<Point> location) const {
        // During a drag, hovering must not replace the cursor the drag has set.
        if (gesture->active) return;
        if (!location) {
            gesture->cursor(std::nullopt);
            return;
        }
        gesture->cursor(metrics.target(*location, model->week().blocks));
    }
};

}  // namespace

View GridCanvas::body() const {
    auto pointer = state<std::shared_ptr<DragPointer>>(nullptr);
    auto gesture = state<std::shared_ptr<GestureTrack>>(nullptr);
    // Made on the first pass and kept in view state, so a drag in progress survives the redraws it
    // causes.
    if (!*pointer) pointer.set(std::make_shared<DragPointer>());
    if (!*gesture) gesture.set(std::make_shared<GestureTrack>());
    const CanvasParts parts{model, metrics, onOutcome, edge, *pointer, *gesture};
    return ZStack(Alignment::topLeading(),
                  {GridLines(model->todayIndex(), model->nowMinute(), model->weekOffset() < 0),
                   NowLine(model, metrics), BlocksLayer(model, metrics),
                   DraftLayer({.model = model, .metrics = metrics, .pointer = *pointer})})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .contentShape(Shape::rectangle())
        .onDrag([parts](const DragValue& value) { parts.changed(value); },
                [parts](const DragValue&) { parts.ended(); })
        .onContinuousHover([parts](std::optional<Point> location) { parts.hovered(location); })
        .onChange(model->isDragging(), std::function<void(const bool&, const bool&)>([parts](const bool&, const bool& now) {
                      if (!parts.edge) return;
                      // The callback holds the canvas's parts but not the scroller itself.
                      auto inner = parts;
                      // The scroller stores this callback, so holding the scroller in it would
                      // form a cycle of shared pointers that lasts until the drag ends.
                      inner.edge.reset();
                      parts.edge->setActive(now, [inner](Point point) { inner.scrolled(point); });
                  }))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("schedule-grid");
}

}  // namespace tarnhollow::ui
