/*
 * Builds the permission and preflight sentences that need a browser or button name filled in, each
 * returned as a string of its own that holds no reference to the arguments.
 */
#include "TarnhollowCore/Domain/Copy/CopyPermissions.h"

#include <fmt/format.h>

namespace tarnhollow::core::Copy {

std::string letUse(std::string_view browser) { return fmt::format("Let Tarnhollow use {}", browser); }

std::string permissionWhy(const BrowserRef& browser) {
    if (browser.readsByAccessibility()) {
        return fmt::format("{} can’t be scripted, so Tarnhollow reads its tabs through Accessibility.", browser.name);
    }
    return "So you can pick a tab, and stay on it.";
}

// Branches on the same readsByAccessibility() as permissionWhy, so the reason given and the place
// named for switching it on stay in agreement.
std::string permissionDenied(const BrowserRef& browser) {
    return fmt::format("Turn on Tarnhollow under {}.", browser.readsByAccessibility() ? "Accessibility" : "Automation");
}

std::string runningTwice(std::string_view browser) { return fmt::format("{} is running twice", browser); }

std::string runningTwiceDetail(std::string_view /*browser*/) {
    return "Quit one copy, so Tarnhollow knows which to keep.";
}

std::string onlyOneCopy(std::string_view browser) { return fmt::format("Only one copy of {} is open ✓", browser); }

GuideCaption previewsGuide(PreviewsGuide::Step step, std::string_view button) {
    using Step = PreviewsGuide::Step;
    switch (step) {
        case Step::allow: return {fmt::format("Click “{}”", button), "macOS asks first."};
        case Step::switchOn: return {"Switch on Tarnhollow", "macOS may ask for your password or Touch ID."};
        case Step::reopen: return {fmt::format("Click “{}”", button), "Tarnhollow opens again, ready."};
        // The last step leaves the switch for the closing caption below, which a value outside the
        // enumerators would get too. With no default label, a compiler that checks enum switches
        // can report a step added without a caption.
        case Step::done: break;
    }
    return {"That’s it", "Each window shows as it really is."};
}

}  // namespace tarnhollow::core::Copy
