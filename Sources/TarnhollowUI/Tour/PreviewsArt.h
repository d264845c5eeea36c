// The picture of the Screen Recording column, drawn from shapes and a few
// texts, following where the permission stands: a before/after of a window
// row without and with a live preview while it is off; a miniature of the
// system's Screen Recording list, the app's own switch flipping, while the
// tour waits for the user; the shared check mark once it is allowed. No
// controls, hidden from accessibility.
#pragma once

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// A drawn switch of the settings miniature.
struct MockSwitch final : platform::views::ComponentOf<MockSwitch> {
    explicit MockSwitch(bool on) : on(on) {}
    bool on;
    platform::views::View body() const override;
};

// A mock switch that flips on and off forever once on screen (stays on
// under Reduce Motion).
struct AnimatedSwitch final : platform::views::ComponentOf<AnimatedSwitch> {
    platform::views::View body() const override;
};

struct PreviewsArt final : platform::views::ComponentOf<PreviewsArt> {
    explicit PreviewsArt(core::AppFlow::TourPermissions::Screen state) : state(state) {}
    core::AppFlow::TourPermissions::Screen state;
    platform::views::View body() const override;

private:
    platform::views::View beforeAfter() const;
    platform::views::View settingsMock() const;
};

}  // namespace tarnhollow::ui
