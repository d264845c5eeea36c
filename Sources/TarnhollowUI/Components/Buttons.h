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

// Shrinks the face about its centre while pressed (ease-out 0.15 s).
class PressScale final : public views::ButtonStyle {
public:
    explicit PressScale(double scale) : scale_(scale) {}
    views::View makeBody(views::View label, bool pressed) const override;
    static std::shared_ptr<const PressScale> make(double scale) { return std::make_shared<PressScale>(scale); }

private:
    double scale_;
};

// The label unchanged: no press effect, no bezel.
class BareButton final : public views::ButtonStyle {
public:
    views::View makeBody(views::View label, bool) const override { return label; }
    static std::shared_ptr<const BareButton> make() { return std::make_shared<BareButton>(); }
};

// The platform's standard gray (hover fills).
Color standardGray();

// The filled accent button of a card or page.
struct PrimaryButton final : views::ComponentOf<PrimaryButton> {
    PrimaryButton(bool enabled, std::optional<double> height, std::function<void()> action, views::View label)
        : enabled(enabled), height(height), action(std::move(action)), label(std::move(label)) {}
    bool enabled;
    std::optional<double> height;
    std::function<void()> action;
    views::View label;
    views::View body() const override;
};

// The outlined secondary button.
struct OutlineButton final : views::ComponentOf<OutlineButton> {
    OutlineButton(bool enabled, bool expand, std::function<void()> action, views::View label)
        : enabled(enabled), expand(expand), action(std::move(action)), label(std::move(label)) {}
    bool enabled;
    bool expand;
    std::function<void()> action;
    views::View label;
    views::View body() const override;
};

// A round (or rounded-square) icon button with a tooltip.
struct CircleButton final : views::ComponentOf<CircleButton> {
    struct Options {
        double size = 28;
        bool filled = false;
        std::optional<double> cornerRadius;
        bool rotatesOnHover = false;
        std::string help;
    };
    CircleButton(Options options, std::function<void()> action, views::View label)
        : options(std::move(options)), action(std::move(action)), label(std::move(label)) {}
    Options options;
    std::function<void()> action;
    views::View label;
    views::Shape shape() const;
    views::View body() const override;
};

}  // namespace tarnhollow::ui
