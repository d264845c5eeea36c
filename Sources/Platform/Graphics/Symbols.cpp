/*
 * Draws named icons as vector shapes. A table built on first use maps each name to an ordered list
 * of parts, each a path in design units with its own way of being painted. Drawing looks the name
 * up, scales the parts to a centred square in the caller's box and paints them in list order, so a
 * mark has to come after the shape it is cut from. The table is not modified once built, so
 * lookups from several threads need no lock.
 */
#include "Platform/Graphics/Symbols.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::platform::graphics {

namespace {

using std::numbers::pi;
// Symbols are designed on a 24-unit grid with a 2-unit regular line.
constexpr double grid = 24;
// In design units, so it grows with the symbol: in a box 48 pixels wide and high the regular line
// is 4 pixels.
constexpr double regularLine = 2;

enum class Ink { primary, mark };  // a mark is cut out of the primary, or painted secondary

// One fill or one stroke of a symbol, in grid units with y growing downwards. Separate parts are
// painted by separate calls, so they can differ in ink and line width, and a later one covers an
// earlier one.
struct Part {
    Path path;
    bool filled = false;
    Ink ink = Ink::primary;
    // Read for stroked parts only. Finer details use less than 1 so that they stay open at heavy
    // weights.
    double lineScale = 1;  // of the weight's line width
};

using Design = std::vector<Part>;

Path lines(std::initializer_list<Point> points) {
    Path p;
    p.addLines(points);
    return p;
}

Path segment(Point a, Point b) { return lines({a, b}); }

Path circle(Point c, double r) { return Path::ellipse(Rect::make(c.x - r, c.y - r, 2 * r, 2 * r)); }

// Takes the path by value and moves it into the part, so callers may pass a temporary or keep
// using their own copy.
Part stroke(Path p, Ink ink = Ink::primary, double lineScale = 1) { return {std::move(p), false, ink, lineScale}; }
Part fill(Path p, Ink ink = Ink::primary) { return {std::move(p), true, ink, 1}; }

// The tick is scaled by k about the grid's centre and then moved so that this centre lands on
// `at`. With k 0.58 and at (12.2, 12), the left end at x = 5 goes to 12.2 − 7 × 0.58 = 8.14 and
// the right end at 19 goes to 16.26.
Path checkPath(double k = 1, Point at = {12, 12}) {
    auto t = [&](double x, double y) { return Point{at.x + (x - 12) * k, at.y + (y - 12) * k}; };
    return lines({t(5, 12.5), t(10, 17.5), t(19, 6.5)});
}

// `half` is measured along the axes, not along the arms: 6 gives a cross from 6 to 18 both ways,
// with arms about 8.5 long from the centre.
Path xPath(double half, Point c = {12, 12}) {
    Path p = segment({c.x - half, c.y - half}, {c.x + half, c.y + half});
    p.addPath(segment({c.x + half, c.y - half}, {c.x - half, c.y + half}));
    return p;
}

Path plusPath(double half, Point c = {12, 12}) {
    Path p = segment({c.x, c.y - half}, {c.x, c.y + half});
    p.addPath(segment({c.x - half, c.y}, {c.x + half, c.y}));
    return p;
}

// Starts at the top point and runs down the right side to the tip at (12, 21.5). The left side
// mirrors it about x = 12, so a change to one side needs the same change at 24 − x on the other.
Path shield() {
    Path p;
    p.moveTo({12, 2.5});
    p.lineTo({19.5, 5.5});
    p.lineTo({19.5, 11});
    p.cubicTo({19.5, 16}, {16, 19.8}, {12, 21.5});
    p.cubicTo({8, 19.8}, {4.5, 16}, {4.5, 11});
    p.lineTo({4.5, 5.5});
    p.closeSubpath();
    return p;
}

// An open path, so no line is stroked across the bottom. The arc begins at angle pi, just where
// the left leg ends, and finishes at 2 pi, above the right leg. Callers choose `bottom` slightly
// below the top of the lock's body, so that the leg ends are hidden in its fill.
Path shackle(Point c, double r, double bottom) {
    Path p;
    p.moveTo({c.x - r, bottom});
    p.lineTo({c.x - r, c.y});
    p.addArc(c, r, pi, 2 * pi, true);
    p.lineTo({c.x + r, bottom});
    return p;
}

// `dx` shifts the whole pointer sideways. With 3 it spans x from 9 to 21, which leaves the left of
// the grid free for motion lines and still fits within 24.
Path arrowCursor(double dx) {
    return [&] {
        Path p = lines({{6 + dx, 3},
                        {6 + dx, 19},
                        {10 + dx, 15.2},
                        {12.8 + dx, 21},
                        {15.4 + dx, 19.8},
                        {12.6 + dx, 14.2},
                        {18 + dx, 14.2}});
        p.closeSubpath();
        return p;
    }();
}

// Never destroyed: icons are drawn on worker queues, which may still run
// while the process destroys its static objects.
const std::map<std::string, Design, std::less<>>& designs() {
    // A local static is initialised once even when several threads arrive together; the others
    // wait for it. The std::less<> comparator lets a string_view be looked up without making a
    // std::string.
    static const auto* set = new std::map<std::string, Design, std::less<>>([] {
        std::map<std::string, Design, std::less<>> d;
        d["chevron.up"] = {stroke(lines({{6, 15}, {12, 9}, {18, 15}}))};
        d["chevron.down"] = {stroke(lines({{6, 9}, {12, 15}, {18, 9}}))};
        d["chevron.left"] = {stroke(lines({{15, 6}, {9, 12}, {15, 18}}))};
        d["chevron.right"] = {stroke(lines({{9, 6}, {15, 12}, {9, 18}}))};
        d["xmark"] = {stroke(xPath(6))};
        d["plus"] = {stroke(plusPath(7))};
        d["minus"] = {stroke(segment({5, 12}, {19, 12}))};
        d["checkmark"] = {stroke(checkPath())};
        {
            Path arrow = segment({4, 12}, {19, 12});
            arrow.addPath(lines({{13, 6}, {19, 12}, {13, 18}}));
            d["arrow.right"] = {stroke(arrow)};
        }
        {
            Path handle = segment({15, 15}, {20.5, 20.5});
            d["magnifyingglass"] = {stroke(circle({10.5, 10.5}, 6.5)), stroke(handle, Ink::primary, 1.2)};
        }
        // A stroke straddles its path, so at regular weight this outline reaches one unit further
        // out, from 3 to 21, the same extent as the filled square below. The circles match
        // likewise: radius 9 stroked and 10 filled.
        d["square"] = {stroke(Path::roundedRect(Rect::make(4, 4, 16, 16), 3.5, CornerStyle::continuous))};
        d["checkmark.square.fill"] = {fill(Path::roundedRect(Rect::make(3, 3, 18, 18), 4, CornerStyle::continuous)),
                                      stroke(checkPath(0.62), Ink::mark)};
        d["xmark.circle"] = {stroke(circle({12, 12}, 9)), stroke(xPath(3.2))};
        d["xmark.circle.fill"] = {fill(circle({12, 12}, 10)), stroke(xPath(3.4), Ink::mark)};
        d["checkmark.circle.fill"] = {fill(circle({12, 12}, 10)), stroke(checkPath(0.58, {12.2, 12}), Ink::mark)};
        d["plus.circle.fill"] = {fill(circle({12, 12}, 10)), stroke(plusPath(4.6), Ink::mark)};
        // The body's top is at 10.5 and the shackle's legs end at 11, so they overlap by half a
        // unit and no gap shows between them.
        d["lock.fill"] = {fill(Path::roundedRect(Rect::make(5, 10.5, 14, 11), 2.5, CornerStyle::continuous)),
                          stroke(shackle({12, 7.5}, 4, 11))};
        d["lock.shield"] = {stroke(shield()),
                            fill(Path::roundedRect(Rect::make(8.8, 11, 6.4, 5.2), 1.2, CornerStyle::circular)),
                            stroke(shackle({12, 9.6}, 1.9, 11.5), Ink::primary, 0.7)};
        d["app.fill"] = {fill(Path::roundedRect(Rect::make(3, 3, 18, 18), 5, CornerStyle::continuous))};
        {
            // Runs from the notch at the top down the right side to the dip at (12, 20.6), then
            // back up the left. The left half's points are the right half's at 24 − x, in reverse
            // order.
            Path apple;
            apple.moveTo({12, 8.2});
            apple.cubicTo({14.5, 6.6}, {19.5, 7}, {19.6, 12});
            apple.cubicTo({19.7, 16.5}, {16.8, 21.2}, {14.6, 21.2});
            apple.cubicTo({13.4, 21.2}, {12.8, 20.6}, {12, 20.6});
            apple.cubicTo({11.2, 20.6}, {10.6, 21.2}, {9.4, 21.2});
            apple.cubicTo({7.2, 21.2}, {4.3, 16.5}, {4.4, 12});
            apple.cubicTo({4.5, 7}, {9.5, 6.6}, {12, 8.2});
            apple.closeSubpath();
            Path leaf;
            leaf.moveTo({12.2, 7});
            leaf.cubicTo({12, 4.6}, {13.6, 2.8}, {16, 2.6});
            leaf.cubicTo({16.2, 5}, {14.6, 6.8}, {12.2, 7});
            leaf.closeSubpath();
            d["apple.logo"] = {fill(apple), fill(leaf)};
        }
        {
            Path bubble;
            bubble.addRoundedRect(Rect::make(3, 3.5, 18, 13.5), CornerRadii::all(5), CornerStyle::continuous);
            // Left open, with both ends inside the bubble's bottom line at regular weight (y from
            // 16 to 18), so the tail seems to grow out of it.
            Path tail = lines({{7.5, 16.5}, {6, 21}, {11.5, 17}});
            d["bubble.left"] = {stroke(bubble), stroke(tail)};
        }
        {
            Path star;
            star.moveTo({12, 2});
            // The control points lie close to the centre and pull the edges inwards. This edge
            // passes through (15, 9) halfway, where a straight one would pass through (17, 7).
            star.quadTo({13, 11}, {22, 12});
            star.quadTo({13, 13}, {12, 22});
            star.quadTo({11, 13}, {2, 12});
            star.quadTo({11, 11}, {12, 2});
            star.closeSubpath();
            d["sparkle"] = {fill(star)};
        }
        {
            Path legs = segment({4, 10}, {7, 11.5});
            legs.addPath(segment({20, 10}, {17, 11.5}));
            legs.addPath(segment({3.5, 15}, {6, 15}));
            legs.addPath(segment({20.5, 15}, {18, 15}));
            legs.addPath(segment({5, 20}, {7.3, 18.3}));
            legs.addPath(segment({19, 20}, {16.7, 18.3}));
            Path head;
            head.addArc({12, 8}, 3.2, pi, 2 * pi, true);
            Path spots = circle({9.5, 13.5}, 1.2);
            spots.addPath(circle({14.5, 13.5}, 1.2));
            spots.addPath(circle({10, 17.5}, 1));
            spots.addPath(circle({14, 17.5}, 1));
            d["ladybug"] = {stroke(Path::ellipse(Rect::make(6, 8, 12, 13))), stroke(segment({12, 8}, {12, 21})),
                            stroke(head), stroke(legs, Ink::primary, 0.8), fill(spots)};
        }
        {
            Path hills = lines({{4.5, 17.5}, {9.5, 12}, {13, 15.5}, {15.5, 13}, {19.5, 17.5}});
            d["photo"] = {stroke(Path::roundedRect(Rect::make(3, 4.5, 18, 15), 2.5, CornerStyle::continuous)),
                          stroke(hills), fill(circle({16, 9}, 1.6))};
        }
        {
            Path eye;
            eye.moveTo({2, 12});
            // A quadratic curve reaches only halfway to its control point: with the control at y =
            // 2 the upper lid peaks at y = 7, and the lower one bottoms out at 17.
            eye.quadTo({12, 2}, {22, 12});
            eye.quadTo({12, 22}, {2, 12});
            eye.closeSubpath();
            d["eye"] = {stroke(eye), fill(circle({12, 12}, 3.4))};
        }
        {
            // Its left edge lies on the camera body's right edge, x = 2.5 + 12.5 = 15, so the two
            // outlines share a line.
            Path lens = lines({{15, 10.5}, {21, 7.5}, {21, 16.5}, {15, 13.5}});
            lens.closeSubpath();
            d["video.slash"] = {stroke(Path::roundedRect(Rect::make(2.5, 7, 12.5, 10), 2.5, CornerStyle::continuous)),
                                stroke(lens), stroke(segment({3, 3.5}, {21, 20.5}))};
        }
        {
            Path hand;
            // Four fingers 2.5 wide, set 3 apart, with half their width as corner radius so the
            // tips are round. Comparing x with == is exact here, because the values are copied
            // from the same literals.
            for (double x : {8.0, 11.0, 14.0, 17.0}) {
                double top = x == 11.0 ? 2.5 : x == 14.0 ? 3.2 : x == 8.0 ? 4.5 : 6;
                hand.addRoundedRect(Rect::make(x - 1.25, top, 2.5, 12), CornerRadii::all(1.25), CornerStyle::circular);
            }
            // The palm spans 6.75 to 18.25, flush with the outer fingers' sides, and covers the
            // fingers' lower ends. Fingers, palm and thumb overlap inside one path; an even-odd
            // fill would turn those overlaps into holes.
            hand.addRoundedRect(Rect::make(6.75, 10, 11.5, 11.5), CornerRadii{1, 5, 5, 1}, CornerStyle::continuous);
            // Laid out along the x axis with its root at the origin, so that the rotation turns it
            // about the root; only then is it moved to (8, 16.5). Its far end comes out near (3.6,
            // 10.4), up and to the left.
            Path thumb = Path::roundedRect(Rect::make(0, -1.3, 7.5, 2.6), 1.3, CornerStyle::circular)
                             .transformed(AffineTransform::rotation(-2.2).then(AffineTransform::translation(8, 16.5)));
            hand.addPath(thumb);
            d["hand.raised.fill"] = {fill(hand)};
        }
        {
            // The chords at y = 7 and 17 stop at x = 5 and 19, inside the ring's line at regular
            // weight: the circle itself is at about 4.5 and 19.5 at that height.
            Path lat = segment({3, 12}, {21, 12});
            lat.addPath(segment({5, 7}, {19, 7}));
            lat.addPath(segment({5, 17}, {19, 17}));
            d["globe"] = {stroke(circle({12, 12}, 9)),
                          stroke(Path::ellipse(Rect::make(8, 3, 8, 18)), Ink::primary, 0.8),
                          stroke(lat, Ink::primary, 0.8)};
        }
        {
            Path rails = segment({4, 6}, {20, 6});
            rails.addPath(segment({4, 12}, {20, 12}));
            rails.addPath(segment({4, 18}, {20, 18}));
            Path knobs = circle({15, 6}, 2.4);
            knobs.addPath(circle({9, 12}, 2.4));
            knobs.addPath(circle({14, 18}, 2.4));
            d["slider.horizontal.3"] = {stroke(rails, Ink::primary, 0.8), fill(knobs)};
        }
        {
            Path ticks = segment({12, 2.5}, {12, 6});
            ticks.addPath(segment({12, 18}, {12, 21.5}));
            ticks.addPath(segment({2.5, 12}, {6, 12}));
            ticks.addPath(segment({18, 12}, {21.5, 12}));
            d["scope"] = {stroke(circle({12, 12}, 8)), stroke(ticks), fill(circle({12, 12}, 1.8))};
        }
        {
            Path rings = segment({8, 2.5}, {8, 6.5});
            rings.addPath(segment({16, 2.5}, {16, 6.5}));
            d["calendar"] = {stroke(Path::roundedRect(Rect::make(3, 4.5, 18, 16.5), 3, CornerStyle::continuous)),
                             stroke(segment({3, 10}, {21, 10})), stroke(rings)};
        }
        {
            Path loop;
            loop.moveTo({4.5, 11.5});
            loop.lineTo({4.5, 10});
            loop.quadTo({4.5, 7}, {7.5, 7});
            loop.lineTo({19, 7});
            loop.addPath(lines({{15.5, 3.5}, {19, 7}, {15.5, 10.5}}));
            // The second half is the first turned by 180 degrees about (12, 12), so (4.5, 11.5)
            // becomes (19.5, 12.5). The moveTo is needed to keep it from being joined to the
            // arrowhead before it.
            loop.moveTo({19.5, 12.5});
            loop.lineTo({19.5, 14});
            loop.quadTo({19.5, 17}, {16.5, 17});
            loop.lineTo({5, 17});
            loop.addPath(lines({{8.5, 13.5}, {5, 17}, {8.5, 20.5}}));
            d["repeat"] = {stroke(loop)};
        }
        d["cursorarrow"] = {fill(arrowCursor(0))};
        {
            Path motion = segment({2, 9}, {5, 9});
            motion.addPath(segment({1.5, 13}, {5, 13}));
            motion.addPath(segment({2.5, 17}, {5, 17}));
            d["cursorarrow.motionlines"] = {fill(arrowCursor(3)), stroke(motion, Ink::primary, 0.8)};
        }
        {
            Path pen = lines({{4, 20}, {5, 15.5}, {15.8, 4.7}, {19.3, 8.2}, {8.5, 19}});
            pen.closeSubpath();
            // The band's ends lie exactly on the pencil's long edges, where x + y is 20.5 and
            // 27.5. Moving the outline means moving them too.
            d["pencil"] = {stroke(pen), stroke(segment({13.8, 6.7}, {17.3, 10.2}))};
        }
        d["rectangle.stack"] = {stroke(Path::roundedRect(Rect::make(4, 8.5, 16, 11.5), 2.5, CornerStyle::continuous)),
                                stroke(segment({6.5, 5}, {17.5, 5}))};
        d["macwindow"] = {stroke(Path::roundedRect(Rect::make(3, 4.5, 18, 15), 3, CornerStyle::continuous)),
                          stroke(segment({3.5, 9}, {20.5, 9}))};
        {
            // Eight square teeth round a ring, with the hub left open.
            Path gear;
            constexpr int teeth = 8;
            // Each step covers 22.5 degrees: even steps are tooth tips at radius 9.5, odd ones the
            // gaps at 7.2. A step starts at the angle where the last one ended, so the line to p0
            // is the tooth's radial side, and the line to p1 is a straight chord. Closing the path
            // draws the last side, back at −11.25 degrees.
            for (int i = 0; i < 2 * teeth; ++i) {
                const double a0 = (i - 0.5) * pi / teeth, a1 = (i + 0.5) * pi / teeth;
                const double r = i % 2 == 0 ? 9.5 : 7.2;
                const Point p0{12 + r * std::cos(a0), 12 + r * std::sin(a0)};
                const Point p1{12 + r * std::cos(a1), 12 + r * std::sin(a1)};
                if (i == 0) {
                    gear.moveTo(p0);
                } else {
                    gear.lineTo(p0);
                }
                gear.lineTo(p1);
            }
            gear.closeSubpath();
            d["gearshape"] = {stroke(gear), stroke(circle({12, 12}, 3))};
        }
        return d;
    }());
    return *set;
}

// The switch has no default, so compilers can warn when a new weight is not handled; the return
// after it serves values outside the enumeration.
double lineFactor(Weight w) {
    switch (w) {
        case Weight::ultraLight: return 0.45;
        case Weight::thin: return 0.6;
        case Weight::light: return 0.8;
        case Weight::regular: return 1;
        case Weight::medium: return 1.15;
        case Weight::semibold: return 1.3;
        case Weight::bold: return 1.5;
        case Weight::heavy: return 1.75;
        case Weight::black: return 2;
    }
    return 1;
}

}  // namespace

