/*
 * Turns one browser window of the desktop model into a plain value, then paints such a value on a
 * canvas. browserWindowPicture copies what drawing needs out of the model, so drawBrowserWindow
 * works from the picture and the frame alone. Painting goes from back to front inside a clip of
 * the window's rounded outline: title bar and tabs, then the toolbar with its field, then the
 * page, and last the outline itself once the clip is gone. Text goes through two local helpers,
 * one that lays a line out and one that draws it if it can be seen.
 */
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
    // Reached only by a value that matches no enumerator; it gets the same blue as safari.
    return Color::hex(0x1F7AE0);
}

graphics::TextStyle lineStyle(double size, graphics::Weight weight, Color color) {
    graphics::TextStyle style;
    style.font = graphics::Font::system(size, weight);
    style.color = color;
    // The drawing code places text by the height of a single line, so a long title must not wrap
    // onto a second.
    style.lineLimit = 1;
    return style;
}

}  // namespace

// Two lookups must succeed: the window needs an owning process, and that process needs a browser
// record for this number. Either one missing gives nullopt, which is how windows of other apps
// drop out.
std::optional<BrowserWindowPicture> browserWindowPicture(const DesktopModel& model, desktop::WindowNumber number) {
    auto owner = model.windowOwner(number);
    if (!owner) return std::nullopt;
    const BrowserWindow* window = model.browsers().windowRecord(*owner, number);
    if (window == nullptr) return std::nullopt;
    auto app = model.app(*owner);
    const std::string bundleID = app && app->bundleID ? *app->bundleID : std::string();
    BrowserWindowPicture picture;
    // A missing or unrecognised bundle ID falls back to the safari look, so a recorded browser
    // window can still be drawn.
    picture.kind = browserKind(bundleID).value_or(BrowserKind::safari);
    picture.appName = app && app->name ? *app->name : bundleID;
    for (const auto& tab : window->tabs) picture.tabs.push_back({tab.title, tab.url});
    // With no tabs the index is 0, which is still past the end of the empty list;
    // drawBrowserWindow checks it against the size before use.
    picture.current = window->tabs.empty() ? 0 : window->current;
    picture.privateWindow = window->privateWindow;
    picture.darkAppearance = model.settings().appearance == desktop::Appearance::dark;
    picture.tabStrip = !window->popup && !window->dialog;
    picture.addressFocused = window->addressFocused;
    picture.addressSelected = window->addressSelected;
    // Text left over from an earlier edit is dropped when the field lacks the focus, so it cannot
    // make two otherwise equal pictures compare as different.
    picture.typed = window->addressFocused ? window->typed : std::string();
    return picture;
}

