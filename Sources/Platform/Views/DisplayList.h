// What a frame draws, as a flat list of operations in global points:
// layers (with their effects) bracket the drawing they hold. The host
// renders it with cairo; tests read it; two lists compared give the region
// that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/DeferredImage.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Paint.h"

namespace tarnhollow::platform::views {

// An affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform rotate(double radians);
    // This map after `first`.
    Transform after(const Transform& first) const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Rect apply(const Rect& r) const;
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    friend bool operator==(const Transform&, const Transform&) = default;
};

// The platform's behind-window materials (VisualEffect, Controls.h): the
// window server blurs what lies behind the window where one is drawn; the
// view draws only the material's translucent tint over that blur.
enum class Material { regular, popover, menu, hudWindow };

// What marks a fill as a material's tint: the part of the window under it
// where the window server is to blur what lies behind, a rounded rectangle
// (radius 0 for square corners) in global points before the enclosing
// layers' transforms. The shape is the clip the material sits
// in (a card's rounded outline, a knob's capsule), so the blur stops where
// the card's own pixels do.
struct MaterialMark {
    Material material = Material::regular;
    Rect rect;
    double cornerRadius = 0;
    bool continuousCorners = true;  // else circular ones (a capsule's)
    friend bool operator==(const MaterialMark&, const MaterialMark&) = default;
};

// How a picture drawn at another size than its own is resampled: nearest
// pixel; bilinear (smooth, cheap: for pictures soft already, such as
// blurred art kept at a reduced size); or the sharpest filter.
enum class ImageQuality { low, smooth, high };

struct ShadowEffect {
    Color color = Color::black(0.33);
    double radius = 0;
    double x = 0, y = 0;
    std::optional<PathData> caster;  // in global points; else the layer's alpha casts it
    bool covered = false;            // the layer's content covers the caster opaquely
    friend bool operator==(const ShadowEffect&, const ShadowEffect&) = default;
};

struct LayerEffects {
    double opacity = 1;
    Transform transform;  // applied to everything in the layer (global points)
    double blur = 0;
    bool blurOpaque = false;
    double brightness = 0;
    double saturation = 1;
    std::optional<ShadowEffect> shadow;
    std::optional<PathData> clip;  // in global points, before the transform
    bool clipAntialiased = true;
    std::optional<Paint> maskPaint;
    Rect maskRect;
    bool group = false;  // composited as one group
    // Drawn from a picture kept between frames while what it holds stays
    // the same (KeptPictures.h); otherwise composited as one group.
    bool kept = false;
    // What the layer holds, in global points, when no transform lies around
    // it (lets the renderer keep the layer small).
    std::optional<Rect> contentBounds;
    friend bool operator==(const LayerEffects&, const LayerEffects&) = default;
    // True when the layer needs no offscreen group.
    bool trivial() const {
        return opacity == 1 && blur == 0 && brightness == 0 && saturation == 1 && !shadow && !maskPaint && !group &&
               !kept;
    }
};

// What a kept layer is drawn as for one frame in place of what it holds
// (StandIns, Render.h): `picture` stretched over `rect`, where every pixel it
// gives within `opaque` is opaque (both on whole pixels, in points).
struct StandInPicture {
    graphics::Image picture;
    Rect rect;
    Rect opaque;
};

// Drawing with a canvas of its own, at paint time (immediate mode).
class CanvasContext;
using CanvasDraw = std::function<void(CanvasContext&, const Rect&)>;

struct DrawOp {
    enum class Kind { pushLayer, popLayer, fill, stroke, text, image, canvas, symbol };
    Kind kind = Kind::fill;
    Rect bounds;  // what it may touch, global points (for damage)
    LayerEffects layer;
    PathData path;
    Paint paint = Color::black();
    Rect paintRect;  // the rectangle gradients are laid out in
    StrokeStyle stroke;
    FillRule rule = FillRule::nonZero;
    bool antialias = true;
    TextRequest text;
    Color textColor;
    Rect rect;                       // text and image placement, canvas bounds
    std::string image;               // symbol name
    graphics::Image raster;          // image: the picture (compared by its pixels' identity)
    // image: a picture made when first drawn, in place of `raster`
    // (compared by its identity)
    std::shared_ptr<const graphics::DeferredImage> deferred;
    std::optional<Rect> source;      // image: the part drawn, in the picture's pixels
    ImageQuality quality = ImageQuality::high;  // image: interpolation
    Font symbolFont;                 // symbol: point size and weight
    std::optional<Color> secondary;  // symbol: the colour of its inner mark
    CanvasDraw canvas;
    std::uint64_t version = 0;  // canvas: changes when its drawing does
    std::optional<MaterialMark> material;  // fill: the tint of a material
    // pushLayer of a kept layer: the element that drew it (Element::serial),
    // the same at every size it is drawn at.
    std::uint64_t owner = 0;
    // pushLayer of a kept layer: for the frame being drawn, what is drawn in
    // its place (StandIns, Render.h). Neither is compared: they say nothing
    // of what the list draws.
    std::shared_ptr<const StandInPicture> standIn;
    bool operator==(const DrawOp& other) const;
};

