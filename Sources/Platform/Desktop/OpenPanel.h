#pragma once
// What an app asks of the desktop's open panel: the system's own window in
// which the person picks one file to open. The app asks and goes on; the
// person browses folders, and the answer comes back later as an
// `openPanelEnded` event naming the panel (`menu`) and the chosen file
// (`identifier`, empty when the person cancelled). The panel is modal for
// the app that asked: while it is open the app's other windows take no
// clicks and its keys go to the panel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnhollow::platform::desktop {

struct OpenPanelOptions {
    // The kinds of file listed and opened: "image" (every picture format:
    // PNG, JPEG, GIF, TIFF, WebP, BMP, HEIC) or a file name's ending
    // without its dot ("png"). None allows every file.
    std::vector<std::string> allowedTypes;
    // The folder it opens at; none for the person's Pictures folder (their
    // home folder when there is none).
    std::optional<std::string> folder;
    // The person's home folder as the app knows it, from which the panel's
    // usual places (Desktop, Documents, Downloads, Pictures) are taken;
    // none for the desktop's own.
    std::optional<std::string> home;
    bool operator==(const OpenPanelOptions&) const = default;
};

// The endings, lower case and without their dots, that the allowed types
// stand for; empty for every file. Unknown type names stand for nothing.
std::vector<std::string> openPanelEndings(const std::vector<std::string>& allowedTypes);
// Whether a file name has one of the endings (compared without case); any
// name when `endings` is empty.
bool hasAllowedEnding(std::string_view name, const std::vector<std::string>& endings);

void to_json(nlohmann::json& j, const OpenPanelOptions& value);
void from_json(const nlohmann::json& j, OpenPanelOptions& value);

}  // namespace tarnhollow::platform::desktop
