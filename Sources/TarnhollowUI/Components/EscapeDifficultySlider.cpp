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

int indexOf(ExitMode m) { return static_cast<int>(m); }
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

double travelOf(double width) { return std::max(width - 64, 1.0); }

}  // namespace

double EscapeDifficultySlider::fractionAt(double x, double width, ExitMode floor) {
    return std::min(std::max((x - 32) / travelOf(width), indexOf(floor) / 3.0), 1.0);
}

ExitMode EscapeDifficultySlider::levelAt(double fraction, ExitMode floor) {
    // std::round takes halves away from zero.
    return modeAt(std::min(std::max(static_cast<int>(std::round(fraction * 3)), indexOf(floor)), 3));
}

ExitMode EscapeDifficultySlider::stepped(ExitMode current, int step, ExitMode floor) {
    return modeAt(std::min(std::max(indexOf(current) + step, indexOf(floor)), 3));
}

View EscapeDifficultySlider::body() const {
    auto dragging = state<bool>(false);
    auto dragFraction = state<std::optional<double>>(std::nullopt);
    const auto& env = environment();
    const auto& p = env.get<PaletteKey>();
    ExitMode current = level.get();
    int index = indexOf(current);
    auto binding = level;
    ExitMode lowest = floor;
    bool reduceMotion = env.reduceMotion;
    bool reduceTransparency = env.reduceTransparency;
    double edge = hairlineWidth(p);
    std::optional<double> dragged = *dragFraction;
    Animation settle = *dragging ? Animation::none() : Motion::move(0.4);

    View header =
        HStack(VerticalAlignment::center, std::nullopt,
               {Text(nameOf(current)).font(Font::title2().weighted(FontWeight::semibold)), Spacer(),
                Text(std::to_string(index + 1) + " / 4").font(Font::callout().monospacedDigit()).foreground(p.sub)});

    View track = GeometryReader([=](const GeometryProxy& g) -> View {
        double w = g.size.width;
        double travel = travelOf(w);
        double fraction = dragged.value_or(index / 3.0);
        auto trail = LevelPalette(current).trail();
        View fill =
            ZStack(Alignment::leading(),
                   {Shape::capsule().fill(LinearGradient{stopsOf(std::vector<Color>(trail.begin(), trail.end())),
                                                         UnitPoint::leading(), UnitPoint::trailing()}),
                    SparkleField({.reduceMotion = reduceMotion}).clipShape(Shape::capsule())})
                .frame({.width = 64 + travel * fraction});
        std::vector<View> stops;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) stops.push_back(Spacer());
            stops.push_back(Shape::circle().fill(p.cardTop.opacity(0.7)).frame({.width = 4, .height = 4}));
        }
        View knobContent;
        if (current == ExitMode::impossible) {
            knobContent = Symbol("lock.shield").font(Font::system(20, FontWeight::semibold));
        } else {
            std::vector<View> bars;
            for (int i = 0; i < 4; ++i)
                bars.push_back(Shape::roundedRectangle(1, CornerStyle::continuous)
                                   .fill(i <= index ? p.ink : p.ink.opacity(0.14))
                                   .frame({.width = 4, .height = 6.0 + 4 * i}));
            knobContent = HStack(VerticalAlignment::bottom, 3.0, ViewList(std::move(bars)));
        }
        View knobFill = reduceTransparency ? Shape::capsule().fill(p.cardTop)
                                           : View(VisualEffect(Material::regular)).clipShape(Shape::capsule());
        View knob = knobContent.frame({.width = 64, .height = 46})
                        .background(knobFill)
                        .overlay(Shape::capsule().strokeBorder(p.hairline, edge))
                        .shadow(p.ink.opacity(0.24), 24, 0, 8)
                        .offset(travel * fraction, 0);
        return ZStack(
                   Alignment::leading(),
                   {Shape::capsule().fill(p.ink.opacity(0.06)), fill,
                    HStack(VerticalAlignment::center, 0.0, ViewList(std::move(stops))).padding(Edges::horizontal, 32),
                    knob})
            .frame({.width = w, .height = 52})
            .animation(settle, index)
            .contentShape(Shape::capsule())
            .onDrag(
                [=](const DragValue& v) {
                    dragging.set(true);
                    double f = fractionAt(v.location.x, w, lowest);
                    dragFraction.set(f);
                    binding.set(levelAt(f, lowest));
                },
                [=](const DragValue&) {
                    withAnimation(Motion::move(0.4), [&] {
                        dragging.set(false);
                        dragFraction.set(std::nullopt);
                    });
                });
    });

    auto value = [binding, lowest](double v) {
        binding.set(modeAt(std::min(std::max(static_cast<int>(std::round(v)) - 1, indexOf(lowest)), 3)));
    };
    track = track.frame({.height = 52})
                .focusable()
                .onKeyPress([binding, lowest](const KeyPress& k) {
                    int step = 0;
                    if (k.key == Key::leftArrow || k.key == Key::downArrow)
                        step = -1;
                    else if (k.key == Key::rightArrow || k.key == Key::upArrow)
                        step = 1;
                    else
                        return KeyResult::ignored;
                    binding.set(stepped(binding.get(), step, lowest));
                    return KeyResult::handled;
                })
                .accessibilityElement(ChildrenMode::ignore)
                .accessibilityLabel("Escape difficulty")
                .accessibilityValue(std::to_string(index + 1) + " of 4, " + nameOf(current))
                .accessibilityAddTraits(traitAdjustable)
                .accessibilityAdjustableAction([value, index](bool up) { value(index + 1 + (up ? 1 : -1)); });

    return VStack(
        HorizontalAlignment::leading, 8.0,
        {header, track,
         Text(descriptionOf(current)).font(Font::callout()).foreground(p.sub).lineSpacing(1).fixedSize(false, true)});
}

}  // namespace tarnhollow::ui
