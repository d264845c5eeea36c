#include "TarnhollowApp/URLOpener.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <unistd.h>

#include "Platform/Dispatch/Queue.h"
#include "Platform/System/Spawn.h"

namespace tarnhollow::app {

std::filesystem::path xdgOpen() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Only absolute folders: a relative one would follow the working folder.
        if (folder.empty() || folder.front() != '/') continue;
        auto candidate = std::filesystem::path(folder) / "xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "/usr/bin/xdg-open";
}

bool openWith(const std::filesystem::path& program, const std::string& address) {
    // An address is one argument; one that reads as an option is no address.
    if (address.empty() || address.front() == '-') return false;
    platform::system::SpawnOptions spawn;
    spawn.path = program.string();
    spawn.arguments = {address};
    spawn.output = platform::system::Stdio::null;
    spawn.error = platform::system::Stdio::null;
    auto child = platform::system::spawnProcess(spawn);
    if (!child) return false;
    const auto pid = child->pid;
    // Reaped off the calling thread: a browser or mail program may take its
    // time, or stay open with what it was given.
    platform::dispatch::globalPool().async([pid] { (void)platform::system::waitForExit(pid); });
    return true;
}

bool openInBrowser(const std::string& address) { return openWith(xdgOpen(), address); }

}  // namespace tarnhollow::app
