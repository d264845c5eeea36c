// How one window is drawn: its pixels and drop shadow for an own window; for
// a simulated app's, a title bar with the app's name and title, its frame
// and body in a colour of the app's own and its cast shadow, each drawn once
// into a kept picture (shadows by size, frame templates by colour, captions
// by text) and copied from it; the browsers' windows; and the plans that
// copy a window from those pictures without a canvas, painted strip by
// strip.
#include "DesktopSim/Compositor.h"
#include "DesktopSim/CompositorParts.h"

#include "DesktopSim/BrowserPicture.h"

#include <array>
#include <cmath>
#include <cstring>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/PixelPainter.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

using namespace compositorparts;

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Path;

// A light colour of the app's own, the same every time: a hue from its name.
Color appColor(const std::string& key) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    double hue = double(hash % 360) / 60;
    double x = 1 - std::abs(std::fmod(hue, 2) - 1);
    double r = 0, g = 0, b = 0;
    switch (int(hue)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    // Pastel: mostly white, a little of the hue.
    return Color::rgb(0.78 + 0.2 * r, 0.78 + 0.2 * g, 0.78 + 0.2 * b);
}

// A material the desktop draws for a window without pixels of its own:
// panels round its corners.
Path shapeOf(const desktop::WindowStyle& style, const graphics::Rect& frame) {
    return style.kind == desktop::WindowKind::panel ? Path::roundedRect(frame, 14, graphics::CornerStyle::continuous)
                                                    : Path::rect(frame);
}

// A rectangle in points (measured from `origin`) as the whole pixels it
// covers at the scale; callers keep to rectangles on whole pixels.
graphics::PixelRect pixelsOf(const graphics::Rect& r, double scale, graphics::Point origin = {}) {
    return graphics::PixelRect{int(std::lround((r.minX() - origin.x) * scale)),
                               int(std::lround((r.minY() - origin.y) * scale)), int(std::lround(r.width * scale)),
                               int(std::lround(r.height * scale))};
}

// Whether a simulated window's frame is large enough to be sliced from its
// template; smaller ones are drawn whole.
bool sliceable(const graphics::Rect& frame) {
    return frame.width >= 2 * cornerRadius + 2 && frame.height >= titleBarHeight + cornerRadius + 2;
}

graphics::Rect atOrigin(graphics::Point origin, graphics::Size size) {
    return graphics::Rect::make(origin.x, origin.y, size.width, size.height);
}

// The parts of a simulated window's cast shadow picture (of a window of
// `size`) worth drawing: the four strips outside the frame and the four
// corners inside it, which the rounded body leaves open. Elsewhere (under the
// opaque body, where it is cut out) drawing it would change no pixel.
std::array<graphics::Rect, 8> shadowStrips(graphics::Size size) {
    const double m = shadowMargin, r = cornerRadius, w = size.width, h = size.height;
    return {
        graphics::Rect::make(0, 0, w + 2 * m, m),          // above, with the outer corners
        graphics::Rect::make(0, m + h, w + 2 * m, m),      // below
        graphics::Rect::make(0, m, m, h),                  // left
        graphics::Rect::make(m + w, m, m, h),              // right
        graphics::Rect::make(m, m, r, r),                  // the frame's own corners
        graphics::Rect::make(m + w - r, m, r, r),          //
        graphics::Rect::make(m, m + h - r, r, r),          //
        graphics::Rect::make(m + w - r, m + h - r, r, r),  //
    };
}

// A simulated window's frame sliced from its template (of `size`, in
// points): `piece(from, to)` for each corner and edge (edges stretched along
// their length, which changes nothing, as they are alike all along), and
// once with an empty `from` for the solid middle.
template <typename Piece>
void forEachFramePiece(const graphics::Rect& frame, graphics::Size size, Piece&& piece) {
    const double r = cornerRadius, top = titleBarHeight, tw = size.width, th = size.height;
    const double x = frame.minX(), y = frame.minY(), w = frame.width, h = frame.height;
    const double cols[] = {0, r, tw - r, tw};          // template columns: left, middle, right
    const double rows[] = {0, top, th - r, th};        // template rows: title bar, middle, bottom
    const double xs[] = {x, x + r, x + w - r, x + w};  // where they go
    const double ys[] = {y, y + top, y + h - r, y + h};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            graphics::Rect to = graphics::Rect::make(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            if (to.isEmpty()) continue;
            if (row == 1 && col == 1) {
                piece(graphics::Rect{}, to);
                continue;
            }
            piece(graphics::Rect::make(cols[col], rows[row], cols[col + 1] - cols[col], rows[row + 1] - rows[row]), to);
        }
    }
}

