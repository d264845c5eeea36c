/*
 * Lays out the compact bar from two sources: the session's props give the ring and the minutes,
 * and the island state gives the front tab's tile and title. The ring and the title are components
 * of their own, each animating on its own value, so a step of the ring doesn't roll the title.
 */
#include "TarnhollowUI/Islands/IslandCompactFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

// Clamping happens before the subtraction: 0.25 passed leaves 0.75 of the ring, and 1.3 counts as
// 1 and leaves 0.
double islandRingLeft(double fraction) {
    core::BackdropProps props;
    props.fraction = fraction;
    return 1 - props.clampedFraction();
}

View SessionRing::body() const {
    const auto& p = environment().get<PaletteKey>();
    // A trimmed circle starts at three o'clock, so the quarter turn back makes the arc start at
    // the top. At 0.75 it runs clockwise to nine o'clock. Each change is spread evenly over one
    // second.
    return ZStack({Shape::circle().stroke(p.ink.opacity(0.16), StrokeStyle{.lineWidth = 2.4}),
                   Shape::circle()
                       .trim(0, left)
                       .stroke(p.accent, StrokeStyle{.lineWidth = 2.4, .lineCap = LineCap::round})
                       .rotationEffect(-std::numbers::pi / 2)
                       .animation(Animation::linear(1), left)})
        .frame({.width = 18, .height = 18})
        .accessibilityIdentifier("island-ring")
        .accessibilityValue(std::to_string(static_cast<int>(std::lround(left * 100))) + "%");
}

View RollingTitle::body() const {
    const bool still = Motion::reduce();
    // The first half is for the arriving title, which rises from 14 points below, and the second
    // for the leaving one, which goes on 14 points up.
    const Transition roll =
        still ? Transition::opacity()
              : Transition::asymmetric(Transition::offset(0, 14).combined(Transition::opacity()),
                                       Transition::offset(0, -14).combined(Transition::opacity()));
    // The id ties the view's identity to its text: a new title is a new view, so the transition
    // runs. Equal titles on two tabs cause no roll.
    View line = Text(text)
                    .font(Font::system(12.5, FontWeight::medium))
                    .lineLimit(1)
                    .truncationMode(Truncation::tail)
                    .frame({.maxWidth = 230, .alignment = Alignment::leading()})
                    .fixedSize(true, false)
                    .id(text)
                    .transition(roll)
                    .accessibilityIdentifier("island-title");
    // Clipping hides the parts of both titles that slide past the bar's height during a roll.
    return ZStack(Alignment::leading(), {line})
        .frame({.height = 34})
        .clipped()
        .animation(still ? Animation::easeInOut(0.15) : Animation::spring(0.38, 0.85), text);
}

View CompactFace::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto& island = state->island();
    const auto& props = screen->props();
    const auto current = island.current();
    ViewList tab;
    // Without a front tab the tile is left out and the title is empty, while the ring and minutes
    // stay.
    if (current) {
        const std::string host = core::URLText::host(current->url);
        tab.append(LetterTile({.letter = LetterTile::letterFor(current->title, host),
                               .color = tintFor(host),
                               .size = 14,
                               .radius = 4}));
    }
    tab.append(RollingTitle(current ? current->displayTitle() : std::string()));
    return HStack({.spacing = 9, .vertical = VerticalAlignment::center},
                  {SessionRing(islandRingLeft(props.fraction)),
                   Text(Copy::minutes(props.minutesLeft()))
                       .font(Font::system(12.5, FontWeight::semibold).monospacedDigit())
                       .accessibilityIdentifier("island-minutes"),
                   Shape::rectangle().fill(p.ink.opacity(0.14)).frame({.width = 1, .height = 14}),
                   HStack({.spacing = 6, .vertical = VerticalAlignment::center}, tab)})
        .padding(EdgeInsets{.top = 0, .leading = 12, .bottom = 0, .trailing = 15})
        .frame({.height = 34})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("island-compact");
}

}  // namespace tarnhollow::ui
