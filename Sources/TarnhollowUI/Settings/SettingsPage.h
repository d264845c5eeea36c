// The start sheet's settings page: one scrolling column of every settings
// section, from the account row to the diagnostics footer. What the page
// adds on its own: the backdrop row that opens the gallery, scrolling a
// section into the middle when the flow asks for it (the always-allowed
// apps when their list opens, the updates block when the app menu asked to
// check for updates), closing the always-allowed list when a tap lands
// anywhere else on the page, and the line that says a change could not be
// saved.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct SettingsPage final : platform::views::ComponentOf<SettingsPage> {
    explicit SettingsPage(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    platform::views::View body() const override;
};

// The backdrop row: a live miniature of the chosen backdrop, its name and
// description; opens the gallery.
struct BackdropRow final : platform::views::ComponentOf<BackdropRow> {
    explicit BackdropRow(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

// Shown while the last change could not be written ("settings-not-saved").
struct UnsavedSettingsNote final : platform::views::ComponentOf<UnsavedSettingsNote> {
    explicit UnsavedSettingsNote(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
