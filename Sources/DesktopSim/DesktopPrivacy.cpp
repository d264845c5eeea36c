// The privacy side of the desktop model: accessibility trees that apps
// publish for their own windows, read and pressed across processes by those
// trusted for Accessibility, and the permissions an app asks about, with the
// system's prompt answered by the person (the control tool).
//
// Trust for Accessibility is the browsers' own record, so one switch governs
// reading a browser's tree and reading an app's.

#include <algorithm>
#include <functional>

#include "DesktopSim/DesktopModel.h"

namespace tarnhollow::desktopsim {

using desktop::DesktopError;

using desktop::PermissionState;
using desktop::Pid;
using desktop::WindowNumber;
using nlohmann::json;

namespace {

constexpr int maximumTreeDepth = 64;

// A tree is an object with optional text fields, a frame, a list of action
// names and a list of children, no deeper than a bound.
bool wellFormed(const json& element, int depth) {
    if (!element.is_object() || depth > maximumTreeDepth) return false;
    for (const char* key : {"role", "identifier", "label", "value"}) {
        if (auto it = element.find(key); it != element.end() && !it->is_string() && !it->is_null()) return false;
    }
    if (auto actions = element.find("actions"); actions != element.end()) {
        if (!actions->is_array() || !std::ranges::all_of(*actions, [](const json& a) { return a.is_string(); }))
            return false;
    }
    if (auto children = element.find("children"); children != element.end()) {
        if (!children->is_array()) return false;
        for (const json& child : *children) {
            if (!wellFormed(child, depth + 1)) return false;
        }
    }
    return true;
}

const json* findElement(const json& element, const std::string& identifier) {
    if (element.value("identifier", std::string()) == identifier) return &element;
    if (auto children = element.find("children"); children != element.end()) {
        for (const json& child : *children) {
            if (const json* found = findElement(child, identifier)) return found;
        }
    }
    return nullptr;
}

}  // namespace

bool DesktopModel::publishAccessibility(Pid owner, WindowNumber number, const json& tree) {
    const auto* found = window(number);
    if (found == nullptr || found->pid != owner) return false;
    if (tree.is_null()) {
        accessibility_.erase(number);
        return true;
    }
    if (!wellFormed(tree, 0)) return false;
    accessibility_[number] = tree;
    return true;
}

bool DesktopModel::hasPublishedAccessibility(Pid pid) const {
    return std::ranges::any_of(accessibility_, [&](const auto& entry) { return windowOwner(entry.first) == pid; });
}

std::expected<json, DesktopError> DesktopModel::readAccessibility(Pid caller, Pid target) {
    if (!browsers().accessibilityTrusted(caller)) {
        return std::unexpected(DesktopError{"the caller is not trusted for Accessibility"});
    }
    json windows = json::array();
    for (const auto* candidate : zOrdered()) {
        if (candidate->pid != target) continue;
        if (auto tree = accessibility_.find(candidate->number); tree != accessibility_.end()) {
            windows.push_back({{"window", candidate->number}, {"frame", candidate->bounds}, {"tree", tree->second}});
        }
    }
    return json{{"pid", target}, {"windows", windows}};
}

std::expected<void, DesktopError> DesktopModel::pressAccessibility(Pid caller, Pid target,
                                                                   const std::string& identifier) {
    if (!browsers().accessibilityTrusted(caller)) {
        return std::unexpected(DesktopError{"the caller is not trusted for Accessibility"});
    }
    for (const auto& [number, tree] : accessibility_) {
        if (windowOwner(number) != target) continue;
        const json* element = findElement(tree, identifier);
        if (element == nullptr) continue;
        const json actions = element->value("actions", json::array());
        if (std::ranges::find(actions, json("AXPress")) == actions.end()) {
            return std::unexpected(DesktopError{"the element \"" + identifier + "\" cannot be pressed"});
        }
        desktop::DesktopEvent event;
        event.type = desktop::EventType::accessibilityPress;
        event.window = number;
        event.identifier = identifier;
        emit(target, 0, event);
        return {};
    }
    return std::unexpected(
        DesktopError{"process " + std::to_string(target) + " has no element \"" + identifier + "\""});
}

bool DesktopModel::setTrusted(Pid pid, bool trusted) {
    const std::string controller = browsers().controllerOf(pid);
    if (browsers().configure(json{{"accessibility", {{"trusted", {{controller, trusted}}}}}})) return false;
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(desktop::Permission::accessibility));
    emit(pid, 0, event);
    return true;
}

