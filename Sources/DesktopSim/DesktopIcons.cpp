// The model's part of the apps' icons: the picture each running app set for
// itself, and where the icon of an app is found.
#include "DesktopSim/DesktopModel.h"

namespace tarnhollow::desktopsim {

using desktop::Pid;

bool DesktopModel::setAppIcon(Pid pid, std::optional<std::vector<std::uint8_t>> png) {
    auto* record = live(pid);
    if (record == nullptr) return false;
    std::shared_ptr<const SetIcon> icon;
    if (png) {
        auto read = SetIcon::read(std::move(*png));
        if (!read) return false;
        icon = std::make_shared<const SetIcon>(std::move(*read));
    }
    if (!icon && !record->icon) return true;
    record->icon = std::move(icon);
    ++iconGeneration_;
    return true;
}

IconSource DesktopModel::iconOf(Pid pid) const {
    const auto* record = live(pid);
    if (record == nullptr) return {};
    return IconSource{.set = record->icon,
                      .bundlePath = record->app.bundlePath,
                      .name = record->app.name.value_or(record->app.bundleID.value_or(""))};
}

IconSource DesktopModel::iconOf(const std::string& controller) const {
    // A running copy shows the icon it set; the first one that set any.
    IconSource found;
    for (Pid pid : processesOf(controller)) {
        IconSource running = iconOf(pid);
        if (running.set) return running;
        if (!found.bundlePath) found = std::move(running);
    }
    if (!found.bundlePath) {
        if (auto app = installed(controller); app && !app->bundlePath.empty()) found.bundlePath = app->bundlePath;
    }
    found.name = appName(controller);
    return found;
}

}  // namespace tarnhollow::desktopsim
