// The privacy side of the desktop model: accessibility trees that apps
// publish for their own windows, read and pressed across processes by those
// trusted for Accessibility, and the permissions an app asks about, with the
// system's prompt and settings window, windows of the desktop's own that the
// person answers and switches (or the control tool does).
//
// Trust for Accessibility is the browsers' own record, so one switch governs
// reading a browser's tree and reading an app's.

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "DesktopSim/DesktopModel.h"

namespace tarnhollow::desktopsim {

using desktop::DesktopError;

using desktop::PermissionState;
using desktop::Pid;
using desktop::WindowNumber;
using nlohmann::json;

namespace {

constexpr int maximumTreeDepth = 64;

// An app known by its bundle identifier, not a process known by its id alone.
bool knownByBundleName(const std::string& controller) {
    return !controller.empty() && !controller.starts_with("pid ");
}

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
    if (pid == systemPid_ && (settingsWindow_ || !promptWindows_.empty())) return true;
    return std::ranges::any_of(accessibility_, [&](const auto& entry) { return windowOwner(entry.first) == pid; });
}

std::expected<json, DesktopError> DesktopModel::readAccessibility(Pid caller, Pid target) {
    if (!browsers().accessibilityTrusted(caller)) {
        return std::unexpected(DesktopError{"the caller is not trusted for Accessibility"});
    }
    json windows = json::array();
    for (const auto* candidate : zOrdered()) {
        if (candidate->pid != target) continue;
        if (auto shown = target == systemPid_ ? dialog(candidate->number) : std::nullopt) {
            windows.push_back(
                {{"window", candidate->number}, {"frame", candidate->bounds}, {"tree", accessibilityTree(*shown)}});
            continue;
        }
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
    if (target == systemPid_) {
        for (const auto* candidate : zOrdered()) {
            auto shown = candidate->pid == target ? dialog(candidate->number) : std::nullopt;
            if (shown && std::ranges::find(shown->elements, identifier, &DialogElement::identifier) !=
                             shown->elements.end()) {
                return pressDialog(candidate->number, identifier);
            }
        }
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
    rememberAnswer(controller, desktop::Permission::accessibility, {},
                   trusted ? PermissionState::granted : PermissionState::denied);
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(desktop::Permission::accessibility));
    emit(pid, 0, event);
    refreshDialogs();
    return true;
}

PermissionState DesktopModel::permission(Pid pid, desktop::Permission kind) {
    if (kind == desktop::Permission::accessibility) {
        return browsers().accessibilityTrusted(pid) ? PermissionState::granted : PermissionState::denied;
    }
    auto found = permissions_.find({browsers().controllerOf(pid), kind});
    return found == permissions_.end() ? PermissionState::notDetermined : found->second;
}

bool DesktopModel::requestTrust(Pid pid) {
    if (browsers().accessibilityTrusted(pid)) return true;
    const std::string controller = browsers().controllerOf(pid);
    const bool asking = std::ranges::any_of(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == desktop::Permission::accessibility;
    });
    if (!asking) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, desktop::Permission::accessibility});
    }
    refreshDialogs();
    return false;
}

PermissionState DesktopModel::requestPermission(Pid pid, desktop::Permission kind) {
    if (kind == desktop::Permission::accessibility) {
        return requestTrust(pid) ? PermissionState::granted : PermissionState::denied;
    }
    PermissionState state = permission(pid, kind);
    if (state != PermissionState::notDetermined) return state;
    const std::string controller = browsers().controllerOf(pid);
    bool asked = std::ranges::any_of(
        prompts_, [&](const Prompt& p) { return p.controller == controller && p.permission == kind; });
    if (!asked) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, kind});
    }
    refreshDialogs();
    return state;
}

bool DesktopModel::setPermission(Pid pid, desktop::Permission kind, PermissionState state) {
    if (kind == desktop::Permission::accessibility) {
        if (state == PermissionState::notDetermined) return false;
        return setTrusted(pid, state == PermissionState::granted);
    }
    recordPermission(browsers().controllerOf(pid), kind, {}, state, {pid});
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
    if (!asked) {
        askedBy(controller);
        prompts_.push_back(Prompt{nextPrompt_++, pid, controller, desktop::Permission::automation, target});
    }
    refreshDialogs();
    return state;
}

