// The start sheet's two dropdown pills (length and difficulty), the values
// drawn inside them, the round check dot, and the preference through which
// each pill reports its bounds to the menu layer. A pill keeps only its
// hover; which menu is open is the sheet model's, and a click only asks the
// model to toggle its menu.
#pragma once

#include <map>
#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// Each pill's bounds by the menu it opens; a later report of the same menu
// replaces an earlier one.
struct DropdownAnchors {
    using Value = std::map<core::StartSheetModel::Menu, views::Anchor>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) {
        for (auto& [menu, anchor] : next) value[menu] = anchor;
    }
};

// The accessibility identifier of a menu's pill: "duration-menu" or
// "difficulty-menu".
std::string dropdownIdentifier(core::StartSheetModel::Menu menu);

struct DropdownButtonInputs {
    core::StartSheetModel::Menu menu = core::StartSheetModel::Menu::duration;
    std::shared_ptr<core::AppFlow> flow;
    views::View value;
};
struct DropdownButton final : views::ComponentWith<DropdownButton, DropdownButtonInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct DropdownPillInputs {
    bool open = false;
    bool hover = false;
    double height = 38;
    views::View value;
};
struct DropdownPill final : views::ComponentWith<DropdownPill, DropdownPillInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The chosen length: the minutes (0 without a valid length) rolling as
// they change, then "minute" or "minutes".
struct DurationLabelInputs {
    std::optional<std::int64_t> minutes;
};
struct DurationLabel final : views::ComponentWith<DurationLabel, DurationLabelInputs> {
    using ComponentWith::ComponentWith;
    static std::string unit(std::int64_t minutes) { return minutes == 1 ? "minute" : "minutes"; }
    views::View body() const override;
};

// The chosen difficulty: the filled check dot and the difficulty's name.
struct DifficultyLabelInputs {
    core::ExitMode mode = core::ExitMode::easy;
};
struct DifficultyLabel final : views::ComponentWith<DifficultyLabel, DifficultyLabelInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A round check: a filled accent dot with a check mark when on, an empty
// ring when off. It animates with its container's animation.
struct CheckDotInputs {
    bool on = false;
    double size = 18;
};
struct CheckDot final : views::ComponentWith<CheckDot, CheckDotInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
