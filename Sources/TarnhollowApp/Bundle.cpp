#include "TarnhollowApp/Bundle.h"

#include <fstream>
#include <sstream>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::app {

Bundle::Bundle(std::filesystem::path path, nlohmann::json info) : path_(std::move(path)), info_(std::move(info)) {
    if (!info_.is_object()) info_ = nlohmann::json::object();
}

Bundle Bundle::load(const std::filesystem::path& path) {
    std::ifstream in(path / "Info.json");
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = platform::foundation::json::parse(text.str());
    return Bundle(path, parsed ? *parsed : nlohmann::json::object());
}

const Bundle& Bundle::main() {
    static const Bundle bundle = [] {
        std::error_code error;
        auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return load(error ? std::filesystem::path() : executable.parent_path().parent_path());
    }();
    return bundle;
}

std::optional<std::string> Bundle::string(const std::string& key) const {
    auto found = info_.find(key);
    if (found == info_.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<double> Bundle::number(const std::string& key) const {
    auto found = info_.find(key);
    if (found == info_.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

std::optional<bool> Bundle::boolean(const std::string& key) const {
    auto found = info_.find(key);
    if (found == info_.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

bool Bundle::has(const std::string& key) const { return info_.contains(key); }

}  // namespace tarnhollow::app
