/*
 * Draws the small parts shared by the update views and turns download fractions into arcs and
 * spoken text. Data comes in through the constructors, and clicks go out through the closures
 * passed in. Local state is limited to flags for the pointer and for turning, and setting one is
 * what starts the matching animation. The pure functions percentText, ringShownFraction,
 * ringReading and laterHoverAfter hold the rules for edge cases, so the views call them instead of
 * deciding for themselves.
 */
#include "TarnhollowUI/Update/UpdatePieces.h"

#include <cmath>
#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

std::string percentText(double fraction) {
    // The cast needs a finite value, because converting NaN or infinity to an integer is
    // undefined; ringReading tests for that first. Nothing is clamped: 0.125 becomes 12.5 and
    // reads "13 percent", and 1.2 reads "120 percent".
    return std::to_string(static_cast<long long>(std::round(fraction * 100))) + " percent";
}

View UpdatePill::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    const bool primary = kind == Kind::primary;
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    // The two kinds answer the pointer differently: a primary pill keeps its accent fill and
    // brightens slightly, while a ghost is clear until hovered. The ghost's border ignores hits so
    // that it does not take clicks meant for the button. The capsule content shape keeps the whole
    // pill clickable even where the fill is clear.
    View face = Text(title)
                    .font(Font::system(12, primary && bold ? FontWeight::semibold : FontWeight::medium))
                    .foreground(primary ? p.accentInk : p.ink)
                    .lineLimit(1)
                    .fixedSize()
                    .padding(Edges::vertical, vertical)
                    .padding(Edges::horizontal, horizontal)
                    .background(capsule.fill(primary ? p.accent : (*hover ? p.hover : Color::clear())))
                    .overlay(when(!primary, capsule.strokeBorder(p.hairline, 0.5).allowsHitTesting(false)))
                    .brightness(primary && *hover ? 0.03 : 0)
                    .contentShape(capsule)
                    .animation(Motion::fade(0.2), *hover);
    View button = Button(action, face)
                      .buttonStyle(PressScale::make(0.97))
                      .onHover([hover](bool inside) { hover.set(inside); })
                      .accessibilityIdentifier(identifier);
    // Without a value no accessibility value is set at all, rather than an empty one.
    return value ? button.accessibilityValue(*value) : button;
}

View UpdateSpinner::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto turning = state<bool>(false);
    // A quarter arc lies over a full track circle. The angle runs from 0 to a full turn, so the
    // end of one round looks the same as the start of the next and the repeat shows no jump.
    return ZStack({Shape::circle().stroke(p.track, StrokeStyle{.lineWidth = 2}),
                   Shape::circle()
                       .trim(0, 0.25)
                       .stroke(p.accent, StrokeStyle{.lineWidth = 2, .lineCap = LineCap::round})
                       .rotationEffect(*turning ? 2 * std::numbers::pi : 0)})
        .frame({.width = 16, .height = 16})
        .onAppear([turning] {
            // Under Reduce Motion the flag stays false, and the arc rests at angle 0.
            if (Motion::reduce()) return;
            // The false argument turns off auto-reverse, so the arc keeps going one way. The flag
            // is reset without animation on disappearing, because the next appearance needs a
            // change from false to true to start the turning again.
            withAnimation(Animation::linear(0.8).repeatForever(false), [&] { turning.set(true); });
        })
        .onDisappear([turning] { withoutAnimation([&] { turning.set(false); }); })
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel(std::string(Copy::checkingForUpdates));
}

namespace {

// A row does not keep its own hover flag. It reports the pointer through `hovering` and is told
// through `highlighted` whether to light up, so the menu can hold one answer for the whole list.
struct LaterRow final : ComponentOf<LaterRow> {
    LaterRow(core::UpdateLater choice, bool highlighted, std::function<void()> choose,
             std::function<void(bool)> hovering)
        : choice(choice), highlighted(highlighted), choose(std::move(choose)), hovering(std::move(hovering)) {}
    core::UpdateLater choice;
    bool highlighted;
    std::function<void()> choose;
    std::function<void(bool)> hovering;
    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        const Shape shape = Shape::roundedRectangle(9, CornerStyle::continuous);
        View row = Text(Copy::later(choice))
                       .font(Font::system(13))
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                       .padding(Edges::vertical, 7)
                       .padding(Edges::horizontal, 10)
                       .background(shape.fill(highlighted ? p.selection : Color::clear()))
                       .contentShape(Shape::rectangle())
                       .onHover(hovering);
        return tappable(row, choose)
            .accessibilityElement(ChildrenMode::combine)
            .accessibilityAddTraits(traitButton)
            .accessibilityIdentifier("update-later-" + std::string(core::name(choice)));
    }
};

}  // namespace

std::optional<core::UpdateLater> laterHoverAfter(std::optional<core::UpdateLater> hovered, core::UpdateLater row,
                                                 bool inside) {
    // Moving from row A to row B may report B's enter before A's leave. The enter sets B; the late
    // leave of A then finds B stored, which is not A, and keeps it. In the usual order A's leave
    // gives none and B's enter gives B. A leave while nothing is stored stays none, since an empty
    // optional never equals a row.
    if (inside) return row;
    return hovered == row ? std::nullopt : hovered;
}

