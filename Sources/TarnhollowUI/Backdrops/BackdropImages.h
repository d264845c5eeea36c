// The user's own backdrop picture is drawn from a copy the app keeps in its
// picture folder, so that moving or deleting the chosen file changes nothing.
// These are the file operations behind that: copy a chosen file in under a
// fresh name ("backdrop-" + 8 hexadecimal digits + the lower-cased extension)
// and make sure it is a picture the app can read, and later delete every
// older copy but the one in use. Only files named "backdrop-…" are ever
// touched. The folder is this user's alone (0700) and each copy is 0600; a
// picture is accepted only when it decodes within the decoder's size limits.
//
// Blocking file work: callers run both off the main thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tarnhollow::ui {

struct BackdropImages {
    struct Failure {
        std::string message;  // shown or logged unchanged
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // The stored copy's path, or why there is none. Creates the folder (and
    // its parents) when missing; a copy that is not a readable picture is
    // deleted again.
    static std::expected<std::string, Failure> importCopy(const std::filesystem::path& source,
                                                          const std::filesystem::path& folder);
    // Deletes every "backdrop-" file of the folder but the one named like
    // `path`'s last component. Never fails: what cannot be listed or deleted
    // is left.
    static void keepOnly(const std::string& path, const std::filesystem::path& folder);
    // Whether the file is a complete picture the app can decode.
    static bool decodes(const std::filesystem::path& file);
};

}  // namespace tarnhollow::ui
