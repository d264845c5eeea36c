#include "DesktopSim/Compositor.h"

#include "DesktopSim/BrowserPicture.h"

#include <array>
#include <cmath>
#include <set>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Path;
using graphics::Point;

constexpr double titleBarHeight = 28;
constexpr double cornerRadius = 10;
constexpr double shadowRadius = 24;
constexpr double shadowDrop = 8;
constexpr double shadowMargin = 1.5 * shadowRadius + shadowDrop;
constexpr std::size_t shadowCacheSize = 64;

graphics::Rect toGraphics(const desktop::Rect& r) { return graphics::Rect::make(r.x, r.y, r.width, r.height); }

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

void drawWallpaper(Canvas& canvas, const graphics::Rect& area) {
    canvas.fill(area, graphics::LinearGradient{graphics::Gradient::evenly({Color::hex(0x2B4C7E), Color::hex(0x567EBB),
                                                                           Color::hex(0xC7A7D8)}),
                                               area.origin, {area.maxX(), area.maxY()}});
}

}  // namespace

std::expected<void, desktop::DesktopError> Compositor::setContent(desktop::WindowNumber number,
                                                                  graphics::Image content) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto found = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (found == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (content.isEmpty()) return std::unexpected(desktop::DesktopError{"empty window content"});
    for (int scale = 1; scale <= 4; ++scale) {
        if (content.pixelWidth() == int(std::lround(found->bounds.width * scale)) &&
            content.pixelHeight() == int(std::lround(found->bounds.height * scale))) {
            contents_[number] = content.withScale(scale);
            return {};
        }
    }
    return std::unexpected(desktop::DesktopError{
        "content of " + std::to_string(content.pixelWidth()) + "×" + std::to_string(content.pixelHeight()) +
        " pixels does not fit window " + std::to_string(number) + " at any scale"});
}

bool Compositor::hasContent(desktop::WindowNumber number) const { return contents_.contains(number); }

void Compositor::prune() {
    std::erase_if(contents_, [&](const auto& entry) { return !model_.windowExists(entry.first); });
}

const graphics::Image& Compositor::shadowFor(graphics::Size size, double scale) {
    auto key = std::make_tuple(size.width, size.height, scale);
    if (auto found = shadows_.find(key); found != shadows_.end()) return found->second;
    if (shadows_.size() >= shadowCacheSize) shadows_.clear();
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
    return shadows_.emplace(key, std::move(shadow)).first->second;
}

