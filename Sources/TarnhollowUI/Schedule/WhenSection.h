// The reservation editor's "When" block and its repeat controls.
//
// `WhenSection`: a day stepper (one calendar day a press, for one-off and
// weekly reservations), the repeat menu, start and end controls in
// quarter-hour steps, the length, and while the reservation overlaps
// another one the clash sentence with "Move it".
//
// `RepeatMenu`: a field stating the repeat rule; a click drops down the five
// choices with a check mark on the current one. "Custom…" opens the custom
// repeat panel in a popover. Dimmed and inert while the rule may not change.
//
// `CustomRepeatPanel`: the interval stepper, seven weekday chips, how the
// repetition ends and the end date. `EditorStepper` is its minus / number /
// plus control.
//
// Every control calls one editor-model operation; the model clamps, checks
// and saves. The only state is whether the custom popover is open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::ui {

struct WhenSection final : platform::views::ComponentOf<WhenSection> {
    explicit WhenSection(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    platform::views::View body() const override;
};

struct RepeatMenu final : platform::views::ComponentOf<RepeatMenu> {
    explicit RepeatMenu(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    platform::views::View body() const override;
};

struct CustomRepeatPanel final : platform::views::ComponentOf<CustomRepeatPanel> {
    explicit CustomRepeatPanel(std::shared_ptr<core::ReservationEditorModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ReservationEditorModel> model;
    // The rule shown: the custom rule, else Mondays, every week, no end.
    static core::CustomRepeat shownRule(const core::ReservationRepeat& repeats);
    platform::views::View body() const override;
};

struct EditorStepperInputs {
    std::int64_t value = 1;
    bool enabled = true;
    std::function<void(std::int64_t)> step;
};
struct EditorStepper final : platform::views::ComponentWith<EditorStepper, EditorStepperInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
