#pragma once
// The icons the desktop shows for apps (the rows of its settings window,
// `ctl apps`): the picture a running app set for itself, else the one its
// bundle names (the "CFBundleIconFile" of its "Info.json", in its
// "Resources" folder), else a plain tile with the app's initial.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopsim {

// An icon an app set for itself: the PNG it sent and its picture.
struct SetIcon {
    std::vector<std::uint8_t> png;
    platform::graphics::Image picture;
    // None for bytes that are no PNG picture.
    static std::optional<SetIcon> read(std::vector<std::uint8_t> png);
};

// Where the desktop finds an app's icon.
struct IconSource {
    std::shared_ptr<const SetIcon> set;     // what the running app set
    std::optional<std::string> bundlePath;  // its bundle, for the bundle's own
    std::string name;                       // its name, for the plain tile
};

// The bundle's own icon file; none when its information names none or the
// file is not there.
std::optional<std::filesystem::path> bundleIconFile(const std::filesystem::path& bundle);

// What `ctl apps` tells of an app's icon: {"from": "app", "width", "height"}
// (in pixels) for one it set, {"from": "bundle", "file"} for its bundle's;
// none for an app the desktop shows as a plain tile.
std::optional<nlohmann::json> iconFacts(const IconSource& source);

// Draws app icons into boxes, keeping each bundle's picture once read.
class IconPainter {
public:
    void draw(platform::graphics::Canvas& canvas, const platform::graphics::Rect& box, const IconSource& source,
              bool dark);

private:
    const std::optional<platform::graphics::Image>& bundlePicture(const std::string& bundlePath);
    std::map<std::string, std::optional<platform::graphics::Image>> bundles_;
};

}  // namespace tarnhollow::desktopsim
