#include "TarnhollowUI/Window/WindowGround.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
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

}  // namespace

std::shared_ptr<const g::DeferredImage> WindowGround::picture(g::Size size, int shapes, bool dark, double scale) {
    auto& pictures = groundPictures();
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
    const bool opaque = width == size.width * scale && height == size.height * scale &&
                        g::Color::hex(WindowArt::ground(dark)).alpha >= 1;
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
    const double scale = environment().displayScale;
    return GeometryReader([strength, darkGround, scale](const GeometryProxy& proxy) -> View {
               const auto size = proxy.size;
               if (!(size.width >= 1 && size.height >= 1)) return EmptyView();
               return RasterImage(picture({size.width, size.height}, strength, darkGround, scale)).resizable();
           })
        .allowsHitTesting(false)
        .accessibilityHidden();
}

}  // namespace tarnhollow::ui
