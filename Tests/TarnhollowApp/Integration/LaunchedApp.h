#pragma once
// The built `tarnhollow` executable started as a person starts it, in a home
// of its own (its XDG folders, runtime folder included, inside a temporary
// folder), with its standard output and error read back. Without
// TARNHOLLOW_DESKTOP it starts its own desktop, under the runtime folder.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Desktop/Sockets.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/UUID.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/PreferencesFile.h"
#include "TarnhollowCore/Domain/Reservation.h"

namespace tarnhollow::app::launched {

// The first line the app logs, and the line it logs a second after launching.
inline const std::string startLine = "──────── Tarnhollow ";
inline const std::string menuBarLine = "menu-bar icon: visible true, frame {{";

struct LaunchedApp {
    pid_t pid = -1;
    int output = -1;
    std::string seen;
    std::optional<int> status;  // the exit status once reaped

    LaunchedApp() = default;
    LaunchedApp(pid_t p, int fd) : pid(p), output(fd) {}
    LaunchedApp(LaunchedApp&& other) noexcept
        : pid(std::exchange(other.pid, -1)), output(std::exchange(other.output, -1)), seen(std::move(other.seen)),
          status(other.status) {}
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;
    // An app a failed test leaves running is killed with the processes it
    // started (its desktop would outlive it otherwise).
    ~LaunchedApp() {
        if (pid > 0 && !status) killWithoutCleanUp(SIGKILL);
        if (output >= 0) ::close(output);
    }

    // The processes the app started and still runs (its desktop among
    // them), from every thread of it.
    std::vector<pid_t> children() const {
        std::vector<pid_t> found;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::ifstream file(task.path() / "children");
            for (pid_t child = 0; file >> child;) found.push_back(child);
        }
        return found;
    }

    // Ends the app with `signal` (a crash, SIGKILL), which skips its own
    // clean-up, and then ends what it started as its clean-up would: its
    // desktop stops on SIGTERM and takes its apps with it.
    std::optional<int> killWithoutCleanUp(int signal, double seconds = 30) {
        const auto started = children();
        ::kill(pid, signal);
        const auto ended = exited(seconds);
        for (const pid_t child : started) ::kill(child, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (const pid_t child : started) {
            while (::kill(child, 0) == 0 && !zombie(child) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (::kill(child, 0) == 0 && !zombie(child)) ::kill(child, SIGKILL);
        }
        return ended;
    }
    static bool zombie(pid_t process) {
        std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto end = text.rfind(") ");
        return end == std::string::npos || end + 2 >= text.size() || text[end + 2] == 'Z';
    }

    // Reads what the app writes for up to `seconds`, or less once `until` holds.
    template <class Until>
    bool readUntil(Until until, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{output, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return until();
    }
    bool waitFor(const std::string& text, double seconds) {
        return readUntil([&] { return seen.find(text) != std::string::npos; }, seconds);
    }
    bool said(const std::string& text) const { return seen.find(text) != std::string::npos; }

    bool running() {
        if (status) return false;
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) != pid) return true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return false;
    }
    // The exit status, once the app has ended within `seconds`.
    std::optional<int> exited(double seconds) {
        readUntil([&] { return !running(); }, seconds);
        readUntil([] { return false; }, 0.1);  // what was still in the pipe
        return status;
    }
};

// The app's process id as the bundle's launcher names it once the app has
// started its desktop ("Tarnhollow runs from … as pid N." with the viewer,
// "… as pid N, without a viewer …" without), read within `seconds`.
inline std::optional<pid_t> pidTheLauncherNames(LaunchedApp& launcher, double seconds) {
    static const std::regex line("Tarnhollow runs from .* as pid ([0-9]+)[.,]");
    std::optional<pid_t> named;
    launcher.readUntil(
        [&] {
            std::smatch found;
            if (std::regex_search(launcher.seen, found, line)) named = std::stoi(found[1]);
            return named.has_value();
        },
        seconds);
    return named;
}

// A home of its own: HOME, the XDG folders and the runtime folder.
class AppHome {
public:
    const std::filesystem::path& path() const { return dir_.path(); }
    // The folder the app keeps its lock and control socket in: beside its preferences.
    std::filesystem::path instanceFolder() const { return path() / ".config" / "Tarnhollow"; }
    // The socket of the desktop the app with process `pid` started.
    std::filesystem::path desktopSocket(pid_t pid) const {
        return path() / ("desktop-" + std::to_string(pid)) / "desktop.sock";
    }
    // How many desktops the apps of this home started, in the runtime
    // folder or, without one, in the cache folder.
    int desktopsStarted() const {
        int count = 0;
        for (const auto& folder : {path(), path() / ".cache"}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                count += entry.path().filename().string().starts_with("desktop-");
            }
        }
        return count;
    }

