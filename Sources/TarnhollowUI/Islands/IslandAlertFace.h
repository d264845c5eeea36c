// The island's alert face, shown for a moment after the session sent the
// user back from a page outside it: a lock badge, "<site> is not in this
// session" and "Back on <tab>". It keeps the last alert it was given, so
// while the island fades back after the model cleared its alert the face
// still names the site and tab that caused it. 52 points high, as wide as
// its longer line up to 300 points of text. No controls.
#pragma once

#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionIsland.h"

namespace tarnhollow::ui {

struct AlertFace final : platform::views::ComponentOf<AlertFace> {
    explicit AlertFace(std::optional<core::SessionIsland::Alert> alert) : alert(std::move(alert)) {}
    std::optional<core::SessionIsland::Alert> alert;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
