// The custom length inside the open duration menu: an hours drum and a
// minutes drum that edit the sheet model's wheel minutes at once, the clock
// time a session of that length would end, and "Set … min", which makes the
// dialled length the custom one. A drum follows trackpad scrolling (each
// half row of travel steps one row, at most 9 pt of pull left over, springing
// back when the gesture settles), steps one row per mouse-wheel notch or per
// click above or below the middle, and is an adjustable accessibility
// element. Keys reach the wheel through the flow only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

struct DurationWheelInputs {
    std::shared_ptr<core::AppFlow> flow;
};
struct DurationWheel final : views::ComponentWith<DurationWheel, DurationWheelInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

struct WheelColumnInputs {
    std::vector<std::int64_t> values;
    views::Binding<std::int64_t> selection;
    std::function<std::string(std::int64_t)> label;
    std::string name;  // the accessibility label
};
struct WheelColumn final : views::ComponentWith<WheelColumn, WheelColumnInputs> {
    using ComponentWith::ComponentWith;
    static constexpr double rowHeight = 30;
    // One drum's pull and selection after a trackpad delta: steps of one row
    // per half row of travel in the delta's direction, the pull left within
    // ±9 pt.
    struct Drift {
        std::size_t index = 0;
        double drift = 0;
        friend bool operator==(const Drift&, const Drift&) = default;
    };
    static Drift scrolled(Drift from, double delta, std::size_t count);
    // The rows a click moves by: from the middle, rounded, halves away from zero.
    static int clickStep(double y, double height = 90);
    views::View body() const override;
};

}  // namespace tarnhollow::ui
