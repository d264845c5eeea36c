// Small drawing components: the app's brand mark, the status pill, the fact
// chip and the pie. None has controls.
#pragma once

#include <string>

#include "Platform/Views/Paint.h"
#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The brand mark at a size: an accent tile holding a white ring and pie.
struct WrenletMark final : views::ComponentOf<WrenletMark> {
    explicit WrenletMark(double size) : size(size) {}
    double size;
    views::View body() const override;
};

// A tinted capsule with a dot and a short status text.
struct StatusPillInputs {
    std::string text;
    Color color;
};
struct StatusPill final : views::ComponentWith<StatusPill, StatusPillInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A rounded tile with a symbol and one line of text.
struct FactChipInputs {
    std::string symbol, text;
};
struct FactChip final : views::ComponentWith<FactChip, FactChipInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A sector of the circle in the rectangle, from twelve o'clock clockwise by
// `fraction` of a turn (not clamped; never interpolated).
views::Shape Pie(double fraction);

}  // namespace tarnhollow::ui
