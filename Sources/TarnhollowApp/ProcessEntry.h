// The rules the executable's entry applies before the application exists:
// which running copies of the app count as another copy (never this process,
// a terminated one or a recovery watcher), whether the app's location is
// refused (a read-only mounted volume or a randomized read-only copy of a
// download), and whether this launch carries the login item's mark.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::app {

struct ProcessEntry {
    static std::vector<platform::desktop::Pid> otherCopies(
        const std::vector<platform::desktop::RunningApp>& running, const std::string& bundleID,
        platform::desktop::Pid self, const std::function<bool(platform::desktop::Pid)>& isWatcher);
    // `writable` is asked only for a bundle under "/Volumes/".
    static bool isRefusedLocation(const std::string& bundlePath,
                                  const std::function<bool(const std::string&)>& writable);
    static bool markedAsLoginItem(const std::vector<std::string>& arguments);

    static constexpr const char* refusalTitle = "Move Tarnhollow to Applications";
    static constexpr const char* refusalText =
        "Drag Tarnhollow into your Applications folder, then open it from there. It can\u2019t run from the disk "
        "image or a download folder.";
};

}  // namespace tarnhollow::app
