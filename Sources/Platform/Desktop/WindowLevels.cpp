/*
 * Maps level keys to window levels by a linear search of a fixed table, so the row order carries
 * no meaning.
 */
#include "Platform/Desktop/WindowLevels.h"

#include <array>
#include <utility>

namespace tarnhollow::platform::desktop {

namespace {

constexpr std::array<std::pair<LevelKey, Level>, 10> levels{{
    {LevelKey::desktop, -2147483627},
    {LevelKey::normal, 0},
    {LevelKey::floating, 3},
    {LevelKey::dock, 20},
    {LevelKey::mainMenu, 24},
    {LevelKey::status, 25},
    {LevelKey::modalPanel, 8},
    {LevelKey::popUpMenu, 101},
    {LevelKey::screenSaver, 1000},
    {LevelKey::maximum, 2147483631},
}};

}  // namespace

// Relies on each enumerator having a row: a key without one would dereference an empty optional.
Level levelForKey(LevelKey key) { return *levelForKey(static_cast<int>(key)); }

std::optional<Level> levelForKey(int key) {
    for (const auto& [levelKey, level] : levels) {
        if (static_cast<int>(levelKey) == key) {
            return level;
        }
    }
    return std::nullopt;
}

}  // namespace tarnhollow::platform::desktop
