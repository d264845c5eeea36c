#pragma once
// The window server's level table: the level that belongs to each level key,
// with the platform's public values. Windows at a higher level are always in
// front of windows at a lower one; within a level the most recently raised
// window is in front.

#include <optional>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::platform::desktop {

enum class LevelKey : int {
    desktop = 2,
    normal = 4,
    floating = 5,
    dock = 7,
    mainMenu = 8,
    status = 9,
    modalPanel = 10,
    popUpMenu = 11,
    screenSaver = 13,
    maximum = 14,
};

Level levelForKey(LevelKey key);
// The level of a raw key number; absent for a key the table does not hold.
std::optional<Level> levelForKey(int key);

}  // namespace tarnhollow::platform::desktop
