/*
 * Turns pointer positions, arrow keys and accessibility steps into one of four levels and writes
 * it to the caller's binding. All three ways end in modeAt after being held between the floor and
 * the last level. The body reads the level back from the binding and draws trail, stops and knob
 * from one fraction of the track. During a drag that fraction comes from the pointer; otherwise it
 * is the level's index divided by three.
 */
#include "TarnhollowUI/Components/EscapeDifficultySlider.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/SparkleField.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::ExitMode;

namespace {

// The index is the enum's own value, so the floor comparisons need the levels numbered from
// easiest to hardest. It matches modeAt only as long as allExitModes lists them in that same
// order.
int indexOf(ExitMode m) { return static_cast<int>(m); }
// The clamp keeps the array access in bounds for indexes outside 0 to 3.
ExitMode modeAt(int i) { return core::allExitModes[static_cast<std::size_t>(std::clamp(i, 0, 3))]; }

const char* nameOf(ExitMode m) {
    switch (m) {
        case ExitMode::easy: return "Easy";
        case ExitMode::breaks: return "Breaks";
        case ExitMode::typing: return "Typing";
        case ExitMode::impossible: return "Impossible";
    }
    return "";
}

const char* descriptionOf(ExitMode m) {
    switch (m) {
        case ExitMode::easy: return "End anytime with one click.";
        case ExitMode::breaks: return "Up to two 5-minute breaks, no early end.";
        case ExitMode::typing: return "Type a passage with no mistakes to end early.";
        case ExitMode::impossible: return "No way out until the timer ends.";
    }
    return "";
}

// The knob is 64 pt wide, so its centre can travel the track's width less 64. A track of 364 gives
// 300; a track narrower than 65 gives 1, which keeps the division in fractionAt away from zero.
double travelOf(double width) { return std::max(width - 64, 1.0); }

}  // namespace

// Measures from 32, the knob's centre at the first stop. In a track of 364, x = 182 gives 150 /
// 300 = 0.5. With breaks as the floor, x = 62 gives 0.1, which is raised to 1/3.
double EscapeDifficultySlider::fractionAt(double x, double width, ExitMode floor) {
    return std::min(std::max((x - 32) / travelOf(width), indexOf(floor) / 3.0), 1.0);
}

// Picks the nearest stop: 0.4 becomes 1.2 and so index 1, while 0.5 becomes 1.5 and so index 2.
// The floor is applied again here, so the result holds for a fraction that did not come from
// fractionAt.
ExitMode EscapeDifficultySlider::levelAt(double fraction, ExitMode floor) {
    // std::round takes halves away from zero.
    return modeAt(std::min(std::max(static_cast<int>(std::round(fraction * 3)), indexOf(floor)), 3));
}

// Stepping up from the last level stays there. A current level below the floor comes out at the
// floor, even on a step down.
ExitMode EscapeDifficultySlider::stepped(ExitMode current, int step, ExitMode floor) {
    return modeAt(std::min(std::max(indexOf(current) + step, indexOf(floor)), 3));
}

namespace {

// The level's name and its place among the four.
View sliderHeader(ExitMode current, const Palette& p) {
    return HStack(VerticalAlignment::center, std::nullopt,
                  {Text(nameOf(current)).font(Font::title2().weighted(FontWeight::semibold)), Spacer(),
                   Text(std::to_string(indexOf(current) + 1) + " / 4")
                       .font(Font::callout().monospacedDigit())
                       .foreground(p.sub)});
}

// The level's gradient trail with its sparkles, up to the knob.
View sliderTrail(ExitMode current, double width, bool reduceMotion) {
    auto trail = LevelPalette(current).trail();
    // Clipping the sparkles to the same capsule as the gradient keeps them from showing past the
    // trail's round end.
    return ZStack(Alignment::leading(),
                  {Shape::capsule().fill(LinearGradient{stopsOf(std::vector<Color>(trail.begin(), trail.end())),
                                                        UnitPoint::leading(), UnitPoint::trailing()}),
                   SparkleField({.reduceMotion = reduceMotion}).clipShape(Shape::capsule())})
        .frame({.width = width});
}

// The four stop dots along the track.
View sliderStops(const Palette& p) {
    std::vector<View> stops;
    // Spacers go between the dots and not outside them, so the dots spread evenly over the padded
    // row.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) stops.push_back(Spacer());
        stops.push_back(Shape::circle().fill(p.cardTop.opacity(0.7)).frame({.width = 4, .height = 4}));
    }
    return HStack(VerticalAlignment::center, 0.0, ViewList(std::move(stops))).padding(Edges::horizontal, 32);
}

