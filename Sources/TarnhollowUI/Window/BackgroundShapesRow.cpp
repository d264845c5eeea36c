/*
 * Turns drags on a small hand-built slider into a saved setting. The track reports positions from
 * 0 to 100 and the start and end of a drag; the row passes positions through ShapesSlider, which
 * yields the value to store, and hands that to the flow. What is drawn comes from the slider state
 * together with the stored value.
 */
#include "TarnhollowUI/Window/BackgroundShapesRow.h"

#include <algorithm>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/ShapesSlider.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Used for drawing and for reading the pointer, so the knob and the drag position share one scale.
constexpr double shapesTrackWidth = 140;

// A plain continuous slider: a track, its filled part and a knob; a drag
// anywhere on it sets the position and brackets the drag with `editing`.
View shapesTrack(const Palette& p, double position, std::function<void(double)> moved,
                 std::function<void(bool)> editing) {
    // Position 50 gives 0.5: the filled part is 70 points wide and the knob, 18 across, is shifted
    // by 70 - 9 = 61 so that its centre meets the end of the fill.
    const double fraction = std::clamp(position / 100.0, 0.0, 1.0);
    // Turns a pointer offset in points back into a position: 35 gives 25, and a drag past either
    // end stays at 0 or 100.
    auto at = [](double x) { return std::clamp(x / shapesTrackWidth, 0.0, 1.0) * 100.0; };
    return ZStack(Alignment::leading(),
                  {Shape::capsule().fill(p.track).frame({.width = shapesTrackWidth, .height = 4}),
                   Shape::capsule().fill(Palette::blue()).frame({.width = shapesTrackWidth * fraction, .height = 4}),
                   Shape::circle()
                       .fill(Color::white())
                       .overlay(Shape::circle().strokeBorder(p.hairline, 0.5))
                       .shadow(Color::black(0.2), 2, 0, 1)
                       .frame({.width = 18, .height = 18})
                       .offset(shapesTrackWidth * fraction - 9, 0)})
        .frame({.width = shapesTrackWidth, .height = 22})
        .contentShape(Shape::rectangle())
        .onDrag(
            [moved, editing, at](const DragValue& value) {
                // Equal locations mark the start of a drag. Returning to exactly that point
                // repeats the call, which just sets a flag that is already on.
                if (value.location == value.startLocation) editing(true);
                moved(at(value.location.x));
            },
            [editing](const DragValue&) { editing(false); });
}

}  // namespace

View BackgroundShapesRow::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto slider = state<ShapesSlider>(ShapesSlider{});
    const std::int64_t stored = flow->preferences().backgroundShapes;
    auto model = flow;
    // Reads the preference again on each move, because the stored value captured at the last
    // redraw may be behind the one just written.
    auto moved = [slider, model](double position) {
        auto copy = *slider;
        const auto value = copy.slide(position, model->preferences().backgroundShapes);
        slider.set(copy);
        model->setBackgroundShapes(value);
    };
    // Works on a fresh copy, as moved does, since both can run in one drag event and an older copy
    // would undo the other's write. Ending the drag also drops the dragged position, so it does
    // not outlast the gesture.
    auto editing = [slider](bool on) {
        auto copy = *slider;
        copy.editing = on;
        if (!on) copy.dragged.reset();
        slider.set(copy);
    };
    View label = View(SettingLabel({.label = std::string(Copy::backgroundShapes),
                                    .detail = std::string(Copy::backgroundShapesDetail)}))
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    // The shapes are hidden from assistive technology and replaced by one adjustable element,
    // whose value is the stored setting and not the position under the pointer.
    View control =
        View(shapesTrack(p, slider->shown(stored), moved, editing))
            .accessibilityElement(ChildrenMode::ignore)
            .accessibilityLabel(std::string(Copy::backgroundShapes))
            .accessibilityValue(Copy::backgroundShapesValue(static_cast<int>(stored)))
            // The arrow keys and assistive technology move the setting by
            // one whole step.
            .adjustable([model](bool up) { model->stepBackgroundShapes(up ? 1 : -1); })
            .accessibilityIdentifier("setting-background-shapes");
    // Of the 220 points, the track takes 140 and the two gaps 20, which leaves 60 for the two end
    // words.
    return HStack(VerticalAlignment::center, 12.0,
                  {label, HStack(VerticalAlignment::center, 10.0,
                                 {Text(std::string(Copy::backgroundShapesOff)).font(Font::system(12)).foreground(p.sub),
                                  control,
                                  Text(std::string(Copy::backgroundShapesBold)).font(Font::system(12)).foreground(p.sub)})
                              .frame({.width = 220})})
        .padding(EdgeInsets{11, 6, 11, 6});
}

}  // namespace tarnhollow::ui
