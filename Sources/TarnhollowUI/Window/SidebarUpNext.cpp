/*
 * Draws a card for the next reservation to start, or a placeholder when there is none or the flow
 * has no reservation centre. body asks next for the reservation and detail for its second line,
 * and both read the centre's clock and calendar. Pressing the card hands the reservation's id back
 * to the flow.
 */
#include "TarnhollowUI/Window/SidebarUpNext.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/CalendarDay.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::CalendarDay;

// Takes the first match in list order without comparing starts, so it is the soonest only if all()
// is ordered by start. One starting exactly now is passed over.
std::optional<core::Reservation> SidebarUpNext::next(const core::ReservationCenter& center) {
    const auto now = center.now();
    for (const auto& reservation : center.all()) {
        if (reservation.occurrence(center.calendar()).start > now) return reservation;
    }
    return std::nullopt;
}

std::string SidebarUpNext::detail(const core::ReservationCenter& center, const core::Reservation& reservation) {
    const auto start = reservation.occurrence(center.calendar()).start;
    const auto now = center.now();
    std::string when;
    // Days are compared in the centre's calendar, not by the time left: at 23:50 a start at 00:10
    // gets the day's name, not "in 20 min".
    if (CalendarDay::of(start, center.calendar()) == CalendarDay::of(now, center.calendar())) {
        const double seconds = start.timeIntervalSinceReferenceDate - now.timeIntervalSinceReferenceDate;
        // Rounds up, so 90 seconds left counts as 2 minutes. The floor of 1 matters when the
        // clock, read again here after next, has already reached the start.
        const auto minutes = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(seconds / 60)));
        when = "in " + core::ReservationText::spoken(minutes);
    } else {
        when = center.text().dayName(CalendarDay::of(start, center.calendar()));
    }
    return when + " · " + std::string(core::label(reservation.difficulty));
}

View SidebarUpNext::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto& center = flow->reservations();
    const auto coming = center ? next(*center) : std::nullopt;
    View content;
    if (!coming) {
        content = VStack(HorizontalAlignment::leading, 2.0,
                         {Text("Nothing planned").font(Font::body().weighted(FontWeight::semibold)),
                          Text("Plan your week in Schedule").font(Font::callout()).foreground(p.sub)});
    } else {
        // The action captures its own shared pointer and the id, so a later press does not depend
        // on this component or on the local coming.
        auto model = flow;
        const auto id = coming->id;
        const auto start = coming->occurrence(center->calendar()).start;
        View line = HStack(VerticalAlignment::center, 6.0,
                           {AppIcon({.bundleID = coming->app.bundleID, .size = 22}),
                            Text(coming->title()).font(Font::body().weighted(FontWeight::semibold)).lineLimit(1),
                            Spacer(0),
                            Text(center->wallClock().string(start)).font(Typeface::numerals(12, FontWeight::regular))});
        // contentShape makes the whole rectangle take the click, including the gap the Spacer
        // leaves.
        content = Button([model, id] { model->showOnSchedule(id); },
                         VStack(HorizontalAlignment::leading, 6.0,
                                {line, Text(detail(*center, *coming)).font(Font::callout()).foreground(p.sub)})
                             .contentShape(Shape::rectangle()))
                      .buttonStyle(std::make_shared<PlainButtonStyle>());
    }
    return VStack(HorizontalAlignment::leading, 8.0, {WindowSectionLabel("Up next"), content})
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.cardTop.opacity(0.55)))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("window-up-next");
}

}  // namespace tarnhollow::ui
