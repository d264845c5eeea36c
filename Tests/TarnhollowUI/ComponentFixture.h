// Helpers for the components' tests: mount a view under the theme, and read
// what an element draws from the host's display list (fills, strokes, and
// the effects of the layers around its drawing).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Palette.h"

// Beside the types (the graphics layer's) so that the test framework finds them.
namespace tarnhollow::platform::graphics {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgba(" << c.red * 255 << ", " << c.green * 255 << ", " << c.blue * 255 << ", " << c.alpha << ")";
}
}  // namespace tarnhollow::platform::graphics

namespace tarnhollow::ui::uitest {

namespace v = platform::views;

inline v::EnvironmentValues environmentOf(bool dark = false, bool contrast = false) {
    v::EnvironmentValues env;
    env.colorScheme = dark ? v::ColorScheme::dark : v::ColorScheme::light;
    env.increaseContrast = contrast;
    return env;
}

struct Mount {
    explicit Mount(v::View view, v::Size size = {300, 120}, bool dark = false, bool contrast = false)
        : driver(themed(std::move(view)), size, environmentOf(dark, contrast)) {}
    v::ViewDriver driver;
    const v::DisplayList& list() { return driver.host().displayList(); }
    v::Rect frame(const std::string& id) { return driver.frame(id); }
};

// The effects in force over the first drawing inside `area`.
struct Effects {
    double opacity = 1;
    double brightness = 0;
    double scale = 1;
    double offsetY = 0;
    std::vector<v::ShadowEffect> shadows;
};

inline bool inside(const v::Rect& inner, const v::Rect& outer, double slack = 1.5) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.maxY() <= outer.maxY() + slack;
}

inline bool drawing(const v::DrawOp& op) {
    return op.kind != v::DrawOp::Kind::pushLayer && op.kind != v::DrawOp::Kind::popLayer;
}

inline Effects effectsOver(const v::DisplayList& list, const v::Rect& area) {
    std::vector<const v::LayerEffects*> stack;
    for (const auto& op : list.ops) {
        if (op.kind == v::DrawOp::Kind::pushLayer)
            stack.push_back(&op.layer);
        else if (op.kind == v::DrawOp::Kind::popLayer) {
            if (!stack.empty()) stack.pop_back();
        } else if (inside(op.bounds, area, 24) && op.bounds.intersects(area)) {
            Effects e;
            for (auto* l : stack) {
                e.opacity *= l->opacity;
                e.brightness += l->brightness;
                e.scale *= l->transform.a;
                e.offsetY += l->transform.ty;
                if (l->shadow) e.shadows.push_back(*l->shadow);
            }
            return e;
        }
    }
    return {};
}

// Plain colour fills drawn within `area`, in drawing order.
inline std::vector<v::Color> fillsIn(const v::DisplayList& list, const v::Rect& area) {
    std::vector<v::Color> out;
    for (const auto& op : list.ops)
        if (op.kind == v::DrawOp::Kind::fill && inside(op.bounds, area))
            if (auto* c = std::get_if<v::Color>(&op.paint)) out.push_back(*c);
    return out;
}

// Strokes drawn within `area`: their widths and colours.
struct StrokeSeen {
    double width;
    std::optional<v::Color> color;
    std::vector<double> dash;
};
inline std::vector<StrokeSeen> strokesIn(const v::DisplayList& list, const v::Rect& area) {
    std::vector<StrokeSeen> out;
    for (const auto& op : list.ops)
        if (op.kind == v::DrawOp::Kind::stroke && inside(op.path.bounds(), area)) {
            std::optional<v::Color> c;
            if (auto* col = std::get_if<v::Color>(&op.paint)) c = *col;
            out.push_back({op.stroke.lineWidth, c, op.stroke.dash});
        }
    return out;
}

// Each text drawn, with the opacity of the layers around it and where it
// lies, in drawing order.
struct TextSeen {
    std::string text;
    double opacity;
    v::Rect bounds;
};
inline std::vector<TextSeen> textsDrawn(const v::DisplayList& list) {
    std::vector<TextSeen> out;
    std::vector<double> opacity{1};
    for (const auto& op : list.ops) {
        if (op.kind == v::DrawOp::Kind::pushLayer) opacity.push_back(opacity.back() * op.layer.opacity);
        if (op.kind == v::DrawOp::Kind::popLayer && opacity.size() > 1) opacity.pop_back();
        if (op.kind != v::DrawOp::Kind::text) continue;
        std::string text;
        for (const auto& run : op.text.runs) text += run.text;
        out.push_back({std::move(text), opacity.back(), op.bounds});
    }
    return out;
}
// The first text drawn that is `text`, if any.
inline std::optional<TextSeen> textDrawn(const v::DisplayList& list, const std::string& text) {
    for (auto& seen : textsDrawn(list))
        if (seen.text == text) return seen;
    return std::nullopt;
}

inline bool near(double a, double b, double tolerance = 0.01) { return std::abs(a - b) <= tolerance; }

}  // namespace tarnhollow::ui::uitest
