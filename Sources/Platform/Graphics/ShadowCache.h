#pragma once
// Shadows cast by a known shape, blurred once and kept. A wide Gaussian
// shadow under a large pane costs far more than the pane itself, and a window
// redraws its panes on every frame of an animation or a scroll while their
// shapes stay put: keyed by the shape in pixels (relative to whole-pixel
// placement, so moving it by whole pixels reuses it), the deviation and the
// colour, an unchanged shadow is blurred once. A shape longer or taller
// than another only along a straight stretch (a pane resized) casts the same
// shadow with more of the same columns or rows in the middle: its reduced
// picture is cut down to a few of them before the blur and the result is
// drawn stretched back, so one blur serves every size, giving the bytes a
// blur of the whole would. Shadows cast from a layer's
// alpha are kept the same way, by the alpha values themselves. Entries are
// dropped least recently used first past a byte limit. Safe to use from
// several threads.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"

typedef struct _cairo cairo_t;

namespace tarnhollow::platform::graphics {

class ShadowCache {
public:
    // A blurred shadow, `factor` times smaller than it shows: draw `image`
    // scaled up by the factor with its top-left pixel at (x, y), in the
    // pixels the caster's path was given in.
    struct Placed {
        Image image;
        int x = 0;
        int y = 0;
        int factor = 1;
        // A rectangle of the image (in its own pixels, empty when it has
        // none) drawn as one premultiplied pixel, `solidPixel`, however it
        // is filtered: the even inside of a wide caster's shadow, which a
        // plain fill draws faster than a filter reads it.
        PixelRect solid;
        std::uint32_t solidPixel = 0;
        // `solidPixel` as a 1×1 image, made once with the shadow and shared
        // by its copies (nobody draws into it), so a paint makes no surface.
        Image solidImage;
        // Drawn stretched (at factor 1 only): the image's column `splitX`
        // repeated `stretchX` more times there, the columns after it moved
        // right by as many; its row `splitY` likewise. `solid` is in the
        // stretched picture's pixels.
        int splitX = 0, stretchX = 0;
        int splitY = 0, stretchY = 0;
        // Drawn at factor 1: the part of the picture wholly inside the caster
        // as placed (with the shadow's offset), and the part its drawer
        // leaves undrawn (content it knows covers it opaquely), both in the
        // stretched picture's pixels; empty when none.
        PixelRect covered;
        PixelRect hidden;
        int width() const { return image.pixelWidth() + stretchX; }
        int height() const { return image.pixelHeight() + stretchY; }
        // Draws it at the context's device pixels (its matrix ignored) with
        // the context's operator and clip.
        void paint(cairo_t* cr) const;
    };
    struct Stats {
        std::size_t renders = 0;  // shadows blurred (cache misses)
        std::size_t hits = 0;
        std::size_t entries = 0;
        std::size_t bytes = 0;
    };

    // Without `stretches`, every size of a shape is blurred whole (to check
    // that stretching gives the same bytes).
    explicit ShadowCache(std::size_t byteLimit = 48u << 20, bool stretches = true);
    ShadowCache(const ShadowCache&) = delete;
    ShadowCache& operator=(const ShadowCache&) = delete;

    // The one canvases use.
    static ShadowCache& shared();

    // The shadow of `caster` (in pixels) filled with `color` and blurred by a
    // Gaussian of deviation `sigma` pixels. Nothing for an empty or
    // unbounded caster, a clear colour, or a shadow too large to keep.
    std::optional<Placed> shadow(const Path& caster, const Color& color, double sigma);

    // The shadow `shadowFrom(pixels, color, sigma, region)` casts, where
    // `shape` holds every pixel of `pixels` that is not clear and lies in
    // `region`. Kept by the alpha values inside `shape` (and the region's
    // place around it): a layer whose pixels stay the same, drawn again,
    // casts its shadow once. Made afresh, and not kept, past the size limit.
    ReducedImage shadowFromAlpha(const Image& pixels, PixelRect shape, const Color& color, double sigma,
                                 PixelRect region);

    Stats stats() const;
    void clear();
    // Drops entries at once if the cache holds more than the new limit.
    void setByteLimit(std::size_t bytes);

private:
    // A shape seen casting an entry's shadow, and how that shadow is drawn
    // for it (relative to the shape's placement).
    struct Alias {
        std::size_t hash;
        Path shape;
        Placed placed;
    };
    struct Entry {
        std::size_t hash = 0;
        bool fromAlpha = false;
        // Cast by shapes: the reduced picture of the shape, cut down to a
        // few of its repeated columns and rows, its size, and the size of
        // the shadow drawn from it before stretching; the shapes seen
        // casting it, most recent last.
        std::vector<std::uint8_t> raster;
        int rasterWidth = 0, rasterHeight = 0, fullWidth = 0, fullHeight = 0, factor = 1;
        int cutAtX = 0, cutAtY = 0;  // the cut column and row (part of the key)
        std::vector<Alias> aliases;
        // Cast from alpha: the alpha values inside the shape's rectangle,
        // row by row, and the region relative to that rectangle.
        std::vector<std::uint8_t> alpha;
        PixelRect alphaShape, alphaRegion;
        Color color;
        double sigma = 0;
        // Relative to the shape's placement; cast by shapes, unstretched,
        // with the split where it may be stretched (−1 where it may not).
        Placed placed;
        std::size_t bytes = 0;
    };
    using List = std::list<Entry>;
    // A shape's reduced picture cut down for the blur, and what its blurred
    // shadow is kept by.
    struct CutShape;

    // The shadow drawn before for this very shape (placed at the origin).
    std::optional<Placed> seenCasting(const Path& shape, std::size_t shapeHash, const Color& color, double sigma);
    // A kept blur of the same cut-down picture, stretched for the shape,
    // which is then known to cast it.
    std::optional<Placed> reusedBlur(const CutShape& cut, std::size_t shapeHash, const Path& shape);
    // Keeps a blur made afresh (`placed`, unstretched), known to be cast by
    // the shape of `drawn`, unless another thread kept it meanwhile.
    void keepBlurred(CutShape cut, const Placed& placed, Alias drawn);
    void rememberLocked(List::iterator entry, Alias alias);
    void trimLocked();
    void forgetLocked(List::iterator entry);

    mutable std::mutex mutex_;
    std::size_t limit_;
    bool stretches_;
    std::size_t bytes_ = 0;
    std::size_t renders_ = 0;
    std::size_t hits_ = 0;
    List lru_;  // most recently used first
    std::unordered_multimap<std::size_t, List::iterator> index_;   // by what was blurred
    std::unordered_multimap<std::size_t, List::iterator> shapes_;  // by the shapes seen casting it
};

}  // namespace tarnhollow::platform::graphics