bool DesktopModel::setAutomationPermission(Pid pid, const std::string& target, PermissionState state) {
    if (target.empty()) return false;
    recordPermission(browsers().controllerOf(pid), desktop::Permission::automation, target, state, {pid});
    return true;
}

void DesktopModel::dismissPrompt(const Prompt& prompt) {
    listedInSettings_.insert({prompt.permission, prompt.controller, prompt.target});
    std::erase_if(prompts_, [&](const Prompt& p) { return p.id == prompt.id; });
    refreshDialogs();
}

void DesktopModel::applyRecord(const std::string& controller, desktop::Permission kind, const std::string& target,
                               PermissionState state) {
    switch (kind) {
        case desktop::Permission::accessibility:
            browsers().configure(
                json{{"accessibility", {{"trusted", {{controller, state == PermissionState::granted}}}}}});
            break;
        case desktop::Permission::automation:
            browsers().configure(json{
                {"automation",
                 {{"grants",
                   json::array({{{"controller", controller}, {"target", target}, {"state", toText(state)}}})}}}});
            break;
        case desktop::Permission::screenRecording: permissions_[{controller, kind}] = state; break;
    }
}

void DesktopModel::recordPermission(const std::string& controller, desktop::Permission kind, const std::string& target,
                                    PermissionState state, const std::vector<Pid>& tell) {
    applyRecord(controller, kind, target, state);
    rememberAnswer(controller, kind, target, state);
    std::erase_if(prompts_, [&](const Prompt& p) {
        return p.controller == controller && p.permission == kind && p.target == target;
    });
    desktop::DesktopEvent event;
    event.type = desktop::EventType::permissionsChanged;
    event.identifier = std::string(toText(kind));
    for (Pid pid : tell) emit(pid, 0, event);
    refreshDialogs();
}

std::expected<void, DesktopError> DesktopModel::answerPrompt(std::uint64_t id, bool allow) {
    auto found = std::ranges::find(prompts_, id, &Prompt::id);
    if (found == prompts_.end()) return std::unexpected(DesktopError{"no prompt " + std::to_string(id)});
    Prompt prompt = *found;
    const PermissionState answer = allow ? PermissionState::granted : PermissionState::denied;
    std::vector<Pid> tell = processesOf(prompt.controller);
    if (std::ranges::find(tell, prompt.pid) == tell.end()) tell.push_back(prompt.pid);
    recordPermission(prompt.controller, prompt.permission, prompt.target, answer, tell);
    return {};
}

// Identity and the store ----------------------------------------------------------


std::optional<std::string> DesktopModel::bundleIdentity(Pid pid) {
    if (ownExecutable_ && executableOfProcess(pid) == ownExecutable_) return std::nullopt;
    auto identity = bundleOfProcess(pid);
    if (!identity) return std::nullopt;
    auto [known, first] = bundles_.try_emplace(identity->identifier, identity->bundle);
    if (!first && known->second != identity->bundle) return std::nullopt;
    return identity->identifier;
}


void DesktopModel::rememberAnswer(const std::string& controller, desktop::Permission kind, const std::string& target,
                                  PermissionState state) {
    // A process known by its id alone is another process next time.
    if (!knownByBundleName(controller)) return;
    const auto key = std::tuple{kind, controller, kind == desktop::Permission::automation ? target : std::string()};
    if (state == PermissionState::notDetermined) {
        answers_.erase(key);
    } else {
        answers_[key] = state;
    }
    if (sink_.privacyChanged) sink_.privacyChanged();
}

