/*
 * Finds the user's base folders from the environment and creates or checks folders beneath them.
 * The root functions only compute paths, through xdgOr and homeFolder, and create nothing.
 * makeFolders does the creating, and ensurePrivateFolder adds the ownership and mode check of
 * whyNotPrivate.
 */
#include "Platform/System/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnhollow::platform::system {

namespace fs = std::filesystem;

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

namespace {
fs::path xdgOr(const char* variable, const fs::path& fallback) {
    auto value = environmentValue(variable);
    if (value && fs::path(*value).is_absolute()) return fs::path(*value);
    return homeFolder() / fallback;
}
}  // namespace

fs::path homeFolder() {
    if (auto home = environmentValue("HOME")) return fs::path(*home);
    // Without HOME the account's passwd entry decides, and "/" is the last resort, so the result
    // is never empty.
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/");
}

fs::path logsRoot() { return xdgOr("XDG_STATE_HOME", ".local/state"); }
fs::path applicationSupportRoot() { return xdgOr("XDG_DATA_HOME", ".local/share"); }
fs::path configRoot() { return xdgOr("XDG_CONFIG_HOME", ".config"); }

fs::path temporaryRoot() {
    auto runtime = environmentValue("XDG_RUNTIME_DIR");
    if (runtime && fs::path(*runtime).is_absolute()) {
        struct stat info {};
        // stat follows a symbolic link, so the owner and type tested are those of the folder it
        // leads to.
        if (::stat(runtime->c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
            return fs::path(*runtime);
        }
    }
    return xdgOr("XDG_CACHE_HOME", ".cache");
}

std::expected<void, std::string> makeFolders(const fs::path& folder) {
    if (folder.empty()) return std::unexpected("empty folder path");
    fs::path built;
    for (const auto& part : folder) {
        built /= part;
        // For /a/b this tries "/", "/a" and "/a/b" in turn. EEXIST passes for a plain file too,
        // which is why the finished path is checked with stat after the loop.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            return std::unexpected(built.string() + ": " + std::strerror(errno));
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::unexpected(folder.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(folder.string() + ": not a folder");
    return {};
}

std::optional<std::string> whyNotPrivate(const struct stat& info) {
    if (info.st_uid != ::geteuid()) return "it belongs to another user";
    // Only write bits count: 0755 passes although others can read, 0775 is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "group or others can write to it";
    return std::nullopt;
}

std::expected<void, std::string> ensurePrivateFolder(const fs::path& folder) {
    if (auto made = makeFolders(folder); !made) return made;
    struct stat info {};
    // makeFolders accepts an existing folder whoever owns it and whatever its mode, so the facts
    // are read here before judging.
    if (::stat(folder.c_str(), &info) != 0) return std::unexpected(folder.string() + ": " + std::strerror(errno));
    if (auto reason = whyNotPrivate(info)) return std::unexpected(folder.string() + ": " + *reason);
    return {};
}

}  // namespace tarnhollow::platform::system
