// The desktop picture the `wall` backdrop shows. The desktop names a file
// for each display (another process's answer), so a file is taken only when
// it is an absolute path to a regular file within the size the desktop
// itself allows; its pixels are then decoded as any outside picture is
// (ImageStore, PictureDecoder), the file checked again on the descriptor it
// is read from, since the name may stand for another file by then. No
// picture, or one refused, is none, and the backdrop shows its plain
// fallback.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::ui {

// The largest desktop picture file taken.
inline constexpr std::uintmax_t maximumWallpaperBytes = 64ull * 1024 * 1024;

// `file` when it is an absolute path to a regular file (links followed) of at
// most `maximumWallpaperBytes`; otherwise none.
std::optional<std::filesystem::path> checkedWallpaper(const std::optional<std::filesystem::path>& file);

// The checked desktop picture of a display, or, with none given, of the main
// display (the first the desktop lists); none without such a display.
std::optional<std::filesystem::path> wallpaperOf(platform::desktop::Desktop& desktop,
                                                 std::optional<platform::desktop::DisplayID> display = std::nullopt);

// The main display's desktop picture, as the gallery's miniatures, the
// settings page's backdrop row, the full-screen preview and the tour's demo
// show it: asked of the shared desktop each time, unless a source is set.
std::optional<std::filesystem::path> mainWallpaper();
using WallpaperSource = std::function<std::optional<std::filesystem::path>()>;
// Where `mainWallpaper` asks from now on (tests); an empty source goes back
// to the shared desktop.
void setMainWallpaperSource(WallpaperSource source);

}  // namespace tarnhollow::ui
