// The panel that narrows one browser to chosen open tabs and saved sites or
// pages: a tab search (from 7 tabs on), each readable window with its tabs
// as a checklist ("All"/"None" per window), the saved pages with remove
// buttons, an address row that adds a typed site or page, and a footer that
// counts what stays open, with "Done". It owns no model: it shows what its
// creator hands it and reports every choice through the creator's actions.
// A tab is named by its key: the window's id, "/", the tab's id.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::ui {

struct BrowserScopePicker final : platform::views::ComponentOf<BrowserScopePicker> {
    core::BrowserRef browser;
    std::vector<core::WindowItem> windows;
    std::set<std::string> selected;
    std::vector<core::SavedPage> pages;
    std::function<void(const std::string& key)> onTab;
    // Adds a parsed site or page; a creator that refuses it answers why, and
    // the typed address then stays with the reason under it.
    std::function<std::optional<std::string>(const core::SavedPage&)> onAddPage;
    std::function<void(const core::SavedPage&)> onRemovePage;
    std::function<void()> done;
    std::function<void()> allowTabs;  // none: no access button
    std::optional<std::string> status;

    platform::views::View body() const override;

    static std::string key(const core::WindowItem& window, const core::TabItem& tab);
    // A window's tabs that match the search (title, a space, the address;
    // ignoring case); all of them for an empty query.
    static std::vector<core::TabItem> matching(const core::WindowItem& window, const std::string& query);
    // A tab that can be chosen: a web address, or one the browser hides.
    static bool choosable(const core::TabItem& tab);
    // The keys the window's "All"/"None" button flips, and whether it reads "None".
    struct WindowToggle {
        bool allChosen = false;
        std::vector<std::string> flips;
    };
    static WindowToggle toggle(const core::WindowItem& window, const std::string& query,
                               const std::set<std::string>& selected);
    // The text an add of `typed` leaves: the error for an address that does
    // not parse (then nothing is added), none after a successful add.
    static constexpr const char* invalidAddress = "Enter a valid site or page address.";
};

}  // namespace tarnhollow::ui
