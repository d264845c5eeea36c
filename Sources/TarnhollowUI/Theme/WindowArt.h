// The main window's line art: thirteen coloured strokes designed at
// 1280 × 820 points, fitted to any window size (each shape keeps its
// proportions and scales with the smaller axis ratio, while the positions
// spread with the window's own aspect), painted at a strength 0…1.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Path.h"

namespace tarnhollow::ui {

struct WindowArt {
    struct Stroke {
        platform::graphics::Path path;  // top-left origin, y down, points
        std::uint32_t hex = 0;
        double width = 0;
        double opacity = 0;
        std::vector<double> dash;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    static constexpr double referenceWidth = 1280, referenceHeight = 820;

    static const std::vector<Stroke>& design();
    static std::vector<Stroke> strokes(platform::graphics::Size fitting);
    // Strokes whose grown bounds miss `area` are skipped.
    static void paint(platform::graphics::Canvas& canvas, const std::vector<Stroke>& strokes, double strength,
                      const platform::graphics::Rect& area);
    static std::uint32_t ground(bool dark) { return dark ? 0x0C1022 : 0xE2E7EF; }
};

}  // namespace tarnhollow::ui
