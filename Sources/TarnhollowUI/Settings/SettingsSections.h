// Three sections of the settings pages and the two switches of the last:
//
// - `AppIconSection`: a grid of the six app icon styles; a tile chooses its
//   style.
// - `LeavingEarlySection`: the default difficulty of new sessions, one row
//   per difficulty with a hover pill that glides from row to row while the
//   pointer moves along the list (but shows up in place when it first comes
//   in) and a selection pill that glides to the chosen row.
// - `LoginAndPreviewsSection`: `OpenAtLoginToggle` and `RealPreviewsToggle`.
//   Switching real previews on never sets the preference itself: it opens
//   the previews setup (which turns them on once access is allowed).
//
// Every control calls one flow operation; the views keep only hover state.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct AppIconSection final : platform::views::ComponentOf<AppIconSection> {
    explicit AppIconSection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct LeavingEarlySection final : platform::views::ComponentOf<LeavingEarlySection> {
    explicit LeavingEarlySection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct OpenAtLoginToggle final : platform::views::ComponentOf<OpenAtLoginToggle> {
    explicit OpenAtLoginToggle(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct RealPreviewsToggle final : platform::views::ComponentOf<RealPreviewsToggle> {
    explicit RealPreviewsToggle(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct LoginAndPreviewsSection final : platform::views::ComponentOf<LoginAndPreviewsSection> {
    explicit LoginAndPreviewsSection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
