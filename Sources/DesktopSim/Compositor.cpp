#include "DesktopSim/Compositor.h"

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/DisplayPicture.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include <cairo.h>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/PictureDecoder.h"
#include "Platform/Graphics/PixelPainter.h"
#include "Platform/Graphics/PixelRegion.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Path;
namespace dispatch = platform::dispatch;

constexpr double cornerRadius = 10;
constexpr double shadowRadius = 24;
constexpr double shadowDrop = 8;
constexpr double shadowMargin = 1.5 * shadowRadius + shadowDrop;
constexpr std::size_t shadowCacheSize = 64;
// How many bytes of a picture's rows are painted together, window after
// window, before the next rows: few enough to stay in the processor's
// caches (a core's own and its share of the common one) beside the
// pictures copied from, many enough that going over the windows once per
// strip costs little.
constexpr double stripBytes = 1024 * 1024;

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

// Whether every pixel of a picture is opaque (none for an empty one).
bool isOpaque(const graphics::Image& image) {
    if (image.isEmpty()) return false;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const std::uint8_t* row = image.data() + std::size_t(y) * std::size_t(image.stride());
        for (int x = 0; x < image.pixelWidth(); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
            if (pixel >> 24 != 0xFF) return false;
        }
    }
    return true;
}

void drawWallpaper(Canvas& canvas, const graphics::Rect& area) {
    canvas.fill(area, graphics::LinearGradient{graphics::Gradient::evenly(
                                                   {Color::hex(0x2B4C7E), Color::hex(0x567EBB), Color::hex(0xC7A7D8)}),
                                               area.origin(),
                                               {area.maxX(), area.maxY()}});
}

// A display's desktop picture over the plain wallpaper, filling the display
// while keeping its proportions (what overflows is cut), decoded at the size
// it is shown at. A picture that cannot be read leaves the plain wallpaper;
// the file is checked again as it is read (it was checked when the scenario
// was, but the name may stand for something else by now, a pipe that would
// block the desktop for one).
void drawDisplayPicture(Canvas& canvas, const std::filesystem::path& file, const graphics::Rect& area, double scale) {
    auto bytes = graphics::PictureDecoder::readFile(file, DisplayPicture::maximumBytes);
    if (!bytes) return;
    auto header = graphics::PictureDecoder::readHeader(*bytes);
    if (!header) return;
    const double fill = std::max(area.width / double(header->width), area.height / double(header->height));
    const double longest = std::ceil(double(std::max(header->width, header->height)) * fill * scale);
    auto picture = graphics::PictureDecoder::decode(*bytes, int(std::min(longest, double(Compositor::maximumSide))));
    if (!picture) return;
    const double width = double(header->width) * fill, height = double(header->height) * fill;
    canvas.save();
    canvas.clip(area);
    canvas.drawImage(*picture, graphics::Rect::make(area.minX() + (area.width - width) / 2,
                                                    area.minY() + (area.height - height) / 2, width, height));
    canvas.restore();
}

}  // namespace

std::expected<void, desktop::DesktopError> Compositor::setContent(desktop::WindowNumber number,
                                                                  graphics::Image content) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto found = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (found == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (content.isEmpty()) return std::unexpected(desktop::DesktopError{"empty window content"});
    // A fractional frame's pixels are its size at the scale, rounded to the
    // nearest pixel or up (as the app's own pictures round).
    const auto fits = [](int pixels, double points) {
        return pixels == int(std::lround(points)) || pixels == int(std::ceil(points - 1e-9));
    };
    for (int scale = 1; scale <= 4; ++scale) {
        if (fits(content.pixelWidth(), found->bounds.width * scale) &&
            fits(content.pixelHeight(), found->bounds.height * scale)) {
            contents_[number] = Content{content.withScale(scale), nextGeneration_++};
            ownShadows_.erase(number);
            return {};
        }
    }
    return std::unexpected(desktop::DesktopError{
        "content of " + std::to_string(content.pixelWidth()) + "×" + std::to_string(content.pixelHeight()) +
        " pixels does not fit window " + std::to_string(number) + " at any scale"});
}

bool Compositor::hasContent(desktop::WindowNumber number) const { return contents_.contains(number); }

void Compositor::damage(desktop::WindowNumber number, const std::vector<desktop::Rect>& parts) {
    if (parts.empty() || frames_.empty()) return;
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto found = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (found == all.end()) return;
    const graphics::Rect frame = found->bounds;
    for (auto& [id, kept] : frames_) {
        for (const desktop::Rect& part : parts) {
            graphics::Rect r = part.offsetBy(frame.minX(), frame.minY()).intersection(frame);
            if (!r.isEmpty()) kept.damage.emplace_back(number, desktop::Rect{r.minX(), r.minY(), r.width, r.height});
        }
        // Many small parts are kept as the one rectangle around each
        // window's.
        if (kept.damage.size() > 64) {
            std::map<desktop::WindowNumber, desktop::Rect> around;
            for (const auto& [owner, r] : kept.damage) {
                auto [at, first] = around.emplace(owner, r);
                if (!first) at->second = at->second.unionWith(r);
            }
            kept.damage.assign(around.begin(), around.end());
        }
    }
}

void Compositor::trimCaches() {
    if (shadows_.size() >= shadowCacheSize) shadows_.clear();
    if (frameTemplates_.size() >= 64) {
        frameTemplates_.clear();
        edgeLines_.clear();
    }
    if (titles_.size() >= 1024) titles_.clear();
    if (captions_.size() >= 512) captions_.clear();
}

void Compositor::prune() {
    std::erase_if(contents_, [&](const auto& entry) { return !model_.windowExists(entry.first); });
    std::erase_if(ownShadows_, [&](const auto& entry) { return !contents_.contains(entry.first); });
    std::erase_if(behind_, [&](const auto& entry) { return !contents_.contains(entry.first.second); });
}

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

Compositor::Look Compositor::lookOf(const desktop::WindowInfo& window, std::map<desktop::Pid, AppFacts>& apps) const {
    Look look{.number = window.number,
              .pid = window.pid,
              .level = window.level,
              .bounds = window.bounds,
              .alpha = window.alpha,
              .title = window.title,
              .style = model_.style(window.number).value_or(desktop::WindowStyle{})};
    auto content = contents_.find(window.number);
    if (content != contents_.end()) {
        look.content = content->second.generation;
        look.materials = model_.materials(window.number);
    }
    if (look.style.kind == desktop::WindowKind::menu) {
        if (auto menu = model_.openMenu(); menu && menu->window == window.number) look.menu = std::move(menu);
        return look;
    }
    if (window.pid == model_.systemPid()) {
        look.dialog = model_.dialog(window.number);
        if (look.dialog) {
            look.icons = model_.iconGeneration();
            return look;
        }
    }
    if (look.style.kind == desktop::WindowKind::statusItem || look.content != 0 ||
        look.style.material != desktop::Material::none) {
        return look;
    }
    auto facts = apps.find(window.pid);
    if (facts == apps.end()) {
        AppFacts found;
        if (std::optional<desktop::RunningApp> app = model_.app(window.pid); app && app->bundleID) {
            found.simulated = model_.installed(*app->bundleID).has_value();
            found.bundleID = *app->bundleID;
            found.name = app->name.value_or(*app->bundleID);
        }
        facts = apps.emplace(window.pid, std::move(found)).first;
    }
    look.simulated = facts->second.simulated;
    if (!look.simulated) return look;
    look.appName = facts->second.name;
    look.bundleID = facts->second.bundleID;
    look.browser = browserWindowPicture(model_, window.number);
    return look;
}

