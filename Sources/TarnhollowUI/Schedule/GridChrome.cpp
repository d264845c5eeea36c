/*
 * Draws the fixed dressing of the week grid, building each piece afresh from its inputs and the
 * palette in the environment. Vertical positions share one scale, 45 points an hour or 0.75 point
 * a minute, so hour labels, hour lines, hatching and the red line agree on where a minute lies.
 * Small static functions decide which labels show, how far the hatching reaches and how the time
 * is written; the bodies turn their results into shapes.
 */
#include "TarnhollowUI/Schedule/GridChrome.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

View DayHeads::body() const {
    const auto& p = environment().get<PaletteKey>();
    ViewList cells;
    // The day number can serve as the id because no number occurs twice within seven consecutive
    // days.
    for (const auto& head : heads) {
        const Color name = head.isToday ? p.accent : p.sub;
        const Color number = head.isToday ? Color::white() : head.isPast ? p.sub : p.ink;
        const Color circle = head.isToday ? Palette::blue() : Color::clear();
        cells.append(VStack(HorizontalAlignment::center, 3.0,
                            {Text(head.name).font(Font::system(12)).foreground(name),
                             Text(std::to_string(head.number))
                                 .font(Font::system(16, FontWeight::semibold).monospacedDigit())
                                 .foreground(number)
                                 .frame({.width = 30, .height = 30})
                                 .background(Shape::circle().fill(circle))})
                         .frame({.maxWidth = infinity})
                         .id(head.number));
    }
    return HStack(VerticalAlignment::center, 0.0, std::move(cells)).allowsHitTesting(false);
}

// With the current minute at 485, hour 8 is 5 minutes away and loses its label, while hour 9 is 55
// minutes away and keeps it; a distance of exactly 10 still shows. Without a current minute only
// hour 0 is left out.
bool HourGutter::shows(std::int64_t hour, std::optional<std::int64_t> nowMinute) {
    if (hour == 0) return false;
    return !nowMinute || std::llabs(hour * 60 - *nowMinute) >= 10;
}

View HourGutter::body() const {
    const auto& p = environment().get<PaletteKey>();
    ViewList labelViews;
    for (std::size_t h = 0; h < labels.size(); ++h) {
        const auto hour = static_cast<std::int64_t>(h);
        if (!shows(hour, nowMinute)) continue;
        // Raising the label by 7, half its height, centres it on its hour line: hour 8 starts at 8
        // * 45 - 7 = 353 and has its middle at 360.
        labelViews.append(Text(labels[h])
                              .font(Font::system(11).monospacedDigit())
                              .foreground(p.sub)
                              .lineLimit(1)
                              .fixedSize()
                              .frame({.height = 14})
                              .offset(0, static_cast<double>(hour) * 45 - 7)
                              .id(hour));
    }
    return ZStack(Alignment::topTrailing(), std::move(labelViews))
        .padding(Edges::trailing, 8)
        .frame({.width = GridMetrics::gutter, .height = GridMetrics::dayHeight, .alignment = Alignment::topTrailing()})
        .allowsHitTesting(false);
}

// A past week is hatched in full whatever `today` holds. Otherwise, with today 2 and minute 485,
// the first two columns are full, the third reaches 363.75 and the other four stay 0. With neither
// a past week nor a today, nothing is hatched.
std::vector<double> GridLines::hatchHeights(std::optional<std::int64_t> today, std::int64_t nowMinute, bool pastWeek,
                                            double height) {
    std::vector<double> heights(7, 0.0);
    for (std::int64_t i = 0; i < 7; ++i) {
        auto& a = heights[static_cast<std::size_t>(i)];
        if (pastWeek) {
            a = height;
        } else if (today) {
            a = i < *today ? height : i == *today ? static_cast<double>(nowMinute) * GridMetrics::scale : 0;
        }
    }
    return heights;
}

