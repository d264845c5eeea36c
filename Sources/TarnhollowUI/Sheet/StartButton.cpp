/*
 * Builds the wide button purely from the values it is given, plus the blur-and-fade helpers for
 * changing content. The two text lines become a face, the face is wrapped in a Button, and
 * `enabled` and `done` steer both its look and its animations.
 */
#include "TarnhollowUI/Sheet/StartButton.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

double StartButton::opacityFor(bool enabled, bool done, bool dimmed) {
    // A finished button that is also disabled still gives 1.0, while an enabled but dimmed one
    // gives 0.45, the same as a disabled one.
    return done || (enabled && !dimmed) ? 1.0 : 0.45;
}

View StartButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = Motion::reduce();
    const Shape pill = Shape::roundedRectangle(12, CornerStyle::continuous);

    View lines = VStack({.spacing = 2},
                        {Text(label)
                             .font(Font::system(17, FontWeight::semibold))
                             .contentTransition(ContentTransition::opacity),
                         Text(subline)
                             .font(Font::system(12.5))
                             .foreground(done ? Color::white().opacity(0.84) : p.accentSub)
                             .lineLimit(1)
                             .truncationMode(Truncation::tail)
                             .frame({.maxWidth = 380})})
                     .foreground(done ? Color::white() : p.accentInk);
    // The opacity comes after the background, so text and pill fade together.
    View face = lines.frame({.maxWidth = infinity, .minHeight = 52})
                    .background(pill.fill(done ? doneFill() : p.accent))
                    .brightness(*hover && enabled ? 0.03 : 0)
                    .opacity(opacityFor(enabled, done, dimmed))
                    .contentShape(pill);
    // Calling an empty std::function throws, so a button without an action must stop here.
    auto run = [action = action, enabled = enabled] {
        if (enabled && action) action();
    };
    return Button(run, face)
        .buttonStyle(PressScale::make(0.985))
        .disabled(!enabled)
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(reduce ? Animation::easeOut(0.15) : Animation::easeOut(0.25), enabled)
        .animation(reduce ? Animation::easeOut(0.15) : Animation::easeOut(0.3), done)
        .accessibilityIdentifier(identifier);
}

// The view keeps its place in the layout while invisible, since nothing is removed.
View blurFade(View content, bool active) { return content.blur(active ? 5 : 0).opacity(active ? 0 : 1); }

Transition blurFadeTransition() {
    if (Motion::reduce()) return Transition::opacity();
    return Transition::blur(5).combined(Transition::opacity());
}

}  // namespace tarnhollow::ui
