/*
 * Turns a week schedule, or one block of it, into a side panel that reports and passes presses on.
 * The static helpers of WeekPanelView do the arithmetic first: a common bar scale, missed counts
 * by day and the short list of coming blocks. Its body then feeds those results into one row per
 * day, where DayBar turns fractions into widths, and into the buttons below. PastReservationView
 * works from a single block and settles kept or missed once, so that its pill and its sentence
 * agree. Callbacks are copied into the button closures and tested before the call, so an unset one
 * makes the press do nothing.
 */
#include "TarnhollowUI/Schedule/WeekPanel.h"

#include <algorithm>
#include <map>

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/ListFormat.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::ScheduleBlock;
namespace Copy = core::Copy;
using platform::foundation::DateFormatter;

// Gives every bar of the week the same divisor, so their lengths can be compared. Plans of 45, 90
// and 30 give 90, and the 45 bar is half full; plans of 20 and 45 give 60, so a light week doesn't
// look like a full one. The result is at least 60, even for an empty list, which makes it safe to
// divide by.
double WeekPanelView::scale(const std::vector<core::DayTotals>& totals) {
    std::int64_t largest = 0;
    for (const auto& day : totals) largest = std::max(largest, day.planned);
    return totals.empty() || largest < 61 ? 60.0 : static_cast<double>(largest);
}

std::vector<std::int64_t> WeekPanelView::missedPerDay(const core::WeekSchedule& week) {
    // One entry per day of the week, zeros included, so the body can index this list with the same
    // `i` it uses for the days.
    std::vector<std::int64_t> missed(week.days.size(), 0);
    for (const auto& block : week.blocks) {
        if (block.state != ScheduleBlock::State::missed) continue;
        // The sign is tested before the cast, because a negative index would turn into a huge
        // unsigned number. A block outside the shown days is left out of the counts.
        if (block.dayIndex >= 0 && static_cast<std::size_t>(block.dayIndex) < missed.size()) {
            ++missed[static_cast<std::size_t>(block.dayIndex)];
        }
    }
    return missed;
}

std::vector<ScheduleBlock> WeekPanelView::upcoming(const core::WeekSchedule& week,
                                                   std::optional<platform::foundation::Date> now) {
    // Blocks keep the order they have in the week; nothing is sorted here, so the four that are
    // kept are the earliest only if the week lists its blocks by time.
    std::vector<ScheduleBlock> kept;
    for (const auto& block : week.blocks) {
        if (block.state != ScheduleBlock::State::upcoming) continue;
        if (block.isContinuation()) continue;
        // A block that begins exactly at `now` stays. Without a `now` there is no time test, and
        // the state alone decides.
        if (now && block.begins < *now) continue;
        kept.push_back(block);
        if (kept.size() == 4) break;
    }
    return kept;
}

std::string WeekPanelView::timeLine(const ScheduleBlock& block, const core::WeekSchedule& week,
                                    const platform::foundation::Calendar& calendar) {
    // An index outside the week gives an empty string rather than reading past the days.
    if (block.dayIndex < 0 || static_cast<std::size_t>(block.dayIndex) >= week.days.size()) return {};
    const auto& day = week.days[static_cast<std::size_t>(block.dayIndex)];
    // The "jm" template asks for hour and minute and leaves the 12-hour or 24-hour form to the
    // locale. Both ends are offsets on the same day: start 540 with length 90 formats 540 and 630.
    const auto format = DateFormatter::fromTemplate("jm", calendar);
    return day.shortName(calendar) + " " + format.string(day.at(block.start, calendar)) + " \u2013 " +
           format.string(day.at(block.start + block.length, calendar));
}

View DayBar::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Plain copies go into the closure, so the geometry callback doesn't reach back into this
    // component.
    const double plannedPart = planned, keptPart = kept;
    return GeometryReader([p, plannedPart, keptPart](const GeometryProxy& proxy) -> View {
               const double width = proxy.size.width;
               const Shape capsule = Shape::capsule(CornerStyle::continuous);
               // Three layers share the leading edge, with the kept part drawn last so that it
               // covers the paler plan. With a width of 120, planned 0.5 and kept 0.25 give 60 and
               // 30 points. Negative parts are held at zero, and whatever passes the full width is
               // cut off by the capsule clip.
               return ZStack(Alignment::leading(),
                             {capsule.fill(p.track).frame({.width = width}),
                              capsule.fill(p.accent.opacity(0.24)).frame({.width = std::max(0.0, width * plannedPart)}),
                              capsule.fill(p.accent).frame({.width = std::max(0.0, width * keptPart)})})
                   .frame({.width = width, .height = 8, .alignment = Alignment::leading()})
                   .clipShape(capsule);
           })
        .frame({.height = 8});
}

