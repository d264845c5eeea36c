#include "TarnhollowUI/Window/WindowFormView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;

View formPanel(View form, bool surfaced, bool inWindow) {
    if (inWindow) return form.frame({.maxWidth = 560}).frame({.maxWidth = infinity});
    View sized = form.frame({.width = 430});
    return surfaced ? surface(sized, SurfaceStyle::glass, 20) : sized;
}

View WindowFormView::body() const {
    const bool account = flow->window().page() == core::WindowPage::account;
    // The account and feedback forms take this slot when they exist; each
    // frames itself with formPanel.
    View form = formPanel(EmptyView(), account, true);
    return ScrollView(form.environment<FormInWindowKey>(true).padding(EdgeInsets{16, 24, 24, 24}))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier(account ? "window-page-account" : "window-page-feedback");
}

}  // namespace tarnhollow::ui
