// What a window of the app shows other programs through the desktop's
// accessibility: the elements of its view tree (those with an identifier,
// a label or an element of their own; plain groups hand their children up,
// hidden ones are left out), with role, identifier, label, value, frame in
// the window, selection, enabled state and whether they can be pressed;
// and the element a press from outside reaches.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Views/Accessibility.h"

namespace tarnhollow::ui {

// Appends the published elements of `node` (itself or its children) to `into`.
void exportAccessibility(const platform::views::AccessibilityNode& node, nlohmann::json& into);
// The pressable element with the identifier; none when there is none.
const platform::views::AccessibilityNode* pressableElement(const platform::views::AccessibilityNode& node,
                                                           const std::string& identifier);

// One window's published tree, for a window that publishes on its own: it
// sends again only when the exported text changed, and withdraws the tree
// while the window is off screen.
class PublishedAccessibility {
public:
    void publish(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                 const platform::views::AccessibilityNode& root, const std::string& identifier,
                 const std::string& label);
    void withdraw(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window);
    // Runs the default action of the pressable element `identifier`; false when there is none.
    static bool press(const platform::views::AccessibilityNode& root, const std::string& identifier);

private:
    std::string published_;
};

}  // namespace tarnhollow::ui
