// The tour's permissions step: one card with two columns, Screen Recording
// (window previews) and Automation (staying on a tab), each with its picture,
// why it is asked, a privacy line, its control and the name the system gives
// the permission. Every control shows a phase derived from the flow's
// record, and a press asks only in the `ask` phase, so no second request
// starts while one is pending. Both buttons at the foot move the tour on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

using TourPermissions = core::AppFlow::TourPermissions;

// A capsule button whose look follows where its request stands.
enum class PermissionPhase { ask, waiting, done };
struct StateButtonInputs {
    PermissionPhase phase = PermissionPhase::ask;
    std::optional<std::string> label;  // absent: the phase's own text
    std::function<void()> action;      // run only in `ask`
};
struct StateButton final : platform::views::ComponentWith<StateButton, StateButtonInputs> {
    using Phase = PermissionPhase;
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

// A browser control's phase and text, for the single button and the pills.
struct BrowserControl {
    StateButton::Phase phase;
    std::string text;
    friend bool operator==(const BrowserControl&, const BrowserControl&) = default;
};
BrowserControl browserControl(const TourPermissions::Browser& browser);
StateButton::Phase screenPhase(TourPermissions::Screen screen);

struct PermissionColumnInputs {
    int number = 1;
    std::string title, why, privacy, macName;
    platform::views::View art;
    platform::views::View action;
};
struct PermissionColumn final : platform::views::ComponentWith<PermissionColumn, PermissionColumnInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

// The Screen Recording control and, while waiting, the hint beneath it.
struct PreviewsAction final : platform::views::ComponentOf<PreviewsAction> {
    PreviewsAction(std::shared_ptr<core::AppFlow> flow, TourPermissions perms)
        : flow(std::move(flow)), perms(std::move(perms)) {}
    std::shared_ptr<core::AppFlow> flow;
    TourPermissions perms;
    platform::views::View body() const override;
};

// The Automation controls: a note without browsers, one button for one
// browser, a list of pills for more.
struct BrowserRows final : platform::views::ComponentOf<BrowserRows> {
    BrowserRows(std::shared_ptr<core::AppFlow> flow, TourPermissions perms)
        : flow(std::move(flow)), perms(std::move(perms)) {}
    std::shared_ptr<core::AppFlow> flow;
    TourPermissions perms;
    platform::views::View body() const override;

private:
    platform::views::View list() const;
};

struct PermissionsCard final : platform::views::ComponentOf<PermissionsCard> {
    explicit PermissionsCard(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
