// The main window's left pane: a header with the capsule the title-bar
// buttons sit in and the app's name at the right, the navigation rows of
// the focus-now and schedule pages (Command-1 and Command-2), the up-next
// card, and the account row at the bottom. A row opens its page through
// the flow; the selected row follows the flow's page. The only state kept
// here is the rows' hover highlight.
#pragma once

#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AccountFlow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct WindowSidebar final : platform::views::ComponentOf<WindowSidebar> {
    explicit WindowSidebar(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<core::AccountFlow> account = nullptr)
        : flow(std::move(flow)), account(std::move(account)) {}
    std::shared_ptr<core::AppFlow> flow;
    std::shared_ptr<core::AccountFlow> account;
    platform::views::View body() const override;
    // Equal for the same flows: all it shows comes from them (observed), so
    // the window laid out again leaves it as it was.
    bool sameInputs(const platform::views::Component& other) const override;

    struct Page {
        core::WindowPage page;
        std::string title, symbol, caseName, shortcut;
    };
    // The navigation pages, in order.
    static const std::vector<Page>& pages();
};

}  // namespace tarnhollow::ui
