#include "TarnhollowUI/Components/Buttons.h"

#include "Platform/Views/Views.h"

#include <numbers>

#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

View PressScale::makeBody(View label, bool pressed) const {
    return label.scaleEffect(pressed ? scale_ : 1.0).animation(Animation::easeOut(0.15), pressed);
}

Color standardGray() { return Color::rgb8(142, 142, 147); }

View PrimaryButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    bool on = enabled;
    auto act = action;
    View face = label.foreground(p.accentInk);
    face = face.frame({.maxWidth = infinity});
    if (height)
        face = face.frame({.maxWidth = infinity, .minHeight = *height});
    else
        face = face.padding(Edges::vertical, 11);
    face = face.background(Shape::capsule().fill(p.accent))
               .brightness(*hover && enabled ? 0.03 : 0)
               .opacity(enabled ? 1 : 0.5)
               .contentShape(Shape::capsule());
    return Button(
               [on, act] {
                   if (on && act) act();
               },
               face)
        .buttonStyle(PressScale::make(0.985))
        .disabled(!enabled)
        .onHover([hover](bool inside) { withoutAnimation([&] { hover.set(inside); }); })
        .animation(Motion::fade(0.25), enabled);
}

View OutlineButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    bool on = enabled;
    auto act = action;
    View face = expand ? label.frame({.maxWidth = infinity}).padding(Edges::vertical, 11)
                       : label.padding(EdgeInsets{11, 18, 11, 18});
    face = face.background(Shape::capsule().fill(*hover && enabled ? standardGray().opacity(0.12) : Color::clear()));
    face = hairline(face, p.hairline).opacity(enabled ? 1 : 0.4).contentShape(Shape::capsule());
    return Button(
               [on, act] {
                   if (on && act) act();
               },
               face)
        .buttonStyle(PressScale::make(0.985))
        .disabled(!enabled)
        .onHover([hover](bool inside) { hover.set(inside); });
}

Shape CircleButton::shape() const {
    if (!options.cornerRadius) return Shape::roundedRectangle(options.size / 2, CornerStyle::circular);
    return Shape::roundedRectangle(*options.cornerRadius, CornerStyle::continuous);
}

View CircleButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    Shape s = shape();
    double tilt = *hover && options.rotatesOnHover ? -12 * std::numbers::pi / 180 : 0;
    View face = label.rotationEffect(tilt).frame({.width = options.size, .height = options.size});
    face = face.background(ZStack({when(options.filled, s.fill(p.cardTop)),
                                   s.fill(*hover ? standardGray().opacity(0.12) : Color::clear())}))
               .overlay(s.strokeBorder(p.hairline, 0.5).allowsHitTesting(false))
               .animation(Motion::move(0.4), *hover)
               .contentShape(s);
    return Button(action, face)
        .buttonStyle(PressScale::make(0.92))
        .onHover([hover](bool inside) { hover.set(inside); })
        .help(options.help)
        .accessibilityLabel(options.help);
}

}  // namespace tarnhollow::ui