// Each line's colour of a piece of a picture, lines along x (`acrossX`)
// or along y; none when a line is not alike all along.
std::optional<std::vector<std::uint32_t>> lineColors(const graphics::Image& picture, const graphics::PixelRect& from,
                                                     bool acrossX) {
    if (from.x < 0 || from.y < 0 || from.x + from.width > picture.pixelWidth() ||
        from.y + from.height > picture.pixelHeight()) {
        return std::nullopt;
    }
    const std::uint8_t* const pixels = picture.data();
    const std::size_t stride = std::size_t(picture.stride());
    auto at = [&](int x, int y) {
        std::uint32_t pixel;
        std::memcpy(&pixel, pixels + std::size_t(y) * stride + std::size_t(x) * 4, 4);
        return pixel;
    };
    // Each line's colour.
    const int lines = acrossX ? from.height : from.width, length = acrossX ? from.width : from.height;
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const std::uint32_t first = acrossX ? at(from.x, from.y + i) : at(from.x + i, from.y);
        for (int j = 1; j < length; ++j) {
            if ((acrossX ? at(from.x + j, from.y + i) : at(from.x + i, from.y + j)) != first) return std::nullopt;
        }
        colors[std::size_t(i)] = first;
    }
    return colors;
}

// The same piece stretched over `to` along one direction only, each of
// its lines across alike all along (a frame's edge): copied as one fill of
// each line's colour, with lines of one colour together, which draws the
// same pixels at the cost of filling them. False, drawing nothing, when a
// line is not alike all along. `colorsOf(acrossX)` gives the lines'
// colours (`lineColors`, kept by the caller).
template <typename Colors, typename Fill>
bool copyStretched(const graphics::PixelRect& from, const graphics::PixelRect& to, Colors&& colorsOf, Fill&& fill) {
    const bool acrossX = from.width != to.width && from.height == to.height;
    const bool acrossY = from.height != to.height && from.width == to.width;
    if (!acrossX && !acrossY) return false;
    if (to.width <= 0 || to.height <= 0) return true;
    const std::optional<std::vector<std::uint32_t>>& found = colorsOf(acrossX);
    if (!found) return false;
    const std::vector<std::uint32_t>& colors = *found;
    const int lines = int(colors.size());
    for (int i = 0; i < lines;) {
        int end = i + 1;
        while (end < lines && colors[std::size_t(end)] == colors[std::size_t(i)]) ++end;
        fill(acrossX ? graphics::PixelRect{to.x, to.y + i, to.width, end - i}
                     : graphics::PixelRect{to.x + i, to.y, end - i, to.height},
             colors[std::size_t(i)]);
        i = end;
    }
    return true;
}

// A title's picture centred in the bar, on whole pixels.
graphics::Point titleOrigin(const graphics::Rect& frame, graphics::Size title, double scale) {
    return {std::round((frame.midX() - title.width / 2) * scale) / scale,
            std::round((frame.minY() + titleBarHeight / 2 - title.height / 2) * scale) / scale};
}

graphics::TextStyle titleStyle() {
    graphics::TextStyle style;
    style.font = graphics::Font::system(13, graphics::Weight::semibold);
    style.color = Color::hex(0x3C3C3C);
    style.lineLimit = 1;
    return style;
}

}  // namespace

const Compositor::CastShadow& Compositor::shadowFor(graphics::Size size, double scale) {
    auto key = std::make_tuple(size.width, size.height, scale);
    if (auto found = shadows_.find(key); found != shadows_.end()) return found->second;
    graphics::Rect body = graphics::Rect::make(shadowMargin, shadowMargin, size.width, size.height);
    Path outline = Path::roundedRect(body, cornerRadius, graphics::CornerStyle::circular);
    graphics::Image shadow =
        graphics::render({size.width + 2 * shadowMargin, size.height + 2 * shadowMargin}, scale, [&](Canvas& c) {
            c.beginLayer({.shadow = graphics::Shadow{Color::black(0.35), shadowRadius, {0, shadowDrop}}});
            c.fill(outline, Color::black());
            c.endLayer();
            c.beginLayer({.blendMode = graphics::BlendMode::destinationOut});
            c.fill(outline, Color::black());
            c.endLayer();
        });
    graphics::Rect inked;
    if (auto bounds = graphics::alphaBounds(shadow)) {
        inked =
            graphics::Rect::make(bounds->x / scale, bounds->y / scale, bounds->width / scale, bounds->height / scale);
    }
    std::optional<graphics::AlphaMask> mask = graphics::AlphaMask::ofBlack(shadow);
    return shadows_.emplace(key, CastShadow{std::move(shadow), inked, std::move(mask)}).first->second;
}

