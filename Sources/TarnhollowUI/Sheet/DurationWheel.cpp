/*
 * Draws two drums over a single number, the sheet's wheel minutes. Each drum gets a binding that
 * splits its part out of the total and writes it back joined with the other part. Scrolling,
 * clicks and accessibility steps inside a drum end in a write to that binding, so the drums, the
 * end time and the button text follow from the same total at the next body(). A drum's own state
 * is just its drift, the few points by which it is pulled off its row.
 */
#include "TarnhollowUI/Sheet/DurationWheel.h"

#include <cmath>
#include <cstdio>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

// Negative travel leads to later rows, positive to earlier ones. From index 2 with no drift, a
// delta of -40 passes -15, so the index becomes 3 and the drift -10, which the clamp below turns
// into -9. What is left counts towards the next delta: from -9, another -6 reaches -15 and steps
// again.
WheelColumn::Drift WheelColumn::scrolled(Drift from, double delta, std::size_t count) {
    Drift to = from;
    to.drift += delta;
    // One direction per delta: a pull of exactly a half row steps once and
    // is not stepped straight back by the recentred drift.
    if (to.drift <= -15) {
        // The bound is written as index + 1 < count rather than index < count - 1, which would
        // wrap round for an unsigned count of zero.
        while (to.drift <= -15 && to.index + 1 < count) {
            ++to.index;
            to.drift += 30;
        }
    } else {
        while (to.drift >= 15 && to.index > 0) {
            --to.index;
            to.drift -= 30;
        }
    }
    // At the first or last row the loops stop with travel left over; the clamp limits it, so the
    // drum gives by at most 9 pt there however hard it is pulled.
    to.drift = std::clamp(to.drift, -9.0, 9.0);
    return to;
}

// With the default height of 90 the middle is 45: a click at 10 gives -35 / 30, rounded to -1, one
// at 50 gives 0, and one at 60 gives exactly 0.5, rounded to 1. The default must match the height
// of the drum's frame in body(), because the tap handler passes y alone.
int WheelColumn::clickStep(double y, double height) {
    return static_cast<int>(std::round((y - height / 2) / rowHeight));
}

View WheelColumn::body() const {
    auto drift = state<double>(0);
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = Motion::reduce();
    const auto selected = selection.get();
    // A selection that is not among the values leaves the index at 0: the first row stands in the
    // middle, but no row is drawn as selected.
    std::size_t index = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == selected) {
            index = i;
            break;
        }
    }
    // Local copies under the members' names, so the closures below capture these by value and
    // don't depend on this view value staying alive.
    const auto values = this->values;
    const auto selection = this->selection;
    // Looks up the current selection at the time of the call, so quick steps between two redraws
    // add up. Steps past either end stop at the end row. If the selection is not in the list, or
    // the list is empty, nothing is set, and the clamp is never reached with an upper bound of -1.
    auto move = [values, selection](int step) {
        const auto now = selection.get();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] != now) continue;
            const auto j = std::clamp<std::int64_t>(static_cast<std::int64_t>(i) + step, 0,
                                                    static_cast<std::int64_t>(values.size()) - 1);
            selection.set(values[static_cast<std::size_t>(j)]);
            return;
        }
    };

    ViewList rows;
    for (const auto value : values) {
        const bool on = value == selected;
        rows.append(Text(label(value))
                        .font(Typeface::numerals(18, on ? FontWeight::semibold : FontWeight::regular))
                        .foreground(on ? p.ink : p.tertiary())
                        .animation(Animation::easeOut(0.15), on)
                        .frame({.height = rowHeight, .maxWidth = infinity})
                        .id(value));
    }
    const Animation spring = reduce ? Animation::easeInOut(0.15) : Animation::spring(0.25, 0.85);
    // The frame shows three rows, and the first term puts row 0 into the middle one. Index 0 gives
    // an offset of 30, index 4 gives 30 - 120 = -90, and the drift is added on top.
    const double offset = rowHeight - rowHeight * static_cast<double>(index) + *drift;
    View catcher = Shape::rectangle()
                       .fill(Color::clear())
                       .contentShape(Shape::rectangle())
                       .onScrollWheel([drift, values, selection, move, spring](const ScrollEvent& event) {
                           // A wheel without precise deltas moves one row per event whatever the
                           // size of the delta; a purely horizontal event has y = 0 and is
                           // ignored.
                           if (!event.precise) {
                               if (event.delta.y != 0) move(event.delta.y < 0 ? 1 : -1);
                               return;
                           }
                           std::size_t at = 0;
                           for (std::size_t i = 0; i < values.size(); ++i) {
                               if (values[i] == selection.get()) at = i;
                           }
                           // Index and drift are both read afresh, so each event continues from
                           // the one before. With no values the index stays at 0, equal to at, and
                           // values is not indexed.
                           const auto next = scrolled({at, drift.get()}, event.delta.y, values.size());
                           if (next.index != at) selection.set(values[next.index]);
                           drift.set(next.drift);
                           // The pull is released when the fingers lift, when momentum runs out or
                           // when the gesture is cancelled. The drift above is set without
                           // animation so the drum follows the fingers; the spring covers just the
                           // way back to zero.
                           const bool settles = event.momentumPhase == ScrollPhase::ended ||
                                                (event.phase == ScrollPhase::ended && !event.isMomentum()) ||
                                                event.phase == ScrollPhase::cancelled;
                           if (settles) withAnimation(spring, [&] { drift.set(0); });
                       })
                       .onSimultaneousTap([move](Point at) { move(clickStep(at.y)); })
                       .accessibilityHidden();
    // The rows slide below a clear overlay that takes scrolling and clicks for the whole drum.
    // Accessibility ignores the rows and sees one adjustable element, where up means the next
    // value in the list.
    return VStack({.spacing = 0}, rows)
        .offset(0, offset)
        .animation(spring, selected)
        .frame({.width = 44, .height = 90, .alignment = Alignment::top()})
        .clipped()
        .overlay(catcher)
        .mask(LinearGradient{.stops = {{Color::clear(), 0}, {Color::black(), 0.3}, {Color::black(), 0.7},
                                       {Color::clear(), 1}}})
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel(name)
        .accessibilityValue(label(selected))
        .accessibilityAdjustableAction([move](bool up) { move(up ? 1 : -1); })
        .accessibilityIdentifier("wheel-" + name);
}

