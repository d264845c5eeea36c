// The main window's today page: start a focus session now. The left pane
// picks apps (a search field, the open apps and all apps in grids, the
// first match highlighted while searching); the right pane shows what
// stays open, today's timeline or a browser's tab checklist, the length,
// the difficulty and the start button (FocusNowDetails). Every pick lives
// in the flow (the start sheet's model and the focus-now state), so a pick
// here is the same pick as in the start sheet; the page keeps only its
// search text and the search field's focus.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// What the focus-now page derives from the flow on every render.
struct FocusNowPicks {
    std::vector<core::AllowedApp> selected;   // picked apps, in the catalogue's order
    std::optional<core::BrowserRef> browser;  // the browser whose checklist is open
    std::vector<core::AllowedApp> pickedApps; // selected, plus the open checklist's browser

    static FocusNowPicks of(const core::AppFlow& flow);
    // The names joined as the locale (an ICU id) writes a list: "Notes,
    // Mail, and Safari" in English.
    static std::string names(const std::vector<core::AllowedApp>& apps, const std::string& locale);
    // The header's subtitle for the selected apps.
    static std::string subtitle(const std::vector<core::AllowedApp>& selected, const std::string& locale);
    // The locale the window's dates and lists are written in: the
    // reservation calendar's, else the person's current one.
    static std::string locale(const core::AppFlow& flow);
    // The short text under an app's tile: "", "whole", "1 tab", "3 tabs".
    static std::string scope(const core::AppFlow& flow, const core::AllowedApp& app,
                             const std::set<std::string>& picked);
    // The page's pick rule: picking toggles; unpicking the browser whose
    // checklist is open closes the checklist.
    static void pick(core::AppFlow& flow, const core::AllowedApp& app);
};

struct FocusNowView final : platform::views::ComponentOf<FocusNowView> {
    explicit FocusNowView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
