// Whether this launch happened at the user's login: the launch is marked as
// the opening of the login item, or the user's latest local login was less
// than two minutes ago (the rule itself is the core's `LoginLaunch`). Asked
// once while the app starts; each answer writes one log line.
//
// The login time comes from the system's login records (utmp): records of
// user processes of this user on a local line — the console, a virtual
// terminal ("tty…"), a seat ("seat…") or a graphical display (":0") — and the
// latest of their times, in whole seconds. Terminal windows and remote logins
// ("pts/…") are not logins to the desktop and do not count. Main thread only:
// the records interface keeps one cursor for the whole process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhollow::app {

struct LoginLaunchProbe {
    // The answer for this process now, logged to the app's log.
    static bool isAtLogin(bool markedAsLoginItem);

    // The rule with its log line, for a given login time and moment (seconds
    // since 1970).
    static bool isAtLogin(bool markedAsLoginItem, std::optional<std::int64_t> sessionStart, double now,
                          const std::function<void(const std::string&)>& note);

    // The latest local login of `user` in the records file (the system's
    // when none is given); none when there is no such record.
    static std::optional<std::int64_t> sessionStart(const std::string& user,
                                                    const std::optional<std::filesystem::path>& records = {});

    // The line of a login to the desktop itself.
    static bool isLocalLine(std::string_view line);

    // This process's user name; empty when it has none.
    static std::string currentUser();
};

}  // namespace tarnhollow::app
