#include "DesktopSim/ProcessIdentity.h"

#include <string_view>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/ProcessFacts.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace {

// An information file is small; anything larger is no bundle's.
constexpr std::uintmax_t maximumInformation = 1u << 20;

std::optional<std::string> textField(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace

std::optional<nlohmann::json> bundleInformation(const std::filesystem::path& bundle) {
    auto bytes = platform::system::readRegularFile({.file = bundle / "Info.json", .maximumBytes = maximumInformation});
    if (!bytes) return std::nullopt;
    auto info = platform::foundation::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!info || !info->is_object()) return std::nullopt;
    return std::move(*info);
}

std::optional<BundleIdentity> bundleOfExecutable(const std::filesystem::path& executable) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return std::nullopt;
    const std::filesystem::path bundle = executable.parent_path().parent_path();
    if (bundle.empty() || bundle == executable.parent_path()) return std::nullopt;
    auto info = bundleInformation(bundle);
    if (!info) return std::nullopt;
    auto identifier = textField(*info, "CFBundleIdentifier");
    if (!identifier) return std::nullopt;
    if (auto named = textField(*info, "CFBundleExecutable"); named && executable.filename() != *named) {
        return std::nullopt;
    }
    return BundleIdentity{.identifier = *identifier, .bundle = bundle};
}

std::optional<BundleIdentity> bundleOfProcess(platform::desktop::Pid pid) {
    auto executable = platform::system::processExecutable(pid);
    // A file replaced while it runs is read as "PATH (deleted)": what runs is
    // no longer what the bundle holds.
    if (!executable || executable->ends_with(" (deleted)")) return std::nullopt;
    return bundleOfExecutable(*executable);
}

std::optional<ExecutableFile> executableOfProcess(platform::desktop::Pid pid) {
    if (pid <= 0) return std::nullopt;
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &info) != 0) return std::nullopt;
    return ExecutableFile{.device = info.st_dev, .inode = info.st_ino};
}

}  // namespace tarnhollow::desktopsim