void Compositor::drawWindow(Canvas& canvas, const desktop::WindowInfo& window) {
    graphics::Rect frame = toGraphics(window.bounds);
    double alpha = std::clamp(window.alpha, 0.0, 1.0);
    if (alpha <= 0 || frame.isEmpty()) return;

    if (auto content = contents_.find(window.number); content != contents_.end()) {
        canvas.drawImage(content->second, frame, graphics::Interpolation::medium, std::nullopt, alpha);
        return;
    }
    std::optional<desktop::RunningApp> app = model_.app(window.pid);
    bool simulated = app && app->bundleID && model_.installed(*app->bundleID).has_value();
    if (!simulated) {
        // A process's own window with nothing drawn yet: its backdrops and
        // covers are borderless and black.
        canvas.fill(frame, Color::black(alpha));
        return;
    }

    if (auto browser = browserWindowPicture(model_, window.number)) {
        canvas.beginLayer({.opacity = alpha, .bounds = frame, .shadow = graphics::Shadow{Color::black(0.35), 24, {0, 8}}});
        drawBrowserWindow(canvas, frame, *browser);
        canvas.endLayer();
        return;
    }

    std::string name = app->name.value_or(app->bundleID.value_or("App"));
    Path outline = Path::roundedRect(frame, cornerRadius, graphics::CornerStyle::circular);
    // A translucent window is composited as one picture; an opaque one needs
    // no layer of its own.
    bool layered = alpha < 1;
    if (layered) canvas.beginLayer({.opacity = alpha, .bounds = frame.insetBy(-shadowMargin, -shadowMargin)});
    canvas.drawImage(shadowFor(frame.size, canvas.scale()), frame.insetBy(-shadowMargin, -shadowMargin),
                     graphics::Interpolation::none);
    canvas.fill(outline, appColor(*app->bundleID));
    canvas.save();
    canvas.clip(outline);
    graphics::Rect bar = graphics::Rect::make(frame.minX(), frame.minY(), frame.width(), titleBarHeight);
    canvas.fill(bar, Color::hex(0xECECEC));
    canvas.fill(graphics::Rect::make(frame.minX(), bar.maxY() - 0.5, frame.width(), 0.5), Color::black(0.15));
    const Color buttons[] = {Color::hex(0xFF5F57), Color::hex(0xFEBC2E), Color::hex(0x28C840)};
    for (int i = 0; i < 3; ++i) {
        canvas.fill(Path::circle(graphics::Rect::make(frame.minX() + 12 + i * 20, bar.midY() - 6, 12, 12)), buttons[i]);
    }
    graphics::TextStyle style;
    style.font = graphics::Font::system(13, graphics::Weight::semibold);
    style.color = Color::hex(0x3C3C3C);
    style.lineLimit = 1;
    std::string caption = window.title.empty() ? name : name + " — " + window.title;
    double room = std::max(0.0, frame.width() - 2 * 80);
    auto key = std::make_pair(caption, room);
    auto cached = titles_.find(key);
    if (cached == titles_.end()) {
        if (titles_.size() >= 1024) titles_.clear();
        cached = titles_.emplace(key, graphics::TextLayout::make(caption, style, room)).first;
    }
    const graphics::TextLayout& title = cached->second;
    canvas.drawText(title, {bar.midX() - title.size().width / 2, bar.midY() - title.size().height / 2});
    canvas.restore();
    canvas.stroke(outline, Color::black(0.2), {.lineWidth = 0.5});
    if (layered) canvas.endLayer();
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::composeDisplay(desktop::DisplayID id, double scale) {
    std::vector<desktop::Display> displays = model_.displays();
    auto display = std::ranges::find(displays, id, &desktop::Display::id);
    if (display == displays.end()) return std::unexpected(desktop::DesktopError{"no display " + std::to_string(id)});
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect area = toGraphics(display->bounds);
    if (area.width() * scale > maximumSide || area.height() * scale > maximumSide || area.isEmpty()) {
        return std::unexpected(desktop::DesktopError{"display " + std::to_string(id) + " is too large to picture"});
    }
    prune();
    graphics::Image image = graphics::Image::create({area.width(), area.height()}, scale);
    Canvas canvas(image);
    canvas.translate(-area.minX(), -area.minY());
    drawWallpaper(canvas, area);
    canvas.clip(area);
    std::vector<desktop::WindowInfo> windows = model_.windows({true, false});
    // The list runs front to back. Walking it so, a coarse grid records what
    // opaque windows already hide; a window whose whole picture (shadow
    // included) lies under them is never painted.
    constexpr double cell = 16;
    int columns = int(std::ceil(area.width() / cell)), rows = int(std::ceil(area.height() / cell));
    std::vector<bool> hidden(std::size_t(columns) * std::size_t(rows), false);
    auto cells = [&](const graphics::Rect& r, bool inside) {
        // Cells touching r, or (inside) only those wholly within it.
        double x0 = (r.minX() - area.minX()) / cell, x1 = (r.maxX() - area.minX()) / cell;
        double y0 = (r.minY() - area.minY()) / cell, y1 = (r.maxY() - area.minY()) / cell;
        int c0 = std::max(0, int(inside ? std::ceil(x0) : std::floor(x0)));
        int c1 = std::min(columns, int(inside ? std::floor(x1) : std::ceil(x1)));
        int r0 = std::max(0, int(inside ? std::ceil(y0) : std::floor(y0)));
        int r1 = std::min(rows, int(inside ? std::floor(y1) : std::ceil(y1)));
        return std::array<int, 4>{c0, c1, r0, r1};
    };
    std::vector<const desktop::WindowInfo*> painted;
    for (const desktop::WindowInfo& window : windows) {
        graphics::Rect frame = toGraphics(window.bounds);
        graphics::Rect reach = frame.insetBy(-shadowMargin, -shadowMargin);
        if (!reach.intersects(area)) continue;
        auto [c0, c1, r0, r1] = cells(reach, false);
        bool covered = true;
        for (int r = r0; r < r1 && covered; ++r) {
            for (int c = c0; c < c1 && covered; ++c) covered = hidden[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
        }
        if (covered) continue;
        painted.push_back(&window);
        // Opaque: a simulated app's window or a black backdrop at full alpha
        // (given pixels may be translucent). Rounded corners are left out.
        bool opaque = window.alpha >= 1 && !contents_.contains(window.number);
        if (!opaque) continue;
        auto [o0, o1, p0, p1] = cells(frame.insetBy(cornerRadius, cornerRadius), true);
        for (int r = p0; r < p1; ++r) {
            for (int c = o0; c < o1; ++c) hidden[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = true;
        }
    }
    for (auto it = painted.rbegin(); it != painted.rend(); ++it) drawWindow(canvas, **it);
    return image;
}

std::expected<graphics::Image, desktop::DesktopError> Compositor::captureWindow(desktop::WindowNumber number,
                                                                                double scale) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto window = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (window == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect frame = toGraphics(window->bounds);
    if (frame.isEmpty() || frame.width() * scale > maximumSide || frame.height() * scale > maximumSide) {
        return std::unexpected(desktop::DesktopError{"window " + std::to_string(number) + " cannot be pictured"});
    }
    prune();
    graphics::Image image = graphics::Image::create({frame.width(), frame.height()}, scale);
    Canvas canvas(image);
    canvas.translate(-frame.minX(), -frame.minY());
    desktop::WindowInfo alone = *window;
    alone.alpha = 1;
    drawWindow(canvas, alone);
    return image;
}

}  // namespace tarnhollow::desktopsim
