// Frosted panes over the main window's line art: behind each pane lies a
// blurred, more saturated copy of exactly the art it covers, under a
// translucent tint, with a shadow, a bright top edge and a hairline border.
// The blurred art is rendered off-screen at a reduced scale (the blur stays
// within 8 pixels) when it is first drawn, kept in a small
// least-recently-used cache, and not rendered again while the window is
// being resized: panes stretch the image they had when the resize began.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/DeferredImage.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/WindowArt.h"

namespace tarnhollow::ui {

// The window's art as panes see it. Equal when size and shapes are equal
// (the strokes follow from the size).
struct WindowGlass {
    platform::graphics::Size size;
    int shapes = 35;
    std::vector<WindowArt::Stroke> strokes;
    // The art fitted to whatever size the "window-glass" space has where a
    // pane is laid out, in place of `size`: a window being resized then
    // changes nothing in its views' environment, and only the panes lay
    // their art out again, not every view beneath them.
    bool fitsSpace = false;

    static WindowGlass make(platform::graphics::Size size, int shapes);
    static WindowGlass fittingSpace(int shapes);
    // The art for a space of `spaceSize` points.
    WindowGlass in(platform::graphics::Size spaceSize) const { return fitsSpace ? make(spaceSize, shapes) : *this; }
    static constexpr const char* space = "window-glass";
    bool operator==(const WindowGlass& o) const {
        return size == o.size && shapes == o.shapes && fitsSpace == o.fitsSpace;
    }
};

struct WindowGlassKey {
    using Value = WindowGlass;
    static Value defaultValue();
};
// True while the user live-resizes the main window.
struct WindowResizingKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

enum class PaneTint { clear, regular, dense };

// The tint opacities for a tint at a background-shapes setting.
struct PaneTintOpacities {
    double top, bottom;
};
PaneTintOpacities paneTintOpacities(PaneTint tint, int shapes);

// One render request: the art under a pane's frame (in the "window-glass"
// space) in an appearance.
struct Backdrop {
    WindowGlass glass;
    platform::graphics::Rect frame;
    bool dark = false;

    bool operator==(const Backdrop& o) const {
        return glass.size == o.glass.size && glass.shapes == o.glass.shapes && frame == o.frame && dark == o.dark;
    }
    // The blur radius in points and the reduced pixel scale.
    static double blurRadius(int shapes) { return 24 - 20 * shapes / 100.0; }
    static double pixelScale(int shapes);
    // The size of the blurred art in pixels at the reduced scale.
    std::pair<int, int> pixelSize() const;
    // The blurred art, `frame` sized in points at the reduced scale; nothing
    // when the pane is smaller than a pixel at that scale.
    std::optional<platform::graphics::Image> render() const;
};

// At most 8 renders, least recently used first out. Main thread only; the
// pictures it hands out are made where they are first drawn, on any thread.
// A render that gave no picture (a bitmap too large to make) is not kept:
// the next request for the same backdrop renders again.
struct BackdropCache {
    // Nothing when the pane is smaller than a pixel at the reduced scale.
    static std::shared_ptr<const platform::graphics::DeferredImage> deferred(const Backdrop& backdrop);
    // The same, made now.
    static std::optional<platform::graphics::Image> image(const Backdrop& backdrop);
    static std::size_t count();
    static std::size_t renders();  // how many renders were made (for tests)
    static void clear();
};

// The top-edge light: the rounded rectangle minus itself moved down 1 pt
// (non-zero rule; draw it clipped to the rounded rectangle).
platform::graphics::Path topEdgeLight(const platform::graphics::Rect& rect, double radius);

// Applies the pane glass of `tint` and corner `radius` behind `content`.
platform::views::View paneGlass(platform::views::View content, PaneTint tint, double radius);

}  // namespace tarnhollow::ui
