// The main window's root view: the line-art ground, the sidebar on a clear
// pane (216 points wide) and beside it the page the flow's window state
// names, 16 points in from the window's edges and from each other, inside a
// rounded outline (radius 36). It hands every pane the art's description
// (`WindowGlassKey`, fitted to the window's size where the panes are laid
// out) and whether the window is being live-resized (`WindowResizingKey`),
// names the "window-glass" space the panes find their place in, and
// installs the palette.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct MainWindowView final : platform::views::ComponentOf<MainWindowView> {
    explicit MainWindowView(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    platform::views::View body() const override;

    static constexpr double sidebarWidth = 216, inset = 16, cornerRadius = 36;
};

}  // namespace tarnhollow::ui
