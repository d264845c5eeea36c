// The week calendar of the schedule page: the day heads above a vertically
// scrolling day (the hour gutter left of seven equal columns, 1080 points
// for 24 hours) on a rounded card, with the first-reservation invitation
// laid over the card. Shown, it opens scrolled to the live block's start
// (or 7:20). Everything it draws comes from the schedule model; the
// column width is worked out anew on every layout and handed to every
// layer. The scroll view's offset and height feed the edge auto-scroll of
// the canvas.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"

namespace tarnhollow::ui {

// The 72 invisible rows of 15 points (20 minutes each) the opening scroll
// jumps to.
struct HourAnchors final : platform::views::ComponentOf<HourAnchors> {
    platform::views::View body() const override;
};

struct CalendarGridInputs {
    std::shared_ptr<core::ScheduleModel> model;
    std::function<void(const core::EditOutcome&)> onOutcome;
};

struct CalendarGrid final : platform::views::ComponentWith<CalendarGrid, CalendarGridInputs> {
    using ComponentWith::ComponentWith;
    // The anchor row the grid opens at for an opening minute.
    static std::int64_t openingRow(std::int64_t openingMinute) { return openingMinute / 20; }
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
