// Nodes that draw: shapes, effects, clips.
#pragma once

#include "Platform/Views/DisplayList.h"
#include "Platform/Views/Node.h"

namespace tarnhollow::platform::views {

// Draws an element and its subtree: finds where it is presented (its frame
// as animated), applies a running transition, then lets its node paint.
void paintElement(Element& element, Painter& painter);

struct ShapeNode final : Node {
    Shape shape;
    enum class Mode { fill, stroke, strokeBorder } mode = Mode::fill;
    Paint paint = ForegroundStyle{};
    StrokeStyle style;
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified({10, 10}); }
    bool laysOutAs(const Node&) const override { return true; }
    void draw(Element& e, Painter& painter) const override;
    bool hitsOwnContent(const Element& e, Point p) const override;
};

struct EffectNode final : PassThroughNode {
    enum class Kind { foreground, opacity, brightness, saturation, scale, rotation, blur, shadow, clip, mask, group, kept };
    EffectNode(View c, Kind k) : PassThroughNode(std::move(c)), kind(k) {}
    Kind kind;
    std::vector<double> values;  // the animatable numbers of the effect
    UnitPoint anchor;
    bool flag = false;                       // blur: opaque; clip: antialiased; kept: kept
    std::optional<Shape> shape;              // clip; shadow: the caster
    std::optional<LinearGradient> gradient;  // mask
    void update(Element& e, ViewGraph& g) const override;
    std::shared_ptr<const EnvironmentValues> environmentBelow(
        Element& e, std::shared_ptr<const EnvironmentValues> inherited) const override;
    // Effects change drawing only (a foreground colour reaches the layout
    // as a new environment).
    bool laysOutAs(const Node&) const override { return true; }
    void paint(Element& e, Painter& painter) const override;
};

}  // namespace tarnhollow::platform::views
