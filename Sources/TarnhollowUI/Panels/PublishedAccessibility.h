// What an app window of ours tells the desktop about its elements, so that a
// person's assistive tools (and the end-to-end tests, which read the desktop
// as such a tool does) see the identifiers, labels, values and frames drawn
// in it, and can press what can be pressed.
//
// Only what a reader can use is exported: elements, and groups that carry a
// name of their own; plain groups hand their children up. A window publishes
// again only when its exported text changed, and withdraws its tree while it
// is off screen, so a hidden panel never answers for elements no one sees.
#pragma once

#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Views/Accessibility.h"

namespace tarnhollow::ui {

class PublishedAccessibility {
public:
    // The window's tree under an `AXWindow` root named by `identifier` and
    // `label`, as the desktop keeps it.
    static std::string exportWindow(const platform::views::AccessibilityNode& root, const std::string& identifier,
                                    const std::string& label);
    // Publishes `root` for `window` unless the same text is already published.
    void publish(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                 const platform::views::AccessibilityNode& root, const std::string& identifier,
                 const std::string& label);
    // Withdraws the window's tree (the window went off screen).
    void withdraw(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window);
    // Runs the default action of the element named `identifier`; false when
    // no pressable element has that name.
    static bool press(const platform::views::AccessibilityNode& root, const std::string& identifier);

private:
    std::string published_;
};

}  // namespace tarnhollow::ui
