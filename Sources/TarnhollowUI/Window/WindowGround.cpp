#include "TarnhollowUI/Window/WindowGround.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/WindowArt.h"

namespace tarnhollow::ui {

namespace g = platform::graphics;
using namespace platform::views;

namespace {

struct GroundKey {
    g::Size size;
    int shapes = 0;
    bool dark = false;
    double scale = 2;
    bool operator==(const GroundKey&) const = default;
};

// A picture being made on the shared pool, from the moment the layout asks
// for it: the layout goes on placing the panes while it is drawn, and the
// renderer, which draws it first, waits only for what is left. Let go, it
// waits for its making.
struct GroundPicture {
    std::shared_ptr<const g::DeferredImage> image;
    platform::dispatch::PoolTask maker;
    GroundPicture(const GroundPicture&) = delete;
    GroundPicture& operator=(const GroundPicture&) = delete;
    GroundPicture(std::shared_ptr<const g::DeferredImage> made)
        : image(std::move(made)), maker([image = image] { image->image(); }) {}
};

struct GroundPictures {
    std::list<std::pair<GroundKey, GroundPicture>> kept;  // least recently used first
    std::size_t renders = 0;
    // The last stretched picture: of the size, from the picture.
    std::optional<std::pair<GroundKey, std::shared_ptr<const g::DeferredImage>>> stretchedFrom;
    std::optional<GroundPicture> stretched;
};

GroundPictures& groundPictures() {
    static GroundPictures pictures;
    return pictures;
}

// The window's whole size in pixels, at 2x some 17 MB written: drawn in
// bands of rows side by side, each by a canvas of its own on a surface of
// its own around its rows, shifted by whole pixels (a fill and strokes
// come out the same wherever they are drawn by whole pixels), each band
// drawing only the strokes that reach it.
g::Image paintGround(const GroundKey& key) {
    // The ground's fill covers every pixel opaquely when the size lies on
    // whole pixels: its buffer need not be cleared first (17 MB at 2x).
    const auto [pixelWidth, pixelHeight] = g::Image::pixelsFor(key.size, key.scale);
    const bool covered = pixelWidth == key.size.width * key.scale && pixelHeight == key.size.height * key.scale;
    g::Image image = covered ? g::Image::createToCover(pixelWidth, pixelHeight, key.scale)
                             : g::Image::create(key.size, key.scale);
    if (image.isEmpty()) return image;
    const auto strokes = key.shapes > 0 ? WindowArt::strokes(key.size) : std::vector<WindowArt::Stroke>{};
    std::uint8_t* pixels = image.data();  // read once: it flushes the surface
    const int width = image.pixelWidth(), height = image.pixelHeight(), stride = image.stride();
    const int bands = std::clamp(height / 128, 1, 4);
    const auto whole = g::Rect::make(0, 0, key.size.width, key.size.height);
    platform::dispatch::concurrentPerform(static_cast<std::size_t>(bands), [&](std::size_t band) {
        const int top = height * static_cast<int>(band) / bands, bottom = height * static_cast<int>(band + 1) / bands;
        g::Image rows = g::Image::wrap(pixels + std::ptrdiff_t(top) * stride, width, bottom - top, stride, key.scale);
        if (rows.isEmpty()) return;
        g::Canvas canvas(rows);
        canvas.translate(0, -top / key.scale);
        canvas.fill(whole, g::Color::hex(WindowArt::ground(key.dark)));
        const auto reach = g::Rect::make(0, top / key.scale, key.size.width, (bottom - top) / key.scale);
        if (!strokes.empty()) WindowArt::paint(canvas, strokes, key.shapes / 100.0, reach);
    });
    image.markDirty();  // written through the bands' own surfaces
    return image;
}

// Whether a picture of `size` at `scale` lies on whole pixels, its ground
// opaque: every pixel of it is.
bool coversWholly(g::Size size, bool dark, double scale) {
    const auto [width, height] = g::Image::pixelsFor(size, scale);
    return width == size.width * scale && height == size.height * scale &&
           g::Color::hex(WindowArt::ground(dark)).alpha >= 1;
}

// `from` stretched to `key`'s size, each pixel the one of `from` its middle
// falls in (rows that fall in the same row of `from` copied whole), in bands
// of rows side by side as a ground is painted.
g::Image stretchGround(const g::DeferredImage& from, const GroundKey& key) {
    const auto [pixelWidth, pixelHeight] = g::Image::pixelsFor(key.size, key.scale);
    g::Image image = coversWholly(key.size, key.dark, key.scale) && from.opaque()
                         ? g::Image::createToCover(pixelWidth, pixelHeight, key.scale)
                         : g::Image::create(key.size, key.scale);
    const g::Image& source = from.image();
    if (image.isEmpty() || source.isEmpty()) return image;
    // Each read once: reading them flushes the surface.
    const std::uint8_t* sourcePixels = from.wrapped().data();
    std::uint8_t* pixels = image.data();
    const int width = image.pixelWidth(), height = image.pixelHeight(), stride = image.stride();
    const int sourceWidth = source.pixelWidth(), sourceHeight = source.pixelHeight(), sourceStride = source.stride();
    // The pixel of `of` pixels the middle of pixel `at` of `to` falls in.
    const auto nearest = [](int at, int to, int of) {
        return std::min(static_cast<int>((at + 0.5) * of / to), of - 1);
    };
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = nearest(x, width, sourceWidth);
    const int bands = std::clamp(height / 128, 1, 4);
    platform::dispatch::concurrentPerform(static_cast<std::size_t>(bands), [&](std::size_t band) {
        const int top = height * static_cast<int>(band) / bands, bottom = height * static_cast<int>(band + 1) / bands;
        int last = -1;
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::ptrdiff_t(y) * stride);
            const int sourceY = nearest(y, height, sourceHeight);
            if (sourceY == last) {
                std::memcpy(row, pixels + std::ptrdiff_t(y - 1) * stride, static_cast<std::size_t>(width) * 4);
                continue;
            }
            last = sourceY;
            const auto* in =
                reinterpret_cast<const std::uint32_t*>(sourcePixels + std::ptrdiff_t(sourceY) * sourceStride);
            for (int x = 0; x < width; ++x) row[x] = in[columns[static_cast<std::size_t>(x)]];
        }
    });
    image.markDirty();  // written behind the surface's back
    return image;
}

}  // namespace

