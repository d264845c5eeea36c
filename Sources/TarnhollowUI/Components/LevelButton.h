// Capsule buttons of the main window: the wide action button that wears a
// difficulty's colours, and the small selectable choice pill.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// `enabled = false` and `.disabled()` from outside mean the same.
struct LevelButtonInputs {
    std::string title, detail;
    std::optional<core::ExitMode> level;  // none: the neutral look
    bool enabled = true;
    std::function<void()> action;
};
struct LevelButton final : views::ComponentWith<LevelButton, LevelButtonInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct ChoicePillInputs {
    std::string title;
    bool selected = false;
    std::function<void()> action;
};
struct ChoicePill final : views::ComponentWith<ChoicePill, ChoicePillInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A soft glow in a level's colour behind a view, rising from its bottom
// centre; nothing without a level.
views::View levelGlow(views::View content, std::optional<core::ExitMode> level);

}  // namespace tarnhollow::ui
