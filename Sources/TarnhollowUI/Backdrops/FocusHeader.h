// The focus header (the current task in large type under a small
// "Focusing on" label) and the focusing-on block of the liquid cover: the
// header over a row of pills, one per task.
#pragma once

#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"

namespace tarnhollow::ui {

struct FocusHeader final : platform::views::ComponentOf<FocusHeader> {
    struct Input {
        std::string title;
        bool compact = false;
        double labelAlpha = 0.42;
        double gap = 16;
    };
    explicit FocusHeader(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

struct FocusingOn final : platform::views::ComponentOf<FocusingOn> {
    struct Input {
        core::BackdropProps props;
        bool compact = false;
    };
    explicit FocusingOn(Input input) : input(std::move(input)) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
