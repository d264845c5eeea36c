// The editor of the next session's task list: the heading, one row per task
// (its number or a check mark, its title and a remove button; a click on
// the row ticks it or unticks it) and a field that adds a task on Return.
// The tasks and the text being typed are the start sheet model's; the
// section only shows them and calls its task operations. Rows are known by
// position, so after a removal the rows below take the numbers and the
// identifiers ("task-<i>", "task-remove-<i>") of their new places.
//
// Also the small remove button drawn as a text mark, shared with the
// always-allowed apps' chips and the start sheet's cards and tab chips.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// Square with `radius`, or round (`size` / 2) without; filled on hover with
// `hoverFill`, or the system gray at `hoverOpacity`. `tooltip` is also the
// accessibility label.
struct RemoveButtonInputs {
    std::string tooltip;
    std::string glyph;
    double glyphSize = 9;
    double size = 18;
    double hoverOpacity = 0.16;
    std::optional<double> radius;
    std::optional<Color> hoverFill;
    std::function<void()> action;
    std::string identifier;
};
struct RemoveButton final : views::ComponentWith<RemoveButton, RemoveButtonInputs> {
    using ComponentWith::ComponentWith;
    double cornerRadius() const { return radius.value_or(size / 2); }
    views::View body() const override;
};

struct SessionTasksSection final : views::ComponentOf<SessionTasksSection> {
    explicit SessionTasksSection(std::shared_ptr<core::StartSheetModel> sheet) : sheet(std::move(sheet)) {}
    std::shared_ptr<core::StartSheetModel> sheet;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