View WeekPanelView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto& summary = week.summary;
    std::string subtitle = "Nothing planned yet";
    if (!summary.isEmpty) {
        subtitle = summary.title;
        // The dot is added only between two non-empty parts, so a summary without a title doesn't
        // start with a separator.
        if (!summary.subtitle.empty()) subtitle += (subtitle.empty() ? "" : " \u00b7 ") + summary.subtitle;
    }

    const double unit = scale(week.totals);
    const auto missed = missedPerDay(week);
    ViewList rows;
    // Days and totals are paired by position, and the loop stops at the shorter list. `missed` is
    // as long as the days, so `missed[i]` stays in range.
    for (std::size_t i = 0; i < week.days.size() && i < week.totals.size(); ++i) {
        const auto& totals = week.totals[i];
        const bool today = totals.timing == core::DayTotals::Timing::today;
        // A day with no plan shows a dash instead of durations, whatever its kept total is.
        const std::string minutes = totals.planned != 0 ? core::ReservationText::shortDuration(totals.kept) + " / " +
                                                              core::ReservationText::shortDuration(totals.planned)
                                                        : "\u2013";
        // The label and the figures have fixed widths, so the bars between them line up from row
        // to row. Combining the children lets a screen reader speak a day as one item, including
        // the missed dot, which has a label of its own because a bare circle says nothing.
        rows.append(HStack(VerticalAlignment::center, 10.0,
                           {Text(week.days[i].shortName(calendar))
                                .font(Font::system(13, today ? FontWeight::semibold : FontWeight::regular))
                                .foreground(today ? p.accent : p.sub)
                                .frame({.width = 34, .alignment = Alignment::leading()}),
                            DayBar(static_cast<double>(totals.planned) / unit, static_cast<double>(totals.kept) / unit),
                            HStack(VerticalAlignment::center, 6.0,
                                   {Spacer(),
                                    when(missed[i] > 0, Shape::circle()
                                                            .fill(Palette::missed())
                                                            .frame({.width = 6, .height = 6})
                                                            .accessibilityElement(ChildrenMode::ignore)
                                                            .accessibilityLabel(Copy::missedCount(missed[i]))),
                                    Text(minutes).font(Font::system(12).monospacedDigit()).foreground(p.sub).lineLimit(1)})
                                .frame({.width = 112})})
                        .accessibilityElement(ChildrenMode::combine)
                        .id(static_cast<std::int64_t>(i)));
    }
    auto key = [](View shape, const std::string& text) {
        return HStack(VerticalAlignment::center, 6.0, {std::move(shape), Text(text)});
    };
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    // The swatches repeat the fills used in the rows and in DayBar, including the 0.24 opacity for
    // planned time; a change to one of those colours has to be made here as well.
    View legend = HStack(VerticalAlignment::center, 16.0,
                         {key(capsule.fill(p.accent).frame({.width = 10, .height = 6}), std::string(Copy::keptLegend)),
                          key(capsule.fill(p.accent.opacity(0.24)).frame({.width = 10, .height = 6}),
                              std::string(Copy::plannedLegend)),
                          key(Shape::circle().fill(Palette::missed()).frame({.width = 6, .height = 6}),
                              summary.missedText)})
                      .font(Font::system(12))
                      .foreground(p.sub);
    View card = VStack(HorizontalAlignment::leading, 12.0,
                       {WindowSectionLabel("Kept vs planned"),
                        VStack(HorizontalAlignment::center, 9.0, std::move(rows)), legend})
                    .padding(12)
                    .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.cardTop.opacity(0.7)));

    const auto coming = upcoming(week, now);
    ViewList comingRows;
    comingRows.append(WindowSectionLabel("Coming up"));
    for (const auto& block : coming) {
        // Callback and block are captured by value, since the press comes long after this loop has
        // ended.
        auto select = onSelect;
        View label = HStack(VerticalAlignment::center, 8.0,
                            {AppIcon({.bundleID = block.app.bundleID, .size = 30}),
                             VStack(HorizontalAlignment::leading, 4.0,
                                    {Text(block.fullTitle.empty() ? block.title : block.fullTitle)
                                         .font(Font::body().weighted(FontWeight::semibold))
                                         .foreground(p.ink),
                                     Text(timeLine(block, week, calendar))
                                         .font(Font::callout().monospacedDigit())
                                         .foreground(p.sub)}),
                             Spacer(), Symbol("chevron.right").font(Font::caption()).foreground(p.sub)})
                         .padding(8)
                         .contentShape(Shape::rectangle());
        comingRows.append(Button(
                              [select, block] {
                                  if (select) select(block);
                              },
                              label)
                              .buttonStyle(BareButton::make())
                              .id(block.id));
    }
    // The test is on `coming`, not on `comingRows`, because the rows already hold the section
    // label and are never empty.
    View comingUp = when(!coming.empty(), VStack(HorizontalAlignment::leading, 8.0, std::move(comingRows)));

    const std::string hintText =
        summary.isEmpty ? "Drag down across a day to reserve an app, or use Reserve an app."
                        : "Drag down across a day to reserve an app. Drag a reservation to move it, or its bottom "
                          "edge to change its length. Edits apply to every repeat.";
    View hintBox = HStack(VerticalAlignment::top, 8.0,
                          {Symbol("cursorarrow.motionlines").foreground(p.accent),
                           Text(hintText).font(Font::callout()).foreground(p.sub).lineSpacing(2)})
                       .padding(12)
                       .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.cardTop.opacity(0.55)))
                       .accessibilityIdentifier("week-panel-hint");

    // The closing spacer takes the spare height and keeps the sections at the top. The identifier
    // tells an empty week from a filled one.
    return VStack(HorizontalAlignment::leading, 24.0,
                  {WindowPanelHeader({.title = heading.value_or("This week"), .subtitle = subtitle}), card, comingUp,
                   hintBox, Spacer()})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier(summary.isEmpty ? "week-panel-empty" : "week-panel");
}

