// The typing challenge of the typing difficulty's exit confirmation: the
// passage with the part typed so far in the accent colour, the field the
// user types it into, and one status line (how many characters are typed,
// or that the last input was wrong). The box judges nothing: every change
// of the field's whole text goes to the flow, which keeps it or throws it
// away, and the box shows what the flow holds (a thrown-away text empties
// the field and turns its edge red). The field refuses every paste and
// drop, has no undo (Command-Z changes nothing), and takes the keyboard as
// soon as it is shown.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct TypingBox final : platform::views::ComponentOf<TypingBox> {
    TypingBox(std::shared_ptr<core::AppFlow> flow, core::ExitFlow exit)
        : flow(std::move(flow)), exit(std::move(exit)) {}
    std::shared_ptr<core::AppFlow> flow;
    // The running session's exit state as the confirmation card read it.
    core::ExitFlow exit;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
