// The only way to leave a session early: the card the flow opens from the
// session menu's end row or the emergency chord. What it offers follows the
// session's difficulty: "End session" at once (easy), a five-minute break
// while breaks are left (breaks), the typing challenge whose exact passage
// enables "End session" (typing), or nothing but "Keep focusing"
// (impossible). Once the flow reports that a problem of the session has
// lasted long enough, the card offers the safety exit, with its own title
// and detail, in the difficulties that have no end of the person's own
// making (breaks and impossible); in typing the typed passage stays the
// only early way out, and the card looks exactly as without the exit.
// Every card offers "Keep focusing", also on Escape. The card keeps no rule
// of its own: every end button calls the one flow operation that checks
// again whether the session may end.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// Whether the card offers the safety exit: the flow reports it open and the
// difficulty is breaks or impossible.
bool confirmOffersSafetyExit(core::ExitMode mode, bool safetyExitOpen);

struct ConfirmCard final : platform::views::ComponentOf<ConfirmCard> {
    explicit ConfirmCard(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
