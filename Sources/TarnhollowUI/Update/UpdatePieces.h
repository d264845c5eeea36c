// The small views every update surface is made of: the capsule button
// (`UpdatePill`, filled or quiet), the 16-point spinner of a running check,
// the pop-up list of ways to put an update off, the tick box for installing
// by itself, the download ring with a view at its centre, the release-note
// points on a tinted card, the "IMPORTANT" badge and the mascot of the
// chosen app icon style.
//
// None of them holds model state: each draws what it is given, keeps only
// its hover or turning flag, and calls the one action its caller passed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Updates.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct UpdatePillInputs {
    enum class Kind { primary, ghost };
    std::string title;
    Kind kind = Kind::primary;
    double vertical = 7;
    double horizontal = 14;
    // A primary pill's text is semibold when true, medium when false.
    bool bold = true;
    std::string identifier;
    std::function<void()> action;
    // Read out after the title ("open" for a menu toggle); none: nothing.
    std::optional<std::string> value;
};
struct UpdatePill final : platform::views::ComponentWith<UpdatePill, UpdatePillInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

// Turns once every 0.8 s while shown (still under Reduce Motion).
struct UpdateSpinner final : platform::views::ComponentOf<UpdateSpinner> {
    platform::views::View body() const override;
};

// One row per choice; the caller closes the menu and keeps the choice.
struct LaterMenu final : platform::views::ComponentOf<LaterMenu> {
    LaterMenu(std::vector<core::UpdateLater> choices, std::function<void(core::UpdateLater)> choose)
        : choices(std::move(choices)), choose(std::move(choose)) {}
    std::vector<core::UpdateLater> choices;
    std::function<void(core::UpdateLater)> choose;
    platform::views::View body() const override;
};

// The row under the pointer after a row reports the pointer coming in or
// going out: a leave clears only that row's own claim, so reports that
// arrive out of order never leave two rows, or none, lit.
std::optional<core::UpdateLater> laterHoverAfter(std::optional<core::UpdateLater> hovered, core::UpdateLater row,
                                                 bool inside);

// The box follows `on` only: a click calls `flip` and nothing else.
struct UpdateCheckbox final : platform::views::ComponentOf<UpdateCheckbox> {
    UpdateCheckbox(std::string label, bool on, std::function<void()> flip)
        : label(std::move(label)), on(on), flip(std::move(flip)) {}
    std::string label;
    bool on;
    std::function<void()> flip;
    platform::views::View body() const override;
};

// The arc a ring draws for a fraction: 0.22 while unknown, else the fraction
// held between 0.02 and 1 (a value that is not a number counts as unknown).
double ringShownFraction(std::optional<double> fraction);
// "Starting" while unknown, else the rounded percentage ("40 percent").
std::string ringReading(std::optional<double> fraction);

// A 72-point ring: the fraction as an arc from twelve o'clock, turning once
// every 1.2 s while the fraction is unknown.
struct ProgressRing final : platform::views::ComponentOf<ProgressRing> {
    ProgressRing(std::optional<double> fraction, std::function<platform::views::View()> inner)
        : fraction(fraction), inner(std::move(inner)) {}
    std::optional<double> fraction;
    std::function<platform::views::View()> inner;
    platform::views::View body() const override;
};

struct UpdateNotes final : platform::views::ComponentOf<UpdateNotes> {
    explicit UpdateNotes(std::vector<std::string> notes) : notes(std::move(notes)) {}
    std::vector<std::string> notes;
    platform::views::View body() const override;
};

struct ImportantBadge final : platform::views::ComponentOf<ImportantBadge> {
    platform::views::View body() const override;
};

// The chosen style's mascot (frost's when that style has none; nothing at
// all without pictures), fitted into a `size` square.
struct UpdateMascot final : platform::views::ComponentOf<UpdateMascot> {
    UpdateMascot(std::shared_ptr<core::AppFlow> flow, double size) : flow(std::move(flow)), size(size) {}
    std::shared_ptr<core::AppFlow> flow;
    double size;
    platform::views::View body() const override;
};

// "40 percent": the value times 100 rounded half away from zero.
std::string percentText(double fraction);

}  // namespace tarnhollow::ui
