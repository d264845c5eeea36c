#include "DesktopSim/Compositor.h"

#include "DesktopSim/BrowserPicture.h"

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
    canvas.beginLayer({.opacity = alpha, .bounds = frame, .shadow = graphics::Shadow{Color::black(0.35), 24, {0, 8}}});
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
    graphics::TextLayout title = graphics::TextLayout::make(caption, style, room);
    canvas.drawText(title, {bar.midX() - title.size().width / 2, bar.midY() - title.size().height / 2});
    canvas.restore();
    canvas.stroke(outline, Color::black(0.2), {.lineWidth = 0.5});
    canvas.endLayer();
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
    // The list runs front to back; paint back to front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!toGraphics(it->bounds).intersects(area.insetBy(-60, -60))) continue;  // shadows reach a little past
        drawWindow(canvas, *it);
    }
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
