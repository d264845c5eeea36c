#include "DesktopSim/BrowserPicture.h"

#include <algorithm>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace graphics = platform::graphics;
using graphics::Color;
using graphics::Path;
using graphics::Rect;

namespace {


// A colour of the family's own, for the active tab's accent and the page.
Color accent(BrowserKind kind) {
    switch (kind) {
        case BrowserKind::safari: return Color::hex(0x1F7AE0);
        case BrowserKind::chromium: return Color::hex(0x1A73E8);
        case BrowserKind::firefox: return Color::hex(0xE66000);
    }
    return Color::hex(0x1F7AE0);
}

graphics::TextLayout text(const std::string& content, double size, graphics::Weight weight, Color color, double width) {
    graphics::TextStyle style;
    style.font = graphics::Font::system(size, weight);
    style.color = color;
    style.lineLimit = 1;
    return graphics::TextLayout::make(graphics::AttributedText(content), style, std::max(0.0, width));
}

}  // namespace

std::optional<BrowserWindowPicture> browserWindowPicture(const DesktopModel& model, desktop::WindowNumber number) {
    auto owner = model.windowOwner(number);
    if (!owner) return std::nullopt;
    auto state = model.browsers().state(*owner);
    if (!state) return std::nullopt;
    auto app = model.app(*owner);
    for (const auto& window : (*state)["windows"]) {
        if (window["number"].get<desktop::WindowNumber>() != number) continue;
        BrowserWindowPicture picture;
        picture.kind = browserKind((*state)["bundleID"].get<std::string>()).value_or(BrowserKind::safari);
        picture.appName = app && app->name ? *app->name : (*state)["bundleID"].get<std::string>();
        for (const auto& tab : window["tabs"]) {
            picture.tabs.push_back({tab["title"].get<std::string>(), tab["url"].get<std::string>()});
        }
        auto current = window["current"].get<std::size_t>();
        picture.current = current > 0 ? current - 1 : 0;
        picture.privateWindow = window["private"].get<bool>();
        return picture;
    }
    return std::nullopt;
}

void drawBrowserWindow(graphics::Canvas& canvas, const Rect& frame, const BrowserWindowPicture& picture) {
    const double x = frame.x;
    const double y = frame.y;
    const double width = frame.width;
    const double height = frame.height;
    const bool dark = picture.privateWindow;
    const Color chrome = dark ? Color::hex(0x2B2A33) : Color::hex(0xE8E8EC);
    const Color strip = dark ? Color::hex(0x1C1B22) : Color::hex(0xD6D6DC);
    const Color ink = dark ? Color::white(0.92) : Color::hex(0x1D1D1F);
    const Color faint = dark ? Color::white(0.6) : Color::hex(0x6E6E73);

    canvas.save();
    Path outline = Path::roundedRect(frame, 10);
    canvas.clip(outline);
    canvas.fill(frame, Color::white());

    // Title bar with the three window buttons and the app's name.
    canvas.fill(Rect::make(x, y, width, titleBarHeight), chrome);
    const Color buttons[] = {Color::hex(0xFF5F57), Color::hex(0xFEBC2E), Color::hex(0x28C840)};
    for (int i = 0; i < 3; ++i) {
        canvas.fill(Path::circle(Rect::make(x + 12 + 20.0 * i, y + 8, 12, 12)), buttons[i]);
    }
    auto name = text(picture.appName + (dark ? " — Private" : ""), 12, graphics::Weight::semibold, faint, width - 160);
    name.draw(canvas, {x + (width - name.size().width) / 2, y + (titleBarHeight - name.size().height) / 2});

    // The tab strip: equal tabs, the current one raised.
    const double stripTop = y + titleBarHeight;
    canvas.fill(Rect::make(x, stripTop, width, tabStripHeight), strip);
    const std::size_t count = std::max<std::size_t>(1, picture.tabs.size());
    const double tabWidth = std::min(220.0, (width - 16) / static_cast<double>(count));
    for (std::size_t i = 0; i < picture.tabs.size(); ++i) {
        Rect tab =
            Rect::make(x + 8 + tabWidth * static_cast<double>(i), stripTop + 5, tabWidth - 4, tabStripHeight - 5);
        const bool current = i == picture.current;
        if (current) {
            canvas.fill(Path::roundedRect(tab, 7), chrome);
            canvas.fill(Rect::make(tab.x + 10, tab.y + 1, tab.width - 20, 2), accent(picture.kind));
        }
        const std::string& title = picture.tabs[i].title.empty() ? picture.tabs[i].url : picture.tabs[i].title;
        auto label = text(title, 12, current ? graphics::Weight::medium : graphics::Weight::regular,
                          current ? ink : faint, tab.width - 20);
        label.draw(canvas, {tab.x + 10, tab.y + (tab.height - label.size().height) / 2});
    }

    // The toolbar with the address field.
    const double barTop = stripTop + tabStripHeight;
    canvas.fill(Rect::make(x, barTop, width, toolbarHeight), chrome);
    Rect field = Rect::make(x + 70, barTop + 7, width - 140, toolbarHeight - 14);
    canvas.fill(Path::capsule(field), dark ? Color::hex(0x42414D) : Color::white());
    const BrowserWindowPicture::Tab* shown =
        picture.current < picture.tabs.size() ? &picture.tabs[picture.current] : nullptr;
    auto address = text(shown ? shown->url : std::string(), 12.5, graphics::Weight::regular, ink, field.width - 28);
    address.draw(canvas, {field.x + 14, field.y + (field.height - address.size().height) / 2});
    canvas.fill(Rect::make(x, barTop + toolbarHeight - 1, width, 1), Color::black(0.12));

    // The page: its title, large, on a tint of the family's colour.
    const double pageTop = barTop + toolbarHeight;
    Color tint = accent(picture.kind);
    tint.alpha = 0.08;
    canvas.fill(Rect::make(x, pageTop, width, height - (pageTop - y)), dark ? Color::hex(0x15141A) : Color::white());
    canvas.fill(Rect::make(x, pageTop, width, height - (pageTop - y)), tint);
    if (shown != nullptr) {
        auto heading = text(shown->title, 28, graphics::Weight::bold, ink, width - 80);
        heading.draw(canvas, {x + 40, pageTop + 40});
        auto line = text(shown->url, 14, graphics::Weight::regular, faint, width - 80);
        line.draw(canvas, {x + 40, pageTop + 40 + heading.size().height + 10});
    }
    canvas.restore();
    canvas.stroke(outline, Color::black(0.25), graphics::StrokeStyle{});
}

}  // namespace tarnhollow::desktopsim