namespace {

// A material the desktop draws for a window without pixels of its own:
// panels round its corners.
Path shapeOf(const desktop::WindowStyle& style, const graphics::Rect& frame) {
    return style.kind == desktop::WindowKind::panel ? Path::roundedRect(frame, 14, graphics::CornerStyle::continuous)
                                                    : Path::rect(frame);
}

bool onWholePixels(double points, double scale) {
    const double pixels = points * scale;
    return pixels == std::floor(pixels);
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

graphics::Image Compositor::blurBelow(Canvas& canvas, const graphics::Rect& frame) {
    graphics::AffineTransform toPixels = canvas.transform();
    const double scale = canvas.scale();
    graphics::Point origin = toPixels.apply(graphics::Point{frame.minX(), frame.minY()});
    const double reduced = scale / 4;
    graphics::Image patch = graphics::Image::create(frame.size(), reduced);
    if (patch.isEmpty()) return patch;
    {
        // Read through a view of just the pixels under the frame: handing
        // cairo the whole picture it is drawing into would have it copy all
        // of it first.
        graphics::Image& target = canvas.target();
        int x0 = std::clamp(int(std::floor(origin.x * scale)), 0, target.pixelWidth());
        int y0 = std::clamp(int(std::floor(origin.y * scale)), 0, target.pixelHeight());
        int x1 = std::clamp(int(std::ceil((origin.x + frame.width) * scale)), 0, target.pixelWidth());
        int y1 = std::clamp(int(std::ceil((origin.y + frame.height) * scale)), 0, target.pixelHeight());
        if (x1 <= x0 || y1 <= y0) return {};
        std::uint8_t* pixels = target.data() + std::size_t(y0) * std::size_t(target.stride()) + std::size_t(x0) * 4;
        graphics::Image view = graphics::Image::wrap(pixels, x1 - x0, y1 - y0, target.stride(), scale);
        Canvas below(patch);
        below.drawImage(
            view,
            graphics::Rect::make(x0 / scale - origin.x, y0 / scale - origin.y, (x1 - x0) / scale, (y1 - y0) / scale),
            graphics::Interpolation::low);
    }
    graphics::blur(patch, 24 * reduced, graphics::EdgeMode::clamp);
    return patch;
}

graphics::Image Compositor::scaledUp(Canvas& canvas, const graphics::Image& patch, const graphics::Rect& frame) {
    if (patch.isEmpty()) return {};
    const double scale = canvas.scale();
    const graphics::Point origin = canvas.transform().apply(graphics::Point{frame.minX(), frame.minY()});
    const double x = origin.x * scale, y = origin.y * scale, w = frame.width * scale, h = frame.height * scale;
    const bool wholePixels =
        std::ranges::all_of(std::array{x, y, w, h}, [](double pixels) { return pixels == std::floor(pixels); });
    // Only where each of its pixels is four of the frame's along each side
    // (a step a fixed-point transform holds exactly) are the pixels sampled
    // where drawing the patch itself samples them.
    if (!wholePixels || double(patch.pixelWidth()) * 4 != w || double(patch.pixelHeight()) * 4 != h) return {};
    return graphics::render(frame.size(), scale, [&](Canvas& c) {
        c.drawImage(patch, graphics::Rect::make(0, 0, frame.width, frame.height), graphics::Interpolation::medium);
    });
}

// What lies below the frame, blurred, laid back inside the shape with the
// material's tint. Under reduce transparency the tint alone, opaque.
void Compositor::drawMaterial(Canvas& canvas, const graphics::Rect& frame, const Path& shape,
                              desktop::Material material, double alpha) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    Color tint = dark ? Color::rgb(0.16, 0.16, 0.18, 0.62) : Color::rgb(0.97, 0.97, 0.98, 0.58);
    if (material == desktop::Material::hudWindow) tint = Color::rgb(0.1, 0.1, 0.12, 0.55);
    if (material == desktop::Material::menu)
        tint = dark ? Color::rgb(0.2, 0.2, 0.22, 0.7) : Color::rgb(0.95, 0.95, 0.96, 0.7);
    if (model_.settings().reduceTransparency) {
        canvas.fill(shape, Color::rgb(tint.red, tint.green, tint.blue, alpha));
        return;
    }
    graphics::Image patch = blurBelow(canvas, frame);
    if (patch.isEmpty()) return;
    canvas.save();
    canvas.clip(shape);
    canvas.drawImage(patch, frame, graphics::Interpolation::medium, std::nullopt, alpha);
    canvas.fill(frame, tint.opacity(alpha));
    canvas.restore();
}

std::vector<Compositor::Region> Compositor::regionsOf(const Look& window) {
    std::vector<Region> regions;
    if (window.content == 0) return regions;
    const graphics::Rect frame = window.bounds;
    std::vector<desktop::MaterialRegion> told = window.materials;
    if (told.empty() && window.style.material != desktop::Material::none) {
        told.push_back({.material = window.style.material, .frame = {0, 0, frame.width, frame.height}});
    }
    for (const desktop::MaterialRegion& region : told) {
        const graphics::Rect placed =
            graphics::Rect::make(frame.minX() + region.frame.x, frame.minY() + region.frame.y, region.frame.width,
                                 region.frame.height);
        const graphics::Rect within = placed.intersection(frame);
        if (within.isEmpty() || region.opacity <= 0) continue;
        const double radius = within == placed ? region.cornerRadius : 0;
        // A continuous corner eases in over a little more than its radius.
        const double reach = radius * (region.continuousCorners ? 1.6 : 1) + 1;
        regions.push_back(
            {within,
             radius > 0 ? Path::roundedRect(within, radius,
                                            region.continuousCorners ? graphics::CornerStyle::continuous
                                                                     : graphics::CornerStyle::circular)
                        : Path::rect(within),
             region.opacity, radius > 0 ? reach : 0});
    }
    return regions;
}

// An own window's materials: the blur of what lies behind each region, made
// from the canvas (which holds all of what lies below the window there, as
// composition repaints all of a region whose blur is stale) when it is
// stale, before the window casts its own shadow; then drawn, kept or new,
// inside the region's shape. No tint: the window's pixels, drawn next, hold
// the material's own.
void Compositor::blurBehind(Canvas& canvas, const Look& window, Behind& behind) {
    if (model_.settings().reduceTransparency || !behind.stale) return;
    const std::vector<Region> regions = regionsOf(window);
    behind.patches.clear();
    behind.opaque.clear();
    behind.scaled.clear();
    for (const Region& region : regions) {
        behind.patches.push_back(blurBelow(canvas, region.frame));
        behind.opaque.push_back(isOpaque(behind.patches.back()));
        behind.scaled.push_back(scaledUp(canvas, behind.patches.back(), region.frame));
    }
    behind.stale = false;
    backdropsBlurred_ += regions.size();
}

void Compositor::drawBehind(Canvas& canvas, const Look& window, const Behind& behind, double alpha) {
    if (model_.settings().reduceTransparency) return;
    const std::vector<Region> regions = regionsOf(window);
    if (behind.patches.size() != regions.size()) return;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (behind.patches[i].isEmpty()) continue;
        const Region& region = regions[i];
        const graphics::Rect visible = canvas.clipBounds().intersection(region.frame);
        if (visible.isEmpty()) continue;
        canvas.save();
        // Where what is drawn lies clear of the rounded corners (a small
        // part redrawn in the middle of a card), the rectangle cuts the same
        // pixels as the shape, for less than a path's clip costs.
        const double r = region.cornerReach;
        const graphics::Rect& f = region.frame;
        const bool between = visible.minX() >= f.minX() + r && visible.maxX() <= f.maxX() - r;
        const bool across = visible.minY() >= f.minY() + r && visible.maxY() <= f.maxY() - r;
        if (r == 0 || between || across) {
            canvas.clip(f);
        } else {
            canvas.clip(region.shape);
        }
        if (i < behind.scaled.size() && !behind.scaled[i].isEmpty()) {
            canvas.drawImage(behind.scaled[i], f, graphics::Interpolation::none, std::nullopt, alpha * region.opacity);
        } else {
            canvas.drawImage(behind.patches[i], f, graphics::Interpolation::medium, std::nullopt,
                             alpha * region.opacity);
        }
        canvas.restore();
    }
}

