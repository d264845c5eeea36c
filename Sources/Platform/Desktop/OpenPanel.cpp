/*
 * Turns the kinds of file an app asks for into lower-case name endings, tests file names against
 * them, and carries the panel's options to and from JSON. hasAllowedEnding relies on the form
 * openPanelEndings gives: it lowers only the file name's ending, and reads an empty list as no
 * restriction.
 */
#include "Platform/Desktop/OpenPanel.h"

#include <algorithm>
#include <array>

#include "Platform/Desktop/WireHelpers.h"
#include "Platform/Foundation/Text.h"

namespace tarnhollow::platform::desktop {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 11> imageEndings{"png",  "jpg",  "jpeg", "gif",  "tif", "tiff",
                                                        "webp", "bmp",  "heic", "heif", "jpe"};

}  // namespace

std::vector<std::string> openPanelEndings(const std::vector<std::string>& allowedTypes) {
    std::vector<std::string> endings;
    auto add = [&](std::string ending) {
        // Keeps first-seen order and drops repeats: "image" followed by "PNG" lists png once.
        if (std::ranges::find(endings, ending) == endings.end()) endings.push_back(std::move(ending));
    };
    for (const auto& type : allowedTypes) {
        const std::string lowered = foundation::text::lowercased(type);
        if (lowered == "image") {
            for (auto ending : imageEndings) add(std::string(ending));
        } else if (!lowered.empty() && lowered.find_first_of("./") == std::string::npos) {
            add(lowered);
        }
    }
    // Types that all stood for nothing allow nothing rather than everything.
    if (endings.empty() && !allowedTypes.empty()) endings.push_back("/");
    // The "/" put in for types such as ".png" matches no file, because a file name cannot hold a
    // slash.
    return endings;
}

bool hasAllowedEnding(std::string_view name, const std::vector<std::string>& endings) {
    if (endings.empty()) return true;
    const auto dot = name.rfind('.');
    // A name whose only dot comes first, such as ".png", counts as having no ending.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ending = foundation::text::lowercased(std::string(name.substr(dot + 1)));
    return std::ranges::find(endings, ending) != endings.end();
}

void to_json(json& j, const OpenPanelOptions& value) {
    j = json{{"allowedTypes", value.allowedTypes}};
    if (value.folder) j["folder"] = *value.folder;
    if (value.home) j["home"] = *value.home;
}

void from_json(const json& j, OpenPanelOptions& value) {
    // Resets first, so a key missing from j leaves the default and not an old value.
    value = OpenPanelOptions{};
    wire::readIfPresent(j, "allowedTypes", value.allowedTypes);
    std::string folder;
    wire::readIfPresent(j, "folder", folder);
    if (!folder.empty()) value.folder = folder;
    std::string home;
    wire::readIfPresent(j, "home", home);
    if (!home.empty()) value.home = home;
}

}  // namespace tarnhollow::platform::desktop
