// The card the tour scrim centres on the dimmed screen for the steps a card
// alone explains (welcome, demo, limits, ready): the step's eyebrow, title,
// body and buttons, with the app icon on welcome, the mascot of the chosen
// icon style on ready, and the numbered honest limits on limits. It keeps no
// state: the scrim makes a new card for every step.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// The picture the ready card shows: the chosen style's mascot, else the
// frost one, else none.
std::optional<platform::graphics::Image> readyMascot(core::AppIconStyle chosen);

struct TourCardView final : platform::views::ComponentOf<TourCardView> {
    TourCardView(std::shared_ptr<core::AppFlow> flow, core::TourStep step) : flow(std::move(flow)), step(step) {}
    std::shared_ptr<core::AppFlow> flow;
    core::TourStep step;
    platform::views::View body() const override;

private:
    platform::views::View picture() const;
    platform::views::View limits() const;
    platform::views::View buttons() const;
};

}  // namespace tarnhollow::ui
