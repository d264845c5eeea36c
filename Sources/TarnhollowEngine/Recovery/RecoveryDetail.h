#pragma once
// Helpers shared by the recovery files (store, putting back, watcher, launch
// recovery). Not for use outside recovery.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "TarnhollowEngine/Recovery/Recovery.h"

namespace tarnhollow::engine::Recovery::detail {

// A decimal Int32: an optional sign, then digits only, within range.
std::optional<std::int32_t> parsePid(std::string_view text);

// Why a file or folder is not this user's alone: owned by another user, or
// writable by group or others. Nothing when it is private.
std::optional<std::string> whyNotPrivate(const struct stat& info);

// Creates the folder and its missing parents with mode 0700; the folder must
// then be this user's alone. Never loosens or narrows an existing folder.
std::expected<void, std::string> makeFolder(const std::string& folder);

// kill(pid, 0) succeeds or fails only for want of permission.
bool isAlive(std::int32_t pid);

}  // namespace tarnhollow::engine::Recovery::detail
