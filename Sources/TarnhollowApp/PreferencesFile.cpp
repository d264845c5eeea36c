#include "TarnhollowApp/PreferencesFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/Folders.h"
#include "Platform/System/PrivateFile.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

using platform::system::writePrivateFile;

namespace {

LogLine orAppLog(LogLine note) {
    if (note) return note;
    return [](const std::string& line) { engine::log(line); };
}

// An entry is a few lines; it is read each time the settings are drawn.
constexpr std::uintmax_t largestAutostartEntry = 64u << 10;

}  // namespace

// ---- Preferences ------------------------------------------------------------------------

PreferencesFile::PreferencesFile(std::filesystem::path file, LogLine note, std::function<std::time_t()> now)
    : file_(std::move(file)), note_(orAppLog(std::move(note))), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::time(nullptr); };
}

std::filesystem::path PreferencesFile::defaultPath() {
    return platform::system::configRoot() / engine::AppFolder::name() / "preferences.json";
}

core::Preferences PreferencesFile::load() {
    using Failure = platform::system::RegularFileFailure;
    auto bytes = platform::system::readRegularFile(
        {.file = file_, .maximumBytes = maximumPreferencesBytes, .followLinks = false});
    if (!bytes) {
        if (bytes.error().kind == Failure::Kind::missing) return {};
        keepAside("it " + platform::system::describeFailure(bytes.error()));
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The record's own lines say "preferences: " already.
    auto record = core::Preferences::read(text, note_);
    if (!record) {
        keepAside("it can't be decoded (" + record.error().message + ")");
        return {};
    }
    return std::move(*record);
}

void PreferencesFile::keepAside(const std::string& why) {
    std::time_t now = now_();
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = file_.string() + ".unreadable-" + stamp;
    // Never replace an earlier kept file: each one may be all that is left of
    // someone's settings.
    auto aside = platform::system::renameAside(
        file_, [&](int attempt) { return attempt == 1 ? base : fmt::format("{}-{}", base, attempt); });
    if (!aside) {
        note_(
            fmt::format("preferences: {} is unusable because {}; starting from the defaults, and it couldn't "
                        "be kept aside: {}",
                        file_.string(), why, aside.error()));
        return;
    }
    note_(fmt::format("preferences: {} is unusable because {}; kept it as {} and started from the defaults",
                      file_.string(), why, aside->string()));
}

bool PreferencesFile::save(const core::Preferences& preferences) {
    auto encoded = preferences.encode();
    if (!encoded) {
        note_("preferences: not saved: " + encoded.error().message);
        return false;
    }
    // A text that is not valid UTF-8 (a picture's path, a typed intent) is
    // written with its bad bytes replaced: the rest of the record is saved
    // rather than the whole of it lost.
    if (auto written = writePrivateFile(file_, platform::foundation::json::dump(*encoded)); !written) {
        note_("preferences: not saved: " + written.error());
        return false;
    }
    return true;
}

// ---- Login item -------------------------------------------------------------------------

AutostartLoginItem::AutostartLoginItem(std::filesystem::path executable, std::filesystem::path entry, LogLine note)
    : executable_(std::move(executable)), entry_(std::move(entry)), note_(orAppLog(std::move(note))) {}

std::filesystem::path AutostartLoginItem::defaultEntry() {
    return platform::system::configRoot() / "autostart" / "io.velmorra.tarnhollow.desktop";
}

std::optional<std::string> AutostartLoginItem::execValue(const std::filesystem::path& executable) {
    const std::string& path = executable.native();
    if (path.empty() || path.front() != '/') return std::nullopt;
    // Inside the quotes, ", `, $ and \ take a backslash, and % (a field code
    // to the launcher) is doubled; the value as a whole is then a string
    // whose own escape is the backslash, so every backslash doubles again.
    std::string quoted = "\"";
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;
            default: quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> AutostartLoginItem::entryText(const std::filesystem::path& executable) {
    auto exec = execValue(executable);
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarnhollow\n"
           "Exec=" +
           *exec + " " + launchMark +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartLoginItem::isEnabled() const {
    namespace sys = platform::system;
    auto text = sys::readRegularText({.file = entry_, .maximumBytes = largestAutostartEntry, .followLinks = false});
    if (!text) {
        // Said once while the same reason holds, not at every drawing.
        std::string why = text.error().kind == sys::RegularFileFailure::Kind::missing
                              ? std::string()
                              : sys::describeFailure(text.error());
        if (!why.empty() && why != refusal_) {
            note_(fmt::format("open at login: {} {}; taken as off", entry_.string(), why));
        }
        refusal_ = std::move(why);
        return false;
    }
    refusal_.clear();
    // A user or desktop that switched the entry off marks it hidden.
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
        start = end + 1;
    }
    return true;
}

bool AutostartLoginItem::setEnabled(bool enabled) {
    if (enabled) {
        auto text = entryText(executable_);
        if (!text) {
            note_("open at login: the app's path can't be written in an autostart entry: " + executable_.string());
        } else if (auto written = writePrivateFile(entry_, *text); !written) {
            note_("open at login: " + written.error());
        }
    } else if (::unlink(entry_.c_str()) != 0 && errno != ENOENT) {
        note_(fmt::format("open at login: {}: {}", entry_.string(), std::strerror(errno)));
    }
    return isEnabled();
}

}  // namespace tarnhollow::app