bool Compositor::drawsAlone(const Look& window, double scale) {
    const desktop::WindowStyle& style = window.style;
    if (style.kind == desktop::WindowKind::menu || style.kind == desktop::WindowKind::statusItem) return false;
    if (style.material != desktop::Material::none || !window.materials.empty() || window.browser) return false;
    // A translucent simulated window is composited as a layer of its own.
    if (window.simulated && window.content == 0 && window.alpha < 1) return false;
    // Between pixels, where a picture's nearest pixel is a tie, cairo breaks
    // the tie by where the drawing is cut: such windows are drawn whole.
    const graphics::Rect& frame = window.bounds;
    return std::ranges::all_of(std::array{frame.minX(), frame.minY(), frame.width, frame.height, shadowMargin},
                               [&](double points) { return onWholePixels(points, scale); });
}

Compositor::Prepared Compositor::prepare(const Look& window, double scale) {
    Prepared prepared;
    const desktop::WindowStyle& style = window.style;
    if (style.kind == desktop::WindowKind::menu || style.kind == desktop::WindowKind::statusItem) return prepared;
    if (auto content = contents_.find(window.number); content != contents_.end()) {
        prepared.content = &content->second.image;
        if (style.hasShadow) prepared.ownShadow = &ownShadowFor(window, content->second.image, scale);
        return prepared;
    }
    if (style.material != desktop::Material::none || !window.simulated || window.browser) return prepared;
    prepared.shadow = &shadowFor(window.bounds.size(), scale);
    // Composing everything the slow way keeps to the shadow's picture.
    prepared.shadowFromMask = skipsHidden_ && prepared.shadow->mask.has_value();
    prepared.frame = &frameTemplate(appColor(window.bundleID), scale);
    prepared.buttons = &buttons(scale);
    prepared.title = &caption(window.title.empty() ? window.appName : window.appName + " — " + window.title,
                              std::max(0.0, window.bounds.width - 2 * 80), scale);
    return prepared;
}

