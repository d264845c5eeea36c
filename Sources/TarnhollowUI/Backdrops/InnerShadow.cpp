/*
 * Builds the shadow from a filled ring, a large rectangle with the moved shape cut out, which is
 * blurred and then clipped to the unmoved shape.
 */
#include "TarnhollowUI/Backdrops/InnerShadow.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

PathData innerShadowOutline(const InnerShadowShape& shape, const Rect& r) {
    if (shape.kind == InnerShadowShape::Kind::ellipse) {
        PathData d;
        d.addEllipse(r);
        return d;
    }
    const double k = shape.radius;
    return roundedRectPath(r, {k, k, k, k}, CornerStyle::continuous);
}

}  // namespace

View InnerShadow::body() const {
    const Input in = input;
    const Shape outline = Shape::custom([in](const Rect& r, const std::vector<double>&) {
        return innerShadowOutline(in.shape, r);
    });
    // The ring: everything around the shape, out to where the blur can no
    // longer reach, minus the shape moved by the offset.
    const Shape ring = Shape::custom([in](const Rect& r, const std::vector<double>&) {
                           // For blur 80 and y -30, as on the chronograph's face, this is 120 + 30
                           // + 4 = 154 points on each side.
                           const double m = 1.5 * in.blur + std::max(std::abs(in.x), std::abs(in.y)) + 4;
                           PathData d;
                           d.addRect(Rect::make(r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m));
                           // Under the even-odd rule this second outline becomes a hole. Moved up
                           // by 30, it uncovers the shape's bottom edge, so the colour gathers
                           // there.
                           d.addPath(innerShadowOutline(in.shape, r.offsetBy(in.x, in.y)));
                           return d;
                       }).fillRule(FillRule::evenOdd);
    View shadow = ring.fill(in.color);
    if (in.blur > 0) shadow = shadow.blur(in.blur / 2);
    // The clip must follow the blur, or the blur would spill past the shape's edge.
    return shadow.clipShape(outline).allowsHitTesting(false).accessibilityHidden();
}

}  // namespace tarnhollow::ui
