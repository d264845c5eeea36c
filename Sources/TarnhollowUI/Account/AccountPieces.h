// The pieces the account, feedback and update views share: the mascot of
// the chosen app icon style, the large header of the sign-in stages (mascot,
// title, detail), the blue full-width button and its gradient, the
// turning ring, the identity-provider buttons, the "or" divider and the
// e-mail field with its round submit button.
//
// They draw what they are given and call one flow operation per control;
// their only own state is hover, keyboard focus and the ring's turn.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/Controls.h"
#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The mascot picture of a style (frost's when the style has none), fitted
// into a `size` square; nothing at all, taking no space, without pictures.
platform::views::View Mascot(core::AppIconStyle style, double size);

// Makes a view clickable with one click and gives it the same default
// accessibility action. It adds no trait: callers add button or link.
platform::views::View tappable(platform::views::View view, std::function<void()> action);

// The top-to-bottom blue of the primary account buttons.
const platform::views::LinearGradient& blueGradient();

struct PanelHeader final : platform::views::ComponentOf<PanelHeader> {
    PanelHeader(core::AppIconStyle style, std::string title, std::string detail)
        : style(style), title(std::move(title)), detail(std::move(detail)) {}
    core::AppIconStyle style;
    std::string title;
    std::string detail;
    platform::views::View body() const override;
};

// A ring three quarters drawn, turning once every 0.8 s while shown (still
// under Reduce Motion). Hidden from accessibility.
struct AccountSpinner final : platform::views::ComponentOf<AccountSpinner> {
    AccountSpinner(double size, Color color) : size(size), color(color) {}
    double size;
    Color color;
    platform::views::View body() const override;
};

struct BlueButton final : platform::views::ComponentOf<BlueButton> {
    BlueButton(std::string label, std::string identifier, std::function<void()> action)
        : label(std::move(label)), identifier(std::move(identifier)), action(std::move(action)) {}
    std::string label;
    std::string identifier;
    std::function<void()> action;
    platform::views::View body() const override;
};

struct ProviderButton final : platform::views::ComponentOf<ProviderButton> {
    ProviderButton(core::IdentityProvider provider, std::function<void()> action)
        : provider(provider), action(std::move(action)) {}
    core::IdentityProvider provider;
    std::function<void()> action;
    platform::views::View body() const override;
};

struct OrDivider final : platform::views::ComponentOf<OrDivider> {
    platform::views::View body() const override;
};

// The address field and its round submit button; every edit goes through
// the flow, and the field shows what the flow kept.
struct EmailField final : platform::views::ComponentOf<EmailField> {
    EmailField(std::shared_ptr<core::AccountFlow> account, core::AccountFlow::AccountPanel panel)
        : account(std::move(account)), panel(std::move(panel)) {}
    std::shared_ptr<core::AccountFlow> account;
    core::AccountFlow::AccountPanel panel;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
