// The small menu a click on the status item opens while a session runs: the
// time left and the clock time the session ends, a progress bar, what the
// session is locked to, and one or two command rows ("End session…" or, in
// the breaks difficulty, "Take a break…", and "Send feedback…" when
// feedback can be sent). A single accent highlight follows the pointer and
// the arrow keys and slides from row to row; Return runs the highlighted
// row. The menu keeps only that highlight: everything else is read from the
// flow at each drawing, and each row calls one flow operation. Without a
// running session it draws nothing.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Components/LetterTile.h"

namespace tarnhollow::ui {

// What the menu's thumbnail shows for the plan's first target: the app's
// icon, or a tile tinted by the host of the first chosen tab or saved page
// (the browser's icon when the target holds no page at all).
RowThumbnail::Kind menuThumbnail(const core::PlanTarget& target);

struct SessionMenuView final : platform::views::ComponentOf<SessionMenuView> {
    explicit SessionMenuView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
