#pragma once
// Per-user folders (XDG), the Linux homes of the places the app keeps its
// files:
//   logs                → $XDG_STATE_HOME  (default ~/.local/state)
//   application support → $XDG_DATA_HOME   (default ~/.local/share)
//   user settings       → $XDG_CONFIG_HOME (default ~/.config)
//   temporary files     → $XDG_RUNTIME_DIR (else ~/.cache), never a
//                         predictable name in a shared folder.
// A variable that is empty or not an absolute path is ignored, as XDG says.
// Callers add the app's own folder name beneath.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnhollow::platform::system {

std::filesystem::path homeFolder();
std::filesystem::path logsRoot();
std::filesystem::path applicationSupportRoot();
std::filesystem::path configRoot();
std::filesystem::path temporaryRoot();

// Reads an environment variable; empty counts as unset.
std::optional<std::string> environmentValue(const char* name);

// Creates `folder` (and missing parents) with mode 0700. An existing folder
// must belong to the current user; one that group or others may write to is
// narrowed to 0700. Returns the reason on failure.
std::expected<void, std::string> ensurePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarnhollow::platform::system
