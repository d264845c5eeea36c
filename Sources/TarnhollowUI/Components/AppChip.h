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

struct AppChip final : platform::views::ComponentOf<AppChip> {
    AppChip(core::AllowedApp app, bool small, std::function<void()> remove = {}, std::function<void()> action = {})
        : app(std::move(app)), small(small), remove(std::move(remove)), action(std::move(action)) {}
    core::AllowedApp app;
    bool small;
    std::function<void()> remove, action;
    platform::views::View body() const override;
};

struct AppPickerGrid final : platform::views::ComponentOf<AppPickerGrid> {
    std::vector<core::AllowedApp> apps;
    std::set<std::string> selected;
    int columns = 6;
    std::function<std::string(const core::AllowedApp&)> scope = [](const core::AllowedApp&) { return std::string(); };
    std::function<bool(const core::AllowedApp&)> disabled = [](const core::AllowedApp&) { return false; };
    std::optional<std::string> firstMatch;
    std::function<void(const core::AllowedApp&)> select;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
