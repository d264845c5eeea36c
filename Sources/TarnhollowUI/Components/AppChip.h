// Apps shown and chosen in the main window: the chip that names one app
// (optionally a button, optionally with a remove button), and the grid of
// app tiles the user picks from. Each keeps only a hover flag; every click
// calls the caller's closure.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/AllowedApp.h"

namespace tarnhollow::ui {

struct AppChipInputs {
    core::AllowedApp app;
    bool small = false;
    std::function<void()> remove;  // none: no remove button
    std::function<void()> action;  // none: the chip is no button
};
struct AppChip final : platform::views::ComponentWith<AppChip, AppChipInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

struct AppPickerGridInputs {
    std::vector<core::AllowedApp> apps;
    std::set<std::string> selected;
    int columns = 6;
    std::function<std::string(const core::AllowedApp&)> scope;  // the tile's caption; none: no caption
    std::function<bool(const core::AllowedApp&)> isDisabled;    // none: every tile can be picked
    std::optional<std::string> firstMatch;
    std::function<void(const core::AllowedApp&)> select;
};
struct AppPickerGrid final : platform::views::ComponentWith<AppPickerGrid, AppPickerGridInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
