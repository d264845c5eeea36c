/*
 * Finds and draws an app's icon in a fixed order of preference: the picture the running app set,
 * then the PNG its bundle names, then a drawn tile with the first character of its name. Both the
 * drawing and the facts told of an icon go through bundleIconFile, so they look for the bundle's
 * file in the same place. The painter keeps the outcome for each bundle path, so a bundle's file
 * is read at most once per painter.
 */
#include "DesktopSim/AppIcons.h"

#include <string_view>
#include <system_error>

#include "DesktopSim/ProcessIdentity.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

namespace graphics = platform::graphics;

std::optional<SetIcon> SetIcon::read(std::vector<std::uint8_t> png) {
    // The decoding has to come before the move below, which hands the bytes over to the result. A
    // picture that decodes but is empty is refused too.
    auto picture = graphics::Image::decodePNG(png);
    if (!picture || picture->isEmpty()) return std::nullopt;
    return SetIcon{std::move(png), std::move(*picture)};
}

std::optional<std::filesystem::path> bundleIconFile(const std::filesystem::path& bundle) {
    if (bundle.empty()) return std::nullopt;
    // The information as the desktop reads it for a process of the bundle.
    auto info = bundleInformation(bundle);
    if (!info) return std::nullopt;
    auto named = info->find("CFBundleIconFile");
    if (named == info->end() || !named->is_string()) return std::nullopt;
    const std::filesystem::path name = named->get<std::string>();
    // Only a file of the bundle's own resources, never one a path leads out to.
    if (name.empty() || name.has_parent_path() || name.is_absolute()) return std::nullopt;
    const auto file = bundle / "Resources" / name;
    std::error_code error;
    // A name of ".." passes the check above, as it has no parent part, but it leads to a folder
    // and is refused here. With the error code given, a missing file answers false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::optional<nlohmann::json> iconFacts(const IconSource& source) {
    if (source.set) {
        return nlohmann::json{{"from", "app"},
                              {"width", source.set->picture.pixelWidth()},
                              {"height", source.set->picture.pixelHeight()}};
    }
    if (!source.bundlePath) return std::nullopt;
    auto file = bundleIconFile(*source.bundlePath);
    if (!file) return std::nullopt;
    return nlohmann::json{{"from", "bundle"}, {"file", file->string()}};
}

// A bundle without a usable picture is kept as an empty entry, so it isn't looked up again at each
// drawing. The reference stays valid while other bundles are added, since a map's entries don't
// move.
const std::optional<graphics::Image>& IconPainter::bundlePicture(const std::string& bundlePath) {
    auto found = bundles_.find(bundlePath);
    if (found != bundles_.end()) return found->second;
    std::optional<graphics::Image> picture;
    if (auto file = bundleIconFile(bundlePath)) {
        if (auto read = graphics::Image::loadPNG(file->string()); read && !read->isEmpty()) picture = std::move(*read);
    }
    return bundles_.emplace(bundlePath, std::move(picture)).first->second;
}

void IconPainter::draw(graphics::Canvas& canvas, const graphics::Rect& box, const IconSource& source, bool dark) {
    if (source.set) {
        canvas.drawImage(source.set->picture, box, graphics::Interpolation::high);
        return;
    }
    if (source.bundlePath) {
        if (const auto& picture = bundlePicture(*source.bundlePath)) {
            canvas.drawImage(*picture, box, graphics::Interpolation::high);
            return;
        }
    }
    // A plain tile with the app's initial.
    const auto tile = graphics::Path::roundedRect(box, box.width * 0.225, graphics::CornerStyle::continuous);
    canvas.fill(tile, dark ? graphics::Color::hex(0x636366) : graphics::Color::hex(0x8E8E93));
    graphics::TextStyle style;
    style.font = graphics::Font::system(box.height * 0.5, graphics::Weight::semibold);
    style.color = graphics::Color::white();
    style.lineLimit = 1;
    // The letter is centred by its measured size: 10 wide in a box from 0 to 40, it starts at 20 -
    // 5 = 15.
    const auto letter = graphics::TextLayout::make(
        graphics::AttributedText(platform::foundation::text::uppercasedFirstCharacter(source.name)), style);
    canvas.drawText(letter, {box.midX() - letter.size().width / 2, box.midY() - letter.size().height / 2});
}

}  // namespace tarnhollow::desktopsim
