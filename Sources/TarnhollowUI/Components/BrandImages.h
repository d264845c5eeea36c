// The brand pictures the interface shows (an icon and a mascot per app icon
// style, the sign-in mark), loaded once from the interface's resource folder
// "Tarnhollow_TarnhollowUI.bundle", and the applier that puts the chosen
// app icon on the running app once per change of the preference.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "TarnhollowCore/Domain/Preferences.h"

namespace tarnhollow::platform::desktop {
class Desktop;
}
namespace tarnhollow::platform::dispatch {
class SerialQueue;
}

namespace tarnhollow::ui {

struct BrandImages {
    using Picture = platform::graphics::Image;
    static constexpr const char* bundleName = "Tarnhollow_TarnhollowUI.bundle";

    // Where the resource folder is looked for, in order (the app's resource
    // folder, then the folder beside the interface code, then the app's own
    // folder). Set once by the app before the first read; by default the
    // folders around the executable and the source tree's copy.
    static void setSearchFolders(std::vector<std::filesystem::path> folders);
    // The resource folder; the process stops naming the bundle when no
    // search folder holds it.
    static const std::filesystem::path& bundle();

    static const std::map<core::AppIconStyle, Picture>& icons();
    static const std::map<core::AppIconStyle, Picture>& mascots();
    // A style's mascot scaled down once to `side` points at `pixelScale`,
    // with the sharpest filter, as drawing the whole picture into that
    // square on whole pixels gives: drawn one to one, the sheet's header
    // costs no filtering of the large picture at each full repaint. None
    // when the style has no mascot. Main thread only.
    static std::optional<Picture> mascotAt(core::AppIconStyle style, double side, double pixelScale);
    static const std::optional<Picture>& googleG();

    // The app icon picture for a style: none for frost (the bundle's own
    // icon), else "AppIcon-<Style>.png" in `appResources`, else the small icon.
    static std::optional<Picture> applicationIcon(core::AppIconStyle style, const std::filesystem::path& appResources);
    // Where the app keeps those pictures: "AppIcons" beside the resource folder.
    static std::filesystem::path applicationIcons() { return bundle().parent_path() / "AppIcons"; }
    // The pictures of one folder ("Icons" or "Mascots"), missing ones skipped.
    static std::map<core::AppIconStyle, Picture> load(const std::filesystem::path& bundle, const std::string& folder);
};

class AppIconApplier {
public:
    using Icon = std::function<std::optional<BrandImages::Picture>(core::AppIconStyle)>;
    using Set = std::function<void(const std::optional<BrandImages::Picture>&)>;
    AppIconApplier(Icon icon, Set set) : icon_(std::move(icon)), set_(std::move(set)) {}
    // The app's own: each style's picture from the app's resources (the
    // folder "AppIcons" beside the interface's resource folder), set as the
    // running app's icon on the desktop; none shows its bundle's icon again.
    // The picture is made into a PNG and handed over on a queue of its own,
    // in the order applied: the main thread does not wait for it.
    explicit AppIconApplier(std::shared_ptr<platform::desktop::Desktop> desktop);
    // Puts the style's icon on the app, unless it is the one applied last.
    void apply(core::AppIconStyle style);
    // Waits until what was applied has reached the desktop.
    void settle();

private:
    std::optional<core::AppIconStyle> applied_;
    Icon icon_;
    Set set_;
    std::shared_ptr<platform::dispatch::SerialQueue> handing_;  // the desktop's applier only
};

}  // namespace tarnhollow::ui
