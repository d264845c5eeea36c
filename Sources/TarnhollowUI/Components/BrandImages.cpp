/*
 * Finds the resource folder once, reads its PNG pictures on first use and holds them in
 * function-local statics. The icons, the mascots and the sign-in mark are all located through
 * bundle(), so the search folders have to be set before any of them is asked for. The applier
 * turns a style into a picture and passes it over a serial queue to the desktop, which keeps
 * encoding off the calling thread.
 */
#include "TarnhollowUI/Components/BrandImages.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::ui {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path>& searchFolders() {
    static std::vector<fs::path> folders;
    return folders;
}

// For an executable at /opt/app/bin/run this gives /opt/app/Resources, /opt/app/bin and /opt/app,
// in that order. When the link cannot be read, those three are left out.
std::vector<fs::path> defaultFolders() {
    std::vector<fs::path> out;
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        out.push_back(exe.parent_path().parent_path() / "Resources");
        out.push_back(exe.parent_path());
        out.push_back(exe.parent_path().parent_path());
    }
#ifdef TARNHOLLOW_UI_RESOURCES
    out.push_back(TARNHOLLOW_UI_RESOURCES);
#endif
    return out;
}

// A missing file and one that does not load give the same empty result, so callers treat both as
// having no picture.
std::optional<BrandImages::Picture> read(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    auto image = BrandImages::Picture::loadPNG(file.string(), 2);
    if (!image) return std::nullopt;
    return *image;
}

}  // namespace

void BrandImages::setSearchFolders(std::vector<fs::path> folders) { searchFolders() = std::move(folders); }

// The first call settles the answer for the life of the process; folders set afterwards change
// nothing. An empty list of search folders means the default ones.
const fs::path& BrandImages::bundle() {
    static const fs::path found = [] {
        auto folders = searchFolders().empty() ? defaultFolders() : searchFolders();
        for (const auto& f : folders)
            if (fs::is_directory(f / bundleName)) return f / bundleName;
        std::fprintf(stderr, "could not find the resource bundle %s\n", bundleName);
        std::abort();
    }();
    return found;
}

// Files are named after the style's raw value. A style without a readable picture gets no entry,
// so callers must look it up with find() and handle its absence.
std::map<core::AppIconStyle, BrandImages::Picture> BrandImages::load(const fs::path& bundle,
                                                                     const std::string& folder) {
    std::map<core::AppIconStyle, Picture> out;
    for (auto style : core::allAppIconStyles)
        if (auto p = read(bundle / "Branding" / folder / (std::string(core::rawValue(style)) + ".png")))
            out.emplace(style, *p);
    return out;
}

const std::map<core::AppIconStyle, BrandImages::Picture>& BrandImages::icons() {
    static const auto pictures = load(bundle(), "Icons");
    return pictures;
}

const std::map<core::AppIconStyle, BrandImages::Picture>& BrandImages::mascots() {
    static const auto pictures = load(bundle(), "Mascots");
    return pictures;
}

// Pictures are kept per exact style, side and scale, and are not dropped again, so this suits a
// few fixed sizes. The pixel edge is rounded up: 33 points at scale 1.25 are 41.25, giving 42.
// Only a finished picture is kept; a failure is tried again on the next call.
std::optional<BrandImages::Picture> BrandImages::mascotAt(core::AppIconStyle style, double side, double pixelScale) {
    static std::map<std::tuple<core::AppIconStyle, double, double>, Picture> made;
    const auto key = std::make_tuple(style, side, pixelScale);
    if (auto found = made.find(key); found != made.end()) return found->second;
    const auto& all = mascots();
    const auto mascot = all.find(style);
    if (mascot == all.end()) return std::nullopt;
    const int pixels = static_cast<int>(std::ceil(side * pixelScale));
    auto picture = Picture::create(pixels, pixels, pixelScale);
    if (picture.isEmpty()) return std::nullopt;
    {
        // The inner block ends the canvas before the picture is moved into the map. Drawing is in
        // points, since the picture carries its own scale.
        platform::graphics::Canvas canvas(picture);
        canvas.drawImage(mascot->second, platform::graphics::Rect::make(0, 0, side, side),
                         platform::graphics::Interpolation::high);
    }
    return made.emplace(key, std::move(picture)).first->second;
}

const std::optional<BrandImages::Picture>& BrandImages::googleG() {
    static const auto picture = read(bundle() / "Branding" / "SignIn" / "google-g.png");
    return picture;
}

std::optional<BrandImages::Picture> BrandImages::applicationIcon(core::AppIconStyle style,
                                                                 const fs::path& appResources) {
    if (style == core::AppIconStyle::frost) return std::nullopt;
    std::string name(core::rawValue(style));
    // File names start with a capital, raw values may not. The cast to unsigned char is needed
    // because toupper() is undefined for negative char values.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (auto named = read(appResources / ("AppIcon-" + name + ".png"))) return named;
    auto found = icons().find(style);
    if (found == icons().end()) return std::nullopt;
    return found->second;
}

AppIconApplier::AppIconApplier(std::shared_ptr<platform::desktop::Desktop> desktop)
    : icon_([](core::AppIconStyle style) {
          return BrandImages::applicationIcon(style, BrandImages::applicationIcons());
      }),
      handing_(std::make_shared<platform::dispatch::SerialQueue>("app icon")) {
    // Assigned here rather than in the initializer list because `handing_` is declared after
    // `set_` and would not exist yet. The closure shares ownership of the queue and the desktop.
    set_ = [desktop = std::move(desktop), queue = handing_](const std::optional<BrandImages::Picture>& shown) {
        // Pixels of its own: the interface may draw the same picture meanwhile.
        std::optional<BrandImages::Picture> picture;
        if (shown) picture = shown->copy();
        queue->async([desktop, picture = std::move(picture)] {
            if (!picture) {
                desktop->setApplicationIconImage(std::nullopt);
            } else if (auto png = picture->encodePNG()) {
                // A picture that cannot be encoded leaves the current icon in place.
                desktop->setApplicationIconImage(std::move(*png));
            }
        });
    };
}

// The empty block runs after everything queued before it, so its return means that earlier work is
// done. An applier built from two closures has no queue and nothing to wait for.
void AppIconApplier::settle() {
    if (handing_) handing_->sync([] {});
}

// The style is remembered even when no picture is found for it, so applying it again does not
// repeat the lookup.
void AppIconApplier::apply(core::AppIconStyle style) {
    if (applied_ && *applied_ == style) return;
    applied_ = style;
    set_(icon_(style));
}

}  // namespace tarnhollow::ui