void Compositor::drawWindow(Canvas& canvas, const Look& window, const Prepared& prepared) {
    graphics::Rect frame = window.bounds;
    double alpha = std::clamp(window.alpha, 0.0, 1.0);
    if (alpha <= 0 || frame.isEmpty()) return;

    const desktop::WindowStyle& windowStyle = window.style;
    if (windowStyle.kind == desktop::WindowKind::menu) {
        if (window.menu) drawMenu(canvas, window, *window.menu);
        return;
    }
    if (window.dialog) {
        drawDialog(canvas, window, *window.dialog);
        return;
    }
    if (windowStyle.kind == desktop::WindowKind::statusItem) {
        drawStatusItem(canvas, window);
        return;
    }
    const bool hasMaterial = windowStyle.material != desktop::Material::none;
    // What lies behind is read before the window casts its own shadow on it.
    if (prepared.content && prepared.behind) blurBehind(canvas, window, *prepared.behind);
    if (prepared.ownShadow) {
        canvas.drawImage(prepared.ownShadow->image, frame.insetBy(-shadowMargin, -shadowMargin),
                         graphics::Interpolation::none, std::nullopt, alpha);
    }
    if (prepared.content) {
        if (prepared.behind) drawBehind(canvas, window, *prepared.behind, alpha);
        canvas.drawImage(*prepared.content, frame, graphics::Interpolation::medium, std::nullopt, alpha);
        return;
    }
    if (hasMaterial) drawMaterial(canvas, frame, shapeOf(windowStyle, frame), windowStyle.material, alpha);
    if (hasMaterial) return;
    if (!window.simulated) {
        // A process's own window with nothing drawn yet: its backdrops and
        // covers are borderless and black.
        canvas.fill(frame, Color::black(alpha));
        return;
    }

    if (window.browser) {
        // The shadow is cast by the window's outline, not by what the layer
        // holds: parts of the window hidden by others are left out of it.
        // Opaque, the window needs no layer: the shadow goes straight on,
        // then the window over it. Its lines of text are the same frame
        // after frame (titles, addresses): laid out once.
        const graphics::Shadow shadow{Color::black(0.35), 24, {0, 8}, Path::roundedRect(frame, 10)};
        const BrowserTextLayout layOut = [this](const std::string& content, const graphics::TextStyle& style,
                                                double width) { return text(content, style, width); };
        if (alpha >= 1 && canvas.drawShadow(shadow, frame)) {
            drawBrowserWindow(canvas, frame, *window.browser, layOut);
            return;
        }
        canvas.beginLayer({.opacity = alpha, .bounds = frame, .shadow = shadow});
        drawBrowserWindow(canvas, frame, *window.browser, layOut);
        canvas.endLayer();
        return;
    }

    // A translucent window is composited as one picture; an opaque one needs
    // no layer of its own.
    bool layered = alpha < 1;
    if (layered) canvas.beginLayer({.opacity = alpha, .bounds = frame.insetBy(-shadowMargin, -shadowMargin)});
    const CastShadow& cast = *prepared.shadow;
    const double k = canvas.scale();
    for (graphics::Rect strip : shadowStrips(frame.size())) {
        strip = strip.intersection(cast.inked);
        if (strip.isEmpty()) continue;
        canvas.drawImage(cast.image, strip.offsetBy(frame.minX() - shadowMargin, frame.minY() - shadowMargin),
                         graphics::Interpolation::none,
                         graphics::Rect::make(strip.minX() * k, strip.minY() * k, strip.width * k, strip.height * k));
    }
    drawFrameOf(canvas, frame, appColor(window.bundleID), *prepared.frame);
    canvas.drawImage(*prepared.buttons,
                     graphics::Rect::make(frame.minX(), frame.minY(), prepared.buttons->size().width,
                                          prepared.buttons->size().height),
                     graphics::Interpolation::none);
    const graphics::Image& title = *prepared.title;
    canvas.drawImage(title, atOrigin(titleOrigin(frame, title.size(), k), title.size()), graphics::Interpolation::none);
    if (layered) canvas.endLayer();
}

bool Compositor::copiesWhole(const Look& window, double scale) {
    return window.simulated && window.content == 0 && window.style.kind == desktop::WindowKind::window &&
           sliceable(window.bounds) && drawsAlone(window, scale);
}

void Compositor::planCopy(const Look& window, const Prepared& prepared, double scale, graphics::Point origin,
                          EdgeLines& edges, std::vector<CopyStep>& steps) {
    using Kind = CopyStep::Kind;
    // Pieces of a picture (in its points) and where they go (desktop points).
    auto within = [&](const graphics::Rect& r) { return pixelsOf(r, scale); };
    auto onto = [&](const graphics::Rect& r) { return pixelsOf(r, scale, origin); };
    const graphics::Rect frame = window.bounds;
    const CastShadow& cast = *prepared.shadow;
    for (graphics::Rect strip : shadowStrips(frame.size())) {
        strip = strip.intersection(cast.inked);
        if (strip.isEmpty()) continue;
        const graphics::PixelRect to = onto(strip.offsetBy(frame.minX() - shadowMargin, frame.minY() - shadowMargin));
        if (prepared.shadowFromMask) {
            steps.push_back({.kind = Kind::shade, .mask = &*cast.mask, .from = within(strip), .to = to});
        } else {
            steps.push_back({.kind = Kind::draw, .image = &cast.image, .from = within(strip), .to = to});
        }
    }
    const Color body = appColor(window.bundleID);
    forEachFramePiece(frame, prepared.frame->size(), [&](const graphics::Rect& from, const graphics::Rect& to) {
        if (from.isEmpty()) {
            steps.push_back({.kind = Kind::fill, .to = onto(to), .color = body});
        } else if (!copyStretched(within(from), onto(to),
                                  [&](bool acrossX) -> const std::optional<std::vector<std::uint32_t>>& {
                                      const graphics::PixelRect piece = within(from);
                                      const auto key = std::make_tuple(prepared.frame, piece.x, piece.y, piece.width,
                                                                       piece.height, acrossX);
                                      auto found = edges.find(key);
                                      if (found == edges.end()) {
                                          found = edges.emplace(key, lineColors(*prepared.frame, piece, acrossX)).first;
                                      }
                                      return found->second;
                                  },
                                  [&](const graphics::PixelRect& lines, std::uint32_t pixel) {
                                      steps.push_back({.kind = Kind::fillPixel, .to = lines, .pixel = pixel});
                                  })) {
            steps.push_back({.kind = Kind::draw, .image = prepared.frame, .from = within(from), .to = onto(to)});
        }
    });
    const graphics::Image& buttons = *prepared.buttons;
    steps.push_back({.kind = Kind::draw,
                     .image = &buttons,
                     .from = within(atOrigin({0, 0}, buttons.size())),
                     .to = onto(atOrigin(frame.origin(), buttons.size()))});
    const graphics::Image& title = *prepared.title;
    steps.push_back({.kind = Kind::draw,
                     .image = &title,
                     .from = within(atOrigin({0, 0}, title.size())),
                     .to = onto(atOrigin(titleOrigin(frame, title.size(), scale), title.size()))});
}

