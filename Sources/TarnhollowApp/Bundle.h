// The installed app: a folder holding the executable, its resources and the
// information file "Info.json" (the bundle identifier, version keys and the
// app's own settings such as the update feed). Adapters read their settings
// from it as a platform app reads its information property list:
// a key of the wrong type counts as missing, and says so in the log.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnhollow::app {

class Bundle {
public:
    // Hears what is wrong with the information; the app's log (each line
    // once) when not given.
    using Note = std::function<void(const std::string&)>;

    Bundle() = default;
    Bundle(std::filesystem::path path, nlohmann::json info, Note note = {});

    // The bundle at `path`. The information file is read through one open
    // (a regular file of at most 1 MB); one that is missing, refused, not
    // JSON or not an object gives an empty bundle, and the note says why.
    static Bundle load(const std::filesystem::path& path, Note note = {});
    // The running app's bundle: the folder holding the executable's folder.
    // Its identifier names the log's folder (AppFolder) before anything
    // about the reading is logged.
    static const Bundle& main();

    const std::filesystem::path& path() const { return path_; }
    const nlohmann::json& info() const { return info_; }

    std::optional<std::string> string(const std::string& key) const;
    // The text of `key` when `fits` takes it; one it refuses counts as
    // missing, and the note says so, naming what it is not (`kind`: "an
    // https address").
    std::optional<std::string> string(const std::string& key, bool (*fits)(std::string_view), const char* kind) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    bool has(const std::string& key) const;

private:
    // The value of `key` when it `fits`; none when missing or (noted) of
    // the wrong kind.
    const nlohmann::json* entry(const std::string& key, const char* kind, bool (*fits)(const nlohmann::json&)) const;
    void refused(const std::string& key, const char* kind) const;

    std::filesystem::path path_;
    nlohmann::json info_ = nlohmann::json::object();
    Note note_;
};

}  // namespace tarnhollow::app
