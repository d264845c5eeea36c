// The covers' shared styles (three colours and the small upper-case label
// style) and the task lines every task list draws from the backdrop's props.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The current task's number and pill, the chronograph's lit tick and hand.
inline constexpr Color coverHighlight = Color::rgb8(157, 184, 255);
// The focus header's title.
inline constexpr Color coverTaskInk = Color::rgb8(232, 235, 242);
// Labels, task texts, numbers and hairlines, at an opacity given at each use.
inline constexpr Color labelInk(double alpha = 1) { return Color::rgb8(242, 244, 248, alpha); }

struct SmallCaps {
    double size = 13;
    double spacing = 0;
    double alpha = 1;
    platform::views::FontWeight weight = platform::views::FontWeight::semibold;
};
// The text upper-cased, tracked and in `labelInk` at the given opacity.
platform::views::Text smallCaps(std::string_view text, SmallCaps style);

// One row of a task list.
struct TaskLine {
    std::string title;
    std::string number;  // "01" … "09", then "10", "11" …
    bool done = false;
    bool current = false;

    // Done 0.3, current highlight, otherwise 0.45.
    Color numberColor() const;
    // The focusing-on pill: done 0.5, current highlight, otherwise 0.16.
    Color pillColor() const;
    friend bool operator==(const TaskLine&, const TaskLine&) = default;
};

std::vector<TaskLine> taskLines(const core::BackdropProps& props);
// The current task's title, or the all-done line.
std::string currentTaskTitle(const core::BackdropProps& props);

}  // namespace tarnhollow::ui
