// The slot a drag describes, drawn on top of the grid: split at midnight
// into the piece on its day and the piece spilling into the next (a piece
// past the week's last day is dropped), drawn as the moved or resized
// block itself, lifted and highlighted, or as a translucent blue draft
// with its time range for a new reservation. While a block is moved its
// first piece follows the pointer smoothly; everything else sits at the
// model's snapped slot. Also the card that invites the first reservation
// over an empty grid, which lets every press through to the grid beneath
// and goes as soon as a drag shows a draft. None of them keeps state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowUI/Schedule/GridCanvas.h"
#include "TarnhollowUI/Window/GridMetrics.h"

namespace tarnhollow::ui {

struct DraftLayerInputs {
    std::shared_ptr<core::ScheduleModel> model;
    GridMetrics metrics;
    std::shared_ptr<DragPointer> pointer;
};

struct DraftLayer final : platform::views::ComponentWith<DraftLayer, DraftLayerInputs> {
    using ComponentWith::ComponentWith;
    struct Part {
        std::int64_t day = 0;
        std::int64_t start = 0;
        std::int64_t length = 0;
        bool isFirst = true;
        friend bool operator==(const Part&, const Part&) = default;
    };
    static std::vector<Part> parts(const core::ScheduleModel::Draft& draft);
    platform::views::View body() const override;
};

struct DraftBlockInputs {
    std::string time;
    bool clashes = false;
};
struct DraftBlock final : platform::views::ComponentWith<DraftBlock, DraftBlockInputs> {
    using ComponentWith::ComponentWith;
    // The time with a line break after each en dash.
    static std::string broken(const std::string& time);
    platform::views::View body() const override;
};

struct FirstReservationInvite final : platform::views::ComponentOf<FirstReservationInvite> {
    explicit FirstReservationInvite(std::shared_ptr<core::ScheduleModel> model) : model(std::move(model)) {}
    std::shared_ptr<core::ScheduleModel> model;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
