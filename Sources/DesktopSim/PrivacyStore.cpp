#include "DesktopSim/PrivacyStore.h"

#include <ctime>
#include <unistd.h>
#include <string_view>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace {

namespace system = platform::system;

// Far more than any person's answers.
constexpr std::uintmax_t maximumStore = 4u << 20;

std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    return file.parent_path() / (file.stem().string() + ".damaged-" + stamp + file.extension().string());
}

}  // namespace

std::filesystem::path defaultPrivacyStore() { return system::logsRoot() / "tarnhollow-desktop" / "privacy.json"; }

std::optional<std::string> PrivacyStore::load(DesktopModel& model) {
    if (auto folder = system::ensurePrivateFolder(file_.parent_path()); !folder) {
        return "the privacy store's folder can't be used: " + folder.error();
    }
    // A file another user put in the user's folder holds no answers of theirs.
    auto bytes = system::readRegularFile(
        {.file = file_, .maximumBytes = maximumStore, .followLinks = false, .owner = ::geteuid()});
    if (!bytes && bytes.error().kind == system::RegularFileFailure::Kind::missing) return std::nullopt;
    std::optional<std::string> fault;
    if (!bytes) {
        fault = "the privacy store " + bytes.error().reason;
    } else {
        auto parsed = platform::foundation::json::parse(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        fault = parsed ? model.restorePrivacy(*parsed) : std::optional<std::string>("the privacy store is not JSON");
    }
    if (!fault) return std::nullopt;
    // Kept for a person to look at; the store goes on with what was read.
    std::error_code error;
    std::filesystem::rename(file_, asideName(file_), error);
    if (error) return *fault + " (and it couldn't be moved aside: " + error.message() + ")";
    if (auto saved = save(model); !saved) return *fault + " (and what was read couldn't be saved: " + saved.error() + ")";
    return *fault + "; moved aside";
}

std::expected<void, std::string> PrivacyStore::save(const DesktopModel& model) const {
    if (auto folder = system::ensurePrivateFolder(file_.parent_path()); !folder) return std::unexpected(folder.error());
    return system::replacePrivateFile(file_, model.storedPrivacy().dump(1) + "\n");
}

}  // namespace tarnhollow::desktopsim
