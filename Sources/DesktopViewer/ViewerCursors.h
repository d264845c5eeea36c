#pragma once
// The pointer's shapes in the viewer's window: the desktop says which cursor
// it shows, and the viewer shows the window system's own where it has one
// (arrow, crosshair, text, pointing hand, up-down resize) and draws the open
// and the closed hand, which it lacks.

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::desktopviewer {

// A drawn cursor: premultiplied ARGB pixels, row by row, and the point that
// is the pointer's position.
struct CursorPicture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<std::uint32_t> pixels;
};

// The picture of a cursor the window system has none of, at `scale` pixels a
// point; none for those it has.
std::optional<CursorPicture> drawnCursor(platform::desktop::Cursor cursor, int scale = 1);

}  // namespace tarnhollow::desktopviewer
