// The island's open face, worn while the pointer rests on the island: the
// time left, "left of <n> min · <level>", a thin progress bar, and the
// window's tabs, one row each ("island-tab-0", "island-tab-1" …). The
// highlight follows the pointer and rests on the front tab (which carries
// a dot) when the pointer is on no row; it glides from row to row. A click
// on a row asks the session to bring that tab to the front; nothing else
// here changes the model. Up to eight rows show in place; from nine on
// they scroll in a list eight rows high, centred on the front tab each time
// the island opens. The header and rows drop in one after another on
// opening and vanish at once on closing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Islands/IslandState.h"

namespace tarnhollow::ui {

// The row that carries the highlight: the hovered one, else the front tab.
std::optional<std::int64_t> selectedRow(const core::SessionIsland& island, std::optional<std::int64_t> hovered);

struct TabRow final : platform::views::ComponentOf<TabRow> {
    TabRow(core::SessionIsland::Tab tab, bool current, bool selected)
        : tab(std::move(tab)), current(current), selected(selected) {}
    core::SessionIsland::Tab tab;
    bool current;
    bool selected;
    platform::views::View body() const override;
};

struct OpenFace final : platform::views::ComponentOf<OpenFace> {
    OpenFace(std::shared_ptr<IslandState> state, std::shared_ptr<core::SessionScreen> screen)
        : state(std::move(state)), screen(std::move(screen)) {}
    std::shared_ptr<IslandState> state;
    std::shared_ptr<core::SessionScreen> screen;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
