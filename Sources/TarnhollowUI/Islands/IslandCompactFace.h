// The island's compact face, worn while the pointer is away and no alert
// shows: a bar 34 points high with a small ring of the session left, the
// minutes left ("12 min", never below 1), a divider, and the front tab's
// letter tile and title. The title rolls up when the front tab changes
// (a plain fade under Reduce Motion); a title longer than 230 points ends
// in an ellipsis. Nothing here reacts to the pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Islands/IslandState.h"

namespace tarnhollow::ui {

// The share of the ring drawn for the part of the session passed: full at
// 0 or below, empty at 1 or above.
double islandRingLeft(double fraction);

struct SessionRing final : platform::views::ComponentOf<SessionRing> {
    explicit SessionRing(double left) : left(left) {}
    double left;
    platform::views::View body() const override;
};

struct RollingTitle final : platform::views::ComponentOf<RollingTitle> {
    explicit RollingTitle(std::string text) : text(std::move(text)) {}
    std::string text;
    platform::views::View body() const override;
};

struct CompactFace final : platform::views::ComponentOf<CompactFace> {
    CompactFace(std::shared_ptr<IslandState> state, std::shared_ptr<core::SessionScreen> screen)
        : state(std::move(state)), screen(std::move(screen)) {}
    std::shared_ptr<IslandState> state;
    std::shared_ptr<core::SessionScreen> screen;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
