// The standard buttons of cards and pages and the two press styles they
// and other controls use. Each calls exactly the one action its caller
// gives; the only state a button keeps is whether the pointer is over it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

// The press styles: one that shrinks the face while pressed, one that
// leaves it as it is (for faces that draw their own states).
using PressScale = views::ScaleButtonStyle;
using BareButton = views::PlainButtonStyle;

// The platform's standard gray (hover fills).
Color standardGray();

// The face of a button: `label` when given, else `title` as text in the
// font of the environment.
views::View buttonFace(const std::string& title, const views::View& label);

// The filled accent button of a card or page. `enabled = false` and
// `.disabled()` from outside mean the same: half opacity, no hover, no action.
struct PrimaryButtonInputs {
    std::string title;
    views::View label;
    bool enabled = true;
    std::optional<double> height;  // minimum face height; none: the label's plus 22 pt
    std::function<void()> action;
};
struct PrimaryButton final : views::ComponentWith<PrimaryButton, PrimaryButtonInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The outlined secondary button (disabled: 0.4 opacity, no hover fill).
struct OutlineButtonInputs {
    std::string title;
    views::View label;
    bool enabled = true;
    bool expand = false;  // fill the row's width
    std::function<void()> action;
};
struct OutlineButton final : views::ComponentWith<OutlineButton, OutlineButtonInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A round (or rounded-square) icon button; its tooltip is also its
// accessibility label.
struct CircleButtonInputs {
    double size = 28;
    bool filled = false;
    std::optional<double> cornerRadius;  // none: a circle
    bool rotatesOnHover = false;
    std::string tooltip;
    std::function<void()> action;
    views::View label;
};
struct CircleButton final : views::ComponentWith<CircleButton, CircleButtonInputs> {
    using ComponentWith::ComponentWith;
    views::Shape shape() const;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