void drawBrowserWindow(graphics::Canvas& canvas, const Rect& frame, const BrowserWindowPicture& picture,
                       const BrowserTextLayout& layOut) {
    // Lays a line out through the caller's function when there is one, else afresh. Widths come
    // from subtractions such as width - 160, which go negative in a narrow frame, so both paths
    // raise them to at least 0.
    auto text = [&](const std::string& content, double size, graphics::Weight weight, Color color, double width) {
        const graphics::TextStyle style = lineStyle(size, weight, color);
        if (layOut) return layOut(content, style, std::max(0.0, width));
        return graphics::TextLayout::make(graphics::AttributedText(content), style, std::max(0.0, width));
    };
    // Lines wholly outside the clip (the window redrawn under a small part
    // of another) are not drawn: their glyphs would all be cut away.
    const Rect visible = canvas.clipBounds();
    auto show = [&](const graphics::TextLayout& line, graphics::Point at) {
        const graphics::Size size = line.size();
        // The test box is 4 points larger on each side than the laid-out size, so a line at the
        // very edge of the clip is still drawn. A 100 by 14 line at (50, 20) is tested as (46, 16)
        // with size 108 by 22.
        if (visible.intersects(Rect::make(at.x - 4, at.y - 4, size.width + 8, size.height + 8))) line.draw(canvas, at);
    };
    const double x = frame.x;
    const double y = frame.y;
    const double width = frame.width;
    const bool dark = picture.privateWindow || picture.darkAppearance;
    const Color chrome = dark ? Color::hex(0x2B2A33) : Color::hex(0xE8E8EC);
    const Color strip = dark ? Color::hex(0x1C1B22) : Color::hex(0xD6D6DC);
    const Color ink = dark ? Color::white(0.92) : Color::hex(0x1D1D1F);
    const Color faint = dark ? Color::white(0.6) : Color::hex(0x6E6E73);
    const BrowserLayout layout =
        browserLayout({.frame = frame, .tabs = picture.tabs.size(), .tabStrip = picture.tabStrip});

    // Paired with the restore near the end; everything drawn in between is cut to the rounded
    // outline, so the square fills do not show at the corners.
    canvas.save();
    Path outline = Path::roundedRect(frame, 10);
    canvas.clip(outline);
    canvas.fill(frame, Color::white());

    // Title bar with the three window buttons and the app's name.
    canvas.fill(layout.titleBar, chrome);
    const Color buttons[] = {Color::hex(0xFF5F57), Color::hex(0xFEBC2E), Color::hex(0x28C840)};
    const Rect buttonFrames[] = {layout.closeButton, layout.minimizeButton, layout.zoomButton};
    for (int i = 0; i < 3; ++i) canvas.fill(Path::circle(buttonFrames[i]), buttons[i]);
    auto name = text(picture.appName + (picture.privateWindow ? " — Private" : ""), 12, graphics::Weight::semibold, faint, width - 160);
    // Centred on the whole window, not on the space beside the buttons: in an 800 point frame at x
    // 0, a name 100 wide starts at 350.
    show(name, {x + (width - name.size().width) / 2, y + (titleBarHeight - name.size().height) / 2});

    // The tab strip: equal tabs, the current one raised, each with its close
    // button, and the new-tab button after them.
    if (picture.tabStrip) {
        canvas.fill(layout.tabStrip, strip);
        // Stops at the shorter of the two lists, so a tab for which the layout holds no frame is
        // left out rather than read past the end.
        for (std::size_t i = 0; i < picture.tabs.size() && i < layout.tabs.size(); ++i) {
            const Rect& tab = layout.tabs[i];
            const bool current = i == picture.current;
            if (current) {
                canvas.fill(Path::roundedRect(tab, 7), chrome);
                canvas.fill(Rect::make(tab.x + 10, tab.y + 1, std::max(0.0, tab.width - 20), 2), accent(picture.kind));
            } else if (i + 1 != picture.current && i + 1 < picture.tabs.size()) {
                // A thin divider between two tabs that are not raised.
                canvas.fill(Rect::make(tab.maxX() + 1.5, tab.y + 7, 1, tab.height - 14), Color::black(0.12));
            }
            const Rect& close = layout.tabCloseButtons[i];
            const std::string& title = picture.tabs[i].title.empty() ? picture.tabs[i].url : picture.tabs[i].title;
            // The label starts 10 points into the tab, so taking 14 from the distance to the close
            // button leaves a gap of 4 before it.
            auto label = text(title, 12, current ? graphics::Weight::medium : graphics::Weight::regular,
                              current ? ink : faint, close.x - tab.x - 14);
            show(label, {tab.x + 10, tab.y + (tab.height - label.size().height) / 2});
            auto cross = text("×", 13, graphics::Weight::regular, faint, close.width);
            show(cross, {close.midX() - cross.size().width / 2, close.midY() - cross.size().height / 2});
        }
        const Rect& plus = layout.newTabButton;
        auto sign = text("+", 17, graphics::Weight::regular, faint, plus.width);
        show(sign, {plus.midX() - sign.size().width / 2, plus.midY() - sign.size().height / 2});
    }

    // The toolbar with the address field: the current address, or while the
    // field has the focus a ring round it and the typed text, selected whole
    // or with the caret after it.
    canvas.fill(layout.toolbar, chrome);
    const Rect& field = layout.addressField;
    canvas.fill(Path::capsule(field), dark ? Color::hex(0x42414D) : Color::white());
    // Null when current is out of range, as with no tabs; the address is then empty unless
    // focused, and the page stays blank.
    const BrowserWindowPicture::Tab* shown =
        picture.current < picture.tabs.size() ? &picture.tabs[picture.current] : nullptr;
    const std::string content = picture.addressFocused ? picture.typed : shown ? shown->url : std::string();
    auto address = text(content, 12.5, graphics::Weight::regular, ink, field.width - 28);
    const graphics::Point textAt{field.x + 14, field.y + (field.height - address.size().height) / 2};
    if (picture.addressFocused) {
        Color ring = accent(picture.kind);
        ring.alpha = 0.8;
        canvas.stroke(Path::capsule(field.insetBy(-1, -1)), ring, graphics::StrokeStyle{.lineWidth = 2.5});
        // An empty field has nothing to highlight, so it shows the caret even when marked as
        // selected. The highlight is painted before the address so that the text lies on top of
        // it.
        if (picture.addressSelected && !content.empty()) {
            Color selection = accent(picture.kind);
            selection.alpha = dark ? 0.45 : 0.28;
            canvas.fill(Rect::make(textAt.x - 1, textAt.y, address.size().width + 2, address.size().height), selection);
        } else {
            canvas.fill(Rect::make(textAt.x + address.size().width + 1, field.y + 5, 1.5, field.height - 10), ink);
        }
    }
    show(address, textAt);
    canvas.fill(Rect::make(x, layout.toolbar.maxY() - 1, width, 1), Color::black(0.12));

    // The page: its title, large, on a tint of the family's colour.
    const Rect& page = layout.page;
    Color tint = accent(picture.kind);
    tint.alpha = 0.08;
    canvas.fill(page, dark ? Color::hex(0x15141A) : Color::white());
    // The tint is nearly transparent, so it needs the opaque base painted just before it.
    canvas.fill(page, tint);
    if (shown != nullptr) {
        auto heading = text(shown->title, 28, graphics::Weight::bold, ink, width - 80);
        show(heading, {x + 40, page.y + 40});
        auto line = text(shown->url, 14, graphics::Weight::regular, faint, width - 80);
        show(line, {x + 40, page.y + 40 + heading.size().height + 10});
    }
    // The clip must go before the outline is stroked, or the half of the line that falls outside
    // the path would be cut off.
    canvas.restore();
    canvas.stroke(outline, Color::black(0.25), graphics::StrokeStyle{});
}

}  // namespace tarnhollow::desktopsim
