#pragma once
// What the simulated desktop says of itself (a privacy store moved aside, a
// file it refused, a client it dropped). Each line goes to its standard
// error as "tarnhollow-desktop: LINE", which the terminal or the app that
// started it shows, and, once the server names one, to the desktop's log
// file: "desktop.log" in its state folder beside the privacy store, so a
// desktop started from a menu, with no terminal, still says it. The file is
// this user's alone (0600, never through a link), each line starts with its
// UTC time, and past 1 MB it is renamed "desktop.log.1" (the one before
// dropped). Safe on any thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnhollow::desktopsim {

void desktopLog(const std::string& line);
// desktopLog() only the first time this exact text is seen (the last 5,000
// texts remembered): for what would repeat at every look.
void desktopLogOnce(const std::string& line);

// Where the lines also go from now on; none for standard error alone.
void setDesktopLogFile(std::optional<std::filesystem::path> file);
// The log file beside a privacy store.
std::filesystem::path desktopLogBeside(const std::filesystem::path& store);

// Hears every line instead of standard error and the file while it lives
// (tests).
class DesktopLogCapture {
public:
    explicit DesktopLogCapture(std::function<void(const std::string&)> sink);
    ~DesktopLogCapture();
    DesktopLogCapture(const DesktopLogCapture&) = delete;
    DesktopLogCapture& operator=(const DesktopLogCapture&) = delete;

private:
    std::function<void(const std::string&)> previous_;
};

}  // namespace tarnhollow::desktopsim