View LaterMenu::body() const {
    auto hovered = state<std::optional<core::UpdateLater>>(std::nullopt);
    ViewList rows;
    for (const auto choice : choices) {
        // The callback is copied into a local so that the row's closure owns it and does not
        // depend on this view still existing at the click. The choice's name serves as the row's
        // id, so the choices passed in must differ from one another.
        auto pick = choose;
        rows.append(View(LaterRow(
                             choice, *hovered == choice, [pick, choice] { pick(choice); },
                             [hovered, choice](bool inside) {
                                 hovered.set(laterHoverAfter(*hovered, choice, inside));
                             }))
                        .id(std::string(core::name(choice))));
    }
    View list = VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading}, rows)
                    .padding(5)
                    .frame({.width = 210})
                    .animation(Animation::easeOut(0.15), *hovered);
    return surface(list, SurfaceStyle::menu, 12).shadow(Color::black(0.18), 15, 0, 8);
}

View UpdateCheckbox::body() const {
    const auto& p = environment().get<PaletteKey>();
    const Shape box = Shape::roundedRectangle(4, CornerStyle::continuous);
    // An unticked box gets a faint white in the dark palette and solid white otherwise.
    const Color fill = on ? p.accent : (p.dark ? Color::white(1, 0.08) : Color::white());
    View tick = Symbol("checkmark")
                    .font(Font::system(9, FontWeight::bold))
                    .foreground(p.accentInk)
                    .transition(Transition::opacity().combined(Transition::scale(0.5)));
    // When ticked, the border takes the same accent as the fill, so the box reads as one solid
    // shape.
    View square = ZStack({box.fill(fill), box.strokeBorder(on ? p.accent : p.sub.opacity(0.45), 1), when(on, tick)})
                      .frame({.width = 14, .height = 14});
    View row = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                      {square, Text(label).font(Font::system(12)).foreground(p.sub)})
                   .contentShape(Shape::rectangle())
                   .animation(Motion::move(0.3), on);
    return tappable(row, flip)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityValue(on ? "on" : "off")
        .accessibilityIdentifier("update-automatic-checkbox");
}

double ringShownFraction(std::optional<double> fraction) {
    // NaN must be caught here, before the clamp, which would pass it through unchanged.
    if (!fraction || std::isnan(*fraction)) return 0.22;
    // The lower limit keeps a visible stub at the start of a download: 0 is drawn as 0.02, about 7
    // degrees of arc.
    return std::clamp(*fraction, 0.02, 1.0);
}

std::string ringReading(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) return "Starting";
    // Reads out the real fraction, not the one drawn, so a download at 0 says "0 percent" although
    // the ring shows a short arc.
    return percentText(*fraction);
}

View ProgressRing::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto turning = state<bool>(false);
    const bool unknown = !fraction || std::isnan(*fraction);
    const double quarter = std::numbers::pi / 2;
    // A circle's path starts at three o'clock, so turning it back a quarter puts the start at
    // twelve. Three quarters forward is that same position one full turn later (-90 + 360 = 270
    // degrees), which makes the endless repeat seamless. Testing `unknown` as well brings the arc
    // back to twelve as soon as a fraction arrives, even if the flag has not been reset yet.
    const double angle = unknown && *turning ? 3 * quarter : -quarter;
    auto spin = [turning](bool on) {
        if (on && !Motion::reduce()) {
            withAnimation(Animation::linear(1.2).repeatForever(false), [&] { turning.set(true); });
        } else {
            // The flag is cleared inside an animation of zero length, which takes the place of the
            // endless one. Under Reduce Motion a request to spin also ends here, so the arc stands
            // still.
            withAnimation(Animation::linear(0), [&] { turning.set(false); });
        }
    };
    View arc = Shape::circle()
                   .trim(0, ringShownFraction(fraction))
                   .stroke(p.accent, StrokeStyle{.lineWidth = 4, .lineCap = LineCap::round})
                   .rotationEffect(angle)
                   .animation(Motion::move(0.5), fraction);
    // The stroke is 4 wide and centred on the edge of the 68-point circle, so it reaches 2 points
    // outside; the padding of 2 makes room for it. `inner` may be an empty function and is tested
    // before the call. onAppear handles the state the ring starts in, and onChange the later
    // switches between known and unknown.
    return ZStack({Shape::circle().stroke(p.track, StrokeStyle{.lineWidth = 4}), arc, inner ? inner() : EmptyView()})
        .frame({.width = 68, .height = 68})
        .padding(2)
        .onAppear([spin, unknown] { spin(unknown); })
        .onChange<bool>(unknown, [spin](const bool&, const bool& now) { spin(now); })
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel("Update")
        .accessibilityValue(ringReading(fraction));
}

View UpdateNotes::body() const {
    const auto& p = environment().get<PaletteKey>();
    ViewList rows;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The index is the id, so two notes with the same text remain separate rows. The bullet is
        // hidden from accessibility, which leaves only the notes in the combined reading.
        rows.append(HStack({.spacing = 8, .vertical = VerticalAlignment::firstTextBaseline},
                           {Text("•").foreground(p.accent).accessibilityHidden(),
                            Text(notes[i]).fixedSize(false, true)})
                        .id(static_cast<int>(i)));
    }
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading}, rows)
        .font(Font::system(12))
        .lineSpacing(2)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(12)
        .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.hover))
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityIdentifier("update-notes");
}

View ImportantBadge::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The spoken label replaces the drawn text, so a screen reader gets the plain word whatever
    // the styling of the copy.
    return Text(std::string(Copy::important))
        .font(Font::system(10, FontWeight::bold))
        .tracking(0.6)
        .foreground(p.warn)
        .padding(Edges::vertical, 2)
        .padding(Edges::horizontal, 8)
        .background(Shape::capsule(CornerStyle::continuous).fill(p.warn.opacity(0.13)))
        .fixedSize()
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel("Important");
}

// The icon style is read from the preferences on each draw instead of being stored, so a redraw
// picks up a newly chosen one.
View UpdateMascot::body() const { return Mascot(flow->preferences().appIcon, size); }

}  // namespace tarnhollow::ui
