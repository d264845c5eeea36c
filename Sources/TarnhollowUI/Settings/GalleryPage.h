// The backdrop gallery of the start sheet: the eight backdrop kinds as still
// miniatures of the real backdrop, filled with the user's intention,
// picture, words and quotation and with the tasks entered for the next
// session (three sample tasks while there are none). A click on a tile
// chooses its kind for the next session; the "Preview" chip that shows on
// the hovered tile opens the full-screen preview without choosing. Under
// the grid, for the chosen kind, the controls that feed it: the picture and
// words of "Your own", the intention line, or the session's task list.
//
// The page owns no model state. Its only view state is the hover
// highlight, which slides from tile to tile while the pointer moves across
// the grid and shows up in place when the pointer comes in from outside.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// The "Your own" picture button asks with the open panel the environment
// gives (`ImageOpenPanelKey`: the desktop's), and a chosen file goes to
// the flow; a cancelled panel changes nothing.
struct GalleryPage final : platform::views::ComponentOf<GalleryPage> {
    explicit GalleryPage(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;

    // A miniature's props: the kind's sample from the preferences, with the
    // start sheet's tasks in place of the sample tasks when there are any.
    static core::BackdropProps sample(core::BackdropKind kind, const core::AppFlow& flow);
};

}  // namespace tarnhollow::ui
