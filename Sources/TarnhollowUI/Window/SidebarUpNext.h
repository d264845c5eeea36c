// The sidebar's card under the navigation rows: the next reservation that
// will start (its app, title and start time, and how soon with its
// difficulty), a button to it on the schedule; "Nothing planned" when none
// starts after now. Everything comes from the flow's reservation centre.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct SidebarUpNext final : platform::views::ComponentOf<SidebarUpNext> {
    explicit SidebarUpNext(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;

    // The first reservation of the centre's list whose occurrence starts
    // after the centre's now.
    static std::optional<core::Reservation> next(const core::ReservationCenter& center);
    // "in 25 min · Breaks", "Tomorrow · Impossible".
    static std::string detail(const core::ReservationCenter& center, const core::Reservation& reservation);
};

}  // namespace tarnhollow::ui
