// The browser model's permissions: who is asking (the nearest running app
// among a process's ancestors), Automation records and their prompts,
// Accessibility trust and managed preferences.
#include <algorithm>
#include <charconv>

#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/System/ProcessFacts.h"

namespace tarnhollow::desktopsim {

using nlohmann::json;

namespace {

// The parent process and the start time (clock ticks since boot), read from the kernel.
struct ProcessStat {
    desktop::Pid parent = 0;
    std::uint64_t startTicks = 0;
};

std::optional<ProcessStat> statOf(desktop::Pid pid) {
    // A process that ends between the open and the read fails the read with
    // ESRCH, which a stream would throw.
    const std::string text =
        platform::system::readProcessFile("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
    auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    // After ") " come the fields from the state on: the parent is the second,
    // the start time the twentieth.
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(text).substr(close + 2);
    while (!rest.empty() && fields.size() < 20) {
        auto space = rest.find(' ');
        fields.push_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (fields.size() < 20) return std::nullopt;
    ProcessStat stat;
    auto parse = [](std::string_view field, auto& value) {
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc() && end == field.data() + field.size();
    };
    if (!parse(fields[1], stat.parent) || !parse(fields[19], stat.startTicks)) return std::nullopt;
    return stat;
}

}  // namespace

// Permissions -------------------------------------------------------------------

std::string BrowserModel::controllerOf(desktop::Pid pid) {
    auto own = statOf(pid);
    // Remembered per process: the same id with another start time is another process.
    if (auto known = controllers_.find(pid);
        own && known != controllers_.end() && known->second.first == own->startTicks) {
        return known->second.second;
    }
    std::string controller = "pid " + std::to_string(pid);
    // Not kept while the code it was told by is still being read.
    bool settled = true;
    desktop::Pid current = pid;
    for (int depth = 0; depth < 64 && current > 1; ++depth) {
        if (auto client = desktop_.appClient(current)) {
            controller = *client;
            break;
        }
        // The watcher, whose app may have gone, and what else the app's
        // bundle runs.
        if (auto code = desktop_.bundleIdentity(current)) {
            controller = desktop_.privacyClient(*code);
            settled = !code->codeUnread;
            break;
        }
        auto stat = statOf(current);
        if (!stat) break;
        current = stat->parent;
    }
    if (own && settled) {
        if (controllers_.size() > 256) controllers_.clear();
        controllers_[pid] = {own->startTicks, controller};
    }
    return controller;
}

Permission BrowserModel::automationRecord(const std::string& controller, const std::string& target) const {
    auto found = automation_.find({controller, target});
    return found != automation_.end() ? found->second : automationDefault_;
}

int BrowserModel::automationPermission(desktop::Pid caller, const std::string& bundleID, bool ask) {
    bool running = std::ranges::any_of(desktop_.runningApps(), [&](const desktop::RunningApp& app) {
        return !app.terminated && app.bundleID == bundleID;
    });
    if (!running) return scriptError::notRunning;
    std::string controller = controllerOf(caller);
    auto key = std::pair{controller, bundleID};
    auto found = automation_.find(key);
    Permission permission = found != automation_.end() ? found->second : automationDefault_;
    if (permission == Permission::notDetermined && ask) {
        if (!promptAnswer_) {
            // The desktop's prompt shows (once while it waits); the person's
            // answer becomes the record.
            const auto before = desktop_.prompts().size();
            desktop_.requestAutomationPermission(caller, bundleID);
            if (desktop_.prompts().size() > before) prompts_.push_back(controller + " → " + bundleID);
            return scriptError::wouldAsk;
        }
        prompts_.push_back(controller + " → " + bundleID);
        permission = *promptAnswer_;
        automation_[key] = permission;
    }
    switch (permission) {
        case Permission::granted: return 0;
        case Permission::denied: return scriptError::notAuthorized;
        case Permission::notDetermined: return scriptError::wouldAsk;
    }
    return scriptError::wouldAsk;
}

json BrowserModel::managedPreference(const std::string& bundleID, const std::string& key) const {
    auto app = managed_.find(bundleID);
    if (app == managed_.end() || !app->second.is_object()) return nullptr;
    auto found = app->second.find(key);
    return found == app->second.end() ? json(nullptr) : *found;
}

bool BrowserModel::accessibilityTrusted(desktop::Pid caller) { return trusted(controllerOf(caller)); }

bool BrowserModel::trusted(const std::string& controller) const {
    auto found = trusted_.find(controller);
    return found != trusted_.end() ? found->second : trustDefault_;
}

std::vector<std::string> BrowserModel::trustedControllers() const {
    std::vector<std::string> controllers;
    for (const auto& [controller, flag] : trusted_) controllers.push_back(controller);
    return controllers;
}

}  // namespace tarnhollow::desktopsim
