/*
 * Puts the account or feedback form in a scrolling page and gives forms the frame for either
 * setting.
 */
#include "TarnhollowUI/Window/WindowFormView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Account/AccountView.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;

View formPanel(View form, bool surfaced, bool inWindow) {
    // The inner frame caps the form at 560 and the outer one fills the width around it; surfaced
    // has no effect here.
    if (inWindow) return form.frame({.maxWidth = 560}).frame({.maxWidth = infinity});
    View sized = form.frame({.width = 430});
    return surfaced ? surface(sized, SurfaceStyle::glass, 20) : sized;
}

View WindowFormView::body() const {
    // Any page other than account gets the feedback form.
    const bool onAccount = flow->window().page() == core::WindowPage::account;
    // Each form frames itself with formPanel.
    View form = onAccount ? View(AccountView(flow, account)) : View(FeedbackView(flow));
    // The key is set outside the form so that it reaches what the form builds.
    return ScrollView(form.environment<FormInWindowKey>(true).padding(EdgeInsets{16, 24, 24, 24}))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier(onAccount ? "window-page-account" : "window-page-feedback");
}

}  // namespace tarnhollow::ui