namespace symbols {

bool exists(std::string_view name) { return designs().contains(name); }

// Names come out sorted, since the map keeps its keys in order.
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& [name, design] : designs()) out.push_back(name);
    return out;
}

// Square whatever the symbol: 20 points give 24 by 24, where one grid unit is one unit of the
// canvas.
Size size(double pointSize) { return {pointSize * 1.2, pointSize * 1.2}; }

// Returns false only for an unknown name. A known symbol in an empty box draws nothing and still
// returns true.
bool draw(Canvas& canvas, std::string_view name, const Rect& box, const SymbolStyle& style) {
    auto found = designs().find(name);
    if (found == designs().end()) return false;
    Rect frame = box.standardized();
    double side = std::min(frame.width, frame.height);
    if (side <= 0) return true;
    double k = side / grid;
    // Scales first, then centres the square in the box. A box 48 by 30 at the origin gives side
    // 30, k = 1.25 and an offset of (9, 0).
    AffineTransform place = AffineTransform::scaling(k, k).then(
        AffineTransform::translation(frame.midX() - side / 2, frame.midY() - side / 2));
    // The paths are transformed rather than the canvas, so the line width has to be multiplied by
    // k separately.
    double line = regularLine * lineFactor(style.weight) * k;

    bool hasMarks = false;
    for (const Part& p : found->second) hasMarks = hasMarks || p.ink == Ink::mark;
    // Marks are cut from what lies under them inside the symbol only.
    if (hasMarks) canvas.beginLayer();
    for (const Part& part : found->second) {
        Path path = part.path.transformed(place);
        // Round caps reach half a line width past a path's ends, so the designs leave room for
        // them at the edges of the grid.
        StrokeStyle s{.lineWidth = line * part.lineScale, .cap = LineCap::round, .join = LineJoin::round};
        // Without a secondary colour a mark becomes a hole that shows what is behind the symbol;
        // with one it is painted on top like any other part.
        bool cut = part.ink == Ink::mark && !style.secondary;
        Color ink = part.ink == Ink::mark && style.secondary ? *style.secondary : style.color;
        // The mark goes into a layer of its own, whose alpha is taken away from what the symbol
        // has drawn so far when that layer ends. Without the outer layer, the hole would also go
        // through whatever the canvas held before.
        if (cut) canvas.beginLayer({.blendMode = BlendMode::destinationOut});
        if (part.filled) {
            // Only alpha matters to the cut, so opaque black is used: a translucent style colour
            // would remove the shape only partly.
            canvas.fill(path, cut ? Color::black() : ink);
        } else {
            canvas.stroke(path, cut ? Color::black() : ink, s);
        }
        // Ended within the same pass, so that the cut is applied before the next part is drawn and
        // later parts are not caught in it.
        if (cut) canvas.endLayer();
    }
    if (hasMarks) canvas.endLayer();
    return true;
}

}  // namespace symbols

}  // namespace tarnhollow::platform::graphics
