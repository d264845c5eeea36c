/*
 * Builds button faces from the inside out: the label first, then its size, background and outline,
 * and last the shape that takes the pointer. Each body keeps a hover flag, and a change of it
 * redraws the face with another tint, brightness or tilt. The filled and outlined buttons join
 * their own enabled input with the environment's before choosing their looks. The round button has
 * no such input and passes its action straight on.
 */
#include "TarnhollowUI/Components/Buttons.h"

#include "Platform/Views/Views.h"

#include <numbers>

#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

Color standardGray() { return Color::rgb8(142, 142, 147); }

View buttonFace(const std::string& title, const View& label) { return label.isEmpty() ? View(Text(title)) : label; }

View PrimaryButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    // Drives the looks alone, so a button disabled from outside dims just like one disabled by its
    // own input.
    bool on = enabled && environment().isEnabled;
    View face = buttonFace(title, label).foreground(p.accentInk);
    face = face.frame({.maxWidth = infinity});
    // A label taller than the given height still grows the face, since the height is a minimum.
    if (height)
        face = face.frame({.maxWidth = infinity, .minHeight = *height});
    else
        face = face.padding(Edges::vertical, 11);
    face = face.background(Shape::capsule().fill(p.accent))
               .brightness(*hover && on ? 0.03 : 0)
               .opacity(on ? 1 : 0.5)
               .contentShape(Shape::capsule());
    // The action is dropped while disabled: a disabled button never acts,
    // whichever of `enabled` and `.disabled()` said so.
    return Button(enabled ? action : nullptr, face)
        .buttonStyle(PressScale::make(0.985))
        .disabled(!enabled)
        .onHover([hover](bool inside) { withoutAnimation([&] { hover.set(inside); }); })
        .animation(Motion::fade(0.25), on);
}

View OutlineButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    bool on = enabled && environment().isEnabled;
    View text = buttonFace(title, label);
    // An expanded face needs no side padding because the row sets its width; otherwise 18 pt on
    // each side keep the text off the round ends.
    View face = expand ? text.frame({.maxWidth = infinity}).padding(Edges::vertical, 11)
                       : text.padding(EdgeInsets{11, 18, 11, 18});
    face = face.background(Shape::capsule().fill(*hover && on ? standardGray().opacity(0.12) : Color::clear()));
    face = hairline(face, p.hairline).opacity(on ? 1 : 0.4).contentShape(Shape::capsule());
    return Button(enabled ? action : nullptr, face)
        .buttonStyle(PressScale::make(0.985))
        .disabled(!enabled)
        .onHover([hover](bool inside) { hover.set(inside); });
}

// Half the side as corner radius makes the square a circle: size 28 gives radius 14.
Shape CircleButton::shape() const {
    if (!cornerRadius) return Shape::roundedRectangle(size / 2, CornerStyle::circular);
    return Shape::roundedRectangle(*cornerRadius, CornerStyle::continuous);
}

View CircleButton::body() const {
    auto hover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    Shape s = shape();
    double tilt = *hover && rotatesOnHover ? -12 * std::numbers::pi / 180 : 0;
    // The label turns before it is framed, so the background and outline stay upright.
    View face = label.rotationEffect(tilt).frame({.width = size, .height = size});
    // The hover tint lies over the card fill, so a filled button keeps its ground while hovered.
    face = face.background(ZStack({when(filled, s.fill(p.cardTop)),
                                   s.fill(*hover ? standardGray().opacity(0.12) : Color::clear())}))
               .overlay(s.strokeBorder(p.hairline, 0.5).allowsHitTesting(false))
               .animation(Motion::move(0.4), *hover)
               .contentShape(s);
    return Button(action, face)
        .buttonStyle(PressScale::make(0.92))
        .onHover([hover](bool inside) { hover.set(inside); })
        .help(tooltip)
        .accessibilityLabel(tooltip);
}

}  // namespace tarnhollow::ui
