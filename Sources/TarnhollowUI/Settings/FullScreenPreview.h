// One backdrop kind over the whole screen as a session draws it, live and
// filled with sample content (always the three sample tasks), with a small
// floating bar at the bottom: previous and next kind (wrapping round), the
// kind's name, "Use this" (or "In use ✓" on the kind already chosen) and
// "Close". Stepping cross-fades the picture. The view owns no state: which
// kind shows, and every change of it, is the flow's. Always drawn dark.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct FullScreenPreview final : platform::views::ComponentOf<FullScreenPreview> {
    explicit FullScreenPreview(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
