// The desktop's own drawing over the windows: the primary display's menu
// bar, status items, open menus, and its prompts and settings window in the
// look of its menus (a floating material with a shadow and an outline).
#include "DesktopSim/Compositor.h"

#include <cctype>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Path;

}  // namespace

// The strip along the top of the primary display: translucent, with the
// front app's name at its left.
void Compositor::drawMenuBar(Canvas& canvas, const desktop::Rect& display) {
    // Read from the model on each call, so a change of appearance shows at the next drawing with
    // nothing to invalidate. The other drawing methods below do the same.
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    graphics::Rect bar = graphics::Rect::make(display.x, display.y, display.width, DesktopModel::menuBarHeight);
    drawMaterial(canvas, bar, Path::rect(bar), desktop::Material::menu, 1);
    // The lower edge lies inside the bar, in its last half point, and goes on after the material,
    // which would otherwise cover it.
    canvas.fill(graphics::Rect::make(bar.minX(), bar.maxY() - 0.5, bar.width, 0.5), Color::black(dark ? 0.5 : 0.12));
    const Color ink = dark ? Color::white(0.92) : Color::black(0.85);
    canvas.fill(Path::circle(graphics::Rect::make(bar.minX() + 16, bar.midY() - 6, 12, 12)), ink);
    // The front app's name in bold, then its menus; the open one lit.
    const auto open = model_.openMenuBarTitle();
    const auto titles = model_.menuBarTitles();
    // A title's position in this list is also what the open menu is matched by, so both have to
    // count the same titles in the same order.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto& title = titles[i];
        // Used without adding the display's origin: the frame is already in the coordinates of the
        // bar.
        const graphics::Rect frame = title.frame;
        if (open == i) {
            canvas.fill(Path::roundedRect(frame.insetBy(2, 3), 5, graphics::CornerStyle::continuous),
                        dark ? Color::white(1, 0.25) : Color::black(0.12));
        }
        graphics::TextStyle style;
        style.font = graphics::Font::system(13, title.appName ? graphics::Weight::bold : graphics::Weight::regular);
        style.color = ink;
        style.lineLimit = 1;
        // text() keeps layouts by caption, width and style, colour included, so an unchanged title
        // is laid out once and a change of appearance makes a new entry. The app's name may run to
        // 400 points before its single line is cut, other titles to 200.
        const auto& laid = text(title.title, style, title.appName ? 400 : 200);
        canvas.drawText(laid, {frame.minX() + 10, bar.midY() - laid.size().height / 2});
    }
}

// A status item's pixels; a template is tinted for the appearance, over a
// highlight while pressed.
void Compositor::drawStatusItem(Canvas& canvas, const Look& window) {
    const desktop::WindowStyle& style = window.style;
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    graphics::Rect frame = window.bounds;
    // Drawn before the picture so that it lies behind it. It reaches 3 points past each side and
    // stops 2 short of top and bottom: a 24 by 22 item gets a highlight of 30 by 18.
    if (style.highlighted) {
        canvas.fill(Path::roundedRect(frame.insetBy(-3, 2), 5, graphics::CornerStyle::continuous),
                    dark ? Color::white(1, 0.25) : Color::black(0.12));
    }
    // An item with no pixels yet shows at most its highlight.
    auto content = contents_.find(window.number);
    if (content == contents_.end()) return;
    if (!style.templateImage) {
        canvas.drawImage(content->second.image, frame, graphics::Interpolation::medium);
        return;
    }
    // Only the picture's coverage counts for a template: the layer is filled with the tint, then
    // masked by the picture. Without a layer of its own the mask would not be confined to this
    // tint. The fill has to come before beginMask, since what is drawn after it is the mask; the
    // one endLayer closes both.
    canvas.beginLayer({.bounds = frame});
    canvas.fill(frame, dark ? Color::white(0.95) : Color::black(0.85));
    canvas.beginMask();
    canvas.drawImage(content->second.image, frame, graphics::Interpolation::medium);
    canvas.endLayer();
}

