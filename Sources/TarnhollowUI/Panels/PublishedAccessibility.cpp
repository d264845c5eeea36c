/*
 * Turns a window's accessibility tree into JSON text, hands it to the desktop, and finds and
 * presses elements by identifier. The last text sent is remembered, so an unchanged tree is not
 * sent again and a withdrawal happens only after something was published. One object therefore
 * serves one window at a time.
 */
#include "TarnhollowUI/Panels/PublishedAccessibility.h"
#include "Platform/Foundation/JSON.h"

#include <nlohmann/json.hpp>

namespace tarnhollow::ui {

using platform::views::AccessibilityNode;

// Appends the node to the given array. A hidden node drops its whole subtree. A node with no
// identifier, no label and no element mark is left out, but its children move up to the nearest
// exported ancestor: a plain stack holding "alert-title" and "alert-text" adds those two in its
// own place, in order.
void exportAccessibility(const AccessibilityNode& node, nlohmann::json& into) {
    if (node.hidden) return;
    const bool named = !node.identifier.empty() || node.element || !node.label.empty();
    nlohmann::json own;
    nlohmann::json& children = named ? own["children"] : into;
    // A target that is still null becomes an array here, even if no child is added to it.
    if (!named && !children.is_array()) children = nlohmann::json::array();
    for (const auto& child : node.childNodes) exportAccessibility(child, children);
    if (!named) return;
    own["role"] = node.role;
    if (!node.identifier.empty()) own["identifier"] = node.identifier;
    if (!node.label.empty()) own["label"] = node.label;
    if (!node.value.empty()) own["value"] = node.value;
    own["frame"] = {node.frame.x, node.frame.y, node.frame.width, node.frame.height};
    if (node.traits & platform::views::traitSelected) own["selected"] = true;
    if (!node.enabled) own["enabled"] = false;
    if (node.defaultAction) own["actions"] = {"AXPress"};
    // Leaves out the key both when there were no children and when plain containers left an empty
    // array.
    if (own["children"].is_null() || own["children"].empty()) own.erase("children");
    into.push_back(std::move(own));
}

// Searches depth first and returns the first match in tree order. A node with the right identifier
// but no action is passed over, and the search goes on below it. The pointer leads into the
// caller's tree and is valid only as long as that tree is.
const AccessibilityNode* pressableElement(const AccessibilityNode& node, const std::string& identifier) {
    if (node.identifier == identifier && node.defaultAction) return &node;
    for (const auto& child : node.childNodes) {
        if (const auto* found = pressableElement(child, identifier)) return found;
    }
    return nullptr;
}

void PublishedAccessibility::publish(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                                     const platform::views::AccessibilityNode& root, const std::string& identifier,
                                     const std::string& label) {
    if (window == 0) return;
    nlohmann::json children = nlohmann::json::array();
    exportAccessibility(root, children);
    std::string text = platform::foundation::json::dump(nlohmann::json{
        {"role", "AXWindow"}, {"identifier", identifier}, {"label", label}, {"children", std::move(children)}});
    if (text == published_) return;
    published_ = std::move(text);
    desktop.publishAccessibility(window, published_);
}

void PublishedAccessibility::withdraw(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window) {
    if (window == 0 || published_.empty()) return;
    // Forgetting the text makes the next publish go out even if the tree is the same as before.
    published_.clear();
    desktop.publishAccessibility(window, "");
}

bool PublishedAccessibility::press(const platform::views::AccessibilityNode& root, const std::string& identifier) {
    const auto* node = pressableElement(root, identifier);
    if (!node) return false;
    // Runs the action directly on the tree given, so no mouse event is involved.
    node->defaultAction();
    return true;
}

}  // namespace tarnhollow::ui
