// Small files that belong to this user alone: written whole or not at all
// (a temporary file beside the target, synced, then renamed over it, and the
// folder synced), mode 0600, in a folder of mode 0700. A file that matters
// only until the machine restarts may skip the syncs (`Durability`).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tarnhollow::platform::system {

// How far a replacement must have gone when it returns.
enum class Durability {
    // On disk: the new content survives a crash of the system.
    synced,
    // Seen whole by every reader from the return on, but a crash of the
    // system may leave the old content, or an empty file. For a file no
    // later boot has a use for, this saves waiting for the disk, which on a
    // busy machine can take a second: nothing is synced, and an existing
    // file is replaced by exchanging names, which (unlike a rename over it)
    // does not have ext4 write the new content out first.
    thisBoot,
};

// Replaces `file` with `bytes` in a folder that already exists. A reader sees
// the old content or the new, never a part, and with `Durability::synced`
// the new content is on disk before the name points at it. Returns the
// reason on failure, in which case the old file is untouched.
std::expected<void, std::string> replacePrivateFile(const std::filesystem::path& file, std::string_view bytes,
                                                    Durability durability = Durability::synced);

// replacePrivateFile(), creating the folder (0700) when it is missing.
std::expected<void, std::string> writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// Renames `file` to the first of `name(1)`, `name(2)` … `name(100)` that no
// file has, never replacing one (RENAME_NOREPLACE): a file set aside may be
// all that is left of someone's settings or grants. Answers the name it
// took, or the system's reason.
std::expected<std::filesystem::path, std::string> renameAside(
    const std::filesystem::path& file, const std::function<std::filesystem::path(int attempt)>& name);

// Takes group and other permissions off a plain file of this user's (not
// through a link). Answers whether it had any, or the system's reason.
std::expected<bool, std::string> makeOwnerOnly(const std::filesystem::path& file);

}  // namespace tarnhollow::platform::system
