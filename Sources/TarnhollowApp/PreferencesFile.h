// The user's settings record kept as one JSON file in the user's config
// folder (<config root>/<app folder>/preferences.json), and the app's entry
// in the desktop's autostart folder that opens it at login.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "TarnhollowCore/Services/Services.h"

namespace tarnhollow::app {

// Hears one log line.
using LogLine = std::function<void(const std::string&)>;

class PreferencesFile final : public core::PreferencesStore {
public:
    // `now` dates a file set aside; `note` hears the log lines (the app's
    // log when not given).
    explicit PreferencesFile(std::filesystem::path file, LogLine note = {}, std::function<std::time_t()> now = {});

    // <config root>/<app folder>/preferences.json.
    static std::filesystem::path defaultPath();

    // The largest file read: a person's settings take a few kilobytes.
    static constexpr std::uintmax_t maximumPreferencesBytes = 4u << 20;

    // The saved record, read through one open of a regular file (not a
    // link) within the bound. A file that cannot be read or decoded is never just
    // replaced: it is renamed aside ("preferences.json.unreadable-<UTC
    // stamp>"), one line says where, and the defaults are answered; the
    // next save then writes a fresh file beside the kept one.
    core::Preferences load() override;
    // Writes the record atomically, mode 0600, texts that are not valid
    // UTF-8 with their bad bytes replaced; a failure is logged, the previous
    // file stays and the answer is false.
    bool save(const core::Preferences& preferences) override;

    const std::filesystem::path& path() const { return file_; }

private:
    void keepAside(const std::string& why);

    std::filesystem::path file_;
    LogLine note_;
    std::function<std::time_t()> now_;
};

// The app's XDG autostart entry: enabled while "<autostart>/<name>.desktop"
// exists and is not marked hidden.
class AutostartLoginItem final : public core::LoginItemService {
public:
    AutostartLoginItem(std::filesystem::path executable, std::filesystem::path entry, LogLine note = {});

    // The argument the entry opens the app with, which tells a launch at
    // login from one by the user.
    static constexpr const char* launchMark = "--launched-at-login";

    // <config root>/autostart/io.velmorra.tarnhollow.desktop.
    static std::filesystem::path defaultEntry();

    // The Exec value that runs `executable` with no arguments: the path in
    // double quotes with the quoting and escaping desktop entries require;
    // none for a path no entry can hold (a control character or not
    // absolute).
    static std::optional<std::string> execValue(const std::filesystem::path& executable);
    // The whole entry file; its Exec line carries the launch mark.
    static std::optional<std::string> entryText(const std::filesystem::path& executable);

    // The entry is read through one open of a regular file (not a link) of
    // at most 64 KB; one that can't be read is off, and the log says why
    // (once while the reason holds).
    bool isEnabled() const override;
    // Writes or removes the entry; a failure is logged ("open at login: …")
    // and the state that holds afterwards is answered.
    bool setEnabled(bool enabled) override;

private:
    std::filesystem::path executable_;
    std::filesystem::path entry_;
    LogLine note_;
    mutable std::string refusal_;
};

}  // namespace tarnhollow::app
