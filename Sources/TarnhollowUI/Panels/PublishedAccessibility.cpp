#include "TarnhollowUI/Panels/PublishedAccessibility.h"

#include <nlohmann/json.hpp>

namespace tarnhollow::ui {

namespace views = platform::views;

namespace {

void exportNode(const views::AccessibilityNode& node, nlohmann::json& into) {
    if (node.hidden) return;
    const bool named = !node.identifier.empty() || node.element || !node.label.empty();
    nlohmann::json own;
    nlohmann::json& children = named ? own["children"] : into;
    if (!named && !children.is_array()) children = nlohmann::json::array();
    for (const auto& child : node.childNodes) exportNode(child, children);
    if (!named) return;
    own["role"] = node.role;
    if (!node.identifier.empty()) own["identifier"] = node.identifier;
    if (!node.label.empty()) own["label"] = node.label;
    if (!node.value.empty()) own["value"] = node.value;
    own["frame"] = {node.frame.x, node.frame.y, node.frame.width, node.frame.height};
    if (node.traits & views::traitSelected) own["selected"] = true;
    if (!node.enabled) own["enabled"] = false;
    if (node.defaultAction) own["actions"] = {"AXPress"};
    if (own["children"].is_null() || own["children"].empty()) own.erase("children");
    into.push_back(std::move(own));
}

const views::AccessibilityNode* findPressable(const views::AccessibilityNode& node, const std::string& identifier) {
    if (node.identifier == identifier && node.defaultAction && node.enabled) return &node;
    for (const auto& child : node.childNodes) {
        if (const auto* found = findPressable(child, identifier)) return found;
    }
    return nullptr;
}

}  // namespace

std::string PublishedAccessibility::exportWindow(const views::AccessibilityNode& root, const std::string& identifier,
                                                 const std::string& label) {
    nlohmann::json children = nlohmann::json::array();
    exportNode(root, children);
    nlohmann::json window{{"role", "AXWindow"}, {"identifier", identifier}, {"label", label},
                          {"children", std::move(children)}};
    return window.dump();
}

void PublishedAccessibility::publish(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window,
                                     const views::AccessibilityNode& root, const std::string& identifier,
                                     const std::string& label) {
    if (window == 0) return;
    std::string text = exportWindow(root, identifier, label);
    if (text == published_) return;
    published_ = std::move(text);
    desktop.publishAccessibility(window, published_);
}

void PublishedAccessibility::withdraw(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber window) {
    if (window == 0 || published_.empty()) return;
    published_.clear();
    desktop.publishAccessibility(window, "");
}

bool PublishedAccessibility::press(const views::AccessibilityNode& root, const std::string& identifier) {
    const auto* node = findPressable(root, identifier);
    if (!node) return false;
    node->defaultAction();
    return true;
}

}  // namespace tarnhollow::ui
