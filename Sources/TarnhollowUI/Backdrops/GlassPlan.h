// Which live glass a backdrop draws, and how its content is laid out.
#pragma once

#include <optional>
#include <vector>

#include "Platform/Views/Geometry.h"

namespace tarnhollow::ui {

// The two pieces of glass the renderer draws.
enum class GlassKind { bubble, panel };

struct GlassPlan {
    std::optional<GlassKind> live;
    friend bool operator==(const GlassPlan&, const GlassPlan&) = default;
};

struct BackdropLayout {
    // Beside windows: the content stays clear of these frames (the view's
    // own points, origin top-left). Full: none.
    std::optional<std::vector<platform::views::Rect>> besideFrames;
    static BackdropLayout full() { return {}; }
    static BackdropLayout beside(std::vector<platform::views::Rect> frames) { return {std::move(frames)}; }
    bool isBeside() const { return besideFrames.has_value(); }
    friend bool operator==(const BackdropLayout&, const BackdropLayout&) = default;
};

}  // namespace tarnhollow::ui