// A session still running counts as kept. Any other state reads as missed, an upcoming one too, so
// this is meant for blocks whose time has come.
bool PastReservationView::wasKept(const ScheduleBlock& block) {
    return block.state == ScheduleBlock::State::live || block.state == ScheduleBlock::State::kept;
}

View PastReservationView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool kept = wasKept(block);
    std::vector<std::string> names;
    for (const auto& app : block.apps) names.push_back(app.name);
    const auto dateLine = DateFormatter::fromTemplate("MMMdjm", calendar).string(block.begins);
    View pill = Text(kept ? "Kept" : "Missed")
                    .font(Font::callout().weighted(FontWeight::semibold))
                    .foreground(kept ? p.accent : p.missedText())
                    .padding(EdgeInsets{6, 12, 6, 12})
                    .background(Shape::capsule(CornerStyle::continuous)
                                    .fill(kept ? p.accent.opacity(0.1) : Palette::missed().opacity(0.1)));
    // The chip shows one icon, that of the block's main app, but names all its apps, joined the
    // way the locale writes lists.
    View chip = HStack(VerticalAlignment::center, 8.0,
                       {AppIcon({.bundleID = block.app.bundleID, .size = 18}),
                        Text(platform::foundation::formatList(names, calendar.locale())).font(Font::body())})
                    .padding(12)
                    .background(Shape::capsule(CornerStyle::continuous).fill(p.cardTop));
    auto next = onNext;
    auto done = onDone;
    // Offered only when the block repeats and still carries its reservation; a one-off block has
    // no next time to go to.
    View nextButton =
        when(block.repeats && block.reservation.has_value(),
             View(Button([next] { if (next) next(); },
                         HStack(VerticalAlignment::center, 6.0, {Text("Next time"), Symbol("arrow.right")})
                             .foreground(p.accent))
                      .buttonStyle(BareButton::make())));
    // The background comes after both frames, so the capsule fills the full width and the 52-point
    // height instead of hugging the word.
    View doneButton = Button([done] { if (done) done(); },
                             Text("Done")
                                 .font(Font::title3().weighted(FontWeight::semibold))
                                 .frame({.maxWidth = infinity})
                                 .frame({.height = 52})
                                 .background(Shape::capsule(CornerStyle::continuous).fill(p.cardTop)))
                          .buttonStyle(BareButton::make());
    return VStack(HorizontalAlignment::leading, 24.0,
                  {WindowPanelHeader({.title = block.fullTitle.empty() ? block.title : block.fullTitle,
                                      .subtitle = dateLine}),
                   pill, chip,
                   Text(kept ? "Its session started for this reservation."
                             : "Its time passed and no session started for it.")
                       .font(Font::body())
                       .foreground(p.sub),
                   Text("Past reservations can't be changed.").font(Font::callout()).foreground(p.sub), nextButton,
                   Spacer(), doneButton})
        .padding(16);
}

}  // namespace tarnhollow::ui
