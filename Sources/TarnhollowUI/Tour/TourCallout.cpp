/*
 * Builds the callout for the tour's current step and wires its buttons back to the flow. The step
 * to show is worked out on each pass from the flow and a remembered step, and that memory is
 * written after a change of step, so the text survives when the tour leaves the callout steps.
 */
#include "TarnhollowUI/Tour/TourCallout.h"

#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Tour/TourButtons.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::TourStep;

TourStep calloutStep(std::optional<TourStep> current, TourStep last) {
    if (current && core::pointsAtSomething(*current)) return *current;
    return last;
}

View TourCallout::body() const {
    // Until a callout step has been recorded, the fallback is the menu bar card.
    auto last = state<TourStep>(TourStep::menuBar);
    const auto& p = environment().get<PaletteKey>();
    const auto current = flow->tour();
    // Uses the current step directly, so a new callout step shows at once without waiting for
    // `last` to be updated below.
    const TourStep shown = calloutStep(current, *last);
    const auto card = core::Copy::tour(shown);
    // The button actions hold the flow weakly: they do not prolong its life, and a click after it
    // is gone does nothing.
    std::weak_ptr<core::AppFlow> weak = flow;
    auto call = [weak](void (core::AppFlow::*op)()) {
        return [weak, op] {
            if (auto f = weak.lock()) ((*f).*op)();
        };
    };

    // The step's raw value is the id, so each step counts as a new view and its text fades in
    // while the old text fades out.
    View content = VStack({.spacing = 9, .horizontal = HorizontalAlignment::leading},
                          {
                              Text(card.eyebrow).font(Typeface::text(12, FontWeight::semibold)).foreground(p.accent),
                              Text(card.title)
                                  .font(Typeface::text(21, FontWeight::semibold))
                                  .tracking(-0.3)
                                  .fixedSize(false, true),
                              Text(card.body)
                                  .font(Typeface::text(14, FontWeight::regular))
                                  .foreground(p.sub)
                                  .lineSpacing(3)
                                  .fixedSize(false, true),
                              TourButtons({.next = card.next,
                                           .other = card.other,
                                           .large = false,
                                           .onNext = call(&core::AppFlow::tourNext),
                                           .onOther = call(&core::AppFlow::tourBack),
                                           .skip = call(&core::AppFlow::endTour)})
                                  .padding(Edges::top, 6),
                          })
                       .id(static_cast<int>(core::rawValue(shown)))
                       .transition(Transition::opacity());
    // The fade is keyed on `shown`, which stays the same when the tour moves to a step without a
    // callout. The padding sits inside the 340 pt frame, so the content gets 340 - 2 * 20 = 300.
    return surface(ZStack(Alignment::topLeading(), {content})
                       .animation(Motion::fade(0.25), shown)
                       .padding(20)
                       .frame({.width = 340, .alignment = Alignment::leading()}),
                   SurfaceStyle::glass, 20)
        .onChange<std::optional<TourStep>>(current,
                                           [last](const std::optional<TourStep>&, const std::optional<TourStep>& now) {
                                               // Steps that point at nothing, and the end of the
                                               // tour, are not recorded; storing them would replace
                                               // the text still on view.
                                               if (now && core::pointsAtSomething(*now)) last.set(*now);
                                           })
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tour-callout");
}

}  // namespace tarnhollow::ui
