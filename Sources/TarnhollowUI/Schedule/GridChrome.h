// Everything of the week calendar that is not a reservation: the row of day
// names and numbers over the columns, the hour labels in the gutter, the
// canvas behind the columns (today's tint, the hatching of time gone by, the
// hour and day lines) and the red line at the current minute in today's
// column with its time in the gutter. All four are stateless, take no
// pointer events and draw only what they are given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui {

struct DayHeads final : platform::views::ComponentOf<DayHeads> {
    explicit DayHeads(std::vector<core::ScheduleModel::DayHead> heads) : heads(std::move(heads)) {}
    std::vector<core::ScheduleModel::DayHead> heads;
    platform::views::View body() const override;
};

struct HourGutter final : platform::views::ComponentOf<HourGutter> {
    HourGutter(std::vector<std::string> labels, std::optional<std::int64_t> nowMinute)
        : labels(std::move(labels)), nowMinute(nowMinute) {}
    std::vector<std::string> labels;
    std::optional<std::int64_t> nowMinute;
    // Whether hour `hour` shows its label: never midnight, and not within
    // ten minutes of the now line's own time label.
    static bool shows(std::int64_t hour, std::optional<std::int64_t> nowMinute);
    platform::views::View body() const override;
};

struct GridLines final : platform::views::ComponentOf<GridLines> {
    GridLines(std::optional<std::int64_t> today, std::int64_t nowMinute, bool pastWeek)
        : today(today), nowMinute(nowMinute), pastWeek(pastWeek) {}
    std::optional<std::int64_t> today;
    std::int64_t nowMinute = 0;
    bool pastWeek = false;
    // The hatched height of each of the seven columns in a canvas `height` high.
    static std::vector<double> hatchHeights(std::optional<std::int64_t> today, std::int64_t nowMinute, bool pastWeek,
                                            double height);
    platform::views::View body() const override;
};

struct NowLine final : platform::views::ComponentOf<NowLine> {
    NowLine(std::shared_ptr<core::ScheduleModel> model, GridMetrics metrics)
        : model(std::move(model)), metrics(metrics) {}
    std::shared_ptr<core::ScheduleModel> model;
    GridMetrics metrics;
    // "08:05" for minute 485.
    static std::string label(std::int64_t minute);
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