json DesktopModel::storedPrivacy() const {
    json answers = json::array();
    std::set<std::string> clients;
    for (const auto& [key, state] : answers_) {
        const auto& [kind, client, target] = key;
        json answer{{"service", toText(kind)}, {"client", client}, {"state", toText(state)}};
        if (!target.empty()) answer["target"] = target;
        answers.push_back(std::move(answer));
        clients.insert(client);
    }
    json bundles = json::object();
    for (const auto& client : clients) {
        if (auto found = bundles_.find(client); found != bundles_.end()) bundles[client] = found->second.string();
    }
    return json{{"format", 1}, {"bundles", bundles}, {"answers", answers}};
}

std::optional<std::string> DesktopModel::restorePrivacy(const json& stored) {
    if (!stored.is_object() || stored.value("format", 0) != 1) return "not a privacy store of this desktop";
    std::optional<std::string> fault;
    auto note = [&](std::string why) {
        if (!fault) fault = std::move(why);
    };
    if (auto bundles = stored.find("bundles"); bundles != stored.end() && bundles->is_object()) {
        for (const auto& [client, path] : bundles->items()) {
            if (!path.is_string() || !std::filesystem::path(path.get<std::string>()).is_absolute()) {
                note("the bundle of " + client + " is no absolute path");
                continue;
            }
            bundles_[client] = path.get<std::string>();
        }
    }
    for (const auto& answer : stored.value("answers", json::array())) {
        auto text = [&](const char* key) {
            auto found = answer.is_object() ? answer.find(key) : answer.end();
            return answer.is_object() && found != answer.end() && found->is_string() ? found->get<std::string>()
                                                                                      : std::string();
        };
        const auto kind = desktop::permissionFromText(text("service"));
        const auto state = desktop::permissionStateFromText(text("state"));
        const std::string client = text("client"), target = text("target");
        if (!kind || !state || *state == PermissionState::notDetermined || !knownByBundleName(client) ||
            (*kind == desktop::Permission::automation) == target.empty()) {
            note("an answer that can't be read: " + answer.dump());
            continue;
        }
        applyRecord(client, *kind, target, *state);
        answers_[{*kind, client, target}] = *state;
    }
    return fault;
}

int DesktopModel::resetPermissions(const std::string& client, std::optional<desktop::Permission> service) {
    int forgotten = 0;
    for (desktop::Permission kind : {desktop::Permission::accessibility, desktop::Permission::automation,
                                     desktop::Permission::screenRecording}) {
        if (service && kind != *service) continue;
        switch (kind) {
            case desktop::Permission::accessibility: forgotten += browsers().forgetTrust(client); break;
            case desktop::Permission::automation: forgotten += browsers().forgetAutomation(client); break;
            case desktop::Permission::screenRecording: forgotten += int(permissions_.erase({client, kind})); break;
        }
        std::erase_if(answers_, [&](const auto& entry) {
            return std::get<0>(entry.first) == kind && std::get<1>(entry.first) == client;
        });
        desktop::DesktopEvent event;
        event.type = desktop::EventType::permissionsChanged;
        event.identifier = std::string(toText(kind));
        for (Pid pid : processesOf(client)) emit(pid, 0, event);
    }
    if (sink_.privacyChanged) sink_.privacyChanged();
    refreshDialogs();
    return forgotten;
}

// The desktop's own windows ------------------------------------------------------

