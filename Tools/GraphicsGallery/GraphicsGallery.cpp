// Writes sheets of shapes, strokes, gradients, effects, text and symbols at
// 2× as PNG pictures: tarnhollow-graphics-gallery [FOLDER].

#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Dispatch/Queue.h"

using namespace tarnhollow::platform::graphics;

namespace {

constexpr double pi = std::numbers::pi;
constexpr Color ink = Color::hex(0x14161E);
constexpr Color sub = Color::hex(0x6B7280);
constexpr Color accent = Color::hex(0x3867E8);
constexpr Color green = Color::hex(0x16693B);
constexpr Color paper = Color::hex(0xF2F4F8);

// The drawing area handed to draw is in the sheet's own coordinates, not moved to the origin, so a
// cell's code must place things from the rectangle's minX and minY.
struct Cell {
    std::string title;
    std::function<void(Canvas&, Rect)> draw;
};

// Makes a new layout with no width given, so a label isn't wrapped and its caller has to leave
// room for it. The point is the top left of the text, not its baseline.
void label(Canvas& c, const std::string& text, Point at, double size = 11, Color color = sub,
           Weight weight = Weight::medium) {
    TextStyle s;
    s.font = Font::system(size, weight);
    s.color = color;
    c.drawText(TextLayout::make(text, s), at);
}

// Lays cells out in a grid, each with its title above its drawing area.
Image sheet(const std::vector<Cell>& cells, int columns, Size cell, const std::string& heading) {
    // Rounds up, so a part-filled last row still gets its space: 16 cells in 4 columns give (16 +
    // 3) / 4 = 4 rows, and 17 would give 5. An empty list gives 0 rows. The column count must not
    // be zero.
    int rows = int((cells.size() + columns - 1) / columns);
    // The 40 is a margin of 20 on both sides; the 76 is 60 for the heading and 16 below the last
    // row. Four columns and four rows of 220 × 130 come to 920 × 596 points.
    Size size{columns * cell.width + 40, rows * cell.height + 76};
    return render(size, 2, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, size.width, size.height), paper);
        label(c, heading, {20, 18}, 20, ink, Weight::bold);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The remainder picks the column and the whole-number division picks the row, so i /
            // columns must be divided before it becomes a double. Cell 5 of 4 columns is column 1,
            // row 1: x = 20 + 220 = 240, y = 60 + 130 = 190.
            double x = 20 + double(i % columns) * cell.width, y = 60 + double(i / columns) * cell.height;
            // Insetting by 6 on each side leaves 12 points between neighbouring cards; a 220 × 130
            // cell holds a card of 208 × 118.
            Rect card = Rect::make(x + 6, y + 6, cell.width - 12, cell.height - 12);
            c.fill(Path::roundedRect(card, 10), Color::white());
            c.strokeInside(Path::roundedRect(card, 10), Color::black(0.08), {.lineWidth = 0.5});
            label(c, cells[i].title, {card.minX() + 10, card.minY() + 8});
            // Keeps 28 points at the top for the title and 10 at the other edges. A 208 × 118 card
            // leaves 188 × 80, the size that the fixed offsets in shapeCells are laid out for.
            Rect area = Rect::make(card.minX() + 10, card.minY() + 28, card.width - 20, card.height - 38);
            // Brackets the cell's drawing so that a clip or transform it sets can't leak into the
            // next card. Layers are the cell's own business: it must end those it begins.
            c.save();
            cells[i].draw(c, area);
            c.restore();
        }
    });
}