View DurationWheel::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto model = flow;
    auto& sheet = flow->sheet();
    const auto minutes = sheet.wheelMinutes();
    const std::vector<std::int64_t> hours(core::Duration::wheelHours.begin(), core::Duration::wheelHours.end());
    const std::vector<std::int64_t> fives(core::Duration::wheelMinutes.begin(), core::Duration::wheelMinutes.end());
    // For a total of 95 this reads 1 and the minute binding reads 35; setting the hours to 2 then
    // writes (2, 35). The other part is read at the time of the write, so a change on one drum
    // doesn't undo a recent one on the other.
    const Binding<std::int64_t> hourBinding([model] { return model->sheet().wheelMinutes() / 60; },
                                            [model](std::int64_t h) {
                                                model->sheet().setWheel(h, model->sheet().wheelMinutes() % 60);
                                            });
    const Binding<std::int64_t> minuteBinding([model] { return model->sheet().wheelMinutes() % 60; },
                                              [model](std::int64_t m) {
                                                  model->sheet().setWheel(model->sheet().wheelMinutes() / 60, m);
                                              });
    auto small = [&p](const char* text) { return View(Text(text).font(Font::system(12)).foreground(p.tertiary())); };
    View drums = HStack({.spacing = 2, .vertical = VerticalAlignment::center},
                        {View(WheelColumn({.values = hours,
                                           .selection = hourBinding,
                                           .label = [](std::int64_t v) { return std::to_string(v); },
                                           .name = "Hours"})),
                         small("h"),
                         View(WheelColumn({.values = fives,
                                           .selection = minuteBinding,
                                           .label =
                                               [](std::int64_t v) {
                                                   char text[8];
                                                   // Pads to two digits, so 5 shows as "05" and the
                                                   // column keeps its width; snprintf cuts off anything
                                                   // longer than the buffer.
                                                   std::snprintf(text, sizeof text, "%02d", static_cast<int>(v));
                                                   return std::string(text);
                                               },
                                           .name = "Minutes"})),
                         small("min")})
                     .frame({.height = 90})
                     .background(Shape::roundedRectangle(8, CornerStyle::continuous).fill(p.hover).frame({.height = 30}));
    // Also the trigger of the text's animation, so the line animates when the shown time changes
    // and not at every redraw.
    const auto endsAt = flow->wheelEndsAtText();
    View line = Text(Copy::endsAt(endsAt))
                    .font(Typeface::numerals(12, FontWeight::regular))
                    .foreground(p.tertiary())
                    .contentTransition(ContentTransition::numericText)
                    .animation(Motion::fade(0.2), endsAt);
    const Shape button = Shape::roundedRectangle(8, CornerStyle::continuous);
    // The label shows the total read at the start of body(), such as "Set 95 min", while the click
    // confirms what the sheet holds at that moment.
    View set = Button([model] { model->sheet().confirmWheel(); },
                      Text("Set " + std::to_string(minutes) + " min")
                          .font(Typeface::numerals(13, FontWeight::semibold))
                          .foreground(p.accentInk)
                          .frame({.maxWidth = infinity, .minHeight = 30})
                          .background(button.fill(p.accent))
                          .contentShape(button))
                   .buttonStyle(PressScale::make(0.985))
                   .accessibilityIdentifier("custom-set");
    return VStack({.spacing = 8}, {drums, line, set})
        .padding(EdgeInsets{8, 6, 4, 6})
        .overlay(Shape::rectangle().fill(p.divider).frame({.height = 0.5}).allowsHitTesting(false), Alignment::top())
        .padding(Edges::top, 4)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("custom-wheels");
}

}  // namespace tarnhollow::ui
