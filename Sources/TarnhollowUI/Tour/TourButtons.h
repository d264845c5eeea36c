// The button row at the foot of every tour card: a filled primary capsule
// at the trailing end, and at the leading end an optional secondary button
// and an optional skip link. It holds no model: the card that embeds it
// hands in the labels and the actions, so one row serves the large centred
// cards and the compact callout. The buttons carry no keyboard shortcut:
// while a tour runs the flow itself turns Return into the next step and
// Escape into the end of the tour.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

struct TourButtonsInputs {
    std::string next;
    std::optional<std::string> other;  // absent: no secondary button
    bool large = false;                // centred cards; the callout is compact
    std::function<void()> onNext;
    std::function<void()> onOther;
    std::function<void()> skip;  // empty: no skip link
};

struct TourButtons final : platform::views::ComponentWith<TourButtons, TourButtonsInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;

private:
    platform::views::View primary(bool hover, const platform::views::State<bool>& hoverState) const;
    platform::views::View secondary(bool hover, const platform::views::State<bool>& hoverState) const;
    platform::views::View skipLink() const;
};

}  // namespace tarnhollow::ui