// A colourful test picture drawn in code: sky, sun, hills.
Image landscape() {
    // At 2× this is 240 × 160 pixels for 120 × 80 points. The 3:2 shape matters to the cells that
    // fit, fill or crop the picture.
    return render({120, 80}, 2, [](Canvas& c) {
        c.fill(Rect::make(0, 0, 120, 80),
               LinearGradient{Gradient::evenly({Color::hex(0x7DB7F5), Color::hex(0xDDEEFF)}), {0, 0}, {0, 80}});
        c.fill(Path::circle(Rect::make(80, 10, 22, 22)), Color::hex(0xFFC93C));
        Path hills;
        hills.moveTo({0, 60});
        // The middle point shapes the curve without lying on it. Halfway along, y is 60/4 + 35/2 +
        // 58/4 = 47, so the first hill peaks near 47, not at 35. The second curve starts where
        // this one ends, at {60, 58}.
        hills.quadTo({30, 35}, {60, 58});
        hills.quadTo({90, 40}, {120, 55});
        // Running down to both bottom corners turns the open skyline into an area that can be
        // filled.
        hills.lineTo({120, 80});
        hills.lineTo({0, 80});
        hills.closeSubpath();
        c.fill(hills, Color::hex(0x3FA34D));
        // Painted last, so it covers the lowest 8 points of the hills.
        c.fill(Rect::make(0, 72, 120, 8), Color::hex(0x2C6E49));
    });
}

