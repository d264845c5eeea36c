#pragma once
// A display's desktop picture, as a scenario names it: a PNG or JPEG file.
// The desktop hands the file's path to apps that ask (they open it
// themselves), so it takes only what any of them could safely read: a
// regular file (not a device, pipe or folder), no larger than
// `maximumBytes`, whose header says PNG or JPEG of a size within the
// decoder's limits. The name may stand for another file by the time it is
// drawn, so every reader (the compositor here, the apps) reads it again the
// same way, through one checked descriptor.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tarnhollow::desktopsim {

struct DisplayPicture {
    static constexpr std::uintmax_t maximumBytes = 64ull * 1024 * 1024;

    // The file's absolute, normalised path (a relative one is taken from
    // `base`, the scenario's folder), or why it is refused.
    static std::expected<std::filesystem::path, std::string> check(const std::filesystem::path& file,
                                                                   const std::filesystem::path& base = {});
};

}  // namespace tarnhollow::desktopsim
