#include "TarnhollowUI/Schedule/CalendarGrid.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Schedule/DraftLayer.h"
#include "TarnhollowUI/Schedule/GridCanvas.h"
#include "TarnhollowUI/Schedule/GridChrome.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

struct GridScrollOffsetKey {
    using Value = double;
    static Value defaultValue() { return 0; }
    static void reduce(Value& value, Value next) { value = next; }
};

constexpr const char* gridScrollSpace = "schedule-scroll";

std::string anchorID(std::int64_t row) { return "schedule-anchor-" + std::to_string(row); }

View clearRectangle() { return Shape::rectangle().fill(Color::clear()); }

// The gutter strip square, the day columns cut to the card's corners.
Shape gridMask() {
    return Shape::custom([](const Rect& r, const std::vector<double>&) {
        PathData path;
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
    for (std::int64_t i = 0; i < 72; ++i) rows.append(clearRectangle().frame({.height = 15}).id(anchorID(i)));
    return VStack(HorizontalAlignment::center, 0.0, std::move(rows)).allowsHitTesting(false).accessibilityHidden();
}

View CalendarGrid::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto edgeState = state<std::shared_ptr<CalendarEdgeScroll>>(nullptr);
    if (!*edgeState) edgeState.set(std::make_shared<CalendarEdgeScroll>());
    const auto edge = *edgeState;
    const auto owner = model;
    const auto outcome = onOutcome;
    const std::optional<std::int64_t> gutterNow =
        model->todayIndex() ? std::optional(model->nowMinute()) : std::nullopt;

    View day = HStack(VerticalAlignment::top, 0.0,
                      {HourGutter(model->hourLabels(), gutterNow),
                       GeometryReader([owner, outcome, edge](const GeometryProxy& proxy) -> View {
                           return GridCanvas({.model = owner,
                                              .metrics = GridMetrics{.columnWidth = proxy.size.width / 7},
                                              .onOutcome = outcome,
                                              .edge = edge});
                       }).frame({.height = GridMetrics::dayHeight})})
                   .padding(Edges::vertical, GridMetrics::inset);
    View content = ZStack(Alignment::topLeading(),
                          {clearRectangle().frame({.height = 0}).id(std::string(CalendarEdgeScroll::topMarker)),
                           HourAnchors(), day})
                       .background(GeometryReader([](const GeometryProxy& proxy) -> View {
                           return clearRectangle().preference<GridScrollOffsetKey>(-proxy.frame(gridScrollSpace).y);
                       }));
    const std::int64_t opening = openingRow(model->openingMinute());
    View scrolling =
        GeometryReader([content, edge, opening](const GeometryProxy& proxy) -> View {
            edge->setViewport(proxy.size.height);
            return ScrollViewReader([content, edge, opening](const ScrollProxy& reader) -> View {
                edge->attach(reader);
                return ScrollView(content, Axis::vertical, ScrollIndicators::hidden)
                    .coordinateSpace(gridScrollSpace)
                    .accessibilityElement(ChildrenMode::contain)
                    .accessibilityIdentifier("schedule-scroll")
                    .onAppear([edge, reader, opening] { reader.scrollTo(anchorID(opening), UnitPoint::top()); });
            });
        }).onPreferenceChange<GridScrollOffsetKey>([edge](const double& offset) { edge->setOffset(offset); });

    const Shape card = Shape::roundedRectangle(14, CornerStyle::continuous);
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
