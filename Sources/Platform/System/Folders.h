#pragma once
// Per-user folders (XDG), the Linux homes of the places the app keeps its
// files:
//   logs                → $XDG_STATE_HOME  (default ~/.local/state)
//   application support → $XDG_DATA_HOME   (default ~/.local/share)
//   user settings       → $XDG_CONFIG_HOME (default ~/.config)
//   temporary files     → $XDG_RUNTIME_DIR when it is a folder of this
//                         user's, else $XDG_CACHE_HOME (default ~/.cache),
//                         never a predictable name in a shared folder (the
//                         bundle's launcher takes the same folder).
// A variable that is empty or not an absolute path is ignored, as XDG says.
// Callers add the app's own folder name beneath.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tarnhollow::platform::system {

std::filesystem::path homeFolder();
std::filesystem::path logsRoot();
std::filesystem::path applicationSupportRoot();
std::filesystem::path configRoot();
std::filesystem::path temporaryRoot();

// Reads an environment variable; empty counts as unset.
std::optional<std::string> environmentValue(const char* name);

// Creates the missing folders on the way to `folder` and `folder` itself,
// each with mode 0700; folders that exist are left as they are. `folder` must
// end up a folder. Returns the reason on failure.
std::expected<void, std::string> makeFolders(const std::filesystem::path& folder);

// Why a file or folder is not this user's alone: it belongs to another user,
// or group or others can write to it (and so could have put anything in it).
// Nothing when it is private.
std::optional<std::string> whyNotPrivate(const struct stat& info);

// makeFolders(), then the folder must be this user's alone (whyNotPrivate).
// The mode of a folder that exists is never changed: one that others could
// write to is refused, not narrowed, since what is in it can't be trusted.
std::expected<void, std::string> ensurePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarnhollow::platform::system
