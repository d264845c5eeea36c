// Pictures of layers kept between frames (`keepsPicture()` in View.h): a
// layer's drawing with all its effects (a frosted pane's blurred art, its
// tint, its shadow) rendered once into a picture of its own at the target's
// pixel scale, then composited from it on every frame and every repaint
// while what the layer draws stays the same.
//
// A picture is kept by the layer's drawing operations (which hold its place,
// its size, its colours and the identity of the pictures it draws), the
// pixel scale and the whole pixels it covers: any change to any of these
// renders it again, and nothing else does. 96 MB of pixels at most, least
// recently used first out. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/DisplayList.h"

namespace tarnhollow::platform::views {

// Whole device pixels: `x`, `y` from the target's top-left corner.
struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

class KeptPictures {
public:
    explicit KeptPictures(std::size_t byteLimit = std::size_t{96} << 20) : byteLimit_(byteLimit) {}
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;

    // The one hosts use.
    static KeptPictures& shared();

    // The picture of the layer whose operations are `ops` (its content,
    // without its own opening and closing), covering `area` at `scale`.
    // On a miss `draw` paints the operations on a canvas over a clear
    // picture of `area`, in points, its origin where the target's is.
    graphics::Image picture(std::span<const DrawOp> ops, PixelArea area, double scale,
                            const std::function<void(graphics::Canvas&)>& draw);
    // Whether the picture of `ops` covering `area` at `scale` is kept.
    bool has(std::span<const DrawOp> ops, PixelArea area, double scale) const;
    // The picture of `ops` covering `area` at `scale`, when it is kept.
    std::optional<graphics::Image> find(std::span<const DrawOp> ops, PixelArea area, double scale) const;
    // Whether a picture of `ops` at `scale` is kept, covering any area.
    bool hasAny(std::span<const DrawOp> ops, double scale) const;
    // Keeps `picture` as the picture of `ops` covering `area` at `scale`
    // (drawn elsewhere, on a worker thread, say), as a miss would have.
    void keep(std::span<const DrawOp> ops, PixelArea area, double scale, graphics::Image picture);

    struct Stats {
        std::size_t renders = 0;  // misses
        std::size_t hits = 0;
        std::size_t entries = 0;
        std::size_t bytes = 0;
    };
    Stats stats() const;
    void clear();

private:
    struct Entry {
        std::vector<DrawOp> ops;
        PixelArea area;
        double scale = 1;
        graphics::Image picture;
        std::size_t bytes = 0;
        bool isPictureOf(std::span<const DrawOp> of, PixelArea at, double atScale) const {
            return scale == atScale && area == at && std::ranges::equal(of, ops);
        }
    };
    std::list<Entry> entries_;  // most recently used first
    std::size_t byteLimit_;
    std::size_t bytes_ = 0;
    std::size_t renders_ = 0;
    std::size_t hits_ = 0;
};

}  // namespace tarnhollow::platform::views
