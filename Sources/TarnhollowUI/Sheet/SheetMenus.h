// The length and difficulty menus that open above their pills: a layer over
// the main page that, while the sheet model names an open menu, catches
// clicks outside it (closing it) and shows the menu's four rows right above
// its pill, growing upward. The highlight follows the pointer (and the
// flow's arrow keys) and slides from row to row; a row's click chooses
// through the flow. The difficulty menu floats an explanation card beside
// the highlighted row, shown 0.12 s after the first highlight, following it
// at one constant height, and hidden 0.12 s after the highlight goes; a
// later highlight change voids a pending show or hide.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Sheet/SheetPills.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct SheetMenuLayerInputs {
    std::shared_ptr<core::AppFlow> flow;
    DropdownAnchors::Value anchors;
};
struct SheetMenuLayer final : views::ComponentWith<SheetMenuLayer, SheetMenuLayerInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct DropdownMenuInputs {
    std::shared_ptr<core::AppFlow> flow;
    core::StartSheetModel::Menu menu = core::StartSheetModel::Menu::duration;
    double cardRoom = 0;  // room left of the menu for the explanation card
};
struct DropdownMenu final : views::ComponentWith<DropdownMenu, DropdownMenuInputs> {
    using ComponentWith::ComponentWith;
    static constexpr double rowHeight = 38;
    // A row's accessibility identifier: "duration-0" … or "exit-easy" ….
    static std::string rowIdentifier(core::StartSheetModel::Menu menu, int item);
    // The card's width for the room, none when under 150 pt.
    static std::optional<double> cardWidth(double room);
    views::View body() const override;
};

// One difficulty row: its level meter and name.
struct DifficultyOptionInputs {
    core::ExitMode mode = core::ExitMode::easy;
    bool chosen = false;
};
struct DifficultyOption final : views::ComponentWith<DifficultyOption, DifficultyOptionInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// How a difficulty can be left early, at the height of the longest
// explanation so it never jumps while the mode changes.
struct ExplanationCardInputs {
    core::ExitMode mode = core::ExitMode::easy;
    double width = 212;
};
struct ExplanationCard final : views::ComponentWith<ExplanationCard, ExplanationCardInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
