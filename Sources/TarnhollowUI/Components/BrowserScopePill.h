// The capsule a page shows for a picked browser: its name (a button that
// opens its tab list), whether the whole app or only chosen tabs stay open,
// and optionally a remove button. It keeps no state; the caller owns the
// choice and the expansion and gets the user's actions back.
#pragma once

#include <functional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::ui {

struct BrowserScopePillInputs {
    core::BrowserRef browser;
    bool whole = true;
    bool expanded = false;
    std::function<void(bool)> onWhole;
    std::function<void()> edit;
    std::function<void()> remove;  // none: no remove button
};
struct BrowserScopePill final : platform::views::ComponentWith<BrowserScopePill, BrowserScopePillInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