bool Compositor::copiesOwn(const Look& window, const Prepared& prepared, double scale, bool reduceTransparency) {
    const desktop::WindowStyle& style = window.style;
    if (!prepared.content || window.alpha < 1 || window.dialog || style.kind == desktop::WindowKind::menu ||
        style.kind == desktop::WindowKind::statusItem) {
        return false;
    }
    const graphics::Rect& frame = window.bounds;
    if (frame.isEmpty() || !std::ranges::all_of(std::array{frame.minX(), frame.minY(), frame.width, frame.height,
                                                           shadowMargin},
                                                [&](double points) { return onWholePixels(points, scale); })) {
        return false;
    }
    // Drawn at its own size: the canvas would sample it pixel for pixel.
    auto fits = [&](const graphics::Image& image, const graphics::Rect& onto) {
        return image.pixelWidth() == int(std::lround(onto.width * scale)) &&
               image.pixelHeight() == int(std::lround(onto.height * scale));
    };
    if (!fits(*prepared.content, frame)) return false;
    if (prepared.ownShadow && !fits(prepared.ownShadow->image, frame.insetBy(-shadowMargin, -shadowMargin))) {
        return false;
    }
    if (!prepared.behind || reduceTransparency) return true;
    const Behind& behind = *prepared.behind;
    if (behind.stale) return false;  // made from what the canvas holds below
    const std::vector<Region> regions = regionsOf(window);
    if (behind.patches.size() != regions.size()) return true;  // none drawn
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (behind.patches[i].isEmpty()) continue;
        if (i >= behind.scaled.size() || behind.scaled[i].isEmpty() || regions[i].opacity < 1 ||
            regions[i].cornerReach != 0) {
            return false;
        }
    }
    return true;
}

void Compositor::planOwnCopy(const Look& window, const Prepared& prepared, double scale, graphics::Point origin,
                             bool reduceTransparency, std::vector<CopyStep>& steps) {
    using Kind = CopyStep::Kind;
    auto onto = [&](const graphics::Rect& r) { return pixelsOf(r, scale, origin); };
    auto whole = [](const graphics::Image& image) {
        return graphics::PixelRect{0, 0, image.pixelWidth(), image.pixelHeight()};
    };
    const graphics::Rect frame = window.bounds;
    if (const OwnShadow* shadow = prepared.ownShadow) {
        const graphics::PixelRect at = onto(frame.insetBy(-shadowMargin, -shadowMargin));
        for (const graphics::PixelRect& part : shadow->inked) {
            const graphics::PixelRect to{at.x + part.x, at.y + part.y, part.width, part.height};
            if (shadow->mask) {
                steps.push_back({.kind = Kind::shade, .mask = &*shadow->mask, .from = part, .to = to});
            } else {
                steps.push_back({.kind = Kind::draw, .image = &shadow->image, .from = part, .to = to});
            }
        }
    }
    if (prepared.behind && !reduceTransparency) {
        const Behind& behind = *prepared.behind;
        const std::vector<Region> regions = regionsOf(window);
        for (std::size_t i = 0; behind.patches.size() == regions.size() && i < regions.size(); ++i) {
            if (behind.patches[i].isEmpty()) continue;
            steps.push_back({.kind = Kind::draw,
                             .image = &behind.scaled[i],
                             .from = whole(behind.scaled[i]),
                             .to = onto(regions[i].frame)});
        }
    }
    steps.push_back(
        {.kind = Kind::draw, .image = prepared.content, .from = whole(*prepared.content), .to = onto(frame)});
}

