#include "DesktopSim/PrivacyStore.h"

#include <ctime>
#include <unistd.h>
#include <string_view>

#include <fmt/format.h>

#include "DesktopSim/DesktopLog.h"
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

// privacy.damaged-<UTC time>.json, then privacy.damaged-<UTC time>-2.json …
// for another set aside in the same second.
std::filesystem::path asideName(const std::filesystem::path& file, std::time_t now, int attempt) {
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    std::string name = file.stem().string() + ".damaged-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return file.parent_path() / (name + file.extension().string());
}

}  // namespace

PrivacyStore::PrivacyStore(std::filesystem::path file, std::function<std::time_t()> now)
    : file_(std::move(file)), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::time(nullptr); };
}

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
    if (!fault) {
        // Ours, but left open to others (by hand, or a copy): the answers are
        // no one else's to read.
        if (auto narrowed = system::makeOwnerOnly(file_); narrowed && *narrowed) {
            desktopLog("the privacy store " + file_.string() + " could be read by others; made it yours alone");
        }
        return std::nullopt;
    }
    // Kept for a person to look at, never over one kept before; the store
    // goes on with what was read.
    const std::time_t now = now_();
    auto aside = system::renameAside(file_, [&](int attempt) { return asideName(file_, now, attempt); });
    if (!aside) return *fault + " (and it couldn't be moved aside: " + aside.error() + ")";
    const std::size_t kept = model.storedPrivacy()["answers"].size();
    const std::string after = kept == 0 ? "every grant and denial it held is forgotten, and apps are asked again"
                                        : fmt::format("the {} answer{} that could be read {} kept", kept,
                                                      kept == 1 ? "" : "s", kept == 1 ? "is" : "are");
    const std::string said = *fault + "; moved aside as " + aside->string() + ": " + after;
    if (auto saved = save(model); !saved) return said + " (and what was read couldn't be saved: " + saved.error() + ")";
    return said;
}

std::expected<void, std::string> PrivacyStore::save(const DesktopModel& model) const {
    if (auto folder = system::ensurePrivateFolder(file_.parent_path()); !folder) return std::unexpected(folder.error());
    return system::replacePrivateFile(file_, model.storedPrivacy().dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace tarnhollow::desktopsim
