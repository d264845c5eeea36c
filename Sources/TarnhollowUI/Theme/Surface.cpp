/*
 * Wraps content in a component whose `body` reads the palette and transparency setting from the
 * environment. It stacks a material and tinted fills into a background, clips that together with
 * the content, and lays the edge strokes over the result. `hairline` stands apart: it takes its
 * colour from the caller and reads no environment.
 */
#include "TarnhollowUI/Theme/Surface.h"

#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

using namespace platform::views;

std::optional<Material> surfaceMaterial(SurfaceStyle style, const Palette& p) {
    // Tested before the dark case, so a dark card gets no material either.
    if (style == SurfaceStyle::card) return std::nullopt;
    if (p.dark) return Material::hudWindow;
    return style == SurfaceStyle::menu ? Material::menu : Material::popover;
}

namespace {

LinearGradient vertical(Color top, Color bottom) {
    return {stopsOf({top, bottom}), UnitPoint::top(), UnitPoint::bottom()};
}

struct Surface final : ComponentOf<Surface> {
    View content;
    SurfaceStyle style = SurfaceStyle::card;
    double radius = 0;

    View background(const Palette& p, bool reduceTransparency) const {
        // Returns before a material is added, so nothing behind the window can show through;
        // `cardTop` is opaque in both palettes.
        if (reduceTransparency) return Shape::rectangle().fill(p.cardTop);
        std::vector<View> layers;
        // The material goes in first and so lies at the bottom; the glass, pearl and menu fills
        // above it are translucent and let it through.
        if (auto m = surfaceMaterial(style, p)) layers.push_back(VisualEffect(*m));
        switch (style) {
            case SurfaceStyle::glass:
                layers.push_back(Shape::rectangle().fill(vertical(p.glassTop, p.glassBottom)));
                // The sheen spreads from the top leading corner and is gone 320 points away,
                // whatever the surface's size, so it covers a small panel more completely than a
                // large one.
                layers.push_back(Shape::rectangle().fill(RadialGradient{
                    {{p.glassSheen, 0}, {p.glassSheen.opacity(0), 1}}, UnitPoint::topLeading(), 0, 320}));
                break;
            case SurfaceStyle::pearl:
                layers.push_back(Shape::rectangle().fill(vertical(p.pearlTop, p.pearlBottom)));
                break;
            case SurfaceStyle::menu:
                layers.push_back(Shape::rectangle().fill(vertical(p.menuTop, p.menuBottom)));
                break;
            case SurfaceStyle::card:
                layers.push_back(Shape::rectangle().fill(vertical(p.cardTop, p.cardBottom)));
                break;
        }
        return ZStack(ViewList(std::move(layers)));
    }

    View body() const override {
        const auto& env = environment();
        const auto& p = env.get<PaletteKey>();
        Shape shape = Shape::roundedRectangle(radius, CornerStyle::continuous);
        // `thin` serves the inner edge and the top highlight, which ends at 8% of the height: 16
        // points down on a surface 200 points high. Only the outer edge follows `hairlineWidth`.
        StrokeStyle thin{.lineWidth = 1, .lineCap = LineCap::butt, .lineJoin = LineJoin::miter, .miterLimit = 10};
        StrokeStyle outer = thin;
        outer.lineWidth = hairlineWidth(p);
        // The inner edge fades from full strength at the top to 0.6 at the
        // bottom in its own colour: a mask would composite it through three
        // offscreen pictures the size of the whole surface (at 2x, a sheet's
        // are 5.5 MB each, made for every first frame) for a 1-point line.
        View edges =
            ZStack({shape.strokeBorder(LinearGradient{{{p.innerEdge, 0}, {p.innerEdge.opacity(0.6), 1}}, UnitPoint::top(),
                                                      UnitPoint::bottom()},
                                       thin),
                    shape.strokeBorder(LinearGradient{{{p.topHighlight, 0}, {p.topHighlight.opacity(0), 1}},
                                                      UnitPoint{0.5, 0},
                                                      UnitPoint{0.5, 0.08}},
                                       thin),
                    shape.stroke(p.edge, outer)})
                .allowsHitTesting(false);
        // The order matters: the background is attached before the clip, so its corners are
        // rounded along with the content's, and the edges come after it, so the clip does not cut
        // them. They ignore hits, leaving clicks to the content below.
        return content.background(background(p, env.reduceTransparency)).clipShape(shape).overlay(edges);
    }
};

}  // namespace

View surface(View content, SurfaceStyle style, double radius) {
    Surface s;
    s.content = std::move(content);
    s.style = style;
    s.radius = radius;
    return s;
}

View hairline(View content, Color color, std::optional<double> radius) {
    // This tests whether a radius was given, not its value: a radius of 0 still gives a rectangle
    // with square corners, not a capsule.
    Shape outline = radius ? Shape::roundedRectangle(*radius, CornerStyle::continuous) : Shape::capsule();
    return content.overlay(outline.strokeBorder(color, 0.5).allowsHitTesting(false));
}

}  // namespace tarnhollow::ui
