// The rules every scheduled reservation follows: whether it may be skipped
// or snoozed, how early its heads-up card shows, and what happens to one
// whose time came while the computer slept. The section shows the
// reservation centre's settings (the saved record's when the flow has no
// centre of its own) and changes them only through the flow's four setters;
// it keeps nothing itself.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct ReservationsSection final : platform::views::ComponentOf<ReservationsSection> {
    explicit ReservationsSection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
