// The viewer's own cursors: the two hands the window system lacks are drawn
// (a white hand outlined in black, its hot spot inside it, the open one
// reaching higher than the closed one), and the others are left to it.
#include <gtest/gtest.h>

#include "DesktopViewer/ViewerCursors.h"

namespace tarnhollow::desktopviewer {
namespace {

using platform::desktop::Cursor;

// The topmost row with any pixel, and the count of white and black ones.
struct Reading {
    int top = -1;
    int white = 0, black = 0;
};
Reading read(const CursorPicture& picture) {
    Reading reading;
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const auto pixel = picture.pixels[std::size_t(row * picture.width + column)];
            if (pixel >> 24 != 0xFF) continue;
            if (reading.top < 0) reading.top = row;
            if ((pixel & 0xFFFFFF) == 0xFFFFFF) ++reading.white;
            if ((pixel & 0xFF) < 0x60) ++reading.black;
        }
    }
    return reading;
}

TEST(ViewerCursors, OnlyTheHandsAreDrawnAndTheOpenOneReachesHigher) {
    for (const Cursor cursor : {Cursor::arrow, Cursor::crosshair, Cursor::resizeUpDown, Cursor::pointingHand, Cursor::iBeam}) {
        EXPECT_FALSE(drawnCursor(cursor)) << toText(cursor);
    }
    for (const int scale : {1, 2}) {
        const auto open = drawnCursor(Cursor::openHand, scale);
        const auto closed = drawnCursor(Cursor::closedHand, scale);
        ASSERT_TRUE(open && closed);
        EXPECT_EQ(open->width, 20 * scale);
        ASSERT_EQ(open->pixels.size(), std::size_t(open->width * open->height));
        const auto hotSpot = open->pixels[std::size_t(open->hotY * open->width + open->hotX)];
        EXPECT_EQ(hotSpot, 0xFFFFFFFFu) << "the hot spot lies on the white hand";
        const auto o = read(*open), c = read(*closed);
        EXPECT_GT(o.white, 40 * scale * scale);
        EXPECT_GT(o.black, 20 * scale * scale) << "outlined, so it shows on white";
        EXPECT_LT(o.top + 3 * scale, c.top) << "the open fingers reach higher";
    }
}

}  // namespace
}  // namespace tarnhollow::desktopviewer
