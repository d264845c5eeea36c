/*
 * Draws the rest of the day as one scrolling column and lets the person drag the length of a
 * session that begins now. The arithmetic at the top maps minutes to points, and body places the
 * grid, the blocks, the session and the handle with it, so they stay aligned. A drag changes view
 * state only, and that preview stands in for the flow's length until the drag ends. Near an edge a
 * timer scrolls the content, the new offset comes back through a preference, and its handler
 * recomputes the preview. Scrolling to a minute relies on the invisible five-minute anchors built
 * in body.
 */
#include "TarnhollowUI/Window/FocusTodayTimeline.h"

#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Flow/FocusNowModel.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowUI/Schedule/ReservationBlocks.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/FocusNowDetails.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::ScheduleBlock;
using G = TimelineGeometry;

// ---- Arithmetic -----------------------------------------------------------------

std::vector<std::int64_t> TimelineGeometry::hours(std::int64_t top) {
    std::vector<std::int64_t> minutes;
    // The division drops the minutes past the hour before one hour is added, so a top on a whole
    // hour gets no row of its own: 600 starts at 660, and 430 starts at 480.
    for (std::int64_t m = (top / 60 + 1) * 60; m <= 1440; m += 60) minutes.push_back(m);
    return minutes;
}

std::int64_t TimelineGeometry::openingMinute(std::int64_t nowMinute, std::int64_t top) {
    // The result has to be the id of one of body's anchors, which lie every five minutes from the
    // top. After 10:00 the top is 600, so a multiple of five fits: 847 gives 827, then 825. Up to
    // 10:00 the top is now itself and wins the max.
    return std::max(top, ((nowMinute - 20) / 5) * 5);
}

std::int64_t TimelineGeometry::draggedLength(std::int64_t origin, double moved, std::int64_t nowMinute) {
    // Converting a number that is not finite to an integer is undefined, so such a move counts as
    // none.
    if (!std::isfinite(moved)) moved = 0;
    // Truncation treats both directions alike: 40 points are 53 minutes and −40 points are −53.
    // The model's own rule is applied to the sum, not to the delta, so a preview has the same
    // limits as any other length passed through it.
    const auto delta = static_cast<std::int64_t>(std::trunc(moved / scale));
    return core::FocusNowModel::length(origin + delta, nowMinute);
}

std::optional<double> TimelineGeometry::edgeStep(double pointer, double viewportHeight) {
    // The top edge is tested first, so in a viewport lower than 96 points, where the two 48-point
    // zones overlap, the scroll goes up.
    if (pointer < 48) return -12.0;
    if (pointer > viewportHeight - 48) return 12.0;
    return std::nullopt;
}

std::int64_t TimelineGeometry::edgeTarget(double scroll, double step, std::int64_t top) {
    // Goes from points to whole minutes below the top, then down to a multiple of five so that the
    // target falls on the anchor grid. At scroll 75, which is 100 minutes, a step of 12 gives 116
    // and then 115, while −12 gives 84 and then 80. A step is 16 minutes, more than the rounding
    // can take away, so the scroll does not stall between anchors.
    auto m = static_cast<std::int64_t>(std::trunc((scroll + step) / scale));
    m = (m / 5) * 5;
    // Scrolling up from the very top would give a minute before it, and the outer max holds that
    // at the top.
    return std::max(top, std::min(top + m, std::int64_t{1435}));
}

std::optional<ScheduleBlock> TimelineGeometry::overlap(const std::vector<ScheduleBlock>& blocks, std::int64_t nowMinute,
                                                       std::int64_t length) {
    for (const auto& block : blocks) {
        // Both comparisons are strict, so ranges that only touch do not clash. With now at 840 and
        // a length of 60, a block starting at 900 is free and one at 895 is hit; a block that
        // began earlier and is still running is hit too.
        if (block.start < nowMinute + length && block.start + block.length > nowMinute) return block;
    }
    return std::nullopt;
}

// ---- The view ---------------------------------------------------------------------

