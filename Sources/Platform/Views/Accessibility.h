// The accessibility tree: what assistive technology (and every interface
// test) sees of a mounted view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/Geometry.h"
#include "Platform/Views/View.h"

namespace tarnhollow::platform::views {

class Element;

struct AccessibilityNode {
    std::string role = "group";  // group, button, staticText, textField, image, slider …
    std::string identifier, label, value, hint;
    unsigned traits = 0;
    bool hidden = false;
    bool enabled = true;
    bool element = false;  // a leaf element (text, control) rather than a plain group
    std::optional<ChildrenMode> children;
    Rect frame;
    std::function<void()> defaultAction;
    std::vector<std::pair<std::string, std::function<void()>>> namedActions;
    std::function<void(bool)> adjust;
    std::vector<AccessibilityNode> childNodes;
    Element* source = nullptr;

    // Finds a node by identifier (the editable one first where two share it).
    const AccessibilityNode* find(const std::string& identifier) const;
    // An indented dump: role, identifier, label, value, traits, one per line.
    std::string dump(int indent = 0) const;
};

// Builds the tree of the element (presented frames of the last paint).
AccessibilityNode accessibilityTree(Element& root);

std::string traitNames(unsigned traits);

}  // namespace tarnhollow::platform::views
