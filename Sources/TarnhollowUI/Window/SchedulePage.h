// The schedule page of the main window over the page's schedule host: the
// week calendar beside one side panel (the past-reservation panel for a
// selected block whose time has passed, else the open reservation editor,
// else the week panel), and the host's toast over the bottom of the
// calendar side. A finished drag's outcome goes to the host, which
// explains a refusal in the editor.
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
