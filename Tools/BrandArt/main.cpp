// Draws the brand pictures from code: one icon and one mascot per app icon
// style, the larger app icons, and the sign-in mark.
//
//   tarnhollow-brand-art RESOURCES-FOLDER
//
// writes RESOURCES-FOLDER/Tarnhollow_TarnhollowUI.bundle/Branding/{Icons,
// Mascots,SignIn}/…, RESOURCES-FOLDER/AppIcons/AppIcon-<Style>.png and the
// bundle's own icon RESOURCES-FOLDER/AppIcon.png (the frost style, which a
// desktop's menus show for the installed app).

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "Platform/Graphics/Canvas.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "Platform/Dispatch/Queue.h"

namespace fs = std::filesystem;
namespace g = tarnhollow::platform::graphics;
using tarnhollow::core::AppIconStyle;

namespace {

// Colours as 0xRRGGBB. The icon's tile runs from top to bottom and carries mark; the mascot uses
// body and belly, and borrows bottom for the foot of its body and top for its wing.
struct Style {
    std::uint32_t top, bottom, mark, body, belly;
};

// The values are given by position, so their order has to follow the fields of Style. A value that
// matches no case gets a Style of zeros, which draws black.
Style styleOf(AppIconStyle s) {
    switch (s) {
        case AppIconStyle::frost: return {0xF4F8FF, 0xB9CDEF, 0x3867E8, 0x6F8FCF, 0xE6EEFC};
        case AppIconStyle::lavender: return {0xD8CCFF, 0x7A5FE0, 0xFFFFFF, 0x7A5FE0, 0xEDE6FF};
        case AppIconStyle::teal: return {0x8FE6DE, 0x14847F, 0xFFFFFF, 0x168C88, 0xD9F6F2};
        case AppIconStyle::mint: return {0xC4F3D8, 0x37B07A, 0xFFFFFF, 0x2E9E6A, 0xE2F8EA};
        case AppIconStyle::strawberry: return {0xFFC2CD, 0xDB3F5D, 0xFFFFFF, 0xD94862, 0xFFE7EC};
        case AppIconStyle::blueberry: return {0x9DB3FF, 0x2F45B8, 0xFFFFFF, 0x3346B0, 0xE3E9FF};
    }
    return {};
}

// The gradient spans the rectangle and not the shape filled with it, so callers pass the rectangle
// that bounds the shape.
g::LinearGradient vertical(const g::Rect& r, std::uint32_t top, std::uint32_t bottom) {
    return g::LinearGradient::in(r, g::Gradient{{{g::Color::hex(top), 0}, {g::Color::hex(bottom), 1}}}, {0.5, 0},
                                 {0.5, 1});
}

// The brand mark: a ring with a pie of 0.62 of a turn inside it.
void mark(g::Canvas& c, const g::Rect& r, const g::Color& color) {
    // Every measure is a share of the width, so the mark keeps its proportions at any size; the
    // rectangle is expected to be square.
    double s = r.width;
    g::StrokeStyle ring;
    ring.lineWidth = 0.085 * s;
    c.strokeInside(g::Path::circle(r), color, ring);
    // The inset leaves 0.6 of the width, a pie of radius 0.3. The ring's inner edge lies at 0.5 -
    // 0.085 = 0.415, which leaves a gap of 0.115 between them.
    auto inner = r.insetBy(0.2 * s, 0.2 * s);
    g::Path pie;
    auto centre = inner.center();
    // Minus a quarter turn is twelve o'clock, since y grows downwards. From there 0.62 of a turn
    // is 223.2 degrees clockwise, ending a little before half past seven on a clock face.
    double start = -std::numbers::pi / 2;
    // Starting at the centre makes the closed path a wedge; the arc alone would close along a
    // chord.
    pie.moveTo(centre);
    pie.addArc(centre, inner.width / 2, start, start + 0.62 * 2 * std::numbers::pi, true);
    pie.closeSubpath();
    c.fill(pie, color);
}

// Everything is a share of points, so the 64 and 256 point icons are the same drawing. The scale
// of 2 gives them 128 and 512 pixels a side.
g::Image icon(AppIconStyle s, double points) {
    auto st = styleOf(s);
    return g::render({points, points}, 2, [&](g::Canvas& c) {
        // The margins are 0.06 at each side, 0.05 above and 0.07 below: the extra room below is
        // for the shadow, which is moved down by 0.02.
        auto tile = g::Rect::make(points * 0.06, points * 0.05, points * 0.88, points * 0.88);
        auto shape = g::Path::roundedRect(tile, tile.width * 0.225, g::CornerStyle::continuous);
        g::LayerEffects shadow;
        shadow.shadow = g::Shadow{g::Color::hex(0x1E2D50, 0.28), points * 0.05, {0, points * 0.02}};
        // The layer holds the tile alone, so the sheen, edge and mark drawn after it cast no
        // shadow of their own.
        c.beginLayer(shadow);
        c.fill(shape, vertical(tile, st.top, st.bottom));
        c.endLayer();
        // The sheen fills the whole square tile and needs the clip to keep to the rounded corners.
        // The restore lifts the clip before the edge is drawn.
        c.save();
        c.clip(shape);
        // A soft sheen from the top-left corner.
        c.fill(tile, g::RadialGradient{g::Gradient{{{g::Color::white(1, 0.45), 0}, {g::Color::white(1, 0), 1}}},
                                       tile.origin(), 0, tile.width * 0.9});
        c.restore();
        g::StrokeStyle edge;
        edge.lineWidth = points * 0.008;
        c.strokeInside(shape, g::Color::white(1, 0.35), edge);
        auto m = tile.insetBy(tile.width * 0.24, tile.width * 0.24);
        mark(c, m, g::Color::hex(st.mark));
    });
}

// A small round wren: body, belly, wing, tail, eye and beak.
g::Image mascot(AppIconStyle s) {
    // The coordinates below are written for a box of 160 and don't scale with size, so changing
    // size alone would crop the bird or leave it in a corner.
    auto st = styleOf(s);
    double size = 160;
    return g::render({size, size}, 2, [&](g::Canvas& c) {
        // Parts are painted from back to front. The tail goes first so that the body covers its
        // root.
        g::Path tail;
        tail.moveTo({42, 86});
        tail.quadTo({14, 52}, {22, 34});
        tail.quadTo({40, 48}, {58, 74});
        tail.closeSubpath();
        c.fill(tail, g::Color::hex(st.body));
        auto body = g::Rect::make(34, 46, 96, 88);
        g::LayerEffects shadow;
        shadow.shadow = g::Shadow{g::Color::hex(0x1E2D50, 0.22), 8, {0, 4}};
        c.beginLayer(shadow);
        // The body shades from its own colour to the tile's bottom colour; lavender has the same
        // value for both, so its body is flat.
        c.fill(g::Path::ellipse(body), vertical(body, st.body, st.bottom));
        c.endLayer();
        auto belly = g::Rect::make(62, 84, 60, 46);
        c.fill(g::Path::ellipse(belly), g::Color::hex(st.belly));
        g::Path wing;
        wing.moveTo({52, 86});
        wing.quadTo({70, 70}, {96, 92});
        wing.quadTo({74, 108}, {52, 86});
        wing.closeSubpath();
        c.fill(wing, g::Color::hex(st.top, 0.9));
        // White, pupil and glint each lie inside the circle before, so their order matters. The
        // pupil sits right of the middle, towards the beak.
        c.fill(g::Path::circle(g::Rect::make(100, 66, 16, 16)), g::Color::white());
        c.fill(g::Path::circle(g::Rect::make(105, 70, 9, 9)), g::Color::hex(0x18234A));
        c.fill(g::Path::circle(g::Rect::make(109, 71, 3, 3)), g::Color::white());
        g::Path beak;
        // The root at x 124 lies inside the body, whose edge there is near x 130, so no gap shows
        // between them.
        beak.moveTo({124, 80});
        beak.lineTo({144, 86});
        beak.lineTo({124, 92});
        beak.closeSubpath();
        c.fill(beak, g::Color::hex(0xF2B63A));
        g::StrokeStyle legs;
        legs.lineWidth = 3;
        legs.cap = g::LineCap::round;
        g::Path feet;
        // Two separate lines in one path, stroked once; the second moveTo keeps the feet from
        // being joined.
        feet.moveTo({78, 132});
        feet.lineTo({74, 146});
        feet.moveTo({96, 132});
        feet.lineTo({98, 146});
        c.stroke(feet, g::Color::hex(0xB8862B), legs);
    });
}

// A ring of four coloured arcs with a bar from its centre to the right. With s at 36 the radius is
// 12.96 and the stroke 5.76, so the outer edge at 15.84 stays inside the half width of 18.
g::Image signInMark() {
    double s = 36;
    return g::render({s, s}, 2, [&](g::Canvas& c) {
        auto centre = g::Point{s / 2, s / 2};
        double r = s * 0.36;
        g::StrokeStyle arc;
        arc.lineWidth = s * 0.16;
        const double pi = std::numbers::pi;
        struct Segment {
            double from, to;
            std::uint32_t color;
        };
        // Angles grow clockwise from three o'clock. The last arc stops 0.15 radians before the
        // first begins, about 1.9 points along the stroke's middle, which opens the ring above the
        // bar.
        for (auto seg : {Segment{-pi / 4, pi / 4 - 0.05, 0x4285F4}, Segment{pi / 4, 3 * pi / 4, 0x34A853},
                         Segment{3 * pi / 4, 5 * pi / 4, 0xFBBC05}, Segment{5 * pi / 4, 7 * pi / 4 - 0.15, 0xEA4335}}) {
            g::Path p;
            p.addArc(centre, r, seg.from, seg.to, true);
            c.stroke(p, g::Color::hex(seg.color), arc);
        }
        // The bar is as thick as the ring and reaches its outer edge, from x 18 to 33.84. It has
        // the first arc's colour, so the two read as one piece.
        c.fill(g::Rect::make(s / 2, s / 2 - arc.lineWidth / 2, r + arc.lineWidth / 2, arc.lineWidth),
               g::Color::hex(0x4285F4));
    });
}

// Makes the folders the file needs first; ones that already exist are no error.
bool write(const g::Image& image, const fs::path& file) {
    fs::create_directories(file.parent_path());
    if (!image.writePNG(file.string())) {
        std::fprintf(stderr, "could not write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnhollow-brand-art RESOURCES-FOLDER\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::path branding = root / "Tarnhollow_TarnhollowUI.bundle" / "Branding";
    bool ok = true;
    for (auto style : tarnhollow::core::allAppIconStyles) {
        std::string name(tarnhollow::core::rawValue(style));
        // The call stands left of the && so that it runs even after an earlier failure; the other
        // way round, the first failure would skip every later picture.
        ok = write(icon(style, 64), branding / "Icons" / (name + ".png")) && ok;
        ok = write(mascot(style), branding / "Mascots" / (name + ".png")) && ok;
        // Frost has its small icon and mascot by now. Its large icon is written after the loop, as
        // the bundle's own AppIcon.png.
        if (style == AppIconStyle::frost) continue;
        // Changed only now, since the files above use the raw value as it is. The cast is there
        // because toupper takes no negative values, which a plain char can hold.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        ok = write(icon(style, 256), root / "AppIcons" / ("AppIcon-" + name + ".png")) && ok;
    }
    ok = write(icon(AppIconStyle::frost, 256), root / "AppIcon.png") && ok;
    ok = write(signInMark(), branding / "SignIn" / "google-g.png") && ok;
    return ok ? 0 : 1;
}