struct DisplayList {
    std::vector<DrawOp> ops;
    // Tells a list whose elements may hand their operations on to the next
    // frame's (Painter) from every other; 0 for a list that hands none on.
    std::uint64_t serial = 0;
    Rect bounds() const;
    // A serial no list had before.
    static std::uint64_t newSerial();
};

// A material as the window server is told it: where in the window (points
// from its top-left, after every layer's transform, cut by the layers'
// clips), its corner radius there, and how much of it shows (the opacity
// of the layers around it: a card fading in fades its blur too).
struct MaterialRegion {
    Material material = Material::regular;
    Rect frame;
    double cornerRadius = 0;
    bool continuousCorners = true;
    double opacity = 1;
    friend bool operator==(const MaterialRegion&, const MaterialRegion&) = default;
};

// The materials a list draws, back to front. A material under a turn or a
// skew is left out (the window server blurs upright rounded rectangles).
std::vector<MaterialRegion> materialRegions(const DisplayList& list);

// Operations `begin` to `end` of the last frame's list, moved unchanged into
// the next one from `to` on: the drawing of an element that did not change.
struct KeptRun {
    std::size_t begin = 0, end = 0;
    std::size_t to = 0;
};

// The region (a few rectangles) where two lists differ. With `kept`, the
// runs of `before` moved into `after` (their operations in `before` left
// moved-from) count as drawn alike wherever the layers around them are.
std::vector<Rect> damageBetween(const DisplayList& before, const DisplayList& after,
                                const std::vector<KeptRun>& kept = {});

class Element;

class Painter {
public:
    explicit Painter(DisplayList& list) : list_(list) {}
    // Paints into `list` (which takes a new serial), moving the operations
    // of every element that did not change since `last` was painted out of
    // `last` instead of painting it again. `paint`: ViewGraph::beginPaint's.
    Painter(DisplayList& list, DisplayList& last, std::uint64_t paint);

    // Takes `element`'s operations from the last frame's list when they
    // stand (the element and its subtree unchanged since, presented at the
    // same frame under the same transform); false when it must be painted.
    bool keep(Element& element);
    // Records that `element` drew the operations from `begin` to here,
    // under `transform`, for the next frame to keep.
    void drew(Element& element, std::size_t begin, const Transform& transform);
    // The runs `keep` moved, in the order of the new list.
    const std::vector<KeptRun>& kept() const { return kept_; }
    // How many elements were painted (not kept) into this list.
    std::size_t elementsPainted() const { return painted_; }
    // `owner`: the element drawing a kept layer (DrawOp::owner).
    void pushLayer(const LayerEffects& effects, const Rect& bounds, std::uint64_t owner = 0);
    void popLayer();
    void fill(const PathData& path, const Paint& paint, const Rect& paintRect, FillRule rule = FillRule::nonZero,
              bool antialias = true);
    // A material's tint over `path`, marked for the window server.
    void fillMaterial(const PathData& path, const Color& tint, const MaterialMark& mark);
    void stroke(const PathData& path, const Paint& paint, const Rect& paintRect, const StrokeStyle& style);
    void text(const TextRequest& request, const Rect& rect, const Color& color);
    // Draws `source` (the picture's pixels; absent: all of it) into `rect`.
    void image(const graphics::Image& raster, const Rect& rect, std::optional<Rect> source, ImageQuality quality);
    void image(std::shared_ptr<const graphics::DeferredImage> deferred, const Rect& rect, std::optional<Rect> source,
               ImageQuality quality);
    void canvas(const Rect& rect, CanvasDraw draw, std::uint64_t version);
    void symbol(const std::string& name, const Rect& box, const Font& font, const Color& color,
                std::optional<Color> secondary);
    // The transform from the enclosing layers.
    const Transform& transform() const { return transforms_.back(); }
    DisplayList& list() { return list_; }

private:
    DisplayList& list_;
    DisplayList* last_ = nullptr;
    std::uint64_t paint_ = 0;
    std::vector<KeptRun> kept_;
    std::size_t painted_ = 0;
    std::vector<Transform> transforms_{Transform{}};
    std::vector<std::size_t> pushed_;
};

}  // namespace tarnhollow::platform::views
