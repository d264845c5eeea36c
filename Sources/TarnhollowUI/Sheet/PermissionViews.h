// The two cards that stand between the start button and a session, each on
// its own surface: the browser-permission card (why the app needs to
// control the browser, where the request stands, Back / Open Settings /
// the step's primary button, and the folded list of what a session does),
// and the pre-launch check (a chosen browser running twice, with a way to
// quit the second copy, or all clear, then start). Both draw the flow's
// prompt and make one flow call per button; without a prompt they draw
// nothing.
#pragma once

#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct PermissionView final : views::ComponentOf<PermissionView> {
    explicit PermissionView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    // The status pill's colour for a step.
    static Color statusColor(const Palette& p, core::AppFlow::Permission::Step step);
    views::View body() const override;
};

struct PreflightView final : views::ComponentOf<PreflightView> {
    explicit PreflightView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    // Whom the check speaks of: the browser, else the plan's
    // browsers in order (each once), else its apps; joined with ", ".
    static std::string subject(const core::AppFlow::Preflight& check);
    views::View body() const override;
};

}  // namespace tarnhollow::ui
