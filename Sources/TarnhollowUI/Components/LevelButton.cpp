/*
 * Builds the large level button, the small choice pill and the glow that levelGlow lays behind a
 * pane. An optional level decides between the level's gradient with white text and the plain card
 * colour with ink. The buttons report clicks through their action and leave the choice to the
 * caller, whose new inputs then fade in. The glow takes its colour from the same level palette as
 * the button's shadow.
 */
#include "TarnhollowUI/Components/LevelButton.h"

#include "Platform/Views/Views.h"

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

View LevelButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    // Governs the hover brightness only; the button's own enabled input also decides whether the
    // action is passed on.
    bool on = enabled && environment().isEnabled;
    // The spacer pushes title and detail to opposite ends and keeps at least 8 pt between them.
    View label = HStack(VerticalAlignment::center, std::nullopt,
                        {Text(title).font(Font::title3().weighted(FontWeight::semibold)), Spacer(8),
                         Text(detail).font(Font::body().monospacedDigit())})
                     .foreground(level ? Color::white() : p.ink)
                     .padding(Edges::horizontal, 20)
                     .frame({.height = 52});
    View fill = level ? Shape::capsule().fill(LinearGradient{stopsOf(LevelPalette(*level).buttonColors()),
                                                             UnitPoint::top(), UnitPoint::bottom()})
                      : Shape::capsule().fill(p.cardTop);
    View face = label.background(fill).overlay(
        Shape::capsule().strokeBorder(p.hairline, hairlineWidth(p)).allowsHitTesting(false));
    // The face fills its capsule opaquely: the capsule casts the shadow,
    // blurred once and kept, where casting it from the face's pixels blurs
    // them afresh whenever the face is drawn anew.
    face = level ? face.shadow(LevelPalette(*level).glow().opacity(0.28), 8, 0, 6, Shape::capsule())
                 : face.shadow(p.ink.opacity(0.06), 1, 0, 1, Shape::capsule());
    face = face.brightness(*hover && on ? 0.035 : 0).contentShape(Shape::capsule());
    // No level is keyed as -1, apart from the levels' own values, so going from none to the level
    // with value 0 still counts as a change and fades.
    int levelKey = level ? static_cast<int>(*level) : -1;
    return Button(enabled ? action : std::function<void()>{}, face)
        .buttonStyle(PressScale::make(0.94))
        .disabled(!enabled)
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(Motion::fade(0.25), levelKey)
        .animation(Motion::fade(0.25), *hover);
}

View ChoicePill::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Both states build the same chain of views, with a clear shadow when unselected, so a change
    // of selection alters only colours and can fade.
    View face = Text(title)
                    .font(Font::callout().weighted(FontWeight::semibold).monospacedDigit())
                    .foreground(selected ? Color::white() : p.ink)
                    .padding(Edges::horizontal, 12)
                    .frame({.height = 30})
                    .background(Shape::capsule().fill(selected ? Palette::blue() : p.ink.opacity(0.06)))
                    .shadow(selected ? Palette::blue().opacity(0.28) : Color::clear(), 8, 0, 6)
                    .contentShape(Shape::capsule());
    return Button(action, face)
        .buttonStyle(PressScale::make(0.94))
        .accessibilityAddTraits(selected ? traitSelected : traitNone)
        .animation(Motion::fade(0.25), selected);
}

namespace {
struct LevelGlow final : ComponentOf<LevelGlow> {
    View content;
    // Without a level the glow is an empty view and the content stands alone.
    std::optional<core::ExitMode> level;
    View body() const override {
        auto lvl = level;
        View glow = GeometryReader([lvl](const GeometryProxy& g) -> View {
                        // The gradient's radius comes from the height, so a pane not yet laid out
                        // draws nothing.
                        if (!lvl || g.size.height <= 0) return EmptyView();
                        Color c = LevelPalette(*lvl).glow();
                        // Strongest at the middle of the bottom edge and gone at 0.7 of the
                        // height: a pane 600 high fades out 420 pt from that point.
                        return Shape::rectangle().fill(RadialGradient{
                            {{c.opacity(0.15), 0}, {c.opacity(0), 1}}, UnitPoint::bottom(), 0, 0.7 * g.size.height});
                    })
                        .allowsHitTesting(false)
                        .animation(Motion::fade(0.6), level ? static_cast<int>(*level) : -1)
                        // A radial gradient over the whole pane is slow to fill
                        // and rarely changes: kept, and drawn afresh alongside
                        // the window's other kept pictures.
                        .keepsPicture();
        // As a background the glow takes the content's size and does not affect its layout.
        return content.background(glow);
    }
};
}  // namespace

View levelGlow(View content, std::optional<core::ExitMode> level) {
    LevelGlow g;
    g.content = std::move(content);
    g.level = level;
    return g;
}

}  // namespace tarnhollow::ui
