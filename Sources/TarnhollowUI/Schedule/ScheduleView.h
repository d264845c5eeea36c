// The body of the main window's schedule page: a glass pane with the page
// header (title, the shown week's date range, the week buttons and
// "Reserve an app") over the week calendar, beside a 372-point side panel
// that the page host chooses. Every control calls one schedule-model
// operation; the buttons keep only their hover flags.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"

namespace tarnhollow::ui {

struct ScheduleViewInputs {
    std::shared_ptr<core::ScheduleModel> model;
    std::function<void(const core::EditOutcome&)> onOutcome;
    platform::views::View panel;
};

struct ScheduleView final : platform::views::ComponentWith<ScheduleView, ScheduleViewInputs> {
    using ComponentWith::ComponentWith;
    static constexpr double panelWidth = 372;
    platform::views::View body() const override;
};

struct ScheduleHeader final : platform::views::ComponentOf<ScheduleHeader> {
    explicit ScheduleHeader(std::shared_ptr<core::ScheduleModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ScheduleModel> model;
    platform::views::View body() const override;
};

struct WeekButtonInputs {
    std::string tooltip;
    bool enabled = true;
    std::function<void()> action;
    platform::views::View label;
};
struct WeekButton final : platform::views::ComponentWith<WeekButton, WeekButtonInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

struct ReserveButton final : platform::views::ComponentOf<ReserveButton> {
    explicit ReserveButton(std::function<void()> action) : action(std::move(action)) {}
    std::function<void()> action;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
