// The seven controls every settings surface is built from: the title bar
// with its back button, the section heading, the two-line text of a row, the
// switch row, the row of pills, the link row and the one-line field in a
// capsule. None reads a model: the view that places one hands it its texts,
// its state and the one operation to call, and the control never changes
// that state itself (a flipped switch shows the new state only once its
// caller builds it again from the changed model).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Views/Controls.h"
#include "TarnhollowUI/Account/AccountPieces.h"  // tappable
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The title bar of a settings page: the title centred, a round back button
// ("back") at the leading end.
struct NavBarInputs {
    std::string title;
    std::function<void()> back;
};
struct NavBar final : views::ComponentWith<NavBar, NavBarInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The small heading over each block of a settings page.
struct SectionLabel final : views::ComponentOf<SectionLabel> {
    explicit SectionLabel(std::string text) : text(std::move(text)) {}
    std::string text;
    views::View body() const override;
};

// A row's label over its detail; the detail wraps and is never cut.
struct SettingLabelInputs {
    std::string label;
    std::string detail;
};
struct SettingLabel final : views::ComponentWith<SettingLabel, SettingLabelInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The identifier of a switch row: `id` when given, else "toggle-" and the
// label exactly as passed.
std::string settingToggleIdentifier(const std::string& label, const std::optional<std::string>& id);

// A switch row: one click anywhere on it (the switch included) calls `flip`
// once; the row itself never changes `on`.
struct SettingToggleInputs {
    std::string label;
    std::string detail;
    bool on = false;
    std::optional<std::string> identifier;
    std::function<void()> flip;
};
struct SettingToggle final : views::ComponentWith<SettingToggle, SettingToggleInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A labelled choice of values shown as pills; each pill is identified by
// the row's identifier, "-" and its title. A click calls `choose` with the
// pill's value, also for the pill already chosen.
template <class T>
struct SettingChoiceInputs {
    std::string label;
    std::string detail;
    std::string identifier;
    std::vector<std::pair<T, std::string>> options;
    T chosen{};
    std::function<void(const T&)> choose;
};

// The title of the first option holding `value`; empty when none does.
template <class T>
std::string choiceTitle(const std::vector<std::pair<T, std::string>>& options, const T& value) {
    for (const auto& [option, title] : options)
        if (option == value) return title;
    return {};
}

// The drawn row behind every SettingChoice, whatever its value type.
views::View settingChoiceRow(const std::string& label, const std::string& detail, const std::string& identifier,
                             views::View pills);

template <class T>
struct SettingChoice final : views::ComponentWith<SettingChoice<T>, SettingChoiceInputs<T>> {
    using views::ComponentWith<SettingChoice<T>, SettingChoiceInputs<T>>::ComponentWith;
    views::View body() const override {
        std::vector<T> values;
        for (const auto& option : this->options) values.push_back(option.first);
        const auto options = this->options;
        const std::string prefix = this->identifier + "-";
        views::View pills = PillSegmented<T>({.items = values,
                                              .selected = this->chosen,
                                              .enabled = true,
                                              .pillEdge = true,
                                              .idOf = [options, prefix](const T& v) {
                                                  return prefix + choiceTitle(options, v);
                                              },
                                              .labelOf = [options](const T& v) { return choiceTitle(options, v); },
                                              .choose = this->choose});
        return settingChoiceRow(this->label, this->detail, this->identifier, pills);
    }
};

// A row that acts as a link: title over detail, a chevron, a hover fill.
struct LinkRowInputs {
    std::string title;
    std::string detail;
    std::string identifier;
    std::function<void()> action;
};
struct LinkRow final : views::ComponentWith<LinkRow, LinkRowInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A plain one-line field in a capsule outline; editing writes through the
// binding. What Return does (`submit`) and the field's identifier belong to
// the view that places it; the field keeps no limit of its own.
struct CapsuleFieldInputs {
    std::string placeholder;
    views::Binding<std::string> text;
    std::function<void()> submit;
    std::string identifier;
};
struct CapsuleField final : views::ComponentWith<CapsuleField, CapsuleFieldInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// The row chevron "›".
views::View rowChevron(const Palette& p);

// The list that opens under a field to choose from: its rows in a rounded
// hover-coloured panel, or the line `empty` when there are none, read as one
// container with `label` and `identifier`.
views::View choiceList(std::vector<views::View> rows, const std::optional<std::string>& empty, const Palette& p,
                       const std::string& label, const std::string& identifier);

}  // namespace tarnhollow::ui
