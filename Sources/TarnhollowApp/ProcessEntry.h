// The rules the executable's entry applies before the application exists:
// which running copies of the app count as another copy (never this process,
// a terminated one or a recovery watcher), whether the app's location is
// refused (a read-only mounted volume or a randomized read-only copy of a
// download), whether this launch carries the login item's mark, and who
// asked to quit when a signal asks; and the options of a start from the
// command line.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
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
    // The options of a start from the command line (program path first):
    // "--scenario FILE" starts the app's own desktop from FILE, "--help"
    // asks for `usage`, "--version" for `versionLine`, and the login item's
    // mark is let through. Any other
    // word is refused, naming it. The watcher's options are read before
    // (Recovery::WatchRequest); here "--recover-after" means they were not
    // complete, and is refused with what they take.
    struct Arguments {
        std::optional<std::filesystem::path> scenario;
        bool help = false;
        bool version = false;
        bool operator==(const Arguments&) const = default;
    };
    static std::expected<Arguments, std::string> readArguments(const std::vector<std::string>& arguments);
    static constexpr const char* usage =
        "usage: tarnhollow [--scenario FILE]\n"
        "  Starts Tarnhollow on a simulated desktop of its own: the starter desktop, or the\n"
        "  one FILE describes. With TARNHOLLOW_DESKTOP set it uses that desktop instead.\n"
        "  --scenario FILE            the desktop to start (its apps, windows and displays)\n"
        "  --launched-at-login        the mark of a start by the login item\n"
        "  --version                  the app's name and version\n"
        "  --help                     this text\n"
        "The recovery watcher, which the app starts for itself:\n"
        "  tarnhollow --recover-after PID [--heartbeat] [--relaunch BUNDLE-PATH]\n";
    // What --version prints, from the bundle's information: its name and
    // version as About shows it ("Tarnhollow 1.2.3 (456)").
    static std::string versionLine(const std::optional<std::string>& name,
                                   const std::optional<std::string>& shortVersion,
                                   const std::optional<std::string>& buildVersion);
    // Who a termination signal comes from, for the quit policy: nobody when
    // the kernel sent it (a terminal's interrupt key) or this process did;
    // otherwise another process, named by its bundle identifier when it is a
    // running app.
    struct QuitSender {
        std::optional<std::string> bundleID;
        bool fromAnotherProcess = false;
        bool operator==(const QuitSender&) const = default;
    };
    static QuitSender quitSender(platform::desktop::Pid sender, platform::desktop::Pid self,
                                 const std::vector<platform::desktop::RunningApp>& running);

    static constexpr const char* refusalTitle = "Move Tarnhollow to Applications";
    static constexpr const char* refusalText =
        "Drag Tarnhollow into your Applications folder, then open it from there. It can\u2019t run from the disk "
        "image or a download folder.";
};

}  // namespace tarnhollow::app
