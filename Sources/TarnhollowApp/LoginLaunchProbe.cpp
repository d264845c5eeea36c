#include "TarnhollowApp/LoginLaunchProbe.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <unistd.h>
#include <utmpx.h>
#include <vector>

#include <fmt/format.h>

#include "TarnhollowCore/Domain/LoginLaunch.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace {

// A fixed-size field up to its first zero byte.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return {field, ::strnlen(field, N)};
}

}  // namespace

bool LoginLaunchProbe::isLocalLine(std::string_view line) {
    return line == "console" || line.starts_with("tty") || line.starts_with("seat") || line.starts_with(":");
}

std::string LoginLaunchProbe::currentUser() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

std::optional<std::int64_t> LoginLaunchProbe::sessionStart(const std::string& user,
                                                           const std::optional<std::filesystem::path>& records) {
    if (user.empty()) return std::nullopt;
    if (records && ::utmpxname(records->c_str()) != 0) return std::nullopt;
    std::optional<std::int64_t> latest;
    ::setutxent();
    while (const struct utmpx* record = ::getutxent()) {
        if (record->ut_type != USER_PROCESS) continue;
        if (fieldText(record->ut_user) != user || !isLocalLine(fieldText(record->ut_line))) continue;
        auto seconds = static_cast<std::int64_t>(record->ut_tv.tv_sec);
        if (!latest || seconds > *latest) latest = seconds;
    }
    ::endutxent();
    if (records) (void)::utmpxname(_PATH_UTMPX);
    return latest;
}

bool LoginLaunchProbe::isAtLogin(bool markedAsLoginItem, std::optional<std::int64_t> sessionStart, double now,
                                 const std::function<void(const std::string&)>& note) {
    std::optional<double> age;
    if (sessionStart) age = now - static_cast<double>(*sessionStart);
    bool answer = core::LoginLaunch::isAtLogin(markedAsLoginItem, age);
    std::string when = age ? fmt::format("{} s", static_cast<long long>(std::trunc(*age))) : "at an unknown time";
    note(fmt::format("launch: marked as the login item {}, logged in {} ago: {}", markedAsLoginItem, when,
                     answer ? "a launch at login, the window stays closed" : "the window opens"));
    return answer;
}

bool LoginLaunchProbe::isAtLogin(bool markedAsLoginItem) {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return isAtLogin(markedAsLoginItem, sessionStart(currentUser()),
                     static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9,
                     [](const std::string& line) { engine::log(line); });
}

}  // namespace tarnhollow::app
