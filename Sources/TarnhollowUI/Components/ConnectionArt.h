// The small picture at the top of the browser permission step: the brand
// mark, a dotted line with a round badge, and the browser's icon. While the
// request waits the dots march toward the browser; allowed shows a tick,
// refused a cross. Decoration only: hidden from accessibility.
#pragma once

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct ConnectionArtInputs {
    enum class State { idle, asking, connected, refused };
    State request = State::idle;     // where the browser permission request stands
    platform::views::View trailing;  // the browser's icon
};
struct ConnectionArt final : platform::views::ComponentWith<ConnectionArt, ConnectionArtInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