// The knob: a lock for the impossible level, else bars up to the level, on
// glass (or the card colour when transparency is reduced).
View sliderKnob(ExitMode current, const Palette& p, bool reduceTransparency) {
    View content;
    if (current == ExitMode::impossible) {
        content = Symbol("lock.shield").font(Font::system(20, FontWeight::semibold));
    } else {
        std::vector<View> bars;
        // The bars grow from 6 to 18 pt in steps of 4 and share a bottom edge. At index 1 the
        // first two are in full ink and the other two are faint.
        for (int i = 0; i < 4; ++i)
            bars.push_back(Shape::roundedRectangle(1, CornerStyle::continuous)
                               .fill(i <= indexOf(current) ? p.ink : p.ink.opacity(0.14))
                               .frame({.width = 4, .height = 6.0 + 4 * i}));
        content = HStack(VerticalAlignment::bottom, 3.0, ViewList(std::move(bars)));
    }
    View fill = reduceTransparency ? Shape::capsule().fill(p.cardTop)
                                   : View(VisualEffect(Material::regular)).clipShape(Shape::capsule());
    return content.frame({.width = 64, .height = 46})
        .background(fill)
        .overlay(Shape::capsule().strokeBorder(p.hairline, hairlineWidth(p)))
        .shadow(p.ink.opacity(0.24), 24, 0, 8)
        // The sparkle runs under the knob: kept as a picture, its wide shadow
        // is blurred once, not with every tick of the sparkle it overlaps.
        .keepsPicture();
}

// The arrow keys step the level (never below the floor).
KeyResult sliderKey(const Binding<ExitMode>& binding, ExitMode lowest, const KeyPress& k) {
    // A key other than the four arrows is reported as ignored and leaves the level untouched.
    int step = 0;
    if (k.key == Key::leftArrow || k.key == Key::downArrow)
        step = -1;
    else if (k.key == Key::rightArrow || k.key == Key::upArrow)
        step = 1;
    else
        return KeyResult::ignored;
    // Reads the binding at the time of the press, so quick presses build on each other and not on
    // the level last drawn.
    binding.set(EscapeDifficultySlider::stepped(binding.get(), step, lowest));
    return KeyResult::handled;
}

}  // namespace

View EscapeDifficultySlider::body() const {
    auto dragging = state<bool>(false);
    // Holds a value only during a drag; without one the knob sits at its level's stop.
    auto dragFraction = state<std::optional<double>>(std::nullopt);
    const auto& env = environment();
    const auto& p = env.get<PaletteKey>();
    const ExitMode current = level.get();
    const int index = indexOf(current);
    auto binding = level;
    const ExitMode lowest = floor;
    const bool reduceMotion = env.reduceMotion;
    const bool reduceTransparency = env.reduceTransparency;
    const std::optional<double> dragged = *dragFraction;
    // Crossing a stop during a drag changes the index, and an animation on that change would make
    // the knob lag behind the pointer.
    const Animation settle = *dragging ? Animation::none() : Motion::move(0.4);

    // The track follows the pointer while dragged, and settles on the level.
    View track = GeometryReader([=](const GeometryProxy& g) -> View {
        const double w = g.size.width;
        const double travel = travelOf(w);
        const double fraction = dragged.value_or(index / 3.0);
        // The trail's width is the knob's offset plus the knob's own 64 pt, so the trail ends
        // exactly at the knob's right edge.
        return ZStack(Alignment::leading(), {Shape::capsule().fill(p.ink.opacity(0.06)),
                                             sliderTrail(current, 64 + travel * fraction, reduceMotion), sliderStops(p),
                                             sliderKnob(current, p, reduceTransparency).offset(travel * fraction, 0)})
            .frame({.width = w, .height = 52})
            .animation(settle, index)
            .contentShape(Shape::capsule())
            .onDrag(
                [=](const DragValue& v) {
                    dragging.set(true);
                    double f = fractionAt(v.location.x, w, lowest);
                    // The knob keeps the free fraction while the binding gets the nearest level.
                    // In a track of 364, x = 122 puts the knob at 0.3 and sets index 1.
                    dragFraction.set(f);
                    binding.set(levelAt(f, lowest));
                },
                [=](const DragValue&) {
                    // Both states change inside one animation, so the knob glides from where it
                    // was let go to its stop, for example from 0.3 to 1/3.
                    withAnimation(Motion::move(0.4), [&] {
                        dragging.set(false);
                        dragFraction.set(std::nullopt);
                    });
                });
    });

    // Takes levels counted from 1, as the accessibility value reads them out. From index 1 an
    // upward step passes 3, which becomes index 2; a downward step passes 1, which becomes index 0
    // or the floor if that is higher.
    auto value = [binding, lowest](double v) {
        binding.set(modeAt(std::min(std::max(static_cast<int>(std::round(v)) - 1, indexOf(lowest)), 3)));
    };
    // The track is presented as a single adjustable element, so its dots, bars and sparkles are
    // not read out one by one.
    track = track.frame({.height = 52})
                .focusable()
                .onKeyPress([binding, lowest](const KeyPress& k) { return sliderKey(binding, lowest, k); })
                .accessibilityElement(ChildrenMode::ignore)
                .accessibilityLabel("Escape difficulty")
                .accessibilityValue(std::to_string(index + 1) + " of 4, " + nameOf(current))
                .accessibilityAddTraits(traitAdjustable)
                .accessibilityAdjustableAction([value, index](bool up) { value(index + 1 + (up ? 1 : -1)); });

    return VStack(
        HorizontalAlignment::leading, 8.0,
        {sliderHeader(current, p), track,
         Text(descriptionOf(current)).font(Font::callout()).foreground(p.sub).lineSpacing(1).fixedSize(false, true)});
}

}  // namespace tarnhollow::ui
