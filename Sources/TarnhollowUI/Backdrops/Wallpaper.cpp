/*
 * Finds a display's picture and narrows it to a usable file: mainWallpaper asks the set source or
 * else wallpaperOf, which passes the desktop's answer through checkedWallpaper.
 */
#include "TarnhollowUI/Backdrops/Wallpaper.h"

#include <sys/stat.h>

namespace tarnhollow::ui {

namespace fs = std::filesystem;

std::optional<fs::path> checkedWallpaper(const std::optional<fs::path>& file) {
    if (!file || !file->is_absolute()) return std::nullopt;
    struct stat facts {};
    if (::stat(file->c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    // st_size is signed, so a negative value is refused before the cast; a file of exactly 64 MiB
    // still passes.
    if (facts.st_size < 0 || std::uintmax_t(facts.st_size) > maximumWallpaperBytes) return std::nullopt;
    return file;
}

std::optional<fs::path> wallpaperOf(platform::desktop::Desktop& desktop,
                                    std::optional<platform::desktop::DisplayID> display) {
    if (!display) {
        const auto displays = desktop.displays();
        if (displays.empty()) return std::nullopt;
        display = displays.front().id;
    }
    return checkedWallpaper(desktop.desktopPicture(*display));
}

namespace {

// Built on the first call and empty until setMainWallpaperSource fills it; mainWallpaper takes an
// empty one as no source.
WallpaperSource& mainWallpaperSource() {
    static WallpaperSource source;
    return source;
}

}  // namespace

std::optional<fs::path> mainWallpaper() {
    if (const auto& source = mainWallpaperSource()) return source();
    auto desktop = platform::desktop::sharedDesktop();
    return desktop ? wallpaperOf(*desktop) : std::nullopt;
}

void setMainWallpaperSource(WallpaperSource source) { mainWallpaperSource() = std::move(source); }

}  // namespace tarnhollow::ui
