#include "Platform/Views/Accessibility.h"

#include <algorithm>

#include "Platform/Views/Nodes.h"

namespace tarnhollow::platform::views {

void TextNode::describe(const Element&, AccessibilityNode& n) const {
    n.role = "staticText";
    std::string s;
    for (const auto& r : runs) s += r.text;
    if (n.label.empty()) n.label = s;
    n.traits |= traitStaticText;
    n.element = true;
}

void AccessibilityModifierNode::describe(const Element&, AccessibilityNode& n) const {
    // Inner modifiers describe first; outer ones (applied later) win.
    if (facts.identifier) n.identifier = *facts.identifier;
    if (facts.label) n.label = *facts.label;
    if (facts.value) n.value = *facts.value;
    if (facts.hint) n.hint = *facts.hint;
    n.traits = (n.traits | facts.addTraits) & ~facts.removeTraits;
    if (facts.hidden) n.hidden = *facts.hidden;
    if (facts.children) n.children = facts.children;
    if (facts.defaultAction) n.defaultAction = facts.defaultAction;
    for (const auto& a : facts.namedActions) n.namedActions.push_back(a);
    if (facts.adjust) {
        n.adjust = facts.adjust;
        n.traits |= traitAdjustable;
    }
    if (facts.identifier || facts.label || facts.children || facts.defaultAction) n.element = true;
}

namespace {

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

void collectLabels(const AccessibilityNode& n, std::vector<std::string>& out) {
    if (n.hidden) return;
    if (!n.label.empty()) out.push_back(n.label);
    for (const auto& c : n.childNodes) collectLabels(c, out);
}

// Builds the nodes of one element chain (an element and its single-child
// modifiers) and attaches them to `into`.
void build(Element& e, std::vector<AccessibilityNode>& into) {
    if (e.isRemoving() || e.inactive) return;
    // Gather the facts of the modifier chain down to the first element that
    // is not a pass-through: one accessibility node for the chain.
    AccessibilityNode n;
    n.source = &e;
    n.frame = e.presentedFrame;
    n.enabled = e.env ? e.env->isEnabled : true;
    std::vector<Element*> chain{&e};
    Element* cur = &e;
    // A view still fading out beside its replacement is no part of the chain.
    auto liveChildren = [](const Element& el) {
        return std::ranges::count_if(el.children, [](const auto& c) { return !c->isRemoving(); });
    };
    while (liveChildren(*cur) == 1 && !dynamic_cast<const StackNode*>(cur->node.get()) &&
           !dynamic_cast<const GroupNode*>(cur->node.get())) {
        cur = cur->child();
        chain.push_back(cur);
    }
    // An offset in the chain moves what is drawn, not the layout frame of
    // the elements around it: the element is where it is drawn.
    for (Element* link : chain) {
        if (!dynamic_cast<const OffsetNode*>(link->node.get()) || link->children.size() != 1) continue;
        const Rect& moved = link->child()->presentedFrame;
        n.frame = n.frame.offsetBy(moved.x - link->presentedFrame.x, moved.y - link->presentedFrame.y);
    }
    // Innermost first, so outer modifiers override.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->node->describe(**it, n);
    n.enabled = chain.back()->env ? chain.back()->env->isEnabled : true;
    if (!n.enabled) n.traits |= traitNotEnabled;

    std::vector<AccessibilityNode> kids;
    for (auto& c : chain.back()->children) build(*c, kids);
    if (n.hidden) return;
    if (n.children == ChildrenMode::ignore) {
        into.push_back(std::move(n));
        return;
    }
    if (n.children == ChildrenMode::combine) {
        std::vector<std::string> labels;
        if (!n.label.empty())
            labels.push_back(n.label);
        else
            for (const auto& k : kids) collectLabels(k, labels);
        n.label = join(labels);
        if (n.traits & traitButton)
            n.role = "button";
        else if (n.role == "group")
            n.role = "element";
        n.element = true;
        into.push_back(std::move(n));
        return;
    }
    if (n.element || n.children == ChildrenMode::contain) {
        if (n.role == "group" && (n.traits & traitButton)) n.role = "button";
        n.childNodes = std::move(kids);
        into.push_back(std::move(n));
        return;
    }
    // A plain group: its children stand in its place.
    for (auto& k : kids) into.push_back(std::move(k));
}

}  // namespace

AccessibilityNode accessibilityTree(Element& root) {
    AccessibilityNode top;
    top.role = "window";
    top.frame = root.presentedFrame;
    for (auto& c : root.children) build(*c, top.childNodes);
    return top;
}

const AccessibilityNode* AccessibilityNode::find(const std::string& id) const {
    const AccessibilityNode* best = nullptr;
    if (identifier == id) best = this;
    for (const auto& c : childNodes) {
        if (auto* f = c.find(id)) {
            // The editable one wins among nested duplicates.
            if (!best || (f->traits & traitTextField)) best = f;
        }
    }
    return best;
}

std::string traitNames(unsigned t) {
    std::vector<std::string> names;
    if (t & traitButton) names.push_back("button");
    if (t & traitSelected) names.push_back("selected");
    if (t & traitHeader) names.push_back("header");
    if (t & traitLink) names.push_back("link");
    if (t & traitTextField) names.push_back("textField");
    if (t & traitAdjustable) names.push_back("adjustable");
    if (t & traitImage) names.push_back("image");
    if (t & traitNotEnabled) names.push_back("notEnabled");
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

std::string AccessibilityNode::dump(int indent) const {
    std::string out(static_cast<std::size_t>(indent) * 2, ' ');
    out += role;
    if (!identifier.empty()) out += " #" + identifier;
    if (!label.empty()) out += " \"" + label + "\"";
    if (!value.empty()) out += " = \"" + value + "\"";
    if (!hint.empty()) out += " hint \"" + hint + "\"";
    auto t = traitNames(traits & ~traitStaticText);
    if (!t.empty()) out += " [" + t + "]";
    out += "\n";
    for (const auto& c : childNodes) out += c.dump(indent + 1);
    return out;
}

}  // namespace tarnhollow::platform::views
