#pragma once
// An immediate-mode canvas over an Image, in points: the image's scale maps
// points to pixels, so drawing code never sees the scale. Shapes are filled
// and stroked with a Paint; the state (transform, clip) is saved and restored
// in pairs; layers group drawing so that it is composited as one picture,
// with opacity, a blend mode, effects (blur, brightness, saturation, a shadow
// cast from the layer's alpha) and an optional mask.
//
// One canvas is used from one thread. Its target must outlive it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Paint.h"
#include "Platform/Graphics/Path.h"

typedef struct _cairo cairo_t;

namespace tarnhollow::platform::graphics {

class TextLayout;

struct Shadow {
    Color color = Color::black(0.33);
    double radius = 0;  // twice the standard deviation of the Gaussian
    Point offset;
    // The shape casting it, in the coordinates the layer began in (filled by
    // the non-zero rule). Without one, the layer's alpha casts the shadow and
    // it is blurred afresh each time; with one it is taken from the shared
    // ShadowCache, blurred once while the shape, radius and colour stay.
    std::optional<Path> caster;
    // The layer's content covers the caster with opaque pixels: the shadow
    // is left undrawn where it lies wholly under the caster.
    bool covered = false;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class EdgeMode {
    transparent,  // beyond the layer's bounds is clear; the blur fades out at them
    clamp,        // beyond the bounds repeats the edge pixels; the result stays inside them
};

struct LayerEffects {
    double opacity = 1;
    BlendMode blendMode = BlendMode::normal;
    // Gaussian blur; radius is twice the standard deviation, in points.
    double blurRadius = 0;
    EdgeMode blurEdges = EdgeMode::transparent;
    // Where the layer's content lies, in the current coordinates. Clamped
    // blurs repeat its edges (and need it); with it the layer also keeps no
    // pixels beyond the reach of its effects, which makes large canvases
    // cheap: drawing farther out than that is cut.
    std::optional<Rect> bounds;
    double brightness = 0;  // added to each channel (−1…1)
    double saturation = 1;  // 0 is grey, 1 unchanged
    std::optional<Shadow> shadow;

    friend bool operator==(const LayerEffects&, const LayerEffects&) = default;
};

enum class Interpolation { none, low, medium, high };

class Canvas {
public:
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    double scale() const;
    Size size() const;  // of the target, in points
    Image& target();

    void save();
    void restore();
    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    // Points to points, without the pixel scale.
    AffineTransform transform() const;
    // Points to the target's pixels, exactly as the canvas holds it: set
    // back, it gives the same drawing to the last bit.
    AffineTransform deviceTransform() const;
    void setDeviceTransform(const AffineTransform& t);

    // Narrows the clip; without antialiasing its edges snap to whole pixels.
    void clip(const Path& path, FillRule rule = FillRule::nonZero, bool antialiased = true);
    void clip(const Rect& rect, bool antialiased = true);
    // A rectangle the clip lies within, in points under the current
    // transform: nothing drawn outside it shows.
    Rect clipBounds() const;

    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::nonZero, bool antialiased = true);
    void fill(const Rect& rect, const Paint& paint);
    // Centred on the outline.
    void stroke(const Path& path, const Paint& paint, const StrokeStyle& style, bool antialiased = true);
    // Entirely inside the outline (a border).
    void strokeInside(const Path& path, const Paint& paint, const StrokeStyle& style);
    // Every pixel the clip allows, replaced (not blended).
    void clear(const Color& color = Color::clear());

    // Layers: everything drawn between begin and end becomes one picture,
    // then composited with the effects. `beginMask` switches from drawing the
    // content to drawing its mask, whose alpha the content is multiplied by.
    // A blur or shadow takes the content from beyond the clip as far as it
    // reaches; the clip applies to the composited result.
    void beginLayer(const LayerEffects& effects = {});
    void beginMask();
    void endLayer();
    int layerDepth() const;

    // What a layer with no effect but `shadow` casts, drawn straight onto
    // the target: the shadow of its caster from the shared ShadowCache, cut
    // where such a layer with `bounds` would cut it. Drawing the layer's
    // content afterwards, each part composited normally, gives the picture
    // the layer would, without a group of its own. False, drawing nothing,
    // for a shadow without a caster or one the cache does not keep.
    bool drawShadow(const Shadow& shadow, std::optional<Rect> bounds = std::nullopt);

    // `source` in the image's own pixels (a crop); the destination in points.
    void drawImage(const Image& image, const Rect& destination, Interpolation interpolation = Interpolation::high,
                   std::optional<Rect> source = std::nullopt, double opacity = 1);
    void drawText(const TextLayout& layout, Point origin, std::optional<Color> color = std::nullopt);
    // The image's pixels composited one to one over the target's, its
    // top-left pixel at the target's pixel (x, y), whatever the transform;
    // within the clip. With `part` (the image's own pixels), only that part.
    void drawPixels(const Image& image, int x, int y);
    struct PixelPart {
        int x = 0, y = 0, width = 0, height = 0;
    };
    void drawPixels(const Image& image, int x, int y, PixelPart part);
    // Runs body(0) … body(count - 1), side by side where it can, and
    // returns once every one has run.
    using InParallel = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;
    // The same part, composited straight into the target's pixels in up to
    // `bands` bands of rows run by `inParallel`, the same pixels drawPixels
    // gives: only when the canvas draws into its target itself (no layer
    // open) and its clip is one rectangle of whole pixels, which the caller
    // knows leaves the part as it is or cuts it by whole pixels; false,
    // drawing nothing, otherwise.
    bool blendPixels(const Image& image, int x, int y, PixelPart part, int bands, const InParallel& inParallel);
    // The clip in the target's pixels, when the canvas draws into its target
    // itself (no layer open) and the clip is one rectangle of whole pixels:
    // a clip to whole pixels within it then cuts drawings by whole pixels
    // and nothing else.
    std::optional<PixelPart> wholePixelClip() const;

    // The underlying context, for Graphics' own drawing (text, symbols).
    cairo_t* native();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Where a path, filled under a canvas's transform of the moment, covers the
// target's pixels wholly: whole pixels that no edge of its outline (as
// flattened for filling) passes through or touches, inside it. A clip to
// the path leaves drawing there as it is, so drawing that stays within
// such pixels can skip the clip, which costs more than anything else in
// filling a small shape under it.
class PixelCover {
public:
    PixelCover(Canvas& canvas, const Path& path, FillRule rule = FillRule::nonZero);
    // Whether every pixel `area` (in points under the canvas's current
    // transform) touches, rounded out to whole pixels, is covered wholly.
    bool covers(const Canvas& canvas, const Rect& area) const;

private:
    struct Segment {
        Point from, to;
        double left, top, right, bottom;  // its bounding box, for a cheap miss
    };
    std::vector<Segment> edges_;  // in the target's pixels
    Rect bounds_;
    FillRule rule_;
};

// Renders a picture of `size` points at `scale` by running `draw` on a canvas.
Image render(Size size, double scale, const std::function<void(Canvas&)>& draw);

}  // namespace tarnhollow::platform::graphics