// The ground shared by menus and dialogs. Call it before drawing any content, as its material
// covers the whole frame.
void Compositor::drawFloatingChrome(Canvas& canvas, const graphics::Rect& frame, double cornerRadius) {
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    // One path serves the shadow, the material and the stroke, so their corners cannot drift apart
    // when the radius changes.
    const Path outline = Path::roundedRect(frame, cornerRadius, graphics::CornerStyle::continuous);
    // Cast by the outline itself: cast by what the layer holds, a nearly clear
    // fill would cast a nearly clear shadow, and a part of the window hidden
    // by others would cast none.
    canvas.beginLayer(
        {.bounds = frame.insetBy(-40, -40), .shadow = graphics::Shadow{Color::black(0.3), 20, {0, 8}, outline}});
    // Adds next to nothing to the picture; the strength of the shadow comes from its own colour
    // and the outline given above.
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
    // Rows are measured from the menu's top left corner, one for each item in the same order,
    // separators included; the loop relies on this when it indexes the items by row. With the menu
    // at (100, 24), a row at (5, 30) is drawn at (105, 54).
    auto rows = DesktopModel::menuRows(menu.menu, frame.width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& item = menu.menu.items[i];
        graphics::Rect row =
            graphics::Rect::make(frame.minX() + rows[i].x, frame.minY() + rows[i].y, rows[i].width, rows[i].height);
        // Handled before the highlight, so a separator is never lit even if the highlighted index
        // is its own. The line stops 8 points short of each side: 184 points in a row of 200.
        if (item.separator) {
            canvas.fill(graphics::Rect::make(row.minX() + 8, row.midY(), row.width - 16, 1),
                        Color::black(dark ? 0.4 : 0.1));
            continue;
        }
        // Compared as int, so a negative index matches no row.
        bool lit = menu.highlighted == int(i);
        if (lit) canvas.fill(Path::roundedRect(row, 4, graphics::CornerStyle::continuous), Color::hex(0x0A64D2));
        graphics::TextStyle style;
        style.font = graphics::Font::system(13);
        // Being lit is tested first and wins over being disabled; only an unlit disabled item is
        // faded.
        style.color = lit ? Color::white() : item.enabled ? ink : ink.opacity(0.35);
        style.lineLimit = 1;
        // Of the 60 points held back, 12 are the indent on the left and 48 stay free at the right:
        // in a row of 200 the title ends at most 152 points in.
        const auto& title = text(item.title, style, row.width - 60);
        canvas.drawText(title, {row.minX() + 12, row.midY() - title.size().height / 2});
        if (!item.keyEquivalent.empty()) {
            std::string keys;
            // The order of these tests is the order of the marks, the one Mac menus use: control,
            // shift and command with "n" read ⌃⇧⌘N.
            if (item.keyModifiers & desktop::modifierFlag::control) keys += "⌃";
            if (item.keyModifiers & desktop::modifierFlag::option) keys += "⌥";
            if (item.keyModifiers & desktop::modifierFlag::shift) keys += "⇧";
            // A key with no modifiers at all is shown with command, but one with control alone is
            // not.
            if ((item.keyModifiers & desktop::modifierFlag::command) || item.keyModifiers == 0) keys += "⌘";
            std::string key = item.keyEquivalent;
            // The cast matters: toupper is undefined for negative values, which a plain char holds
            // for bytes above 127 where it is signed.
            for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
            // The style is reused from the title, which is already drawn, so this fades the
            // shortcut alone.
            style.color = style.color.opacity(0.6);
            const auto& shortcut = text(keys + key, style, 80);
            canvas.drawText(shortcut,
                            {row.maxX() - 12 - shortcut.size().width, row.midY() - shortcut.size().height / 2});
        }
    }
}

// Element frames are measured from the dialog's corner and moved to the desktop here. Elements are
// painted in list order, so a list box has to come before the rows that lie on it, or its fill
// would cover them.
void Compositor::drawDialog(Canvas& canvas, const Look& window, const Dialog& dialog) {
    const graphics::Rect frame = window.bounds;
    drawFloatingChrome(canvas, frame, 12);
    for (const auto& element : dialog.elements) {
        const auto& f = element.frame;
        drawDialogElement(canvas, graphics::Rect::make(frame.minX() + f.x, frame.minY() + f.y, f.width, f.height),
                          element);
    }
}

