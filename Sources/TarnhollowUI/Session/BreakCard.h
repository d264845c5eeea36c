// The card of a running break in the breaks difficulty: a title, a large
// countdown to the break's end (recomputed from the flow's `now` whenever
// the flow refreshes it, never below 0:00), how many breaks are left, and
// one button that ends the break at once. Without a running session on a
// break it draws nothing.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct BreakCard final : platform::views::ComponentOf<BreakCard> {
    explicit BreakCard(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