// The strip along the top of the primary display: translucent, with the
// front app's name at its left.
void Compositor::drawMenuBar(Canvas& canvas, const desktop::Rect& display) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    graphics::Rect bar = graphics::Rect::make(display.x, display.y, display.width, DesktopModel::menuBarHeight);
    drawMaterial(canvas, bar, Path::rect(bar), desktop::Material::menu, 1);
    canvas.fill(graphics::Rect::make(bar.minX(), bar.maxY() - 0.5, bar.width, 0.5), Color::black(dark ? 0.5 : 0.12));
    const Color ink = dark ? Color::white(0.92) : Color::black(0.85);
    canvas.fill(Path::circle(graphics::Rect::make(bar.minX() + 16, bar.midY() - 6, 12, 12)), ink);
    if (auto front = model_.frontmost()) {
        graphics::TextStyle style;
        style.font = graphics::Font::system(13, graphics::Weight::bold);
        style.color = ink;
        style.lineLimit = 1;
        const auto& name = text(front->name.value_or(front->bundleID.value_or("")), style, 400);
        canvas.drawText(name, {bar.minX() + 40, bar.midY() - name.size().height / 2});
    }
}

// A status item's pixels; a template is tinted for the appearance, over a
// highlight while pressed.
void Compositor::drawStatusItem(Canvas& canvas, const Look& window) {
    const desktop::WindowStyle& style = window.style;
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    graphics::Rect frame = window.bounds;
    if (style.highlighted) {
        canvas.fill(Path::roundedRect(frame.insetBy(-3, 2), 5, graphics::CornerStyle::continuous),
                    dark ? Color::white(1, 0.25) : Color::black(0.12));
    }
    auto content = contents_.find(window.number);
    if (content == contents_.end()) return;
    if (!style.templateImage) {
        canvas.drawImage(content->second.image, frame, graphics::Interpolation::medium);
        return;
    }
    canvas.beginLayer({.bounds = frame});
    canvas.fill(frame, dark ? Color::white(0.95) : Color::black(0.85));
    canvas.beginMask();
    canvas.drawImage(content->second.image, frame, graphics::Interpolation::medium);
    canvas.endLayer();
}

void Compositor::drawFloatingChrome(Canvas& canvas, const graphics::Rect& frame, double cornerRadius) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    const Path outline = Path::roundedRect(frame, cornerRadius, graphics::CornerStyle::continuous);
    // Cast by the outline itself: cast by what the layer holds, a nearly clear
    // fill would cast a nearly clear shadow, and a part of the window hidden
    // by others would cast none.
    canvas.beginLayer(
        {.bounds = frame.insetBy(-40, -40), .shadow = graphics::Shadow{Color::black(0.3), 20, {0, 8}, outline}});
    canvas.fill(outline, Color::black(0.01));
    canvas.endLayer();
    drawMaterial(canvas, frame, outline, desktop::Material::menu, 1);
    canvas.stroke(outline, Color::black(dark ? 0.6 : 0.15), {.lineWidth = 0.5});
}

void Compositor::drawMenu(Canvas& canvas, const Look& window, const desktop::OpenMenu& menu) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    const graphics::Rect frame = window.bounds;
    drawFloatingChrome(canvas, frame, 7);
    const Color ink = dark ? Color::white(0.92) : Color::black(0.85);
    auto rows = DesktopModel::menuRows(menu.menu, frame.width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& item = menu.menu.items[i];
        graphics::Rect row =
            graphics::Rect::make(frame.minX() + rows[i].x, frame.minY() + rows[i].y, rows[i].width, rows[i].height);
        if (item.separator) {
            canvas.fill(graphics::Rect::make(row.minX() + 8, row.midY(), row.width - 16, 1),
                        Color::black(dark ? 0.4 : 0.1));
            continue;
        }
        bool lit = menu.highlighted == int(i);
        if (lit) canvas.fill(Path::roundedRect(row, 4, graphics::CornerStyle::continuous), Color::hex(0x0A64D2));
        graphics::TextStyle style;
        style.font = graphics::Font::system(13);
        style.color = lit ? Color::white() : item.enabled ? ink : ink.opacity(0.35);
        style.lineLimit = 1;
        const auto& title = text(item.title, style, row.width - 60);
        canvas.drawText(title, {row.minX() + 12, row.midY() - title.size().height / 2});
        if (!item.keyEquivalent.empty()) {
            std::string keys;
            if (item.keyModifiers & desktop::modifierFlag::control) keys += "⌃";
            if (item.keyModifiers & desktop::modifierFlag::option) keys += "⌥";
            if (item.keyModifiers & desktop::modifierFlag::shift) keys += "⇧";
            if ((item.keyModifiers & desktop::modifierFlag::command) || item.keyModifiers == 0) keys += "⌘";
            std::string key = item.keyEquivalent;
            for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
            style.color = style.color.opacity(0.6);
            const auto& shortcut = text(keys + key, style, 80);
            canvas.drawText(shortcut,
                            {row.maxX() - 12 - shortcut.size().width, row.midY() - shortcut.size().height / 2});
        }
    }
}

void Compositor::drawDialog(Canvas& canvas, const Look& window, const Dialog& dialog) {
    const graphics::Rect frame = window.bounds;
    drawFloatingChrome(canvas, frame, 12);
    for (const auto& element : dialog.elements) {
        const auto& f = element.frame;
        drawDialogElement(canvas, graphics::Rect::make(frame.minX() + f.x, frame.minY() + f.y, f.width, f.height),
                          element);
    }
}