PermissionState DesktopModel::permission(Pid pid, desktop::Permission kind) {
    if (kind == desktop::Permission::accessibility) {
        return browsers().accessibilityTrusted(pid) ? PermissionState::granted : PermissionState::denied;
    }
    auto found = permissions_.find({browsers().controllerOf(pid), kind});
    return found == permissions_.end() ? PermissionState::notDetermined : found->second;
}

PermissionState DesktopModel::requestPermission(Pid pid, desktop::Permission kind) {
    PermissionState state = permission(pid, kind);
    if (state != PermissionState::notDetermined) return state;
    const std::string controller = browsers().controllerOf(pid);
    bool asked = std::ranges::any_of(
        prompts_, [&](const Prompt& p) { return p.controller == controller && p.permission == kind; });
    if (!asked) prompts_.push_back(Prompt{nextPrompt_++, pid, controller, kind});
    return state;
}

bool DesktopModel::setPermission(Pid pid, desktop::Permission kind, PermissionState state) {
    if (kind == desktop::Permission::accessibility) {
        if (state == PermissionState::notDetermined) return false;
        return setTrusted(pid, state == PermissionState::granted);
    }
    const std::string controller = browsers().controllerOf(pid);
    permissions_[{controller, kind}] = state;
    std::erase_if(prompts_, [&](const Prompt& p) { return p.controller == controller && p.permission == kind; });
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(kind));
    emit(pid, 0, event);
    return true;
}

namespace {

PermissionState stateOf(Permission permission) {
    switch (permission) {
        case Permission::granted: return PermissionState::granted;
        case Permission::denied: return PermissionState::denied;
        case Permission::notDetermined: return PermissionState::notDetermined;
    }
    return PermissionState::notDetermined;
}

}  // namespace

PermissionState DesktopModel::automationPermission(Pid pid, const std::string& target) {
    return stateOf(browsers().automationRecord(browsers().controllerOf(pid), target));
}

PermissionState DesktopModel::requestAutomationPermission(Pid pid, const std::string& target) {
    PermissionState state = automationPermission(pid, target);
    if (state != PermissionState::notDetermined || target.empty()) return state;
    const std::string controller = browsers().controllerOf(pid);
    bool asked = std::ranges::any_of(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == desktop::Permission::automation && p.target == target;
    });
    if (!asked) prompts_.push_back(Prompt{nextPrompt_++, pid, controller, desktop::Permission::automation, target});
    return state;
}

bool DesktopModel::setAutomationPermission(Pid pid, const std::string& target, PermissionState state) {
    if (target.empty()) return false;
    const std::string controller = browsers().controllerOf(pid);
    if (browsers().configure(
            json{{"automation",
                  {{"grants",
                    json::array({{{"controller", controller}, {"target", target}, {"state", toText(state)}}})}}}})) {
        return false;
    }
    std::erase_if(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == desktop::Permission::automation && p.target == target;
    });
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(desktop::Permission::automation));
    emit(pid, 0, event);
    return true;
}

std::expected<void, DesktopError> DesktopModel::answerPrompt(std::uint64_t id, bool allow) {
    auto found = std::ranges::find(prompts_, id, &Prompt::id);
    if (found == prompts_.end()) return std::unexpected(DesktopError{"no prompt " + std::to_string(id)});
    Prompt prompt = *found;
    const PermissionState answer = allow ? PermissionState::granted : PermissionState::denied;
    if (prompt.permission == desktop::Permission::automation) {
        setAutomationPermission(prompt.pid, prompt.target, answer);
    } else {
        setPermission(prompt.pid, prompt.permission, answer);
    }
    return {};
}

}  // namespace tarnhollow::desktopsim
