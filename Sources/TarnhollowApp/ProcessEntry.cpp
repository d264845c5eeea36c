/*
 * Answers questions about a start of the executable and about a quit request from plain values
 * alone. The functions share no state: the list of running apps and the watcher and writability
 * tests come in as arguments.
 */
#include "TarnhollowApp/ProcessEntry.h"

#include <algorithm>

#include "TarnhollowApp/PreferencesFile.h"
#include "TarnhollowEngine/Recovery/Recovery.h"
#include "TarnhollowUI/Panels/AboutPanel.h"

namespace tarnhollow::app {

std::vector<platform::desktop::Pid> ProcessEntry::otherCopies(
    const std::vector<platform::desktop::RunningApp>& running, const std::string& bundleID, platform::desktop::Pid self,
    const std::function<bool(platform::desktop::Pid)>& isWatcher) {
    std::vector<platform::desktop::Pid> others;
    for (const auto& app : running) {
        // These tests come first, so isWatcher is asked only about live processes with the same
        // bundle identifier, other than self.
        if (app.bundleID != bundleID || app.pid == self || app.terminated) continue;
        // A watcher is this executable started to watch a session: never a copy.
        if (isWatcher(app.pid)) continue;
        others.push_back(app.pid);
    }
    return others;
}

ProcessEntry::QuitSender ProcessEntry::quitSender(platform::desktop::Pid sender, platform::desktop::Pid self,
                                                  const std::vector<platform::desktop::RunningApp>& running) {
    // The defaults answered here mean no bundle identifier and not from another process.
    if (sender <= 0 || sender == self) return {};
    QuitSender quit{.fromAnotherProcess = true};
    for (const auto& app : running) {
        // A sender that is missing from the list or terminated still counts as another process,
        // just without a bundle identifier.
        if (app.pid == sender && !app.terminated) quit.bundleID = app.bundleID;
    }
    return quit;
}

bool ProcessEntry::isRefusedLocation(const std::string& bundlePath,
                                     const std::function<bool(const std::string&)>& writable) {
    // An executable that is not started from a bundle is not refused: "/Volumes/Disk/tarnhollow"
    // ends here, before `writable` is asked.
    if (!bundlePath.ends_with(".app")) return false;
    if (bundlePath.find("/AppTranslocation/") != std::string::npos) return true;
    return bundlePath.starts_with("/Volumes/") && !writable(bundlePath);
}

bool ProcessEntry::markedAsLoginItem(const std::vector<std::string>& arguments) {
    return std::ranges::find(arguments, std::string(AutostartLoginItem::launchMark)) != arguments.end();
}

std::expected<ProcessEntry::Arguments, std::string> ProcessEntry::readArguments(
    const std::vector<std::string>& arguments) {
    Arguments read;
    // Index 0 is the program path. The first word refused ends the reading, and the options read
    // before it are dropped with it.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--help" || word == "-h") {
            read.help = true;
        } else if (word == "--version") {
            read.version = true;
        } else if (word == "--scenario") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return std::unexpected("--scenario needs a file");
            }
            // The increment uses up the file's name, so the loop does not judge it as an option.
            // The word is taken whatever it looks like: "--scenario --help" names a file "--help".
            read.scenario = arguments[++i];
        } else if (word == AutostartLoginItem::launchMark) {
            continue;
        } else if (word == engine::Recovery::watchFlag) {
            return std::unexpected(
                "--recover-after takes the process id of a running copy of the app, then only --heartbeat and "
                "--relaunch BUNDLE-PATH");
        } else {
            return std::unexpected((word.starts_with('-') ? "unknown option " : "unexpected argument ") + word +
                                   " (tarnhollow --help lists the options)");
        }
    }
    return read;
}

std::string ProcessEntry::versionLine(const std::optional<std::string>& name,
                                      const std::optional<std::string>& shortVersion,
                                      const std::optional<std::string>& buildVersion) {
    return name.value_or("Tarnhollow") + " " + ui::versionText(shortVersion, buildVersion);
}

}  // namespace tarnhollow::app
