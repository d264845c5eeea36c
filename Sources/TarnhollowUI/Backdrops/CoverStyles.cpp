/*
 * Turns the backdrop's props into the task lines, colours and label text the covers draw, so that
 * numbering, done state and the current task are worked out in one place.
 */
#include "TarnhollowUI/Backdrops/CoverStyles.h"

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"

namespace tarnhollow::ui {

using namespace platform::views;

Text smallCaps(std::string_view text, SmallCaps style) {
    return Text(platform::foundation::text::uppercased(std::string(text)))
        .font(Font::system(style.size, style.weight))
        .tracking(style.spacing)
        .foreground(labelInk(style.alpha));
}

Color TaskLine::numberColor() const {
    // Done is tested first, so it wins for a line that is both done and current.
    if (done) return labelInk(0.3);
    return current ? coverHighlight : labelInk(0.45);
}

Color TaskLine::pillColor() const {
    if (done) return labelInk(0.5);
    return current ? coverHighlight : labelInk(0.16);
}

std::vector<TaskLine> taskLines(const core::BackdropProps& props) {
    const auto current = props.currentTaskIndex();
    std::vector<TaskLine> lines;
    lines.reserve(props.tasks.size());
    for (std::size_t i = 0; i < props.tasks.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // `current` is an optional: when there is no current task it equals no index, and no line
        // is marked.
        lines.push_back({.title = props.tasks[i].title,
                         .number = i + 1 < 10 ? "0" + n : n,
                         .done = props.tasks[i].done,
                         .current = current == i});
    }
    return lines;
}

std::string currentTaskTitle(const core::BackdropProps& props) {
    const auto current = props.currentTaskIndex();
    return current ? props.tasks[*current].title : std::string(core::Copy::allTasksDone);
}

}  // namespace tarnhollow::ui
