// The installed app: a folder holding the executable, its resources and the
// information file "Info.json" (the bundle identifier, version keys and the
// app's own settings such as the update feed). Adapters read their settings
// from it as a platform app reads its information property list:
// a key of the wrong type counts as missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnhollow::app {

class Bundle {
public:
    Bundle() = default;
    Bundle(std::filesystem::path path, nlohmann::json info);

    // The bundle at `path`; an unreadable or missing information file gives
    // an empty one.
    static Bundle load(const std::filesystem::path& path);
    // The running app's bundle: the folder holding the executable's folder.
    static const Bundle& main();

    const std::filesystem::path& path() const { return path_; }
    const nlohmann::json& info() const { return info_; }

    std::optional<std::string> string(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    bool has(const std::string& key) const;

private:
    std::filesystem::path path_;
    nlohmann::json info_ = nlohmann::json::object();
};

}  // namespace tarnhollow::app
