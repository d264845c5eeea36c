// The root view of one session island: a glass body hanging from the top
// edge of the browser's content, with 10-point flares at its top corners
// and the browser's toolbar colour fading out over its top, and over it the
// three faces (compact, open, alert). Only the face the island model names
// is active; the others stay laid out but invisible, ignore the pointer and
// are hidden from accessibility. Each face measures itself and the body
// takes the active face's size, so a change of face animates the body's
// size and bottom radius while the faces cross-fade (the old one at once,
// the new one 0.06 s later). A send-back shakes the whole island. The view
// sits at the top centre of whatever space it is given.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Islands/IslandState.h"

namespace tarnhollow::ui {

// The island's outline in `rect`: the body is `rect` narrowed by 10 points
// each side, with quadratic flares out to the rectangle's top corners and
// bottom corners of `bottomRadius` (at most half the body's height and
// width). `openTop` leaves out the straight top edge, so a stroke draws the
// flares, sides and bottom only.
platform::views::PathData islandPath(const platform::views::Rect& rect, double bottomRadius, bool openTop);
platform::views::Shape islandShape(double bottomRadius, bool openTop);

// The bottom radius of a face's shape of size `shape`.
double islandBottomRadius(core::SessionIsland::Face face, platform::views::Size shape);
// Where the toolbar colour has faded into the glass, for a shape `height` high.
double toolbarFadeStop(double height);

// Carries a face's natural size up to its slot; a zero size never replaces one.
struct FaceSizeKey {
    using Value = platform::views::Size;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) {
        if (next.width != 0 || next.height != 0) value = next;
    }
};

// Shows, measures and fades one face.
struct FaceSlot final : platform::views::ComponentOf<FaceSlot> {
    FaceSlot(core::SessionIsland::Face face, std::shared_ptr<IslandState> state, platform::views::View content)
        : face(face), state(std::move(state)), content(std::move(content)) {}
    core::SessionIsland::Face face;
    std::shared_ptr<IslandState> state;
    platform::views::View content;
    platform::views::View body() const override;
};

struct IslandView final : platform::views::ComponentOf<IslandView> {
    IslandView(std::shared_ptr<IslandState> state, std::shared_ptr<core::SessionScreen> screen)
        : state(std::move(state)), screen(std::move(screen)) {}
    std::shared_ptr<IslandState> state;
    std::shared_ptr<core::SessionScreen> screen;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
