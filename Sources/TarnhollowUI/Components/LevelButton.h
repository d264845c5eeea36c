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

struct LevelButton final : views::ComponentOf<LevelButton> {
    LevelButton(std::string title, std::string detail, std::optional<core::ExitMode> level, bool enabled,
                std::function<void()> action)
        : title(std::move(title))
        , detail(std::move(detail))
        , level(level)
        , enabled(enabled)
        , action(std::move(action)) {}
    std::string title, detail;
    std::optional<core::ExitMode> level;
    bool enabled;
    std::function<void()> action;
    views::View body() const override;
};

struct ChoicePill final : views::ComponentOf<ChoicePill> {
    ChoicePill(std::string title, bool selected, std::function<void()> action)
        : title(std::move(title)), selected(selected), action(std::move(action)) {}
    std::string title;
    bool selected;
    std::function<void()> action;
    views::View body() const override;
};

// A soft glow in a level's colour behind a view, rising from its bottom
// centre; nothing without a level.
views::View levelGlow(views::View content, std::optional<core::ExitMode> level);

}  // namespace tarnhollow::ui
