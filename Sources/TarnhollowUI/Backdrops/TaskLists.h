// The chronograph covers' task lists: numbered task rows with hairlines,
// the plain list beside the dial, the glass list (a 440 × 520 pane with a
// header, the rows and a footer, over painted glass or the live glass
// panel) and the compact card under the dial.
#pragma once

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"

namespace tarnhollow::ui {

struct TaskRows final : platform::views::ComponentOf<TaskRows> {
    struct Input {
        core::BackdropProps props;
        double padding = 20;
        double rule = 0.1;  // the hairlines' opacity
    };
    explicit TaskRows(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

struct PlainList final : platform::views::ComponentOf<PlainList> {
    explicit PlainList(core::BackdropProps props) : props(std::move(props)) {}
    core::BackdropProps props;
    platform::views::View body() const override;
};

struct GlassList final : platform::views::ComponentOf<GlassList> {
    struct Input {
        core::BackdropProps props;
        bool painted = true;  // false: the live glass panel is drawn underneath
    };
    explicit GlassList(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

struct CompactTaskCard final : platform::views::ComponentOf<CompactTaskCard> {
    struct Input {
        core::BackdropProps props;
        bool glass = false;
    };
    explicit CompactTaskCard(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