// The order of the pushes is the order on the sheet, left to right and then down. The closures
// capture nothing, so they stay valid after this function returns. Worked sizes below assume the
// 188 × 80 area that main's cell size gives.
std::vector<Cell> shapeCells() {
    std::vector<Cell> cells;
    cells.push_back({"Rounded: circular vs continuous", [](Canvas& c, Rect a) {
                         // The width follows the height: 80 × 1.3 = 104. That leaves a strip on
                         // the right for the second shape.
                         Rect r = Rect::make(a.minX() + 10, a.minY(), a.height * 1.3, a.height);
                         c.fill(Path::roundedRect(r, 22, CornerStyle::continuous), accent.opacity(0.25));
                         c.stroke(Path::roundedRect(r, 22, CornerStyle::continuous), accent, {.lineWidth = 1.5});
                         // The thin circular outline goes on top of the continuous one with the
                         // same rectangle and radius, so the two differ just where the corner
                         // curves part.
                         c.stroke(Path::roundedRect(r, 22, CornerStyle::circular), Color::hex(0xE5484D),
                                  {.lineWidth = 0.75});
                         Rect s = r.offsetBy(r.width + 14, 0);
                         // Stretches the shape to the area's right edge whatever the first one's
                         // width: it starts at 10 + 104 + 14 = 128 and so is 60 wide.
                         s.width = a.maxX() - s.minX();
                         c.fill(Path::roundedRect(s, CornerRadii{14, 0, 0, 14}, CornerStyle::continuous), green);
                     }});
    cells.push_back({"Capsule, circle, ellipse", [](Canvas& c, Rect a) {
                         c.fill(Path::capsule(Rect::make(a.minX(), a.minY() + 10, 60, 28)), accent);
                         c.fill(Path::circle(Rect::make(a.minX() + 70, a.minY(), 48, 48)), Color::hex(0xE5484D));
                         c.fill(Path::ellipse(Rect::make(a.minX() + 126, a.minY() + 8, 60, 32)), green);
                         c.stroke(Path::capsule(Rect::make(a.minX(), a.minY() + 56, a.width, 14)), ink,
                                  {.lineWidth = 1});
                     }});
    cells.push_back({"Pie sector, chevron, even-odd ring", [](Canvas& c, Rect a) {
                         Point center{a.minX() + 30, a.midY()};
                         Path pie;
                         pie.moveTo(center);
                         // Angles are in radians and -pi / 2 points straight up, as y grows
                         // downwards. The sweep is 0.62 of a turn, about 223 degrees. Starting the
                         // path at the centre and closing it there gives the sector its two
                         // straight sides.
                         pie.addArc(center, 28, -pi / 2, -pi / 2 + 0.62 * 2 * pi, true);
                         pie.closeSubpath();
                         c.fill(pie, accent);
                         Path chevron;
                         chevron.addLines({{8.8, 2.8}, {4.6, 7.0}, {8.8, 11.2}});
                         // Scaling comes before the move, so the offset isn't tripled: the tip at
                         // y = 7 goes to 21, and the -21 puts it on the area's middle line. The
                         // path is transformed rather than the canvas, so the line width stays
                         // 4.5.
                         c.stroke(chevron.transformed(AffineTransform::scaling(3, 3).then(
                                      AffineTransform::translation(a.minX() + 66, a.midY() - 21))),
                                  ink, {.lineWidth = 4.5, .cap = LineCap::round, .join = LineJoin::round});
                         Path ring = Path::circle(Rect::make(a.minX() + 110, a.midY() - 28, 56, 56));
                         // Both outlines share the centre at minX + 110 + 28 = minX + 124 + 14, so
                         // the hole sits in the middle of the circle.
                         ring.addPath(Path::roundedRect(Rect::make(a.minX() + 124, a.midY() - 14, 28, 28), 6));
                         // Under the even-odd rule a point inside both outlines is crossed twice
                         // and counts as outside, which cuts the hole whichever way the two
                         // outlines run.
                         c.fill(ring, green, FillRule::evenOdd);
                     }});
    cells.push_back({"Strokes: centred, inside, hairline", [](Canvas& c, Rect a) {
                         Rect r = Rect::make(a.minX() + 6, a.minY() + 6, 50, 50);
                         // A centred line of 6 reaches 3 points beyond the path, which is why the
                         // rectangle starts 6 points inside the area.
                         c.stroke(Path::roundedRect(r, 10), accent.opacity(0.8), {.lineWidth = 6});
                         c.stroke(Path::roundedRect(r, 10), Color::white(), {.lineWidth = 0.5});
                         Rect s = r.offsetBy(66, 0);
                         // Here the full 6 points fall within the path. The white hairline, drawn
                         // on the path itself in both squares, shows the difference: down the
                         // middle of the band on the left, along its outer edge here.
                         c.strokeInside(Path::roundedRect(s, 10), accent.opacity(0.8), {.lineWidth = 6});
                         c.stroke(Path::roundedRect(s, 10), Color::white(), {.lineWidth = 0.5});
                         for (int i = 0; i < 6; ++i) {
                             Path h;
                             h.addLines({{a.minX() + 140, a.minY() + 8 + i * 9.0}, {a.maxX(), a.minY() + 8 + i * 9.0}});
                             // Starting with 0.5 keeps the sum in floating point. The widths run
                             // 0.25, 0.5, 0.75 and on to 1.5 points, which at 2× is from half a
                             // pixel to three pixels.
                             c.stroke(h, ink, {.lineWidth = 0.5 * (i + 1) / 2});
                         }
                     }});
    cells.push_back({"Caps and joins, miter limit 10", [](Canvas& c, Rect a) {
                         LineCap caps[] = {LineCap::butt, LineCap::round, LineCap::square};
                         LineJoin joins[] = {LineJoin::miter, LineJoin::round, LineJoin::bevel};
                         // One index picks from both arrays, so three figures show butt with
                         // miter, round with round and square with bevel, not all nine pairs.
                         for (int i = 0; i < 3; ++i) {
                             double x = a.minX() + 8 + i * 62.0;
                             Path v;
                             // The corner is sharp but within the miter limit in the title: each
                             // arm goes 20 across and 64 up, about 67 long, so the miter is 67 /
                             // 20, about 3.4 times the line width, and stays pointed.
                             v.addLines({{x, a.maxY() - 6}, {x + 20, a.minY() + 10}, {x + 40, a.maxY() - 6}});
                             c.stroke(v, ink.opacity(0.85), {.lineWidth = 9, .cap = caps[i], .join = joins[i]});
                             c.stroke(v, Color::hex(0xE5484D), {.lineWidth = 0.75});
                         }
                     }});
    cells.push_back({"Dashes [4, 3] and dots [0.1, 7], phase", [](Canvas& c, Rect a) {
                         for (int i = 0; i < 3; ++i) {
                             Path l;
                             double y = a.minY() + 8 + i * 14.0;
                             l.addLines({{a.minX(), y}, {a.maxX(), y}});
                             // The phase starts the line that far into the 7-point pattern of 4 on
                             // and 3 off. Phase 0 opens with a whole dash, phase 2 with the last 2
                             // points of one, and phase 4 with the gap.
                             c.stroke(l, ink, {.lineWidth = 2, .dash = {4, 3}, .dashPhase = i * 2.0});
                         }
                         Path dots = Path::capsule(Rect::make(a.minX(), a.minY() + 44, a.width, 18));
                         // Round caps turn the tiny 0.1 dashes into dots about 3 across, the line
                         // width. They repeat every 7.1 points, which leaves about 4 points clear
                         // between them.
                         c.stroke(dots, accent, {.lineWidth = 3, .cap = LineCap::round, .dash = {0.1, 7}});
                     }});
    cells.push_back({"Trim: rings and spinner", [](Canvas& c, Rect a) {
                         double fractions[] = {0.25, 0.7, 1.0};
                         for (int i = 0; i < 3; ++i) {
                             Rect r = Rect::make(a.minX() + 6 + i * 62.0, a.midY() - 25, 50, 50);
                             // Trimming counts from the point where the path starts, so turning
                             // the circle back a quarter about its own centre moves the start of
                             // the arc without changing the ring's shape or place.
                             Path ring = Path::circle(r).transformed(AffineTransform::rotation(-pi / 2, r.center()));
                             c.stroke(ring, Color::black(0.08), {.lineWidth = 6});
                             // Laid over the faint full ring as a progress arc. The circle is 50
                             // across, about 157 around, so the fraction 0.25 draws about 39
                             // points, and the round caps add a little at both ends.
                             c.stroke(ring.trimmed(0, fractions[i]), i == 2 ? green : accent,
                                      {.lineWidth = 6, .cap = LineCap::round});
                         }
                     }});
    cells.push_back({"Linear gradients", [](Canvas& c, Rect a) {
                         Rect r = Rect::make(a.minX(), a.minY(), 70, a.height);
                         c.fill(Path::roundedRect(r, 12),
                                LinearGradient::in(r, Gradient::evenly({Color::hex(0x3B6FEA), Color::hex(0x2F5FE0)}),
                                                   UnitPoint::top(), UnitPoint::bottom()));
                         Rect t = Rect::make(a.minX() + 80, a.midY() - 8, a.width - 80, 16);
                         // Four evenly spaced colours sit at 0, 1/3, 2/3 and 1 of the bar, so over
                         // its 108 points they are 36 apart.
                         c.fill(Path::capsule(t),
                                LinearGradient::in(t,
                                                   Gradient::evenly({Color::hex(0x16693B), Color::hex(0xFFC93C),
                                                                     Color::hex(0xE5484D), Color::hex(0x7C3AED)}),
                                                   UnitPoint::leading(), UnitPoint::trailing()));
                     }});
    cells.push_back({"Radial glow, elliptical glow", [](Canvas& c, Rect a) {
                         Rect r = Rect::make(a.minX(), a.minY(), 80, a.height);
                         c.fill(Path::roundedRect(r, 12), Color::hex(0x1E2D50));
                         c.save();
                         // The glow is filled as a plain rectangle, so the clip is what keeps it
                         // inside the card's round corners. The restore below lifts it again;
                         // otherwise the elliptical glow to the right would be cut away.
                         c.clip(Path::roundedRect(r, 12));
                         // Centred on the bottom edge with a radius of 0.7 × 80 = 56 points. It
                         // fades to the same blue at zero alpha, so the colour holds while the
                         // strength falls.
                         c.fill(r,
                                RadialGradient{Gradient::evenly({Color::hex(0x8FB0FF, 0.9), Color::hex(0x8FB0FF, 0)}),
                                               {r.midX(), r.maxY()},
                                               0,
                                               0.7 * r.height});
                         c.restore();
                         Rect e = Rect::make(a.minX() + 90, a.minY(), a.width - 90, a.height);
                         c.fill(e, EllipticalGradient{Gradient::evenly({accent, accent.opacity(0)}), e});
                     }});
    cells.push_back(
        {"Gradient mask (drum)", [](Canvas& c, Rect a) {
             // The layer gives the mask something of its own to act on. Without it the fade would
             // not be limited to the digits.
             c.beginLayer();
             for (int i = 0; i < 7; ++i) {
                 TextStyle s;
                 s.font = Font::system(15, Weight::semibold).monospacedDigit();
                 s.color = ink;
                 char text[8];
                 // Gives 15, 20 and on to 45 for the seven rows, so two digits and the ending zero
                 // fit easily in the 8 characters.
                 std::snprintf(text, sizeof text, "%02d", (i + 3) * 5);
                 c.drawText(TextLayout::make(text, s), {a.midX() - 10, a.minY() + i * 12.0 - 8});
             }
             // What is drawn from here to endLayer is the mask, so the digits must already be in
             // the layer. Its alpha decides how much of them shows, not its colour: nothing at the
             // top and bottom edges, full strength from 24 to 56 of the 80 points.
             c.beginMask();
             c.fill(
                 a,
                 LinearGradient::in(
                     a,
                     Gradient{{{Color::clear(), 0}, {Color::black(), 0.3}, {Color::black(), 0.7}, {Color::clear(), 1}}},
                     UnitPoint::top(), UnitPoint::bottom()));
             c.endLayer();
         }});
    cells.push_back({"Shadows from alpha", [](Canvas& c, Rect a) {
                         Rect card = Rect::make(a.minX() + 12, a.minY() + 4, 70, 44);
                         // The shadow belongs to the layer, so it is made from the alpha of what
                         // the layer holds by the time it ends, here the rounded card.
                         c.beginLayer({.shadow = Shadow{Color::hex(0x14161E, 0.24), 24, {0, 8}}});
                         c.fill(Path::roundedRect(card, 10), Color::white());
                         c.endLayer();
                         Rect pill = Rect::make(a.minX() + 104, a.minY() + 12, 70, 28);
                         c.beginLayer({.shadow = Shadow{accent.opacity(0.28), 8, {0, 6}}});
                         c.fill(Path::capsule(pill), accent);
                         // Sharing the pill's layer keeps the word from casting a shadow on the
                         // pill: it lies within the capsule's outline, and the shadow follows the
                         // two together.
                         label(c, "Start", {pill.minX() + 20, pill.minY() + 6}, 13, Color::white(), Weight::semibold);
                         c.endLayer();
                     }});
    cells.push_back({"Blur: transparent edges, clamped", [](Canvas& c, Rect a) {
                         Image picture = landscape();
                         Rect left = Rect::make(a.minX(), a.minY(), 84, 56);
                         // With the default edge mode the circle fades out into the empty space
                         // around it; compare the clamped picture beside it.
                         c.beginLayer({.blurRadius = 6});
                         c.fill(Path::circle(left.insetBy(14, 4)), Color::hex(0xE5484D));
                         c.endLayer();
                         Rect right = Rect::make(a.minX() + 96, a.minY(), 84, 56);
                         c.save();
                         // Set outside the blurred layer, so the clip cuts the finished blur and
                         // the rounded edge stays crisp. Clipping inside the layer would blur the
                         // corners too.
                         c.clip(Path::roundedRect(right, 10));
                         // Clamping carries the edge colours outwards, so the picture doesn't fade
                         // towards its border. The bounds say where that edge lies and match the
                         // rectangle the picture is drawn in.
                         c.beginLayer({.blurRadius = 8, .blurEdges = EdgeMode::clamp, .bounds = right});
                         c.drawImage(picture, right);
                         c.endLayer();
                         c.restore();
                     }});
    cells.push_back({"Brightness +0.12, saturation 0.4", [](Canvas& c, Rect a) {
                         Image picture = landscape();
                         // Three pictures with two gaps of 8: (188 - 16) / 3 is about 57.3. The
                         // height of two thirds keeps the picture's 3:2 shape.
                         double w = (a.width - 16) / 3;
                         // The first entry changes nothing and serves as the reference for the
                         // other two.
                         LayerEffects fx[] = {{}, {.brightness = 0.12}, {.saturation = 0.4}};
                         for (int i = 0; i < 3; ++i) {
                             c.beginLayer(fx[i]);
                             c.drawImage(picture, Rect::make(a.minX() + i * (w + 8), a.minY() + 4, w, w * 2 / 3));
                             c.endLayer();
                         }
                     }});
    cells.push_back({"Group opacity; scrim with a hole", [](Canvas& c, Rect a) {
                         // The circles are drawn opaque and faded once as a group, so their
                         // 20-point overlap has the same tint as the rest. Fading each circle by
                         // itself would make the overlap 75 percent opaque.
                         c.beginLayer({.opacity = 0.5});
                         c.fill(Path::circle(Rect::make(a.minX(), a.minY() + 4, 44, 44)), accent);
                         c.fill(Path::circle(Rect::make(a.minX() + 24, a.minY() + 4, 44, 44)), accent);
                         c.endLayer();
                         Rect r = Rect::make(a.minX() + 84, a.minY(), a.width - 84, a.height);
                         c.drawImage(landscape(), r);
                         // Holds the scrim apart from the picture. Without this outer layer,
                         // destinationOut would erase the picture as well as the scrim.
                         c.beginLayer();
                         c.fill(r, Color::black(0.55));
                         // When this inner layer ends, its alpha is taken out of the scrim
                         // beneath. Opaque black therefore clears the hole fully; the colour
                         // itself doesn't show. The layers must end inner first.
                         c.beginLayer({.blendMode = BlendMode::destinationOut});
                         c.fill(Path::roundedRect(r.insetBy(22, 14), 8), Color::black());
                         c.endLayer();
                         c.endLayer();
                     }});
    cells.push_back({"Images: fit, fill from top, crop", [](Canvas& c, Rect a) {
                         Image picture = landscape();
                         Rect fit = Rect::make(a.minX(), a.minY(), 54, a.height);
                         c.fill(fit, Color::black(0.06));
                         // The frame is 54 × 80 and the picture 3:2, so the width decides: it is
                         // drawn 54 × 36 and the grey shows the part of the frame left over.
                         c.drawImage(picture, aspectFit(picture.size(), fit));
                         Rect fill = fit.offsetBy(62, 0);
                         c.save();
                         c.clip(Path::roundedRect(fill, 8));
                         // Filling 54 × 80 takes the full height, which makes the picture 120
                         // wide. The clip above trims the 66 points that stick out, 33 on either
                         // side with the top middle as anchor.
                         c.drawImage(picture, aspectFill(picture.size(), fill, UnitPoint::top()));
                         c.restore();
                         Rect crop = fit.offsetBy(124, 0);
                         // The source rectangle lies within the picture only when counted in
                         // pixels, as it reaches x = 210 of 240. The sun covers 160 to 204 across
                         // and 20 to 64 down in pixels, so the crop holds all of it.
                         c.drawImage(picture, crop, Interpolation::high, Rect::make(150, 10, 60, 60));
                     }});
    cells.push_back({"Rotation and scale about anchors", [](Canvas& c, Rect a) {
                         Rect r = Rect::make(a.minX() + 20, a.minY() + 12, 40, 30);
                         c.stroke(Path::rect(r), Color::black(0.2), {.lineWidth = 1, .dash = {3, 2}});
                         c.save();
                         // Turning about the rectangle's centre keeps it centred on the dashed
                         // outline, which was stroked before the transform and marks the original
                         // place. The restore is needed because concat adds to the current
                         // transform.
                         c.concat(AffineTransform::rotation(-12 * pi / 180, r.center()));
                         c.fill(Path::roundedRect(r, 6), accent.opacity(0.8));
                         c.restore();
                         Rect s = r.offsetBy(90, 0);
                         c.stroke(Path::rect(s), Color::black(0.2), {.lineWidth = 1, .dash = {3, 2}});
                         c.save();
                         // The anchor is the bottom right corner, which stays put while the rest
                         // draws in: 40 × 30 becomes 28 × 21, and the top left corner moves by 12
                         // and 9.
                         c.concat(AffineTransform::scaling(0.7, 0.7, {s.maxX(), s.maxY()}));
                         c.fill(Path::roundedRect(s, 6), green.opacity(0.8));
                         c.restore();
                     }});
    return cells;
}

