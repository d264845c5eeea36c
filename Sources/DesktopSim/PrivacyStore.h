#pragma once
// The file the desktop keeps its privacy answers in, so that a grant holds
// after the app, and the desktop itself, ended: by default
// $XDG_STATE_HOME/tarnhollow-desktop/privacy.json (~/.local/state when the
// variable is unset), a 0600 file in a 0700 folder, written whole or not at
// all (PrivateFile.h). What it holds is DesktopModel::storedPrivacy().
//
// A file that can't be read as a store (not a regular file, another user's,
// too large, not JSON, a field that fails the checked conversion) is moved
// aside under a name of its own ("privacy.damaged-<UTC time>.json", with
// "-2", "-3" … before ".json" for another in the same second: one set aside
// is never replaced) and the desktop starts without it, as a platform does
// with a damaged database; an answer of the right shape naming what this
// desktop doesn't know, and every answer of an identifier whose key can't be
// read, is left out and the rest kept (DesktopModel::restorePrivacy). The
// line that says so names the file it was moved to and what was kept, and
// goes to the desktop's log (DesktopLog.h). A sound store that others may
// read is made the user's alone as it is read. A folder that isn't the
// user's alone is not used at all.

#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnhollow::desktopsim {

class DesktopModel;

std::filesystem::path defaultPrivacyStore();

class PrivacyStore {
public:
    // `now` dates a store set aside (the real clock when not given).
    explicit PrivacyStore(std::filesystem::path file, std::function<std::time_t()> now = {});

    const std::filesystem::path& file() const { return file_; }
    // Puts the store's answers into the model, over a scenario's seeds.
    // Answers what was wrong with the file, if anything (it was set aside).
    std::optional<std::string> load(DesktopModel& model);
    // Writes the model's answers whole.
    std::expected<void, std::string> save(const DesktopModel& model) const;

private:
    std::filesystem::path file_;
    std::function<std::time_t()> now_;
};

}  // namespace tarnhollow::desktopsim
