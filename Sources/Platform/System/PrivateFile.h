// Small files that belong to this user alone: written whole or not at all
// (a temporary file beside the target, synced, then renamed over it, and the
// folder synced), mode 0600, in a folder of mode 0700.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnhollow::platform::system {

// Replaces `file` with `bytes` in a folder that already exists. A reader sees
// the old content or the new, never a part, and the new content is on disk
// before the name points at it. Returns the reason on failure, in which case
// the old file is untouched.
std::expected<void, std::string> replacePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// replacePrivateFile(), creating the folder (0700) when it is missing.
std::expected<void, std::string> writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

enum class ReadFailure { missing, unreadable };

// The whole content of a plain file; a symbolic link is not followed.
std::expected<std::string, ReadFailure> readWholeFile(const std::filesystem::path& file);

}  // namespace tarnhollow::platform::system