// The size is fixed rather than worked out from the rows, so added rows need a larger height here
// and in the background fill.
Image textSheet() {
    return render({760, 780}, 2, [](Canvas& c) {
        c.fill(Rect::make(0, 0, 760, 780), paper);
        label(c, "Text", {20, 18}, 20, ink, Weight::bold);
        double y = 56;
        const std::pair<Weight, const char*> weights[] = {{Weight::ultraLight, "ultraLight"},
                                                          {Weight::thin, "thin"},
                                                          {Weight::light, "light"},
                                                          {Weight::regular, "regular"},
                                                          {Weight::medium, "medium"},
                                                          {Weight::semibold, "semibold"},
                                                          {Weight::bold, "bold"},
                                                          {Weight::heavy, "heavy"},
                                                          {Weight::black, "black"}};
        for (auto [w, name] : weights) {
            TextStyle s;
            s.font = Font::system(18, w);
            s.color = ink;
            c.drawText(TextLayout::make(std::string("Focus on one thing — ") + name, s), {20, y});
            y += 26;
        }
        // Nine weights at 26 points have brought y from 56 to 290, so the captioned rows start at
        // 296.
        y += 6;
        // Captures y by reference and moves it on, so the order of the calls is the order down the
        // page. The style comes by value, which lets callers change and reuse theirs between rows.
        auto row = [&](const std::string& caption, const AttributedText& text, TextStyle s,
                       std::optional<double> width) {
            label(c, caption, {20, y + 3});
            TextLayout layout = TextLayout::make(text, s, width);
            Point at{220, y};
            // Tints the width offered, not the width used, so wrapped or shortened text can be
            // judged against its limit. Rows without a width get no tint.
            if (width) c.fill(Rect::make(at.x, at.y, *width, layout.size().height), accent.opacity(0.06));
            // The first and last baselines.
            for (double b : {layout.firstBaseline(), layout.lastBaseline()}) {
                Path line;
                // Baselines are measured from the top of the layout, hence at.y + b. On a one-line
                // row both fall at the same height and the line is drawn twice, so it looks
                // stronger.
                line.addLines({{at.x - 6, at.y + b}, {at.x + layout.size().width + 6, at.y + b}});
                c.stroke(line, Color::hex(0xE5484D, 0.5), {.lineWidth = 0.5});
            }
            c.drawText(layout, at);
            // Moves on by the measured height, so a passage that wraps pushes the later rows down
            // instead of running into them.
            y += layout.size().height + 14;
        };
        TextStyle base;
        base.font = Font::system(14);
        base.color = ink;
        TextStyle tracked = base;
        tracked.tracking = -0.44;
        row("tracking −0.44", "Reserved sessions this week", tracked, std::nullopt);
        tracked.tracking = 0.66;
        row("tracking +0.66", "Reserved sessions this week", tracked, std::nullopt);
        TextStyle digits = base;
        digits.font = Font::system(20, Weight::semibold);
        row("proportional digits", "11:11  00:00  24:58", digits, std::nullopt);
        // Derives the font from the one just shown, so size and weight stay equal and the two
        // digit rows differ only in their spacing.
        digits.font = digits.font.monospacedDigit();
        row("monospaced digits", "11:11  00:00  24:58", digits, std::nullopt);
        TextStyle one = base;
        one.lineLimit = 1;
        std::string longText = "A passage long enough that it cannot fit on one line of this width";
        row("line limit 1, tail", longText, one, 300.0);
        one.truncation = TruncationMode::middle;
        row("line limit 1, middle", longText, one, 300.0);
        TextStyle centred = base;
        centred.alignment = TextAlignment::center;
        centred.lineSpacing = 2;
        // Uses a fresh copy of the base style, which has no line limit set here, so the same long
        // text now wraps within the 300 points.
        row("centred, line spacing 2", longText + ", wrapped to its natural height.", centred, 300.0);
        TextStyle shrink = base;
        shrink.font = Font::system(20, Weight::bold);
        shrink.lineLimit = 1;
        // Lets the single line shrink from 20 points to no less than 16 to fit the 250.
        shrink.minimumScaleFactor = 0.8;
        row("minimum scale 0.8", "Ninety percent of this fits", shrink, 250.0);
        AttributedText runs;
        // The fields go by position: text, font, colour, one not used here, then the underline and
        // strike flags. The empty ones must stay in place for the flags to land right.
        runs.append({"Safari ", Font::system(14, Weight::semibold)})
            .append({"· 3 tabs stay open", std::nullopt, sub})
            .append({" underlined", std::nullopt, accent, std::nullopt, true})
            .append({" struck", std::nullopt, std::nullopt, std::nullopt, false, true});
        row("runs", runs, base, std::nullopt);
        TextStyle upper = base;
        // The string is passed in mixed case and the style changes it, so the row tests the layout
        // rather than the literal.
        upper.textCase = TextCase::uppercase;
        upper.tracking = 0.6;
        upper.font = Font::system(11, Weight::semibold);
        row("upper case", "Or pick tabs", upper, std::nullopt);
        // The tags and the entity must appear letter by letter; a layout that read markup would
        // show a bold word and a lone ampersand.
        row("plain text, never markup", "<b>Inbox</b> &amp; “quotes” ’ … · ✓ ⌃ ⌥ ⌘ ⇧ × ↩ › –", base, std::nullopt);
        TextStyle mono = base;
        mono.font = Font::monospaced(13);
        row("monospaced design", "tarnhollow --session 25m", mono, std::nullopt);
    });
}