void Compositor::drawDialogElement(Canvas& canvas, const graphics::Rect& box, const DialogElement& element) {
    using Kind = DialogElement::Kind;
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    const Color ink = dark ? Color::white(0.92) : Color::black(0.85);
    const Color accent = Color::hex(0x0A64D2);
    const Color hairline = dark ? Color::white(1, 0.12) : Color::black(0.1);
    auto write = [&](double size, graphics::Weight weight, Color color, graphics::TextAlignment alignment,
                     int lines, std::optional<double> centreY = std::nullopt) {
        graphics::TextStyle style;
        style.font = graphics::Font::system(size, weight);
        style.color = color;
        style.alignment = alignment;
        style.lineLimit = lines;
        const auto& layout = text(element.label, style, box.width);
        const double x = alignment == graphics::TextAlignment::center
                             ? box.minX() + (box.width - layout.size().width) / 2
                             : box.minX();
        const double y = centreY ? *centreY - layout.size().height / 2 : box.minY();
        canvas.drawText(layout, {x, y});
    };
    const auto centre = graphics::TextAlignment::center, leading = graphics::TextAlignment::leading;
    switch (element.kind) {
        case Kind::icon: {
            const Path tile = Path::roundedRect(box, 14, graphics::CornerStyle::continuous);
            canvas.fill(tile, dark ? Color::hex(0x636366) : Color::hex(0x8E8E93));
            graphics::symbols::draw(canvas, "lock.shield", box.insetBy(14, 14),
                                    {.pointSize = 32, .weight = graphics::Weight::semibold, .color = Color::white()});
            return;
        }
        case Kind::appIcon: icons_.draw(canvas, box, model_.iconOf(element.app), dark); return;
        case Kind::title: write(13, graphics::Weight::bold, ink, centre, 3); return;
        case Kind::body: write(11, graphics::Weight::regular, ink, centre, 4); return;
        case Kind::windowTitle: write(13, graphics::Weight::semibold, ink, centre, 1, box.midY()); return;
        case Kind::heading: write(17, graphics::Weight::bold, ink, leading, 1); return;
        case Kind::caption: write(12, graphics::Weight::regular, ink.opacity(0.6), leading, 2); return;
        case Kind::groupLabel: write(13, graphics::Weight::semibold, ink, leading, 1, box.midY()); return;
        case Kind::rowLabel: write(13, graphics::Weight::regular, ink, leading, 1, box.midY()); return;
        case Kind::listBox:
            canvas.fill(Path::roundedRect(box, 8, graphics::CornerStyle::continuous),
                        dark ? Color::white(1, 0.06) : Color::white(1, 0.6));
            canvas.stroke(Path::roundedRect(box, 8, graphics::CornerStyle::continuous), hairline, {.lineWidth = 0.5});
            return;
        case Kind::separator: canvas.fill(box.insetBy(0, -0.25), hairline); return;
        case Kind::button:
        case Kind::defaultButton: {
            const bool primary = element.kind == Kind::defaultButton;
            const Path shape = Path::roundedRect(box, 6, graphics::CornerStyle::continuous);
            canvas.fill(shape, primary ? accent : dark ? Color::white(1, 0.16) : Color::white(1, 0.95));
            if (!primary) canvas.stroke(shape, hairline, {.lineWidth = 0.5});
            write(13, graphics::Weight::regular, primary ? Color::white() : ink, centre, 1, box.midY());
            return;
        }
        case Kind::toggle: {
            const Path track = Path::roundedRect(box, box.height / 2, graphics::CornerStyle::continuous);
            canvas.fill(track, element.on ? accent : dark ? Color::white(1, 0.16) : Color::black(0.09));
            const double knob = box.height - 4;
            const double x = element.on ? box.maxX() - 2 - knob : box.minX() + 2;
            const Path circle = Path::circle(graphics::Rect::make(x, box.minY() + 2, knob, knob));
            canvas.fill(circle, Color::white());
            canvas.stroke(circle, Color::black(0.12), {.lineWidth = 0.5});
            return;
        }
        case Kind::tab:
            if (element.on) {
                const Path shape = Path::roundedRect(box.insetBy(2, 0), 6, graphics::CornerStyle::continuous);
                canvas.fill(shape, dark ? Color::white(1, 0.2) : Color::white(1, 0.95));
                canvas.stroke(shape, hairline, {.lineWidth = 0.5});
            }
            write(12, element.on ? graphics::Weight::semibold : graphics::Weight::regular, ink, centre, 1, box.midY());
            return;
        case Kind::closeButton:
            canvas.fill(Path::circle(box), Color::hex(0xFF5F57));
            canvas.stroke(Path::circle(box), Color::black(0.15), {.lineWidth = 0.5});
            return;
    }
}

