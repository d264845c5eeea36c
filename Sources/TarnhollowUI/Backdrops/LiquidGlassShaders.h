// The liquid glass's GPU programs as source text (GLSL ES 3.00): the
// vertex program that covers the target with one triangle, the bubble (a
// wobbling glass drop ray-marched through eight soft area lights, the
// minutes seen through it with coloured fringes) and the panel (a frosted,
// refracting pane with a lit rim over drifting glows). The light tables
// are generated from eight light records. The same maths exists once more
// in C++ (`GlassOracle`), to check small stills of the GPU path.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnhollow::ui {

struct GlassShaders {
    struct Light {
        double az, el;  // degrees: around the vertical axis (0 toward the viewer), above the horizon
        double w, h;    // half size of the light's rectangle
        double soft;    // fraction of the rectangle that fades
        double roll;    // degrees
        std::uint32_t color;
        double intensity;
    };
    static const std::array<Light, 8>& lights();
    // Six lines: LD, LTX, LTY, LC, LP and LR as GLSL constant arrays.
    static std::string lightTables();

    static std::string vertexSource();
    static std::string bubbleSource();  // with the light tables
    static std::string panelSource();
};

// The fragment programs' maths on the CPU, for one pixel at a time.
struct GlassOracle {
    struct Pixel {
        float r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0…1
    };
    struct BubbleFrame {
        float width = 0, height = 0, T = 0, scale = 1, yaw = 0, lodBase = 0;
    };
    struct PanelFrame {
        float width = 0, height = 0, cx = 0, cy = 0, sx = 0, sy = 0, T = 0, dpr = 1, drift = 0;
    };
    // A bubble with no minutes (an empty text plane). `x`, `y`: the pixel's
    // centre from the bottom-left, as the GPU counts.
    static Pixel bubble(const BubbleFrame& frame, float x, float y);
    // `x`, `y`: the pixel's centre from the top-left.
    static Pixel panel(const PanelFrame& frame, float x, float y);
};

}  // namespace tarnhollow::ui
