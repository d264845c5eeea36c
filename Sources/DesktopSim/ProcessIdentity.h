#pragma once
// Who a process is, from the kernel rather than from what it says: the app
// bundle its executable lies in, and the executable file itself.
//
// A process belongs to a bundle when its executable's folder lies in the
// bundle's folder (`Tarnhollow.app/bin/tarnhollow`: the folder holding the
// executable's folder) and that folder's "Info.json" names a bundle
// identifier: the app, its watcher (the same executable) and a copy opened
// again all have that identity, and nothing a process sends can change it.
// Where the information names the bundle's executable (CFBundleExecutable),
// only that file carries the identity, so a tool shipped beside the app (the
// desktop's own, say) is not taken for it.
//
// The executable file is told by device and inode of /proc/PID/exe, which
// names the file the process runs even after its path was replaced.

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::desktopsim {

struct BundleIdentity {
    std::string identifier;          // CFBundleIdentifier
    std::filesystem::path bundle;    // the bundle's folder
    bool operator==(const BundleIdentity&) const = default;
};

struct ExecutableFile {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ExecutableFile&) const = default;
};

// A bundle folder's information file ("Info.json") as an object, read through
// one open of a regular file of at most 1 MB; none for anything else (missing,
// a pipe, a device, larger, not a JSON object).
std::optional<nlohmann::json> bundleInformation(const std::filesystem::path& bundle);

// The bundle an executable at this path belongs to; none for a file outside
// any bundle, or a bundle whose information names no identifier.
std::optional<BundleIdentity> bundleOfExecutable(const std::filesystem::path& executable);
// The same for a running process; none when its executable can't be read
// (it ended, or belongs to another user) or was deleted.
std::optional<BundleIdentity> bundleOfProcess(platform::desktop::Pid pid);
// The file a process runs; none when it can't be read.
std::optional<ExecutableFile> executableOfProcess(platform::desktop::Pid pid);

}  // namespace tarnhollow::desktopsim
