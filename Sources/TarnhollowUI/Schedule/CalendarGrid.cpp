/*
 * Lays out the scrolling week: day heads above, and below them an hour gutter beside the canvas
 * that draws the days. The canvas needs its column width before it can draw properly, so a reader
 * behind it reports the width through a preference into state, and the body runs again with it.
 * One `CalendarEdgeScroll`, also kept in state, links the canvas to the scroll view. Invisible
 * anchor rows give scrolling something to aim at.
 */
#include "TarnhollowUI/Schedule/CalendarGrid.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Schedule/DraftLayer.h"
#include "TarnhollowUI/Schedule/GridCanvas.h"
#include "TarnhollowUI/Schedule/GridChrome.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

// The width the day columns are given, reported by a reader behind them so
// that only a new width (not every layout) makes the grid's body run again.
struct GridColumnsWidthKey {
    using Value = double;
    static Value defaultValue() { return 0; }
    // The last reported width wins; one reader reports it here.
    static void reduce(Value& value, Value next) { value = next; }
};

// Shared by the anchor rows and the opening scroll, whose IDs must match exactly.
std::string anchorID(std::int64_t row) { return "schedule-anchor-" + std::to_string(row); }

View clearRectangle() { return Shape::rectangle().fill(Color::clear()); }

// The gutter strip square, the day columns cut to the card's corners.
Shape gridMask() {
    return Shape::custom([](const Rect& r, const std::vector<double>&) {
        PathData path;
        // Both limits matter when the view is narrower than the gutter: the strip shrinks to fit
        // and the card's width stops at zero instead of going negative.
        const double gutter = std::min(GridMetrics::gutter, r.width);
        path.addRect(Rect::make(r.x, r.y, gutter, r.height));
        path.addPath(roundedRectPath(Rect::make(r.x + gutter, r.y, std::max(0.0, r.width - gutter), r.height),
                                     {14, 14, 14, 14}, CornerStyle::continuous));
        return path;
    });
}

}  // namespace

View HourAnchors::body() const {
    ViewList rows;
    // 72 strips of 15 stack to 1080, with row i starting 15 × i down: row 24 at 360. A row outside
    // 0 to 71 has no anchor.
    for (std::int64_t i = 0; i < 72; ++i) rows.append(clearRectangle().frame({.height = 15}).id(anchorID(i)));
    return VStack(HorizontalAlignment::center, 0.0, std::move(rows)).allowsHitTesting(false).accessibilityHidden();
}

View CalendarGrid::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto edgeState = state<std::shared_ptr<CalendarEdgeScroll>>(nullptr);
    // Made on the first run only, so later runs hand the canvas and the scroll view the same
    // object.
    if (!*edgeState) edgeState.set(std::make_shared<CalendarEdgeScroll>());
    const auto edge = *edgeState;
    // Zero until the reader reports, so the first pass has columns of no width; a reported 700
    // then gives 100 a day.
    auto columnsWidth = state<double>(0);
    // Empty when the model has no index for today, so the gutter gets no current minute.
    const std::optional<std::int64_t> gutterNow =
        model->todayIndex() ? std::optional(model->nowMinute()) : std::nullopt;

    // No geometry reader wraps the canvas: a reader builds its content again
    // on every layout, and the canvas holds every block of the week.
    View canvas = GridCanvas({.model = model,
                              .metrics = GridMetrics{.columnWidth = *columnsWidth / 7},
                              .onOutcome = onOutcome,
                              .edge = edge})
                      .frame({.height = GridMetrics::dayHeight})
                      .frame({.maxWidth = infinity})
                      .background(GeometryReader([](const GeometryProxy& proxy) -> View {
                          // Sits in the background, so it takes the canvas's size without
                          // affecting it.
                          return clearRectangle().preference<GridColumnsWidthKey>(proxy.size.width);
                      }))
                      .onPreferenceChange<GridColumnsWidthKey>([columnsWidth](const double& width) {
                          columnsWidth.set(width);
                      });
    View day = HStack(VerticalAlignment::top, 0.0, {HourGutter(model->hourLabels(), gutterNow), canvas})
                   .padding(Edges::vertical, GridMetrics::inset);
    // The zero-height marker and the anchors lie outside the day's vertical inset, so scrolling to
    // the marker reaches the true top.
    View content = ZStack(Alignment::topLeading(),
                          {clearRectangle().frame({.height = 0}).id(std::string(CalendarEdgeScroll::topMarker)),
                           HourAnchors(), day});
    const std::int64_t opening = openingRow(model->openingMinute());
    // The edge auto-scroll reads the scroll view's offset and height from
    // the view itself, through the reader.
    View scrolling = ScrollViewReader([content, edge, opening](const ScrollProxy& reader) -> View {
        // Attached again on each build, so edge scrolling uses the latest reader.
        edge->attach(reader);
        return ScrollView(content, Axis::vertical, ScrollIndicators::hidden)
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityIdentifier("schedule-scroll")
            .onAppear([edge, reader, opening] { reader.scrollTo(anchorID(opening), UnitPoint::top()); });
    });

    const Shape card = Shape::roundedRectangle(14, CornerStyle::continuous);
    // Set behind the scroll view, not inside its content, so the card stays put while the hours
    // move. The clear strip keeps it off the gutter.
    View cardBackground =
        HStack(VerticalAlignment::center, 0.0,
               {clearRectangle().frame({.width = GridMetrics::gutter}),
                card.fill(p.cardTop.opacity(p.dark ? 0.4 : 0.55)).overlay(card.strokeBorder(p.hairline, 0.5))});
    return VStack(HorizontalAlignment::center, 0.0,
                  {DayHeads(model->dayHeads())
                       .padding(Edges::leading, GridMetrics::gutter)
                       .padding(Edges::bottom, 6),
                   scrolling.background(cardBackground)
                       .clipShape(gridMask())
                       .overlay(FirstReservationInvite(model).padding(Edges::leading, GridMetrics::gutter))});
}

}  // namespace tarnhollow::ui