Image symbolSheet() {
    std::vector<std::string> names = symbols::names();
    int columns = 6;
    double cellW = 124, cellH = 74;
    // Rounds up as in sheet, so the picture grows with the list of symbols: 13 names need 3 rows
    // and a height of 3 × 74 + 70 = 292.
    int rows = int((names.size() + columns - 1) / columns);
    Size size{columns * cellW + 40, rows * cellH + 70};
    return render(size, 2, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, size.width, size.height), paper);
        label(c, "Symbols (regular, bold, palette)", {20, 18}, 20, ink, Weight::bold);
        for (std::size_t i = 0; i < names.size(); ++i) {
            double x = 20 + double(i % columns) * cellW, y = 60 + double(i / columns) * cellH;
            Size box = symbols::size(20);
            // The three variants start 32 points apart, at 8, 40 and 72, so the box for size 20
            // has to be narrower than that.
            symbols::draw(c, names[i], Rect::make(x + 8, y, box.width, box.height), {.pointSize = 20, .color = ink});
            symbols::draw(c, names[i], Rect::make(x + 40, y, box.width, box.height),
                          {.pointSize = 20, .weight = Weight::bold, .color = accent});
            // The secondary colour is what makes this the palette variant; the other two give just
            // one colour.
            symbols::draw(c, names[i], Rect::make(x + 72, y, box.width, box.height),
                          {.pointSize = 20, .weight = Weight::semibold, .color = green, .secondary = Color::white()});
            label(c, names[i], {x + 8, y + 30}, 9.5);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    // Without an argument the pictures go to the current folder.
    std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    // A folder that already exists is fine. One that can't be made throws here, before the drawing
    // starts.
    std::filesystem::create_directories(folder);
    struct Output {
        const char* name;
        Image image;
    };
    // The braces draw all three sheets before the first is written.
    std::vector<Output> outputs = {
        {"graphics-shapes.png", sheet(shapeCells(), 4, {220, 130}, "Shapes, strokes, gradients, effects")},
        {"graphics-text.png", textSheet()},
        {"graphics-symbols.png", symbolSheet()},
    };
    int failures = 0;
    for (const Output& o : outputs) {
        // A failed write is counted and reported on standard error, and the loop goes on to the
        // other pictures. Standard output lists just the paths that were written.
        auto written = o.image.writePNG((folder / o.name).string());
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            ++failures;
        } else {
            std::printf("%s\n", (folder / o.name).c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}
