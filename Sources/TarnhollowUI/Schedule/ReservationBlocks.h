// The week's reservations on the grid: `BlocksLayer` places one block per
// `ScheduleBlock` of the shown week in its column and lane (leaving out the
// block being dragged, which the draft layer draws lifted), and `BlockView`
// is the look of one block: its title, a detail row of app icons, start
// time or "Missed" and a repeat mark as far as the width allows, the fill
// and state bar of its state, the ring of a clash, a selection or the
// selected series, and a shadow. Pointer input never reaches a block (the
// grid canvas owns every press); each block is still a button that
// accessibility clients press to select it. Neither keeps state.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui {

struct BlockViewInputs {
    core::ScheduleBlock block;
    std::optional<core::ScheduleModel::BlockText> text;
    bool selected = false;
    bool past = false;
    std::optional<bool> clashes;  // overrides the block's own flag
    bool lifted = false;
    bool sameSeries = false;
};

struct BlockView final : platform::views::ComponentWith<BlockView, BlockViewInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

struct BlocksLayer final : platform::views::ComponentOf<BlocksLayer> {
    BlocksLayer(std::shared_ptr<core::ScheduleModel> model, GridMetrics metrics)
        : model(std::move(model)), metrics(metrics) {}
    std::shared_ptr<core::ScheduleModel> model;
    GridMetrics metrics;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
