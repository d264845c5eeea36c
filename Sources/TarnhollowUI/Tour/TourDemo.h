// The tour's demonstration step: the screen as a running session shows it
// (the backdrop the session windows draw, at full size, always in the dark
// scheme) and, near the bottom, one sentence of explanation beside the
// button that moves the tour on. It changes nothing else.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowCore/Flow/SessionScreen.h"

namespace tarnhollow::ui {

struct TourDemo final : platform::views::ComponentOf<TourDemo> {
    // Draws a backdrop for the given props, filling what it is offered.
    using BackdropMaker = std::function<platform::views::View(const core::BackdropProps&)>;
    TourDemo(std::shared_ptr<core::AppFlow> flow, BackdropMaker backdrop)
        : flow(std::move(flow)), backdrop(std::move(backdrop)) {}
    std::shared_ptr<core::AppFlow> flow;
    BackdropMaker backdrop;
    platform::views::View body() const override;

private:
    platform::views::View explanation(bool hover, const platform::views::State<bool>& hoverState) const;
};

}  // namespace tarnhollow::ui
