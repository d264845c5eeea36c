// Shows a saved file to the person the way Linux file managers are asked
// to: the session bus's org.freedesktop.FileManager1 ShowItems with the
// file's address (its folder opened, the file selected); when no file
// manager answers there, its folder is opened in the person's programs;
// when neither is there, the log says where the file is. Blocks on the bus
// for up to a few seconds: call it off the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnhollow::app {

struct FileManagerReveal {
    // The session bus's address; none when the session has no bus.
    std::optional<std::string> busAddress;
    // Opens a folder in the person's programs; true when one started.
    std::function<bool(const std::string& folder)> openFolder;
    std::function<void(const std::string& line)> log;

    // The session's bus, xdg-open and the app's log.
    static FileManagerReveal live();

    // How the file was shown.
    enum class Shown { selected, folderOpened, nowhere };
    Shown show(const std::filesystem::path& file) const;
};

// A folder as the person reads it: under their home written from "~".
std::string placeOf(const std::filesystem::path& folder, const std::optional<std::string>& home);

}  // namespace tarnhollow::app
