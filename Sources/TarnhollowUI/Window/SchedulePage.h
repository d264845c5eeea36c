// The schedule page's frame in the main window. The week calendar, its
// panels and the reservation editor join here from the schedule interface;
// until then the page names itself and says how the schedule is used.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct SchedulePage final : platform::views::ComponentOf<SchedulePage> {
    explicit SchedulePage(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
