// The small picture at the top of the browser permission step: the brand
// mark, a dotted line with a round badge, and the browser's icon. While the
// request waits the dots march toward the browser; allowed shows a tick,
// refused a cross. Decoration only: hidden from accessibility.
#pragma once

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct ConnectionArt final : platform::views::ComponentOf<ConnectionArt> {
    enum class State { idle, asking, connected, refused };
    ConnectionArt(State state, platform::views::View trailing) : state(state), trailing(std::move(trailing)) {}
    State state;
    platform::views::View trailing;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
