// The start sheet's Now / Scheduled switch, and the Scheduled tab: a glance
// at the three soonest reservations (with how many more the calendar
// holds), the way into the weekly schedule, and, while reservations cannot
// start because the app does not open at login, a notice with a link that
// turns opening at login on. None of them keeps state; each control makes
// one flow call.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct SheetTabsInputs {
    std::shared_ptr<core::AppFlow> flow;
};
struct SheetTabs final : views::ComponentWith<SheetTabs, SheetTabsInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct ScheduledContentInputs {
    std::shared_ptr<core::AppFlow> flow;
};
struct ScheduledContent final : views::ComponentWith<ScheduledContent, ScheduledContentInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// One reservation of the glance: its app's icon, title and next time (or a
// warning that its app cannot be found).
struct GlanceRowInputs {
    std::shared_ptr<core::ReservationCenter> center;
    core::Reservation reservation;
};
struct GlanceRow final : views::ComponentWith<GlanceRow, GlanceRowInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