void Compositor::paintCopy(graphics::PixelPainter& painter, std::span<const CopyStep> steps, int y0, int y1, int top) {
    using Kind = CopyStep::Kind;
    for (const CopyStep& step : steps) {
        if (step.to.y >= y1 || step.to.y + step.to.height <= y0) continue;
        const graphics::PixelRect to{step.to.x, step.to.y - top, step.to.width, step.to.height};
        switch (step.kind) {
            case Kind::draw: painter.drawImage(*step.image, step.from, to); break;
            case Kind::shade: painter.shade(*step.mask, step.from, to); break;
            case Kind::fill: painter.fill(to, step.color); break;
            case Kind::fillPixel: painter.fill(to, step.pixel); break;
        }
    }
}

const graphics::Image& Compositor::buttons(double scale) {
    if (auto found = buttons_.find(scale); found != buttons_.end()) return found->second;
    graphics::Image image = graphics::render({64, titleBarHeight}, scale, [](Canvas& c) {
        const Color colors[] = {Color::hex(0xFF5F57), Color::hex(0xFEBC2E), Color::hex(0x28C840)};
        for (int i = 0; i < 3; ++i) {
            c.fill(Path::circle(graphics::Rect::make(12 + i * 20, titleBarHeight / 2 - 6, 12, 12)), colors[i]);
        }
    });
    return buttons_.emplace(scale, std::move(image)).first->second;
}

// A simulated window's rounded body, title bar and outline, drawn from a small
// picture of them made once per colour and scale: its corners and edges are
// copied (edges stretched along their length, which changes nothing, as they
// are alike all along) and the middle is one solid fill. Filling, clipping
// and stroking the whole rounded outline cost the window's whole area in
// antialiased coverage; this costs its edges.
void Compositor::drawFrameOf(Canvas& canvas, const graphics::Rect& frame, const Color& body, const graphics::Image& t) {
    const double k = canvas.scale();
    if (!sliceable(frame)) {
        // Too small to slice: the whole outline, as it is.
        Path outline = Path::roundedRect(frame, cornerRadius, graphics::CornerStyle::circular);
        canvas.fill(outline, body);
        canvas.stroke(outline, Color::black(0.2), {.lineWidth = 0.5});
        return;
    }
    forEachFramePiece(frame, t.size(), [&](const graphics::Rect& from, const graphics::Rect& to) {
        if (from.isEmpty()) {
            canvas.fill(to, body);  // the solid middle
        } else {
            canvas.drawImage(t, to, graphics::Interpolation::none,
                             graphics::Rect::make(from.minX() * k, from.minY() * k, from.width * k, from.height * k));
        }
    });
}

const graphics::Image& Compositor::frameTemplate(const Color& body, double scale) {
    auto key = std::make_tuple(body.red, body.green, body.blue, scale);
    if (auto found = frameTemplates_.find(key); found != frameTemplates_.end()) return found->second;
    const double r = cornerRadius;
    graphics::Rect frame = graphics::Rect::make(0, 0, 2 * r + 4, titleBarHeight + r + 4);
    graphics::Image image = graphics::render(frame.size(), scale, [&](Canvas& canvas) {
        Path outline = Path::roundedRect(frame, r, graphics::CornerStyle::circular);
        canvas.fill(outline, body);
        canvas.fill(Path::roundedRect(graphics::Rect::make(0, 0, frame.width, titleBarHeight),
                                      graphics::CornerRadii{r, 0, 0, r}, graphics::CornerStyle::circular),
                    Color::hex(0xECECEC));
        canvas.fill(graphics::Rect::make(0, titleBarHeight - 0.5, frame.width, 0.5), Color::black(0.15));
        canvas.stroke(outline, Color::black(0.2), {.lineWidth = 0.5});
    });
    return frameTemplates_.emplace(key, std::move(image)).first->second;
}