namespace {

// Carries the scroll offset from the content's background up to the scroll view's handler in body;
// when several values meet, the last one wins.
struct TimelineScrollKey {
    using Value = double;
    static Value defaultValue() { return 0; }
    static void reduce(Value& value, Value next) { value = next; }
};

// What the timeline keeps that never redraws it: the scroll reader and the
// edge-scroll timer.
struct TimelineRuntime {
    ScrollProxy proxy;
    platform::dispatch::SourceHandle edgeTimer;
    double startY = 0;  // the pointer's viewport y when the drag began
    // The timer repeats until cancelled, so it has to stop with the view state that owns it, even
    // if that goes away in the middle of a drag.
    ~TimelineRuntime() { edgeTimer.cancel(); }
};

// A drag of the handle in progress (`origin` set) and what it shows. The
// length follows how far the handle moved over the content: the pointer's
// travel in the viewport plus what scrolled under it since the drag began,
// so the edge scroll lengthens the session while the pointer rests. The
// pointer is forgotten when the viewport's height changes (its position no
// longer means the same place) and edge scrolling waits until it moves.
struct TimelineDrag {
    std::optional<std::int64_t> origin, length;
    std::optional<double> pointer;  // in the viewport
    double translation = 0;         // of the pointer in the viewport, downward
    double scrollOrigin = 0;        // the scroll offset when the drag began
    bool operator==(const TimelineDrag&) const = default;
};

// Must equal the height of the handle built in body, its padding included, because the drag code
// subtracts it from the session's foot to find where the handle starts.
constexpr double handleStrip = 22;  // 6 + 10 + 6

View timelineGrid(const Palette& p, std::int64_t top, std::int64_t nowMinute, const core::ReservationCenter& center) {
    const double height = G::contentHeight(top);
    // Zero up to 10:00, when the top is now itself and nothing gone is on show.
    const double gone = std::max(G::y(nowMinute, top), 0.0);
    const Color hatch = p.ink.opacity(0.045);
    // The number passed after the drawing lambda packs gone and top into one value. Gone grows by
    // 0.75 a minute, so four times it is whole, and top is at most 600, far below the factor
    // 100000; different pairs therefore give different numbers.
    View stripes = Canvas(
        [height, gone, hatch](CanvasContext& context, const Rect& rect) {
            if (gone <= 0) return;
            context.save();
            PathData clip;
            clip.moveTo({G::gutter, 0});
            clip.lineTo({rect.width, 0});
            clip.lineTo({rect.width, height});
            clip.lineTo({G::gutter, height});
            clip.close();
            context.clip(clip);
            PathData lines;
            // Each line runs down to the right at 45 degrees and stops at the current minute.
            // Starting a full content height left of zero lets the slanted lines also fill the
            // lower left corner, and the clip keeps them out of the gutter.
            for (double x = -height; x <= rect.width; x += 14) {
                lines.moveTo({x, 0});
                lines.lineTo({x + gone, gone});
            }
            context.stroke(lines, hatch, StrokeStyle{.lineWidth = 5});
            context.restore();
        },
        static_cast<std::uint64_t>(gone * 4) * 100000 + static_cast<std::uint64_t>(top));
    const auto today = core::CalendarDay::of(center.now(), center.calendar());
    std::vector<View> rows;
    // Minute 1440 is the midnight that ends today and already belongs to the next day, so its
    // label is written by hand instead of asking the clock.
    for (auto m : G::hours(top)) {
        const std::string label =
            m == 1440 ? "24:00" : center.wallClock().string(today.at(m, center.calendar()));
        // The row is 14 points high and moved up by 7, which puts its centred line exactly on the
        // hour.
        rows.push_back(HStack(VerticalAlignment::center, 8.0,
                              {Text(label)
                                   .font(Font::subheadline())
                                   .foreground(p.sub)
                                   .lineLimit(1)
                                   .minimumScaleFactor(0.6)
                                   .frame({.width = 34, .alignment = Alignment::trailing()}),
                               Shape::rectangle().fill(p.ink.opacity(0.08)).frame({.height = 0.5})})
                           .frame({.height = 14})
                           .offset(0, G::y(m, top) - 7));
    }
    // The grid must not take the presses meant for scrolling.
    return ZStack(Alignment::topLeading(), {stripes.frame({.height = height}), ZStack(Alignment::topLeading(), rows)})
        .allowsHitTesting(false)
        .accessibilityHidden();
}

// Today's reservation in the schedule's own look (missed, kept, the state
// bar), a past block faded as the schedule fades it; a block that began
// before the top is drawn from the top edge with its full length.
View timelineBlock(const ScheduleBlock& block, const core::ScheduleModel::BlockText& text, bool past,
                   std::int64_t top) {
    // Short reservations keep a visible height: 10 minutes would be 7.5 points and are drawn as
    // 12.
    const double height = std::max(static_cast<double>(block.length) * G::scale, 12.0);
    return BlockView({.block = block, .text = text, .past = past})
        .frame({.height = height, .maxWidth = infinity})
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel(text.spoken)
        .padding(EdgeInsets{0, G::gutter, 0, 0})
        .offset(0, G::y(std::max(top, block.start), top));
}

// Shared by the session block and the pinned strip, so both show the same length and times. Clock
// times count in seconds, hence the factor 60.
View sessionLabel(const core::ReservationCenter& center, std::int64_t length) {
    const auto now = center.now();
    return HStack(VerticalAlignment::center, 6.0,
                  {Text(core::ReservationText::spoken(length)).font(Font::body().weighted(FontWeight::semibold)),
                   Text(center.wallClock().string(now) + " to " +
                        center.wallClock().string(now + static_cast<double>(length) * 60))
                       .font(Font::callout()),
                   Spacer(0)})
        .foreground(Color::white())
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
}

}  // namespace

