// Text blocks of the main window's panes: the title with its subtitle, and
// the small capitalised caption above a group.
#pragma once

#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct WindowPanelHeaderInputs {
    std::string title, subtitle;
};
struct WindowPanelHeader final : views::ComponentWith<WindowPanelHeader, WindowPanelHeaderInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct WindowSectionLabel final : views::ComponentOf<WindowSectionLabel> {
    explicit WindowSectionLabel(std::string text) : text(std::move(text)) {}
    std::string text;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