const Compositor::OwnShadow& Compositor::ownShadowFor(const Look& window, const graphics::Image& content,
                                                      double scale) {
    const double w = window.bounds.width, h = window.bounds.height;
    auto& kept = ownShadows_[window.number];
    if (!kept.image.isEmpty() && kept.width == w && kept.height == h && kept.scale == scale &&
        kept.materials == window.materials) {
        return kept;
    }
    const graphics::Rect body = graphics::Rect::make(shadowMargin, shadowMargin, w, h);
    const std::vector<Region> regions = regionsOf(window);
    // What casts it: the window's pixels and its materials' shapes (whose
    // pixels are only a translucent tint), moved into the shadow picture's
    // own coordinates.
    auto caster = [&](Canvas& c) {
        if (!regions.empty()) {
            c.save();
            c.translate(shadowMargin - window.bounds.x, shadowMargin - window.bounds.y);
            for (const Region& region : regions) c.fill(region.shape, Color::black(region.opacity));
            c.restore();
        }
        c.drawImage(content, body, graphics::Interpolation::medium);
    };
    kept.image = graphics::render({w + 2 * shadowMargin, h + 2 * shadowMargin}, scale, [&](Canvas& c) {
        c.beginLayer({.shadow = graphics::Shadow{Color::black(0.35), shadowRadius, {0, shadowDrop}}});
        caster(c);
        c.beginLayer({.blendMode = graphics::BlendMode::sourceAtop});  // a black silhouette of it
        c.fill(graphics::Rect::make(0, 0, w + 2 * shadowMargin, h + 2 * shadowMargin), Color::black());
        c.endLayer();
        c.endLayer();
        // Nothing of it under the window itself: translucent pixels show
        // what lies below them, not their own shadow.
        c.beginLayer({.blendMode = graphics::BlendMode::destinationOut});
        caster(c);
        c.endLayer();
    });
    kept.width = w;
    kept.height = h;
    kept.scale = scale;
    kept.materials = window.materials;
    kept.mask = graphics::AlphaMask::ofBlack(kept.image);
    // Where it is not clear: around the window alone when nothing of it is
    // left under the window's own area (pixels and materials all opaque).
    kept.inked.clear();
    if (const std::optional<graphics::PixelRect> inked = graphics::alphaBounds(kept.image)) {
        const graphics::PixelRect body = pixelsOf(graphics::Rect::make(shadowMargin, shadowMargin, w, h), scale);
        const graphics::PixelRect i = *inked;
        const int x0 = std::max(body.x, i.x), y0 = std::max(body.y, i.y);
        const int x1 = std::min(body.x + body.width, i.x + i.width), y1 = std::min(body.y + body.height, i.y + i.height);
        bool clearUnder = kept.mask.has_value() && x1 > x0 && y1 > y0;
        for (int y = y0; clearUnder && y < y1; ++y) {
            const std::uint8_t* row = kept.mask->coverage.data() + std::size_t(y) * std::size_t(kept.mask->stride);
            clearUnder = std::all_of(row + x0, row + x1, [](std::uint8_t m) { return m == 0; });
        }
        if (!clearUnder) {
            kept.inked.push_back(i);
        } else {
            // Above, below, left and right of the cleared part, within the
            // inked one.
            for (const graphics::PixelRect part : {graphics::PixelRect{i.x, i.y, i.width, y0 - i.y},
                                                   graphics::PixelRect{i.x, y1, i.width, i.y + i.height - y1},
                                                   graphics::PixelRect{i.x, y0, x0 - i.x, y1 - y0},
                                                   graphics::PixelRect{x1, y0, i.x + i.width - x1, y1 - y0}}) {
                if (part.width > 0 && part.height > 0) kept.inked.push_back(part);
            }
        }
    }
    return kept;
}

const graphics::TextLayout& Compositor::text(const std::string& caption, const graphics::TextStyle& style,
                                             double room) {
    auto key = std::make_tuple(caption, room, style.font.size, int(style.font.weight), style.color.red,
                               style.color.green, style.color.blue, style.color.alpha, int(style.alignment),
                               style.lineLimit.value_or(0));
    auto cached = titles_.find(key);
    if (cached == titles_.end()) {
        cached = titles_.emplace(key, graphics::TextLayout::make(caption, style, room)).first;
    }
    return cached->second;
}

const graphics::Image& Compositor::caption(const std::string& text, double room, double scale) {
    auto key = std::make_tuple(text, room, scale);
    if (auto found = captions_.find(key); found != captions_.end()) return found->second;
    const graphics::TextLayout& layout = this->text(text, titleStyle(), room);
    const graphics::Size size = layout.size();
    // Glyphs may reach a little past the text's line box.
    constexpr double margin = 2;
    graphics::Image image =
        graphics::render({size.width + 2 * margin, size.height + 2 * margin}, scale, [&](Canvas& c) {
            c.drawText(layout, {margin, margin});
        });
    return captions_.emplace(key, std::move(image)).first->second;
}

}  // namespace tarnhollow::desktopsim