View FocusTodayTimeline::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = environment().reduceMotion;
    auto drag = state<TimelineDrag>(TimelineDrag{});
    auto scroll = state<double>(0);
    auto viewport = state<double>(0);
    auto runtime = state<std::shared_ptr<TimelineRuntime>>(std::make_shared<TimelineRuntime>());
    const auto& center = flow->reservations();
    // Without the reservation centre there is no clock or calendar to place anything by.
    if (!center) return EmptyView();
    const auto parts = center->calendar().components(center->now());
    const std::int64_t nowMinute = parts.hour * 60 + parts.minute;
    const std::int64_t top = G::top(nowMinute);
    // The one length this render uses for the block, the warning, the strip and the spoken value,
    // so all of them follow a drag before it is written.
    const std::int64_t length = drag->length.value_or(flow->focusNowMinutes());
    const double sessionY = G::y(nowMinute, top);
    const double endY = G::y(nowMinute + length, top);
    const double height = G::contentHeight(top);

    std::vector<ScheduleBlock> blocks;
    for (const auto& block : FocusNowDetails::todayBlocks(*flow)) {
        // Drops what was over by the top. With the top at 600, a block from 540 to 600 goes and
        // one from 540 to 615 stays.
        if (block.start + block.length > top) blocks.push_back(block);
    }
    const auto* today = flow->today();
    std::vector<View> blockViews;
    for (const auto& block : blocks) {
        const auto text = core::ScheduleModel::text(block, today->week, center->text());
        blockViews.push_back(timelineBlock(block, text, block.begins < center->now(), top).id(block.id));
    }

    // The handle: drags preview, keys and the adjustable action write.
    auto model = flow;
    // The closures hold their own shared pointer to the flow, not this view, which is rebuilt on
    // each render.
    auto write = [model](std::int64_t minutes) { model->setFocusNowLength(minutes); };
    View handle =
        Shape::capsule()
            .fill(Color::white())
            .frame({.width = 40, .height = 10})
            .padding(EdgeInsets{6, 0, 6, 0})
            .frame({.maxWidth = infinity})
            .contentShape(Shape::rectangle())
            .onDrag(
                [drag, scroll, runtime, model, nowMinute, top](const DragValue& value) {
                    auto next = *drag;
                    // The handle stands where the last previewed length put it, so its position
                    // has to be worked out from that length and not from the one in the flow.
                    const auto shown = next.length.value_or(model->focusNowMinutes());
                    // The handle's strip lies at the foot of the session block.
                    const double handleTop = G::y(nowMinute + shown, top) - handleStrip - *scroll;
                    // The first event fixes what the rest of the drag is measured from: the
                    // length, the scroll offset and the pointer's place in the viewport.
                    if (!next.origin) {
                        next.origin = model->focusNowMinutes();
                        next.scrollOrigin = *scroll;
                        runtime.get()->startY = handleTop + value.startLocation.y;
                    }
                    // The event's location is relative to the handle, which moves as the length
                    // changes, so it is turned into a viewport position. With top 600, now 840, 60
                    // minutes shown and scroll 100, the handle starts at 225 − 22 − 100 = 103.
                    const double pointer = handleTop + value.location.y;
                    // Also lets edge scrolling resume after a change of height has cleared the
                    // pointer.
                    next.pointer = pointer;
                    next.translation = pointer - runtime.get()->startY;
                    next.length =
                        G::draggedLength(*next.origin, next.translation + *scroll - next.scrollOrigin, nowMinute);
                    drag.set(next);
                },
                [drag, model](const DragValue&) {
                    const auto ended = *drag;
                    // Written before the drag is cleared: from then on the view falls back to the
                    // flow's length, which must already be the new one.
                    model->setFocusNowLength(ended.length.value_or(model->focusNowMinutes()));
                    drag.set(TimelineDrag{});
                })
            .focusable()
            .onKeyPress([model, write](const KeyPress& press) {
                const auto now = model->focusNowMinutes();
                switch (press.key) {
                    // Up shortens and down lengthens, the way the handle itself travels.
                    case Key::upArrow: write(now - 5); return KeyResult::handled;
                    case Key::downArrow: write(now + 5); return KeyResult::handled;
                    case Key::pageUp: write(now - 30); return KeyResult::handled;
                    case Key::pageDown: write(now + 30); return KeyResult::handled;
                    default: return KeyResult::ignored;
                }
            })
            .accessibilityLabel("Focus length")
            .accessibilityValue(core::ReservationText::spoken(length))
            .accessibilityAdjustableAction([model, write](bool increment) {
                write(model->focusNowMinutes() + (increment ? 5 : -5));
            })
            .accessibilityIdentifier("focus-now-length-handle");

    // No animation during a drag, or the block's foot would lag behind the pointer.
    const Animation lengthAnimation = drag->origin ? Animation::none()
                                      : reduce     ? Animation::easeOut(0.15)
                                                   : Animation::spring(0.4, 0.85);
    View session = Shape::roundedRectangle(12, CornerStyle::continuous)
                       .fill(Palette::primaryFill())
                       .frame({.height = std::max(static_cast<double>(length) * G::scale, 10.0)})
                       .overlay(sessionLabel(*center, length).padding(10), Alignment::topLeading())
                       .overlay(handle, Alignment::bottom())
                       .padding(EdgeInsets{0, G::gutter, 0, 0})
                       .offset(0, sessionY)
                       .animation(lengthAnimation, length);

    // Uses the previewed length, so the warning comes and goes while the handle is dragged.
    const auto clash = G::overlap(blocks, nowMinute, length);
    // The text is put together even when there is no clash, so each use of clash tests it again.
    View warning = when(clash.has_value(),
                        Text("Runs into " + (clash ? clash->title : std::string()) + " at " +
                             (clash ? center->wallClock().string(clash->begins) : std::string()))
                            .font(Font::subheadline().weighted(FontWeight::semibold))
                            .foreground(p.warn)
                            .padding(6)
                            .background(Shape::roundedRectangle(6, CornerStyle::continuous).fill(p.cardTop))
                            .padding(EdgeInsets{0, G::gutter, 0, 0})
                            .offset(0, endY + 8));
    // Offset 36 plus width 6 ends the mark at 42, the gutter's edge, where the session block
    // begins.
    View marker = Shape::rectangle().fill(Palette::missed()).frame({.width = 6, .height = 1.5}).offset(36, sessionY);

    std::vector<View> anchors;
    for (std::int64_t m = top; m <= 1440; m += 5) {
        // The row's id is its minute, and with no spacing between rows each starts at that
        // minute's y. Both openingMinute and edgeTarget aim at these ids, so the step of five here
        // and their rounding must change together.
        anchors.push_back(Shape::rectangle().fill(Color::clear()).frame({.height = 5 * G::scale}).id(m));
    }
    View content =
        ZStack(Alignment::topLeading(),
               {timelineGrid(p, top, nowMinute, *center),
                VStack(HorizontalAlignment::leading, 0.0, ViewList(std::move(anchors))).allowsHitTesting(false),
                ZStack(Alignment::topLeading(), ViewList(std::move(blockViews))), session, marker, warning})
            .frame({.height = height, .maxWidth = infinity, .alignment = Alignment::topLeading()})
            .background(GeometryReader([](const GeometryProxy& proxy) -> View {
                // Scrolled down by 100 points, the content lies at −100 in the scroll view's
                // space; the sign is turned so that the offset is positive.
                return Shape::rectangle().fill(Color::clear()).preference<TimelineScrollKey>(
                    -proxy.frame("focus-timeline").y);
            }));

    // The strip stands in for the session's label once its top has scrolled away, until 22 points
    // or less of the block remain. A block from 180 to 225 is pinned for offsets above 180 and
    // below 203.
    const bool pinned = *scroll > sessionY && endY > *scroll + 22;
    View strip = when(pinned, sessionLabel(*center, length)
                                  .padding(EdgeInsets{0, 10, 0, 10})
                                  .frame({.height = 28, .maxWidth = infinity})
                                  .background(Shape::rectangle().fill(Palette::primaryFill()))
                                  .clipShape(Shape::roundedRectangle(6, CornerStyle::continuous))
                                  .padding(EdgeInsets{0, G::gutter, 0, 0})
                                  .allowsHitTesting(false));

    const std::int64_t opening = G::openingMinute(nowMinute, top);
    const bool dragging = drag->origin.has_value();
    View scroller =
        ScrollViewReader([content, runtime, opening](const ScrollProxy& proxy) -> View {
            // Kept outside the view so that the edge timer, which is not part of a render, can
            // scroll too.
            runtime.get()->proxy = proxy;
            return ScrollView(content, Axis::vertical, ScrollIndicators::visible)
                .coordinateSpace("focus-timeline")
                .onAppear([runtime, opening] { runtime.get()->proxy.scrollTo(opening, UnitPoint::top()); });
        })
            .onPreferenceChange<TimelineScrollKey>([scroll, drag, nowMinute](const double& offset) {
                scroll.set(offset);
                auto now = *drag;
                if (!now.origin) return;
                // While the pointer rests near an edge no drag event comes, so the length is
                // worked out here from the held travel plus the scrolled distance. From 60
                // minutes, 30 points of travel and 11.25 of scroll add 55.
                now.length = G::draggedLength(*now.origin, now.translation + offset - now.scrollOrigin, nowMinute);
                drag.set(now);
            });
    // The viewport's height is read behind the timeline, not around it: a
    // reader made again for every new height (each frame of a live resize)
    // would reconcile the whole timeline with it.
    const auto viewportHeight = GeometryReader([viewport, drag](const GeometryProxy& proxy) -> View {
                                    const double visible = proxy.size.height;
                                    return Shape::rectangle()
                                        .fill(Color::clear())
                                        .onAppear([viewport, visible] { viewport.set(visible); })
                                        .onChange(visible, std::function<void(const double&, const double&)>(
                                                               [viewport, drag](const double&, const double& now) {
                                                                   viewport.set(now);
                                                                   auto held = *drag;
                                                                   held.pointer.reset();
                                                                   drag.set(held);
                                                               }));
                                })
                                    .allowsHitTesting(false);
    return ZStack(Alignment::topLeading(), {scroller, strip})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(viewportHeight)
        .clipShape(Shape::roundedRectangle(12, CornerStyle::continuous))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("focus-now-timeline")
        .onChange(dragging, std::function<void(const bool&, const bool&)>(
                                [runtime, drag, scroll, viewport, top](const bool&, const bool& now) {
                                    // Runs at both ends of a drag: the end stops here, and a start
                                    // first drops the timer of an earlier drag.
                                    runtime.get()->edgeTimer.cancel();
                                    if (!now) return;
                                    // The runtime owns the timer, so a strong pointer in the
                                    // timer's callback would make them keep each other alive and
                                    // the destructor would not run.
                                    std::weak_ptr<TimelineRuntime> weak = runtime.get();
                                    runtime.get()->edgeTimer = platform::dispatch::RunLoop::main().every(
                                        0.08, 0.0, [weak, drag, scroll, viewport, top] {
                                            auto held = weak.lock();
                                            if (!held || !drag->pointer) return;
                                            const auto step = G::edgeStep(*drag->pointer, *viewport);
                                            if (!step) return;
                                            // Only scrolls; the length follows when the new offset
                                            // reaches the preference handler.
                                            held->proxy.scrollTo(G::edgeTarget(*scroll, *step, top),
                                                                 UnitPoint::top());
                                        });
                                }));
}

}  // namespace tarnhollow::ui
