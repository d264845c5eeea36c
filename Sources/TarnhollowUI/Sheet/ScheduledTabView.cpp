/*
 * Turns the flow's sheet and its reservation center into the tab switch and the content of the
 * Scheduled tab. ScheduledContent takes the glance list from the center and passes the center on
 * with each reservation, and the row then asks it for the wording and whether the app is missing.
 * The center may be null, in which case the glance reads as empty while the planning button and
 * the notice still work through the flow. Taps go to the flow and change nothing here directly.
 */
#include "TarnhollowUI/Sheet/ScheduledTabView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/PillSegmented.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Tab = core::StartSheetModel::Tab;

View SheetTabs::body() const {
    auto model = flow;
    // The selected pill comes from the sheet and choose merely informs the flow, so the switch
    // moves once the sheet's tab has changed. Both lambdas below treat any tab other than now as
    // scheduled, so a third tab would need its own identifier and label.
    return View(PillSegmented<Tab>({.items = {Tab::now, Tab::scheduled},
                                    .selected = flow->sheet().tab(),
                                    .enabled = true,
                                    .pillEdge = false,
                                    .idOf = [](const Tab& tab) -> std::string {
                                        return tab == Tab::now ? "tab-now" : "tab-scheduled";
                                    },
                                    .labelOf = [](const Tab& tab) -> std::string {
                                        return std::string(tab == Tab::now ? Copy::tabNow : Copy::tabScheduled);
                                    },
                                    .choose = [model](const Tab& tab) { model->setSheetTab(tab); }}))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("sheet-tabs");
}

// The center is used here without a null check. ScheduledContent keeps to that rule, since it
// builds rows just from a non-empty list and a null center yields an empty one.
View GlanceRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto& app = reservation.app;
    // The lookup goes by bundle ID, not by name, so every reservation for a missing app carries
    // the warning.
    const bool missing = center->missing().contains(app.bundleID);
    View second = missing ? Text(Copy::appMissing(app.name)).foreground(p.warn)
                          : Text(center->text().upcoming(reservation)).foreground(p.sub);
    return HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                  {View(AppIcon({.bundleID = app.bundleID, .size = 28})),
                   VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                          {Text(reservation.title()).font(Font::system(14, FontWeight::medium)).lineLimit(1),
                           second.font(Font::system(12)).lineLimit(1)})
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()})})
        .padding(6)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityIdentifier("glance-" + reservation.id.uuidString());
}

View ScheduledContent::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto model = flow;
    const auto& center = flow->reservations();
    ViewList glance;
    // A null center becomes an empty list and so ends in the placeholder. This is also why the
    // else branch may use center freely: a non-empty list proves it is there.
    const auto reservations = center ? center->glance() : std::vector<core::Reservation>{};
    if (reservations.empty()) {
        glance.append(Text(std::string(Copy::nothingReservedYet))
                          .font(Font::system(13))
                          .foreground(p.sub)
                          .frame({.maxWidth = infinity, .minHeight = 64}));
    } else {
        // The reservation's own id is the row's identity, so a row stays the same view when an
        // earlier reservation is added and its position shifts.
        for (const auto& reservation : reservations) {
            glance.append(View(GlanceRow({.center = center, .reservation = reservation}))
                              .id(reservation.id.uuidString()));
        }
        // A count of 2 adds the line and 0 adds none. The indent of 38 equals the row's icon width
        // of 28 plus the gap of 10 beside it.
        if (const auto more = center->glanceMore(); more >= 1) {
            glance.append(Text(Copy::moreOnTheCalendar(more))
                              .font(Font::system(12, FontWeight::medium))
                              .foreground(p.accent)
                              .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                              .padding(EdgeInsets{2, 38, 0, 0})
                              .accessibilityIdentifier("glance-more"));
        }
    }
    // Enabled whatever the glance shows, because the first reservation has to be made from
    // somewhere.
    View plan = View(PrimaryButton({.label = Text(std::string(Copy::planYourWeek))
                                                 .font(Font::system(15, FontWeight::semibold)),
                                    .enabled = true,
                                    .action = [model] { model->planYourWeek(); }}))
                    .accessibilityIdentifier("plan-your-week");
    View notice = EmptyView();
    // The link is a Text, so the tap, the accessibility action and the button trait are each added
    // by hand; both actions must stay the same. It turns the setting on and has no way to turn it
    // off. On its single line the notice may shrink to 0.85 of its size, from 13 to about 11
    // points, before it is cut.
    if (flow->reservationsNeedOpenAtLogin()) {
        notice = HStack({.spacing = 4, .vertical = VerticalAlignment::center},
                        {Text(std::string(Copy::reservationsNeedRunning)).foreground(p.tertiary()),
                         Text(std::string(Copy::openAtLogin))
                             .foreground(p.accent)
                             .contentShape(Shape::rectangle())
                             .onTapGesture([model] { model->setOpenAtLogin(true); })
                             .accessibilityAction([model] { model->setOpenAtLogin(true); })
                             .accessibilityAddTraits(traitButton)
                             .accessibilityIdentifier("reserve-open-at-login")})
                     .font(Font::system(13))
                     .lineLimit(1)
                     .minimumScaleFactor(0.85)
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                     .padding(Edges::horizontal, 2);
    }
    return VStack({.spacing = 12},
                  {VStack({.spacing = 2}, glance)
                       .accessibilityElement(ChildrenMode::contain)
                       .accessibilityIdentifier("glance"),
                   plan, notice});
}

}  // namespace tarnhollow::ui
