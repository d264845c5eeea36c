// Reading a file whose name comes from outside (a scenario, a picture another
// program names, a file the user picked) safely: the name is opened once, the
// open descriptor is what is checked (a regular file within a size bound),
// and the bytes come from that same descriptor, so a file swapped after a
// look at its name cannot slip in. The open never waits: a pipe or a device
// is refused from its descriptor before anything is read, and a file that
// grows while it is read stops at the bound too. A reader of a folder other
// users can write to (the system's crash folder) also names the owner the
// file must have. Safe on any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnhollow::platform::system {

struct RegularFileRead {
    std::filesystem::path file;
    // The most bytes taken; a larger file is refused whole.
    std::uintmax_t maximumBytes = 0;
    // Whether a symbolic link as the last part of the name is followed;
    // when not, such a link is refused.
    bool followLinks = true;
    // When set, a file that belongs to any other user is refused.
    std::optional<uid_t> owner;
    // When set, a reason it gives from the open file's facts refuses the
    // file (`Kind::refused`, the reason as it is) before anything is read.
    std::function<std::optional<std::string>(const struct stat&)> refuse;
};

struct RegularFileFailure {
    enum class Kind { missing, notRegular, tooLarge, otherOwner, refused, unreadable };
    Kind kind = Kind::unreadable;
    // For people, without the file's name: "is not a regular file", "is
    // larger than 16 MB", "belongs to another user", or the system's reason.
    std::string reason;
};

std::expected<std::vector<std::uint8_t>, RegularFileFailure> readRegularFile(const RegularFileRead& read);
// The same read, its bytes as text.
std::expected<std::string, RegularFileFailure> readRegularText(const RegularFileRead& read);

// What a refusal says after the file's name in a line for people: "is
// missing", "can't be read (Permission denied)", "is larger than 1 MB".
std::string describeFailure(const RegularFileFailure& failure);

// "16 MB" for a whole number of megabytes, "64 KB" for one of kilobytes, else
// "N bytes".
std::string describeByteCount(std::uintmax_t bytes);

}  // namespace tarnhollow::platform::system