namespace {

// The process an app without a bundle identifier is known by ("pid N").
std::optional<Pid> pidOfController(const std::string& controller) {
    if (!controller.starts_with("pid ")) return std::nullopt;
    try {
        return Pid(std::stol(controller.substr(4)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void DesktopModel::askedBy(const std::string& controller) {
    // Its prompt goes when it does (processExited).
    if (auto pid = pidOfController(controller)) host_.watch(*pid);
}

std::vector<Pid> DesktopModel::processesOf(const std::string& controller) const {
    if (auto pid = pidOfController(controller)) {
        return live(*pid) != nullptr ? std::vector<Pid>{*pid} : std::vector<Pid>{};
    }
    std::vector<Pid> found;
    for (const auto& [pid, record] : live_) {
        if (record->app.bundleID == controller) found.push_back(pid);
    }
    return found;
}

std::string DesktopModel::appName(const std::string& bundleID) const {
    if (auto pid = pidOfController(bundleID)) {
        const auto* record = live(*pid);
        return record != nullptr && record->app.name ? *record->app.name : bundleID;
    }
    if (auto app = installed(bundleID)) return app->name;
    for (const auto& [pid, record] : live_) {
        if (record->app.bundleID == bundleID && record->app.name) return *record->app.name;
    }
    return bundleID;
}

SettingsPage DesktopModel::settingsPage() const {
    SettingsPage page{.page = settingsWindow_ ? settingsWindow_->page : desktop::Permission::automation};
    // (controller, target) pairs, sorted; a process without a name ("pid
    // N", no app of the desktop) has no row a person could recognise.
    std::set<std::pair<std::string, std::string>> rows;
    auto add = [&](const std::string& controller, const std::string& target) {
        if (controller.empty() || (controller.starts_with("pid ") && appName(controller) == controller)) return;
        rows.insert({controller, target});
    };
    for (const auto& [kind, controller, target] : listedInSettings_) {
        if (kind == page.page) add(controller, kind == desktop::Permission::automation ? target : std::string());
    }
    for (const auto& prompt : prompts_) {
        if (prompt.permission == page.page) add(prompt.controller, prompt.target);
    }
    switch (page.page) {
        case desktop::Permission::accessibility:
            for (const auto& controller : browsers().trustedControllers()) add(controller, {});
            break;
        case desktop::Permission::screenRecording:
            for (const auto& [key, state] : permissions_) {
                if (key.second == desktop::Permission::screenRecording) add(key.first, {});
            }
            break;
        case desktop::Permission::automation:
            for (const auto& [key, state] : browsers().automationRecords()) add(key.first, key.second);
            break;
    }
    for (const auto& [controller, target] : rows) {
        if (page.page == desktop::Permission::automation && target.empty()) continue;
        SettingsSwitch entry{.controller = controller, .controllerName = appName(controller), .target = target};
        if (!target.empty()) entry.targetName = appName(target);
        switch (page.page) {
            case desktop::Permission::accessibility: entry.on = browsers().trusted(controller); break;
            case desktop::Permission::automation:
                entry.on = browsers().automationRecord(controller, target) == Permission::granted;
                break;
            case desktop::Permission::screenRecording: {
                auto found = permissions_.find({controller, desktop::Permission::screenRecording});
                entry.on = found != permissions_.end() && found->second == PermissionState::granted;
                break;
            }
        }
        page.switches.push_back(std::move(entry));
    }
    return page;
}

std::optional<Dialog> DesktopModel::dialog(WindowNumber number) const {
    if (settingsWindow_ && settingsWindow_->number == number) return settingsDialog(settingsPage());
    for (const auto& [id, shown] : promptWindows_) {
        if (shown != number) continue;
        auto prompt = std::ranges::find(prompts_, id, &Prompt::id);
        if (prompt == prompts_.end()) return std::nullopt;
        return promptDialog(
            {.app = appName(prompt->controller), .permission = prompt->permission, .target = appName(prompt->target)});
    }
    return std::nullopt;
}

// A new window of the desktop's own, centred across the primary display.
std::optional<WindowNumber> DesktopModel::showDialog(const Dialog& dialog, double top, double offset) {
    if (displays_.empty()) return std::nullopt;
    const auto& primary = displays_.front().bounds;
    desktop::NewWindow shown;
    shown.level = dialogLevel;
    shown.title = dialog.title;
    shown.bounds = {std::round(primary.midX() - dialog.size.width / 2) + offset, primary.minY() + top + offset,
                    dialog.size.width, dialog.size.height};
    auto number = createWindow(systemPid_, shown);
    if (!number) return std::nullopt;
    window(*number)->style = desktop::WindowStyle{.kind = desktop::WindowKind::panel,
                                                  .canBecomeKey = false,
                                                  .canBecomeMain = false,
                                                  .nonActivating = true,
                                                  .hasShadow = true,
                                                  .joinsAllSpaces = true,
                                                  .material = desktop::Material::menu};
    return number;
}

void DesktopModel::refreshDialogs() {
    // Prompts answered (by a button, a switch or the control tool) go.
    std::vector<WindowNumber> answered;
    for (const auto& [id, number] : promptWindows_) {
        if (std::ranges::find(prompts_, id, &Prompt::id) == prompts_.end()) answered.push_back(number);
    }
    for (WindowNumber number : answered) closeWindow(number);
    for (const auto& prompt : prompts_) {
        if (promptWindows_.contains(prompt.id)) continue;
        const auto dialog =
            promptDialog({.app = appName(prompt.controller), .permission = prompt.permission, .target = appName(prompt.target)});
        // Several at once lie a little apart, the newest in front.
        if (auto number = showDialog(dialog, 180, 24.0 * double(promptWindows_.size()))) {
            promptWindows_[prompt.id] = *number;
        }
    }
    if (settingsWindow_) {
        if (auto* shown = window(settingsWindow_->number)) shown->bounds.height = settingsDialog(settingsPage()).size.height;
    }
}

bool DesktopModel::openSettings(Pid caller, desktop::Permission page, const std::string& target) {
    const std::string controller = browsers().controllerOf(caller);
    listedInSettings_.insert({page, controller, page == desktop::Permission::automation ? target : std::string()});
    if (settingsWindow_ && window(settingsWindow_->number) != nullptr) {
        settingsWindow_->page = page;
        orderFront(settingsWindow_->number);
    } else {
        settingsWindow_ = SettingsWindow{0, page};
        auto number = showDialog(settingsDialog(settingsPage()), 90, 0);
        if (!number) {
            settingsWindow_.reset();
            return false;
        }
        settingsWindow_->number = *number;
        // Prompts stay in front of it.
        for (const auto& [id, shown] : promptWindows_) orderFront(shown);
    }
    refreshDialogs();
    return true;
}

std::expected<void, DesktopError> DesktopModel::pressDialog(WindowNumber number, const std::string& identifier) {
    auto shown = dialog(number);
    if (!shown) return std::unexpected(DesktopError{"window " + std::to_string(number) + " is not the desktop's"});
    auto element = std::ranges::find(shown->elements, identifier, &DialogElement::identifier);
    if (identifier.empty() || element == shown->elements.end() || !element->pressable()) {
        return std::unexpected(DesktopError{"the desktop's window has no button \"" + identifier + "\""});
    }
    if (settingsWindow_ && settingsWindow_->number == number) {
        if (identifier == settingsClose) {
            closeWindow(number);
            return {};
        }
        for (desktop::Permission page : {desktop::Permission::accessibility, desktop::Permission::automation,
                                         desktop::Permission::screenRecording}) {
            if (identifier != settingsPageIdentifier(page)) continue;
            settingsWindow_->page = page;
            refreshDialogs();
            return {};
        }
        for (const auto& entry : settingsPage().switches) {
            if (settingsSwitchIdentifier(entry) != identifier) continue;
            // Turned as `ctl permission` would: the same record, the same event.
            recordPermission(entry.controller, settingsWindow_->page, entry.target,
                             entry.on ? PermissionState::denied : PermissionState::granted,
                             processesOf(entry.controller));
            return {};
        }
        return std::unexpected(DesktopError{"no switch \"" + identifier + "\""});
    }
    auto prompt = std::ranges::find_if(promptWindows_, [&](const auto& entry) { return entry.second == number; });
    const std::uint64_t id = prompt->first;
    const auto asked = *std::ranges::find(prompts_, id, &Prompt::id);
    // Trust is only ever given by the switch in the settings window.
    if (asked.permission == desktop::Permission::accessibility) {
        dismissPrompt(asked);
        if (identifier == promptOpenSettings) openSettings(asked.pid, asked.permission, {});
        return {};
    }
    if (identifier == promptAllow) return answerPrompt(id, true);
    auto answered = answerPrompt(id, false);
    if (identifier == promptOpenSettings) openSettings(asked.pid, asked.permission, asked.target);
    return answered;
}

}  // namespace tarnhollow::desktopsim
