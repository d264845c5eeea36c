// The picture of the Automation column, following the browsers' permission
// states: a crowded tab strip above the one chosen tab; a miniature of the
// system's consent dialog while a browser is being asked about; the shared
// check mark once every listed browser is allowed. `DoneArt` is that check
// mark, shown by both permission columns; it pops in once per insertion.
#pragma once

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct DoneArt final : platform::views::ComponentOf<DoneArt> {
    platform::views::View body() const override;
};

struct AutomationArt final : platform::views::ComponentOf<AutomationArt> {
    enum class Show { before, asking, done };
    explicit AutomationArt(core::AppFlow::TourPermissions perms) : perms(std::move(perms)) {}
    core::AppFlow::TourPermissions perms;
    // Granted everywhere wins over asking; an empty list is never done.
    Show show() const;
    platform::views::View body() const override;
    platform::views::View prompt() const;
    platform::views::View tabs() const;
};

}  // namespace tarnhollow::ui