std::shared_ptr<const g::DeferredImage> WindowGround::stretchedPicture(g::Size size, int shapes, bool dark,
                                                                       double scale) {
    auto& pictures = groundPictures();
    std::shared_ptr<const g::DeferredImage> from;
    for (auto it = pictures.kept.rbegin(); it != pictures.kept.rend() && !from; ++it) {
        const auto& key = it->first;
        if (key.shapes == shapes && key.dark == dark && key.scale == scale) from = it->second.image;
    }
    const GroundKey key{size, shapes, dark, scale};
    if (!from || from->size() == size) return picture(size, shapes, dark, scale);
    if (pictures.stretchedFrom && pictures.stretchedFrom->first == key && pictures.stretchedFrom->second == from)
        return pictures.stretched->image;
    const auto [width, height] = g::Image::pixelsFor(size, scale);
    pictures.stretchedFrom.emplace(key, from);
    pictures.stretched.reset();  // waits for the one before
    pictures.stretched.emplace(std::make_shared<const g::DeferredImage>(
        width, height, scale, [from, key] { return stretchGround(*from, key); },
        coversWholly(size, dark, scale) && from->opaque()));
    return pictures.stretched->image;
}

std::shared_ptr<const g::DeferredImage> WindowGround::picture(g::Size size, int shapes, bool dark, double scale) {
    auto& pictures = groundPictures();
    // A resize's last stretched picture is not shown again.
    pictures.stretched.reset();
    pictures.stretchedFrom.reset();
    const GroundKey key{size, shapes, dark, scale};
    for (auto it = pictures.kept.begin(); it != pictures.kept.end(); ++it) {
        if (it->first == key) {
            pictures.kept.splice(pictures.kept.end(), pictures.kept, it);
            return pictures.kept.back().second.image;
        }
    }
    ++pictures.renders;
    const auto [width, height] = g::Image::pixelsFor(size, scale);
    // Its opaque fill covers every pixel when the size lies on whole pixels,
    // and strokes drawn over opaque pixels leave them opaque.
    const bool opaque = coversWholly(size, dark, scale);
    pictures.kept.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                               std::forward_as_tuple(std::make_shared<const g::DeferredImage>(
                                   width, height, scale, [key] { return paintGround(key); }, opaque)));
    if (pictures.kept.size() > 2) pictures.kept.pop_front();
    return pictures.kept.back().second.image;
}

std::size_t WindowGround::pictureRenders() { return groundPictures().renders; }

void WindowGround::dropOlderPictures() {
    auto& kept = groundPictures().kept;
    while (kept.size() > 1) kept.pop_front();
}

View WindowGround::body() const {
    const int strength = shapes;
    const bool darkGround = dark;
    const bool stretched = resizing;
    const double scale = environment().displayScale;
    return GeometryReader([strength, darkGround, stretched, scale](const GeometryProxy& proxy) -> View {
               const auto size = proxy.size;
               if (!(size.width >= 1 && size.height >= 1)) return EmptyView();
               const g::Size points{size.width, size.height};
               return RasterImage(stretched ? stretchedPicture(points, strength, darkGround, scale)
                                            : picture(points, strength, darkGround, scale))
                   .resizable();
           })
        .allowsHitTesting(false)
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
