#include "TarnhollowUI/Tour/TourScrim.h"

#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Tour/PermissionsCard.h"
#include "TarnhollowUI/Tour/TourCardView.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::TourStep;

namespace {

// The tour's own dim; every layer applies its own opacity to it.
Color tourDimColor() { return Color::rgb8(10, 14, 24); }

Rect grown(const Rect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// The whole bounds with a rounded rectangle cut out of it (even-odd), the
// cut-out's frame and radius carried as the shape's data so they animate.
Shape cutoutShape(const Rect& cutout, double radius) {
    return Shape::custom(
               [](const Rect& bounds, const std::vector<double>& d) {
                   PathData path;
                   path.addRect(bounds);
                   const Rect hole{d[0], d[1], std::max(0.0, d[2]), std::max(0.0, d[3])};
                   const double r = std::clamp(d[4], 0.0, std::min(hole.width, hole.height) / 2);
                   path.addPath(roundedRectPath(hole, {r, r, r, r}, CornerStyle::continuous));
                   return path;
               },
               {cutout.x, cutout.y, cutout.width, cutout.height, radius})
        .fillRule(FillRule::evenOdd);
}

}  // namespace

RingGeometry ringGeometry(const std::optional<Rect>& hole, bool capsule) {
    const Rect r0 = hole.value_or(Rect{-100, -100, 40, 28});
    const Rect cut = grown(r0, capsule ? 5 : 6);
    const double radius = capsule ? cut.height / 2 : 16;
    return {cut, radius, grown(cut, 1.5), radius + 1.5};
}

View Ring::body() const {
    const auto g = ringGeometry(hole, capsule);
    View dim = cutoutShape(g.cutout, g.radius).fill(tourDimColor().opacity(0.36));
    // The stroke is drawn on a full-size canvas so its place is in the
    // scrim's own coordinates, the same as the hole's.
    View ring = Shape::custom(
                    [](const Rect&, const std::vector<double>& d) {
                        return roundedRectPath(Rect{d[0], d[1], std::max(0.0, d[2]), std::max(0.0, d[3])},
                                               {d[4], d[4], d[4], d[4]}, CornerStyle::continuous);
                    },
                    {g.stroke.x, g.stroke.y, g.stroke.width, g.stroke.height, g.strokeRadius})
                    .stroke(Color::rgb8(56, 103, 232).opacity(0.6), 3)
                    .opacity(hole ? 1 : 0);
    // The drawing says nothing to assistive technology; the cut-out is
    // published as an empty element where it lies, so that where the ring
    // points can be read back.
    ViewList layers{ZStack(Alignment::topLeading(), {dim, ring}).accessibilityHidden()};
    if (hole) {
        layers.append(Shape::rectangle()
                          .fill(Color::clear())
                          .frame({.width = g.cutout.width, .height = g.cutout.height})
                          .offset(g.cutout.x, g.cutout.y)
                          .accessibilityIdentifier("tour-hole"));
    }
    return ZStack(Alignment::topLeading(), layers)
        .animation(Motion::move(0.6), std::make_pair(g, capsule))
        .allowsHitTesting(false);
}

View TourScrim::body() const {
    auto last = state<TourStep>(TourStep::welcome);
    const auto tour = flow->tour();
    const bool consent = flow->consentCardShown();
    const TourStep shown = tour.value_or(*last);

    View content;
    if (!consent && core::pointsAtSomething(shown)) {
        auto geometry = environment().get<TourGeometryKey>();
        content = View(Ring(geometry->hole(), geometry->capsule())).transition(Transition::opacity());
    } else {
        content = ZStack({
                             Shape::rectangle()
                                 .fill(tourDimColor().opacity(0.30))
                                 .contentShape(Shape::rectangle())
                                 .onTapGesture([] {})
                                 .transition(Transition::opacity()),
                             card(shown, consent),
                         })
                      .transition(Transition::opacity());
    }
    return ZStack(Alignment::topLeading(), {content.frame({.maxWidth = infinity, .maxHeight = infinity})})
        .animation(Motion::move(0.5), std::make_pair(static_cast<int>(core::rawValue(shown)), consent))
        .onAppear([last, tour] {
            if (tour) last.set(*tour);
        })
        .onChange<std::optional<TourStep>>(tour,
                                           [last](const std::optional<TourStep>&, const std::optional<TourStep>& now) {
                                               if (now) last.set(*now);
                                           })
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tour");
}

View TourScrim::card(TourStep step, bool consent) const {
    View made;
    std::string key;
    if (consent) {
        made = consentCard ? consentCard(false) : EmptyView();
        key = "consent-owed";
    } else if (step == TourStep::permissions) {
        made = PermissionsCard(flow);
        key = "permissions";
    } else if (step == TourStep::consent) {
        made = consentCard ? consentCard(true) : EmptyView();
        key = "consent";
    } else {
        made = TourCardView(flow, step);
        key = "card-" + std::to_string(core::rawValue(step));
    }
    // A new card for every step: it rises 14 pt into place while growing
    // from 0.97 and fading in, and leaves by fading out.
    const auto entrance = Transition::asymmetric(
        Transition::offset(0, 14).combined(Transition::scale(0.97)).combined(Transition::opacity()),
        Transition::opacity());
    return made.id(key).transition(entrance);
}

}  // namespace tarnhollow::ui
