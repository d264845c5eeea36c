// The floating update card: the one window state the update centre yields
// (an offer, an important offer, the install under way, ready, relaunching,
// a failed update, what's new), or nothing while it yields none. Every
// control makes one call on the centre; the card redraws from the centre.
// Its own state is only whether the later menu is open, closed again when
// the window moves to another layout.
#pragma once

#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowCore/Flow/UpdateCenter.h"

namespace tarnhollow::ui {

// The layout a window state takes, named in the card's identifier
// ("update-window-" + key): the three install states share "installing".
std::string updateStateKey(core::UpdateCenter::Window::Kind kind);

struct UpdateWindowView final : platform::views::ComponentOf<UpdateWindowView> {
    explicit UpdateWindowView(std::shared_ptr<core::AppFlow> flow, bool laterOpen = false)
        : flow(std::move(flow)), laterOpen(laterOpen) {}
    std::shared_ptr<core::AppFlow> flow;
    // What each new card's later menu starts as.
    bool laterOpen;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