    // Starts the app with `arguments` (after the program path) and extra
    // environment entries; `gate`, when given, is a descriptor the child
    // reads one byte from before it starts, so that several start at once.
    LaunchedApp start(const std::vector<std::string>& arguments = {},
                      const std::vector<std::pair<std::string, std::string>>& environment = {}, int gate = -1) const {
        return startFrom(tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/tarnhollow"), arguments, environment,
                         gate);
    }
    // The same with another program: an installed command, another copy of
    // the bundle, its launcher (without a display unless `environment`
    // names one). An entry of `environment` with an empty value is left
    // out, as from a person's environment that has no such variable.
    LaunchedApp startFrom(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
                          const std::vector<std::pair<std::string, std::string>>& environment = {},
                          int gate = -1) const {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
        const std::string app = program.string();
        std::vector<std::string> words{app};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::dup2(pipeFds[1], 2);
            const auto& home = path();
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            ::setenv("TARNHOLLOW_RECOVERY_DIR", (home / "Recovery").c_str(), 1);
            ::unsetenv("TARNHOLLOW_DESKTOP");
            ::unsetenv("TARNHOLLOW_LOG");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            // The session's keyring stays out of it: the keychain falls back to its file.
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            for (const auto& [name, value] : environment) {
                if (value.empty()) {
                    ::unsetenv(name.c_str());
                } else {
                    ::setenv(name.c_str(), value.c_str(), 1);
                }
            }
            if (gate >= 0) {
                char byte = 0;
                (void)::read(gate, &byte, 1);
            }
            ::execv(app.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        return LaunchedApp(pid, pipeFds[0]);
    }

private:
    tarnhollow::testing::TempDir dir_;
};

// A reservation of `app` that began this minute, for `minutes` (held to
// `pages` of a browser), the only one in the home's preferences: the app
// starts its session by itself at launch. With `tourSeen`, the first
// launch's tour is over.
inline void reserveNow(const AppHome& home, core::ReservedApp app, std::vector<core::SavedPage> pages = {},
                       std::int64_t minutes = 30, bool tourSeen = false) {
    using namespace platform::foundation;
    const auto now = Calendar::current().components(Date::now());
    core::Reservation reservation;
    reservation.id = UUID::random();
    reservation.app = std::move(app);
    reservation.pages = std::move(pages);
    reservation.day = core::CalendarDay{now.year, now.month, now.day};
    reservation.firstDay = reservation.day;
    reservation.start = now.hour * 60 + now.minute;
    reservation.length = minutes;
    core::Preferences preferences;
    preferences.reservations = {reservation};
    preferences.tourSeen = tourSeen;
    PreferencesFile(home.path() / ".config" / "Tarnhollow" / "preferences.json").save(preferences);
}

// The process serving the desktop socket, from the kernel.
inline pid_t desktopServer(const std::filesystem::path& socket) {
    auto connected = platform::desktop::connectToDesktop(socket.string());
    if (!connected) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = ::getsockopt(*connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(*connected);
    return known ? peer.pid : -1;
}

// When the log line holding `text` was written, from its time stamp
// ("2026-12-31T23:59:59.324Z  text", or with an offset such as "+14:00"), in
// seconds since 1970: lines on either side of a midnight compare as they follow.
inline std::optional<double> loggedAt(const std::string& log, const std::string& text) {
    const auto found = log.find(text);
    if (found == std::string::npos) return std::nullopt;
    const auto lineStart = log.rfind('\n', found);
    const std::string line = log.substr(lineStart == std::string::npos ? 0 : lineStart + 1, found);
    const auto t = line.find('T');
    if (t == std::string::npos || t < 10 || line.size() < t + 14) return std::nullopt;
    std::tm parts{};
    parts.tm_year = std::atoi(line.substr(t - 10, 4).c_str()) - 1900;
    parts.tm_mon = std::atoi(line.substr(t - 5, 2).c_str()) - 1;
    parts.tm_mday = std::atoi(line.substr(t - 2, 2).c_str());
    parts.tm_hour = std::atoi(line.substr(t + 1, 2).c_str());
    parts.tm_min = std::atoi(line.substr(t + 4, 2).c_str());
    const double seconds = std::atof(line.substr(t + 7, 6).c_str());
    double offset = 0;
    if (const char sign = line[t + 13]; sign == '+' || sign == '-') {
        if (line.size() < t + 19) return std::nullopt;
        offset = (std::atoi(line.substr(t + 14, 2).c_str()) * 3600 + std::atoi(line.substr(t + 17, 2).c_str()) * 60) *
                 (sign == '-' ? -1 : 1);
    } else if (sign != 'Z') {
        return std::nullopt;
    }
    return static_cast<double>(::timegm(&parts)) + seconds - offset;
}

}  // namespace tarnhollow::app::launched