View GridLines::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto todayColumn = today;
    const auto now = nowMinute;
    const bool past = pastWeek;
    const Color tint = Palette::blue().opacity(p.dark ? 0.08 : 0.05);
    const Color hatch = p.ink.opacity(0.045);
    const Color line = p.ink.opacity(0.08);
    // Packs the values the drawing depends on into separate bit ranges: the day from bit 40, the
    // minute from bit 8, then one bit each for past and dark. A missing today becomes 9, which no
    // column index from 0 to 6 uses. The colours count only through the dark bit.
    const std::uint64_t version = (static_cast<std::uint64_t>(todayColumn.value_or(9)) << 40) |
                                  (static_cast<std::uint64_t>(now) << 8) | (past ? 2u : 0u) | (p.dark ? 1u : 0u);
    return Canvas(
               [todayColumn, now, past, tint, hatch, line](CanvasContext& context, const Rect& rect) {
                   const double width = rect.width, height = rect.height, c = width / 7;
                   if (todayColumn) {
                       PathData r;
                       const double x = static_cast<double>(*todayColumn) * c;
                       r.moveTo({x, 0});
                       r.lineTo({x + c, 0});
                       r.lineTo({x + c, height});
                       r.lineTo({x, height});
                       r.close();
                       context.fill(r, tint);
                   }
                   // Stripes at 45°: 6 pt wide and 12 pt apart across them.
                   constexpr double stripe = 8.485281374238571, pitch = 16.970562748477143;
                   const auto heights = hatchHeights(todayColumn, now, past, height);
                   for (std::size_t i = 0; i < 7; ++i) {
                       const double a = heights[i];
                       if (a <= 0) continue;
                       const double minX = static_cast<double>(i) * c, maxX = minX + c;
                       context.save();
                       PathData clip;
                       clip.moveTo({minX, 0});
                       clip.lineTo({maxX, 0});
                       clip.lineTo({maxX, a});
                       clip.lineTo({minX, a});
                       clip.close();
                       context.clip(clip);
                       PathData stripes;
                       // A stripe runs from x at the bottom to x + a at the top, so the first
                       // starts a to the left of the column to cover its top left corner. Stripe
                       // tops thus lie at minX plus multiples of the pitch whatever a is, and the
                       // pattern stays still while today's hatching grows. The clip cuts off what
                       // leans into neighbouring columns.
                       for (double x = minX - a; x < maxX; x += pitch) {
                           stripes.moveTo({x + a, 0});
                           stripes.lineTo({x + a + stripe, 0});
                           stripes.lineTo({x + stripe, a});
                           stripes.lineTo({x, a});
                           stripes.close();
                       }
                       context.fill(stripes, hatch);
                       context.restore();
                   }
                   PathData lines;
                   for (int hour = 1; hour < 24; ++hour) {
                       lines.moveTo({0, hour * 45.0});
                       lines.lineTo({width, hour * 45.0});
                   }
                   for (int day = 1; day < 7; ++day) {
                       lines.moveTo({day * c, 0});
                       lines.lineTo({day * c, height});
                   }
                   context.stroke(lines, line, StrokeStyle{.lineWidth = 0.5});
               },
               version)
        .allowsHitTesting(false)
        .accessibilityHidden();
}

std::string NowLine::label(std::int64_t minute) {
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minute / 60),
                  static_cast<long long>(minute % 60));
    return text;
}

View NowLine::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto today = model->todayIndex();
    if (!today) return EmptyView();
    const std::int64_t m = model->nowMinute();
    const double c = metrics.columnWidth;
    const double t = static_cast<double>(*today);
    const Color now = Palette::missed();
    const std::string text = model->hourLabels().empty() ? std::string() : label(m);
    // The time's offset undoes the one later applied to the whole line: in column 2 of width 100
    // it is -243, and the following +200 leaves it 43 points left of the first column, as on any
    // other day. The dot's -4 centres it on the column's left edge, and the final -1 centres the 2
    // point line on the minute.
    return Shape::rectangle()
        .fill(now)
        .frame({.width = c, .height = 2})
        .overlay(Shape::circle().fill(now).frame({.width = 8, .height = 8}).offset(-4, 0), Alignment::leading())
        .overlay(Text(text)
                     .font(Font::system(11).monospacedDigit())
                     .foreground(p.missedText())
                     .fixedSize()
                     .offset(-43 - t * c, 0),
                 Alignment::leading())
        .offset(t * c, static_cast<double>(m) * GridMetrics::scale - 1)
        .allowsHitTesting(false)
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