// Draws one element in a box already in desktop coordinates. Each case finishes its element and
// returns; state comes from the element alone, so nothing carries over to the next one.
void Compositor::drawDialogElement(Canvas& canvas, const graphics::Rect& box, const DialogElement& element) {
    using Kind = DialogElement::Kind;
    const bool dark = model_.settings().appearance == desktop::Appearance::dark;
    const Color ink = dark ? Color::white(0.92) : Color::black(0.85);
    const Color accent = Color::hex(0x0A64D2);
    const Color hairline = dark ? Color::white(1, 0.12) : Color::black(0.1);
    // Lays out the element's label to the width of the box. With centreY the text is centred on
    // that height; without it the text starts at the top of the box and grows downwards, as
    // wrapped text needs.
    auto write = [&](double size, graphics::Weight weight, Color color, graphics::TextAlignment alignment,
                     int lines, std::optional<double> centreY = std::nullopt) {
        graphics::TextStyle style;
        style.font = graphics::Font::system(size, weight);
        style.color = color;
        style.alignment = alignment;
        style.lineLimit = lines;
        const auto& layout = text(element.label, style, box.width);
        // Centred by the width the text really takes: 80 points of text in a box 200 wide at x =
        // 50 start at 110.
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
        case Kind::title:  // as many lines as its frame holds
            // Sixteen points a line, rounded down: a height of 40 gives 2 lines. The lower bound
            // keeps a frame under 16 points from asking for 0 lines.
            write(13, graphics::Weight::bold, ink, centre, std::max(1, int(box.height / 16)));
            return;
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
        // Grown by a quarter point above and below, so a box of no height still gives a line half
        // a point thick.
        case Kind::separator: canvas.fill(box.insetBy(0, -0.25), hairline); return;
        case Kind::button:
        case Kind::defaultButton: {
            const bool primary = element.kind == Kind::defaultButton;
            const Path shape = Path::roundedRect(box, 6, graphics::CornerStyle::continuous);
            canvas.fill(shape, primary ? accent : dark ? Color::white(1, 0.16) : Color::white(1, 0.95));
            // The default button is set apart by its accent fill and has no outline.
            if (!primary) canvas.stroke(shape, hairline, {.lineWidth = 0.5});
            write(13, graphics::Weight::regular, primary ? Color::white() : ink, centre, 1, box.midY());
            return;
        }
        case Kind::toggle: {
            const Path track = Path::roundedRect(box, box.height / 2, graphics::CornerStyle::continuous);
            canvas.fill(track, element.on ? accent : dark ? Color::white(1, 0.16) : Color::black(0.09));
            // The knob keeps 2 points clear all round. In a track 42 by 26 it is 22 across and
            // starts 2 points in when off, 18 when on.
            const double knob = box.height - 4;
            const double x = element.on ? box.maxX() - 2 - knob : box.minX() + 2;
            const Path circle = Path::circle(graphics::Rect::make(x, box.minY() + 2, knob, knob));
            canvas.fill(circle, Color::white());
            canvas.stroke(circle, Color::black(0.12), {.lineWidth = 0.5});
            return;
        }
        case Kind::tab:
            if (element.on) {
                // Two points narrower at each side, so the selected shape keeps clear of the
                // neighbouring tabs.
                const Path shape = Path::roundedRect(box.insetBy(2, 0), 6, graphics::CornerStyle::continuous);
                canvas.fill(shape, dark ? Color::white(1, 0.2) : Color::white(1, 0.95));
                canvas.stroke(shape, hairline, {.lineWidth = 0.5});
            }
            write(12, element.on ? graphics::Weight::semibold : graphics::Weight::regular, ink, centre, 1, box.midY());
            return;
        case Kind::place:
        case Kind::folderRow:
        case Kind::fileRow: {
            if (element.on) {
                canvas.fill(Path::roundedRect(box, 5, graphics::CornerStyle::continuous),
                            element.kind == Kind::place ? (dark ? Color::white(1, 0.14) : Color::black(0.08)) : accent);
            }
            // A selected place has only a grey ground, so its text and mark keep their usual
            // colours; the other rows turn white to stand out on the accent.
            const bool lit = element.on && element.kind != Kind::place;
            // This local hides the method of the same name for the rest of the case, which is why
            // the layout below is asked for through this->.
            const Color text = lit ? Color::white() : ink;
            const graphics::Rect glyph = graphics::Rect::make(box.minX() + 6, box.midY() - 7, 14, 14);
            // The marks are thin: on a dark panel the accent's lighter blue keeps them legible.
            const Color mark = lit ? Color::white() : dark ? Color::hex(0x4C9BFF) : accent;
            if (element.kind == Kind::fileRow) {
                graphics::symbols::draw(canvas, "photo", glyph, {.pointSize = 12, .color = mark});
            } else {
                // A folder: a tab over a body.
                canvas.fill(Path::roundedRect(graphics::Rect::make(glyph.minX(), glyph.minY() + 2, 6, 3), 1,
                                              graphics::CornerStyle::continuous),
                            mark);
                // Starts one point above the tab's lower edge (the tab spans 2 to 5, the body 4 to
                // 13), so no gap shows between them.
                canvas.fill(Path::roundedRect(graphics::Rect::make(glyph.minX(), glyph.minY() + 4, 14, 9), 2,
                                              graphics::CornerStyle::continuous),
                            mark);
            }
            graphics::TextStyle style;
            style.font = graphics::Font::system(13);
            style.color = text;
            style.lineLimit = 1;
            // The 32 points are 26 before the label (6 of margin, 14 of mark, 6 of gap) and 6
            // after it: a row of 180 leaves 148.
            const auto& layout = this->text(element.label, style, box.width - 32);
            canvas.drawText(layout, {box.minX() + 26, box.midY() - layout.size().height / 2});
            return;
        }
        case Kind::textField: {
            const Path shape = Path::roundedRect(box, 6, graphics::CornerStyle::continuous);
            canvas.fill(shape, dark ? Color::white(1, 0.08) : Color::white());
            canvas.stroke(shape, accent.opacity(0.6), {.lineWidth = 1});
            graphics::TextStyle style;
            style.font = graphics::Font::system(13);
            // The same test picks colour and words: an empty field shows a faint hint, any other
            // its text with a bar at the end for the caret. The two have to stay in step, or the
            // hint would look like typed text.
            style.color = element.text.empty() ? ink.opacity(0.4) : ink;
            style.lineLimit = 1;
            const auto& layout =
                this->text(element.text.empty() ? "Type a path to go to, or a file to open" : element.text + "|", style,
                           box.width - 16);
            canvas.drawText(layout, {box.minX() + 8, box.midY() - layout.size().height / 2});
            return;
        }
        case Kind::closeButton:
            // The same red as the first button of a simulated window's title bar, in either
            // appearance.
            canvas.fill(Path::circle(box), Color::hex(0xFF5F57));
            canvas.stroke(Path::circle(box), Color::black(0.15), {.lineWidth = 0.5});
            return;
    }
}

}  // namespace tarnhollow::desktopsim
