// What stays open, between the target list and the length and difficulty:
// a header ("Staying open", a running summary and, while anything is
// picked, a "Clear" link), then one card per picked row that is listed
// (icon, name and window label, detail, remove button, and the chosen
// tabs as removable chips), or a one-line hint with nothing picked. Cards
// taller than 220 pt together scroll inside a 220-pt box. Every control
// calls one sheet-model operation; the tray keeps only its cards' measured
// height and the link's hover.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct StayingOpenTrayInputs {
    std::shared_ptr<core::AppFlow> flow;
};
struct StayingOpenTray final : views::ComponentWith<StayingOpenTray, StayingOpenTrayInputs> {
    using ComponentWith::ComponentWith;
    static constexpr double scrollHeight = 220;
    // Whether cards of a measured height scroll (strictly taller than the box).
    static bool scrolls(double cardsHeight) { return cardsHeight > scrollHeight; }
    views::View body() const override;
};

// One picked row's card.
struct PickCardViewInputs {
    core::StartSheetModel::PickCard card;
    std::shared_ptr<core::AppFlow> flow;
};
struct PickCardView final : views::ComponentWith<PickCardView, PickCardViewInputs> {
    using ComponentWith::ComponentWith;
    // "Remove " and the name, with the window label when there is one.
    static std::string removeHelp(const core::StartSheetModel::PickCard& card);
    views::View body() const override;
};

// One chosen tab: its letter tile, title (at most 130 pt) and remove button.
struct TabChipInputs {
    core::TabItem tab;
    std::function<void()> remove;
};
struct TabChip final : views::ComponentWith<TabChip, TabChipInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The small remove button of cards and chips: a text mark on a rounded
// square that fills while the pointer is over it.
struct TrayRemoveButtonInputs {
    std::string tooltip;
    std::string glyph = "\u2715";
    double glyphSize = 10;
    double size = 20;
    double hoverOpacity = 0.16;
    std::optional<double> radius;  // none: a circle
    std::optional<Color> hoverFill;
    std::string identifier;
    std::function<void()> action;
};
struct TrayRemoveButton final : views::ComponentWith<TrayRemoveButton, TrayRemoveButtonInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