namespace {

// The marked cells of a grid (`columns` wide, row by row, each `cellPixels`
// on a side) as the rectangles of pixels they cover, within the picture:
// runs along each row, rows of the same run merged.
std::vector<graphics::PixelRect> damagedPixels(const std::vector<std::uint8_t>& cells, int columns, int rows,
                                               double cellPixels, int pixelWidth, int pixelHeight) {
    std::vector<graphics::PixelRect> parts;
    // Where each run of the row above began, by its first pixel column: a
    // run below it of the same columns extends it.
    std::map<std::pair<int, int>, std::size_t> above, here;
    for (int r = 0; r < rows; ++r) {
        const int y0 = std::min(pixelHeight, int(std::lround(r * cellPixels))),
                  y1 = std::min(pixelHeight, int(std::lround((r + 1) * cellPixels)));
        here.clear();
        for (int c = 0; c < columns;) {
            if (!cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns && cells[std::size_t(r) * std::size_t(columns) + std::size_t(end)]) ++end;
            const int x0 = std::min(pixelWidth, int(std::lround(c * cellPixels))),
                      x1 = std::min(pixelWidth, int(std::lround(end * cellPixels)));
            c = end;
            if (x1 <= x0 || y1 <= y0) continue;
            if (auto run = above.find({x0, x1}); run != above.end() && parts[run->second].y + parts[run->second].height == y0) {
                parts[run->second].height = y1 - parts[run->second].y;
                here[{x0, x1}] = run->second;
                continue;
            }
            here[{x0, x1}] = parts.size();
            parts.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        std::swap(above, here);
    }
    return parts;
}

}  // namespace

void Compositor::noteRepaint(Frame& kept, std::vector<graphics::PixelRect> parts) {
    kept.repaints.emplace_back(++kept.composition, std::move(parts));
    while (kept.repaints.size() > keptRepaints) kept.repaints.pop_front();
}

Compositor::Repainted Compositor::repaintedSince(desktop::DisplayID display, std::uint64_t since) const {
    auto found = frames_.find(display);
    if (found == frames_.end()) return {};
    const Frame& kept = found->second;
    Repainted repainted{.composition = kept.composition, .whole = false, .parts = {}};
    if (since == kept.composition) return repainted;
    // Known only when every composition after `since` is still kept.
    if (since > kept.composition || kept.repaints.empty() || kept.repaints.front().first > since + 1) {
        repainted.whole = true;
        return repainted;
    }
    for (const auto& [composition, parts] : kept.repaints) {
        if (composition > since) repainted.parts.insert(repainted.parts.end(), parts.begin(), parts.end());
    }
    return repainted;
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::composeDisplay(desktop::DisplayID id, double scale) {
    return compose(id, scale, false);
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::updateDisplay(desktop::DisplayID id, double scale) {
    return compose(id, scale, true);
}

graphics::Rect Compositor::reachOf(const Look& look) { return look.bounds.insetBy(-shadowMargin, -shadowMargin); }

bool Compositor::hasMaterial(const Look& look) {
    return (look.style.material != desktop::Material::none && look.content == 0) || look.menu.has_value();
}

namespace {

// The pixels of a picture of `area` at the scale that a rectangle of the
// desktop touches, and those it covers whole.
graphics::PixelRect pixelsTouched(const graphics::Rect& r, const graphics::Rect& area, double scale) {
    const int x0 = int(std::floor((r.minX() - area.minX()) * scale));
    const int y0 = int(std::floor((r.minY() - area.minY()) * scale));
    const int x1 = int(std::ceil((r.maxX() - area.minX()) * scale));
    const int y1 = int(std::ceil((r.maxY() - area.minY()) * scale));
    return {x0, y0, x1 - x0, y1 - y0};
}

graphics::PixelRect pixelsCovered(const graphics::Rect& r, const graphics::Rect& area, double scale) {
    if (r.isEmpty()) return {};
    const int x0 = int(std::ceil((r.minX() - area.minX()) * scale));
    const int y0 = int(std::ceil((r.minY() - area.minY()) * scale));
    const int x1 = int(std::floor((r.maxX() - area.minX()) * scale));
    const int y1 = int(std::floor((r.maxY() - area.minY()) * scale));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

Compositor::Visibility Compositor::visibility(const std::vector<Look>& looks, std::span<Behind* const> behinds,
                                              const graphics::PixelRegion& toPaint, const graphics::Rect& area,
                                              double scale, const graphics::Rect* bar, bool barHides,
                                              desktop::Level menuBarLevel) const {
    // The list runs front to back. Walking it so, `hidden` holds what opaque
    // windows already cover: a window is painted only in the pixels to paint
    // still open when its turn comes, and not at all when there are none in
    // its reach (shadow included). A material opens its frame again for the
    // windows below it: it blurs all of what lies there; so does an own
    // window's blur to be made again, in its regions.
    Visibility visible;
    graphics::PixelRegion hidden;
    const graphics::PixelRect picture = pixelsTouched(area, area, scale);
    // Nothing outside the block around all there is to paint is painted: the
    // windows wholly outside it need no looking at, and what the others hide
    // is kept to it (a frame of an animation paints a small part of a large
    // display).
    const graphics::PixelRect box = toPaint.extents();
    auto inBox = [&](const graphics::PixelRect& r) {
        const int x0 = std::max(r.x, box.x), y0 = std::max(r.y, box.y);
        const int x1 = std::min(r.x + r.width, box.x + box.width), y1 = std::min(r.y + r.height, box.y + box.height);
        return graphics::PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    };
    bool barPassed = bar == nullptr;
    auto passBar = [&] {
        graphics::PixelRegion under = toPaint;
        under.intersect(pixelsTouched(*bar, area, scale));
        visible.barPainted = !under.isEmpty();
        if (barHides) {
            hidden.add(inBox(pixelsCovered(*bar, area, scale)));
        } else {
            hidden.subtract(pixelsTouched(*bar, area, scale));
        }
        barPassed = true;
    };
    for (std::size_t k = 0; k < looks.size(); ++k) {
        const Look& look = looks[k];
        if (!barPassed && look.level < menuBarLevel) passBar();
        const graphics::Rect frame = look.bounds;
        const graphics::PixelRect reach = pixelsTouched(reachOf(look), area, scale);
        if (inBox(reach).width == 0 || inBox(reach).height == 0) continue;
        // Between pixels, where a picture's nearest pixel is a tie, cairo
        // breaks the tie by where the drawing is cut: such windows are cut
        // only to the pixels to paint (those in front paint over what they
        // hide), and they hide nothing, as the pieces their frames are drawn
        // from meet within pixels, each covering them in part.
        const bool onPixels = std::ranges::all_of(std::array{frame.minX(), frame.minY(), frame.width, frame.height},
                                                  [&](double points) { return onWholePixels(points, scale); });
        graphics::PixelRegion open = toPaint;
        open.intersect(reach);
        if (onPixels) open.subtract(hidden);
        if (!open.isEmpty()) {
            graphics::PixelRegion all(reach);
            all.intersect(picture);
            const bool whole = open.contains(all.extents());
            visible.painted.push_back(Painted{&look, whole ? std::nullopt : std::optional(std::move(open))});
        }
        if (hasMaterial(look)) {
            hidden.subtract(pixelsTouched(frame, area, scale));
            continue;
        }
        if (const Behind* behind = behinds[k]; behind && behind->stale) {
            for (const Region& region : regionsOf(look)) hidden.subtract(pixelsTouched(region.frame, area, scale));
        } else if (behind && look.alpha >= 1 && skipsHidden_ && !model_.settings().reduceTransparency) {
            // A kept blur drawn opaque hides all that lies under its shape:
            // the window's own pixels go over it, not over what is below.
            const std::vector<Region> regions = regionsOf(look);
            for (std::size_t i = 0; i < regions.size() && i < behind->opaque.size(); ++i) {
                const Region& region = regions[i];
                if (!behind->opaque[i] || region.opacity < 1) continue;
                const double reach = region.cornerReach;
                hidden.add(inBox(pixelsCovered(region.frame.insetBy(reach, 0), area, scale)));
                hidden.add(inBox(pixelsCovered(region.frame.insetBy(0, reach), area, scale)));
            }
        }
        // Opaque: a simulated app's window or a black backdrop at full alpha
        // (given pixels may be translucent). Its body hides all but its
        // rounded corners: the pixels within it left of, right of and
        // between them. A browser's continuous corners bend farther along
        // its edges than the circular ones of other windows.
        bool opaque = look.alpha >= 1 && look.style.kind == desktop::WindowKind::window &&
                      (look.content != 0 ? look.style.opaque : true);
        if (!opaque || !onPixels || !skipsHidden_) continue;
        const double corner = look.browser ? 2 * cornerRadius : cornerRadius;
        hidden.add(inBox(pixelsCovered(frame.insetBy(corner, 0), area, scale)));
        hidden.add(inBox(pixelsCovered(frame.insetBy(0, corner), area, scale)));
    }
    if (!barPassed) passBar();
    visible.wallpaper = toPaint;
    visible.wallpaper.subtract(hidden);
    return visible;
}

namespace {

// The rows of `part`, a rectangle already within both buffers, copied from
// one buffer of 32-bit pixels into another, moved by (`dx`, `dy`). It keeps
// no cairo bookkeeping, so bands may copy into one target at once.
void copyRows(const std::uint8_t* from, int fromStride, std::uint8_t* into, int intoStride, graphics::PixelRect part,
              int dx, int dy) {
    for (int y = part.y; y < part.y + part.height; ++y) {
        std::memcpy(into + std::size_t(y + dy) * std::size_t(intoStride) + std::size_t(part.x + dx) * 4,
                    from + std::size_t(y) * std::size_t(fromStride) + std::size_t(part.x) * 4,
                    std::size_t(part.width) * 4);
    }
}

// The pixels of `from` in `part` (in its own pixels) copied into `into`
// with that part's corner at (`toX`, `toY`): a block of the picture kept,
// or put back. Only what lies within both pictures is copied.
void copyPixels(const graphics::Image& from, graphics::PixelRect part, graphics::Image& into, int toX, int toY) {
    const int dx = toX - part.x, dy = toY - part.y;
    const int x0 = std::max({part.x, 0, -dx}), y0 = std::max({part.y, 0, -dy});
    const int x1 = std::min({part.x + part.width, from.pixelWidth(), into.pixelWidth() - dx});
    const int y1 = std::min({part.y + part.height, from.pixelHeight(), into.pixelHeight() - dy});
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_flush(from.cairoSurface());
    cairo_surface_flush(into.cairoSurface());
    copyRows(from.data(), from.stride(), into.data(), into.stride(), {x0, y0, x1 - x0, y1 - y0}, dx, dy);
    cairo_surface_mark_dirty(into.cairoSurface());
}

}  // namespace

Compositor::KeptBar Compositor::keepBar(graphics::Image& picture, const graphics::Rect& bar, const graphics::Rect& area,
                                        double scale, std::vector<Look> under) {
    graphics::PixelRect at = pixelsTouched(bar, area, scale);
    at.x = std::max(at.x, 0);
    at.y = std::max(at.y, 0);
    at.width = std::min(at.width, picture.pixelWidth() - at.x);
    at.height = std::min(at.height, picture.pixelHeight() - at.y);
    if (at.width <= 0 || at.height <= 0) return {};
    graphics::Image pixels = graphics::Image::create(at.width, at.height, scale);
    copyPixels(picture, at, pixels, 0, 0);
    const bool opaque = isOpaque(pixels);
    return KeptBar{.scale = scale, .under = std::move(under), .pixels = std::move(pixels), .at = at, .opaque = opaque};
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::compose(desktop::DisplayID id, double scale,
                                                                          bool onlyChanges) {
    std::vector<desktop::Display> displays = model_.displays();
    auto display = std::ranges::find(displays, id, &desktop::Display::id);
    if (display == displays.end()) return std::unexpected(desktop::DesktopError{"no display " + std::to_string(id)});
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect area = display->bounds;
    if (area.width * scale > maximumSide || area.height * scale > maximumSide || area.isEmpty()) {
        return std::unexpected(desktop::DesktopError{"display " + std::to_string(id) + " is too large to picture"});
    }
    prune();
    trimCaches();
    // Each display keeps its picture and its wallpaper between compositions:
    // a fresh picture of this size costs more in page faults than composing
    // it, and the wallpaper is copied in rather than painted again.
    Frame& kept = frames_[id];
    const std::optional<std::filesystem::path> picture = model_.displayPicture(id);
    if (kept.target.isEmpty() || kept.target.scale() != scale || kept.area != area || kept.picture != picture) {
        kept.target = graphics::Image::create({area.width, area.height}, scale);
        kept.wallpaper = graphics::render({area.width, area.height}, scale, [&](Canvas& c) {
            c.translate(-area.minX(), -area.minY());
            drawWallpaper(c, area);
            if (picture) drawDisplayPicture(c, *picture, area, scale);
        });
        kept.area = area;
        kept.picture = picture;
        kept.composed = false;
    }
    graphics::Image image = kept.target;

    // How every window reaching the display looks now, front to back.
    std::map<desktop::Pid, AppFacts> apps;
    std::vector<Look> looks;
    for (const desktop::WindowInfo& window : model_.windows({true, false})) {
        if (window.bounds.insetBy(-shadowMargin, -shadowMargin).intersects(area)) {
            looks.push_back(lookOf(window, apps));
        }
    }
    Scene scene{model_.settings(), std::nullopt};
    if (auto front = model_.frontmost()) scene.front = front->name.value_or(front->bundleID.value_or(""));
    const bool primary = display == displays.begin();
    const desktop::Level menuBarLevel = desktop::levelForKey(desktop::LevelKey::mainMenu);
    const graphics::Rect bar = graphics::Rect::make(area.minX(), area.minY(), area.width, DesktopModel::menuBarHeight);

    // The display as a grid of 8-point cells (whole pixels at whole scales,
    // so bands along them cut no pixel in two): `damaged` marks the cells
    // whose windows changed, to paint again.
    constexpr double cell = 8;
    const int columns = int(std::ceil(area.width / cell)), rows = int(std::ceil(area.height / cell));
    const std::size_t count = std::size_t(columns) * std::size_t(rows);
    auto at = [&](int c, int r) { return std::size_t(r) * std::size_t(columns) + std::size_t(c); };
    auto cells = [&](const graphics::Rect& r) {
        // Cells touching r.
        double x0 = (r.minX() - area.minX()) / cell, x1 = (r.maxX() - area.minX()) / cell;
        double y0 = (r.minY() - area.minY()) / cell, y1 = (r.maxY() - area.minY()) / cell;
        int c0 = std::clamp(int(std::floor(x0)), 0, columns), c1 = std::clamp(int(std::ceil(x1)), 0, columns);
        int r0 = std::clamp(int(std::floor(y0)), 0, rows), r1 = std::clamp(int(std::ceil(y1)), 0, rows);
        return std::array<int, 4>{c0, std::max(c0, c1), r0, std::max(r0, r1)};
    };
    auto setCells = [&](std::vector<std::uint8_t>& grid, const graphics::Rect& r) {
        if (r.isEmpty()) return;
        auto [c0, c1, r0, r1] = cells(r);
        for (int y = r0; y < r1; ++y) std::fill_n(grid.begin() + std::ptrdiff_t(at(c0, y)), c1 - c0, 1);
    };

    // `damaged` marks what changed since the display's last picture even
    // when all of it is painted: the blurs kept from it hold where nothing
    // behind them changed. Nothing is known of a picture not made before.
    std::vector<std::uint8_t> damaged(count, 0);
    const bool remade = !kept.composed || kept.scene != scene || !skipsHidden_;
    const bool whole = !onlyChanges || remade;
    if (remade) {
        std::ranges::fill(damaged, 1);
    } else {
        // Windows that came, went or changed, each where it was and is.
        std::map<desktop::WindowNumber, const Look*> before;
        for (const Look& look : kept.seen) before.emplace(look.number, &look);
        std::map<desktop::WindowNumber, const Look*> after;
        for (const Look& look : looks) after.emplace(look.number, &look);
        for (const Look& look : looks) {
            auto old = before.find(look.number);
            if (old != before.end() && *old->second == look) continue;
            if (old != before.end()) setCells(damaged, reachOf(*old->second));
            setCells(damaged, reachOf(look));
        }
        for (const Look& look : kept.seen) {
            if (!after.contains(look.number)) setCells(damaged, reachOf(look));
        }
        // Windows whose order among the others changed, where they overlap.
        std::vector<desktop::WindowNumber> was, is;
        for (const Look& look : kept.seen) {
            if (after.contains(look.number)) was.push_back(look.number);
        }
        for (const Look& look : looks) {
            if (before.contains(look.number)) is.push_back(look.number);
        }
        std::size_t first = 0, last = is.size();
        while (first < last && was[first] == is[first]) ++first;
        while (last > first && was[last - 1] == is[last - 1]) --last;
        for (std::size_t i = first; i < last; ++i) {
            setCells(damaged, reachOf(*after[is[i]]));
            setCells(damaged, reachOf(*before[was[i]]));
        }
        for (const auto& part : kept.damage) setCells(damaged, part.second);
        if (onlyChanges && std::ranges::find(damaged, 1) == damaged.end()) {
            kept.seen = std::move(looks);
            kept.damage.clear();
            return image;  // nothing changed
        }
    }
    // A material the desktop draws shows a blur of all it covers: a change
    // under any part of it is repainted under all of it. An own window's
    // materials keep their blur while nothing behind them changes (a change
    // to the window's own pixels is not one); once something does, all of
    // the region is repainted, its blur made again from what is drawn
    // there. From the back, so that a material grown into by another below
    // is grown too, and a blur made again tells those in front of it.
    std::map<desktop::WindowNumber, std::vector<graphics::Rect>> redrawn;
    for (const auto& [number, part] : kept.damage) redrawn[number].push_back(part);
    std::vector<graphics::Rect> changedBehind;  // where what lies below the next window changed
    std::vector<Behind*> behinds(looks.size(), nullptr);
    // Whether what lies under a material changed (always, for a picture
    // made afresh); if so, all of it is.
    auto spread = [&](const graphics::Rect& frame) {
        if (remade) return true;
        auto [c0, c1, r0, r1] = cells(frame);
        for (int y = r0; y < r1; ++y) {
            for (int x = c0; x < c1; ++x) {
                if (damaged[at(x, y)]) {
                    setCells(damaged, frame);
                    changedBehind.push_back(frame);
                    return true;
                }
            }
        }
        return false;
    };
    bool barSpread = !primary, barChanged = true;
    for (std::size_t k = looks.size(); k-- > 0;) {
        const Look& look = looks[k];
        if (!barSpread && look.level >= menuBarLevel) {
            barChanged = spread(bar);
            barSpread = true;
        }
        if (hasMaterial(look)) spread(look.bounds);
        if (const std::vector<Region> regions = regionsOf(look); !regions.empty()) {
            Behind& behind = behind_[{id, look.number}];
            behind.seen = true;
            graphics::Rect reach = regions.front().frame;
            for (const Region& region : regions) reach = reach.unionWith(region.frame);
            std::vector<Look> below;
            for (std::size_t j = k + 1; j < looks.size(); ++j) {
                if (reachOf(looks[j]).intersects(reach)) below.push_back(looks[j]);
            }
            const bool changed =
                remade || behind.stale || behind.scale != scale || behind.bounds != look.bounds ||
                behind.regions != look.materials || behind.below != below ||
                std::ranges::any_of(changedBehind, [&](const graphics::Rect& r) {
                    return std::ranges::any_of(regions, [&](const Region& region) { return r.intersects(region.frame); });
                });
            if (changed) {
                behind = Behind{.scale = scale,
                                .bounds = look.bounds,
                                .regions = look.materials,
                                .below = std::move(below),
                                .patches = {},
                                .opaque = {},
                                .scaled = {},
                                .stale = true,
                                .seen = true};
                for (const Region& region : regions) {
                    if (!remade) setCells(damaged, region.frame);
                    changedBehind.push_back(region.frame);
                }
            }
            behinds[k] = &behind;
        }
        if (auto parts = redrawn.find(look.number); parts != redrawn.end()) {
            changedBehind.insert(changedBehind.end(), parts->second.begin(), parts->second.end());
        }
    }
    if (!barSpread) barChanged = spread(bar);
    // The menu bar's pixels are kept from the last picture while nothing
    // under it changed: they are copied in, and an opaque bar hides what
    // lies under it.
    std::vector<Look> underBar;
    if (primary) {
        for (const Look& look : looks) {
            if (look.level < menuBarLevel && reachOf(look).intersects(bar)) underBar.push_back(look);
        }
    }
    const bool barKept = primary && !barChanged && !kept.bar.pixels.isEmpty() && kept.bar.scale == scale &&
                         kept.bar.under == underBar;
    if (!barKept) kept.bar = {};
    kept.damage.clear();
    kept.scene = scene;
    kept.composed = true;
    std::vector<graphics::PixelRect> repainted =
        whole ? std::vector{graphics::PixelRect{0, 0, kept.target.pixelWidth(), kept.target.pixelHeight()}}
              : damagedPixels(damaged, columns, rows, cell * scale, kept.target.pixelWidth(),
                              kept.target.pixelHeight());
    const graphics::PixelRegion toPaint(repainted);
    noteRepaint(kept, std::move(repainted));

    // Which part of each window is painted, and where the wallpaper shows.
    const Visibility visible = visibility(looks, behinds, toPaint, area, scale, primary ? &bar : nullptr,
                                          barKept && kept.bar.opaque, menuBarLevel);

    // The display in bands of whole cells, one per thread: the wallpaper is
    // copied in, and windows that draw alone are painted, band by band at
    // once; the menu bar and materials (which blur what lies under them),
    // menus, status items and layered windows are painted between them,
    // over the whole display. Simulated windows on whole pixels are copied
    // together from their kept pictures, without a canvas, and so are own
    // windows whose materials' blurs are kept (`copiesOwn`), with the rest.
    const double cellPixels = cell * scale;
    const bool pixelAligned = std::ranges::all_of(std::array{cell, area.minX(), area.minY(), area.width, area.height},
                                                  [&](double points) { return onWholePixels(points, scale); });
    const int bands =
        concurrent_ && pixelAligned ? std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(rows, 16)) : 1;
    std::uint8_t* const pixels = kept.target.data();
    const int stride = kept.target.stride(), pixelWidth = kept.target.pixelWidth(),
              pixelHeight = kept.target.pixelHeight();
    // A band's first and last cell row, and its first and last pixel row.
    struct Band {
        int r0, r1, y0, y1;
    };
    auto bandOf = [&](std::size_t index, int count) {
        const int r0 = int(index) * rows / count, r1 = int(index + 1) * rows / count;
        return Band{r0, r1, std::min(pixelHeight, int(std::lround(r0 * cellPixels))),
                    std::min(pixelHeight, int(std::lround(r1 * cellPixels)))};
    };
    // A small damage (a frame of an animation) is not worth waking other
    // threads for.
    const graphics::PixelRect box = toPaint.extents();
    const bool smallDamage = double(box.width) * double(box.height) < 2048 * cellPixels * cellPixels;
    // What is painted, back to front; none stands for the menu bar, which
    // sits at the main-menu level of the primary display, over ordinary
    // windows and under status items, menus and panels above it.
    std::vector<const Painted*> order;
    bool barDrawn = !visible.barPainted;
    for (auto it = visible.painted.rbegin(); it != visible.painted.rend(); ++it) {
        if (!barDrawn && it->look->level >= menuBarLevel) {
            order.push_back(nullptr);
            barDrawn = true;
        }
        order.push_back(&*it);
    }
    if (!barDrawn) order.push_back(nullptr);
    // The wallpaper is copied in where no opaque window hides it: with the
    // windows behind all others, strip by strip, when they are painted in
    // bands (it is in the cache for them to paint over), else beforehand.
    const std::vector<graphics::PixelRect> wallpaper = visible.wallpaper.rects();
    auto copyWallpaper = [&](int y0, int y1) {
        auto part = std::ranges::partition_point(
            wallpaper, [&](const graphics::PixelRect& r) { return r.y + r.height <= y0; });
        for (; part != wallpaper.end() && part->y < y1; ++part) {
            const int top = std::max(part->y, y0), bottom = std::min(part->y + part->height, y1);
            if (bottom <= top) continue;
            copyRows(kept.wallpaper.data(), stride, pixels, stride, {part->x, top, part->width, bottom - top}, 0, 0);
        }
    };
    // Which of them are painted strip by strip with those that draw alone:
    // those, and own windows copied alike from their prepared pictures.
    const bool reduceTransparency = model_.settings().reduceTransparency;
    std::vector<std::uint8_t> copiedOwn(order.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (!pixelAligned || !order[k] || order[k]->look->content == 0) continue;
        Prepared ready = prepare(*order[k]->look, scale);
        ready.behind = behinds[std::size_t(order[k]->look - looks.data())];
        copiedOwn[k] = copiesOwn(*order[k]->look, ready, scale, reduceTransparency);
    }
    auto inStrips = [&](std::size_t k) {
        return pixelAligned && order[k] && (copiedOwn[k] || drawsAlone(*order[k]->look, scale));
    };
    const bool wallpaperInStrips = !order.empty() && inStrips(0);
    if (!wallpaperInStrips) {
        const int copyBands = smallDamage ? 1 : bands;
        dispatch::concurrentPerform(std::size_t(copyBands), [&](std::size_t index) {
            const Band band = bandOf(index, copyBands);
            copyWallpaper(band.y0, band.y1);
        });
    }
    cairo_surface_mark_dirty(kept.target.cairoSurface());
    Canvas canvas(image);
    canvas.translate(-area.minX(), -area.minY());
    canvas.clip(area);
    // A canvas clipped to pixels of the picture; false when there are none.
    auto clipTo = [&](Canvas& c, const graphics::PixelRegion& region) {
        if (region.isEmpty()) return false;
        Path open;
        for (const graphics::PixelRect& r : region.rects()) {
            open.addRect(graphics::Rect::make(area.minX() + r.x / scale, area.minY() + r.y / scale, r.width / scale,
                                              r.height / scale));
        }
        c.save();
        c.clip(open, graphics::FillRule::nonZero, false);
        return true;
    };
    std::vector<Prepared> prepared;
    std::vector<std::vector<graphics::PixelRect>> clips;  // each painted window's clip, as rectangles
    std::vector<std::pair<int, int>> rowsOfWindow;        // the first and past the last row it paints
    // The steps copying the windows copied whole, one after another: the
    // window `k` places after the first has those from `copyStarts[k]`.
    std::vector<CopyStep> copies;
    std::vector<std::size_t> copyStarts;
    std::vector<std::uint8_t> copied;  // whether each is copied (else drawn on a canvas of the band's rows)
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i;
        while (end < order.size() && inStrips(end)) ++end;
        if (end == i) {
            // The menu bar, or a window drawn over the whole display.
            if (!order[i]) {
                if (barKept) {
                    const graphics::PixelRect at = kept.bar.at;
                    copyPixels(kept.bar.pixels, {0, 0, at.width, at.height}, kept.target, at.x, at.y);
                } else {
                    drawMenuBar(canvas, display->bounds);
                    kept.bar = keepBar(kept.target, bar, area, scale, std::move(underBar));
                }
            } else if (const Painted& step = *order[i]; !step.clip || clipTo(canvas, *step.clip)) {
                Prepared ready = prepare(*step.look, scale);
                ready.behind = behinds[std::size_t(step.look - looks.data())];
                drawWindow(canvas, *step.look, ready);
                if (step.clip) canvas.restore();
            }
            ++i;
            continue;
        }
        prepared.clear();
        clips.clear();
        rowsOfWindow.clear();
        copies.clear();
        copied.clear();
        copyStarts.assign(1, 0);
        for (std::size_t k = i; k < end; ++k) {
            const Look& look = *order[k]->look;
            prepared.push_back(prepare(look, scale));
            prepared.back().behind = behinds[std::size_t(&look - looks.data())];
            clips.push_back(order[k]->clip ? order[k]->clip->rects() : std::vector<graphics::PixelRect>{});
            const graphics::PixelRect rows =
                order[k]->clip ? order[k]->clip->extents() : pixelsTouched(reachOf(look), area, scale);
            rowsOfWindow.emplace_back(rows.y, rows.y + rows.height);
            if (copiedOwn[k]) {
                planOwnCopy(look, prepared.back(), scale, area.origin(), reduceTransparency, copies);
                copied.push_back(1);
            } else if (copiesWhole(look, scale)) {
                planCopy(look, prepared.back(), scale, area.origin(), edgeLines_, copies);
                copied.push_back(1);
            } else {
                copied.push_back(0);
            }
            copyStarts.push_back(copies.size());
        }
        // A few windows are not worth waking other threads for.
        const int count = end - i >= 4 && !smallDamage ? bands : 1;
        // Cell rows of a strip: at most a megabyte of pixels (five cell
        // rows of a 1440-point display at 2×).
        const int stripCells = std::max(1, int(stripBytes / (cellPixels * double(stride))));
        dispatch::concurrentPerform(std::size_t(count), [&](std::size_t index) {
            const Band band = bandOf(index, count);
            if (band.y1 <= band.y0) return;
            std::uint8_t* const first = pixels + std::size_t(band.y0) * std::size_t(stride);
            const graphics::Point origin{area.minX(), area.minY() + band.r0 * cell};
            graphics::PixelPainter painter(first, pixelWidth, band.y1 - band.y0, stride);
            // For what is not copied whole: a canvas of the band's rows.
            graphics::Image rowsOf;
            std::optional<Canvas> part;
            std::vector<graphics::PixelRect> within;  // a window's pixels to paint in a strip, from the band's top
            // The band a strip of rows at a time, each strip small enough to
            // stay in the processor's cache while every window reaching it
            // is painted there, back to front: a pixel under several windows'
            // shadows and corners is read from memory and written back once,
            // not once per window.
            for (int s0 = band.r0; s0 < band.r1; s0 += stripCells) {
                const int s1 = std::min(band.r1, s0 + stripCells);
                const int y0 = std::min(pixelHeight, int(std::lround(s0 * cellPixels))),
                          y1 = std::min(pixelHeight, int(std::lround(s1 * cellPixels)));
                if (y1 <= y0) break;
                if (i == 0 && wallpaperInStrips) copyWallpaper(y0, y1);
                for (std::size_t k = i; k < end; ++k) {
                    const Painted& step = *order[k];
                    if (rowsOfWindow[k - i].first >= y1 || rowsOfWindow[k - i].second <= y0) continue;
                    within.clear();
                    if (step.clip) {
                        // A region's rectangles run top to bottom: those
                        // before the strip are passed over, and the rest
                        // looked at until one begins below it.
                        const std::vector<graphics::PixelRect>& rects = clips[k - i];
                        auto r = std::ranges::partition_point(
                            rects, [&](const graphics::PixelRect& c) { return c.y + c.height <= y0; });
                        for (; r != rects.end() && r->y < y1; ++r) {
                            const int top = std::max(r->y, y0), bottom = std::min(r->y + r->height, y1);
                            if (bottom > top) within.push_back({r->x, top - band.y0, r->width, bottom - top});
                        }
                        if (within.empty()) continue;
                    } else {
                        within.push_back({0, y0 - band.y0, pixelWidth, y1 - y0});
                    }
                    if (copied[k - i]) {
                        painter.setClip(within);
                        paintCopy(painter,
                                  std::span(copies).subspan(copyStarts[k - i], copyStarts[k - i + 1] - copyStarts[k - i]),
                                  y0, y1, band.y0);
                        continue;
                    }
                    if (!part) {
                        rowsOf = graphics::Image::wrap(first, pixelWidth, band.y1 - band.y0, stride, scale);
                        part.emplace(rowsOf);
                        part->translate(-origin.x, -origin.y);
                        part->clip(area);
                    }
                    graphics::PixelRegion clip(within);
                    clip.translate(0, band.y0);
                    if (!clipTo(*part, clip)) continue;
                    drawWindow(*part, *step.look, prepared[k - i]);
                    part->restore();
                }
            }
        });
        cairo_surface_mark_dirty(kept.target.cairoSurface());
        i = end;
    }
    // A blur is kept for the windows that still reach the display.
    for (auto it = behind_.lower_bound({id, 0}); it != behind_.end() && it->first.first == id;) {
        if (!it->second.seen) {
            it = behind_.erase(it);
            continue;
        }
        it->second.seen = false;
        ++it;
    }
    kept.seen = std::move(looks);
    return image;
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::captureWindow(desktop::WindowNumber number,
                                                                                double scale) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto window = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (window == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect frame = window->bounds;
    if (frame.isEmpty() || frame.width * scale > maximumSide || frame.height * scale > maximumSide) {
        return std::unexpected(desktop::DesktopError{"window " + std::to_string(number) + " cannot be pictured"});
    }
    prune();
    trimCaches();
    graphics::Image image = graphics::Image::create({frame.width, frame.height}, scale);
    Canvas canvas(image);
    canvas.translate(-frame.minX(), -frame.minY());
    std::map<desktop::Pid, AppFacts> apps;
    Look alone = lookOf(*window, apps);
    alone.alpha = 1;
    drawWindow(canvas, alone, prepare(alone, scale));
    return image;
}

std::expected<std::vector<std::uint8_t>, desktop::DesktopError> Compositor::windowPNG(desktop::WindowNumber number,
                                                                                      int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0 || maxWidth > maximumSide || maxHeight > maximumSide) {
        return std::unexpected(desktop::DesktopError{"a picture must be 1 to 16384 pixels on each side"});
    }
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto window = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (window == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (window->bounds.isEmpty())
        return std::unexpected(desktop::DesktopError{"window " + std::to_string(number) + " is empty"});
    double scale = std::min({defaultScale, maxWidth / window->bounds.width, maxHeight / window->bounds.height});
    auto full = captureWindow(number, defaultScale);
    if (!full) return std::unexpected(full.error());
    graphics::Image fitted =
        graphics::render({window->bounds.width, window->bounds.height}, scale, [&](Canvas& canvas) {
            canvas.drawImage(*full, graphics::Rect::make(0, 0, window->bounds.width, window->bounds.height),
                             graphics::Interpolation::high);
        });
    auto bytes = fitted.encodePNG();
    if (!bytes) return std::unexpected(desktop::DesktopError{"can't encode the picture"});
    return std::move(*bytes);
}

}  // namespace tarnhollow::desktopsim
