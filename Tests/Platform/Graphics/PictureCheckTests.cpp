// The check of a picture against the committed one: a check that passed
// where a picture had changed would leave every picture test blind, and one
// that failed for a picture drawn the same would fail them all.
#include "Support/Pictures/PictureCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Platform/Graphics/Canvas.h"
#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"

namespace tarnhollow::testing {
namespace {

namespace graphics = platform::graphics;
using graphics::Color;

// A gradient from opaque to nearly clear, with a clear corner.
graphics::Image sample(double scale = 1) {
    return graphics::render({40, 30}, scale, [](graphics::Canvas& c) {
        c.fill(graphics::Rect::make(0, 0, 40, 30),
               graphics::LinearGradient{
                   graphics::Gradient::evenly({Color::rgb(0.1, 0.3, 0.8), Color::rgb(0.9, 0.8, 0.2, 0.05)}),
                   {0, 0},
                   {40, 30}});
        // Clearing after the clip empties only the corner, pixels 30 to 39 across and 0 to 7 down
        // at scale 1. The case of colour under no alpha below needs its pixel (35, 2) to lie
        // there.
        c.clip(graphics::Rect::make(30, 0, 10, 8));
        c.clear();
    });
}

TEST(PictureCheck, APictureReadsBackFromItsPNGAsTheImageHoldsIt) {
    TempDir dir;
    for (double scale : {1.0, 2.0}) {
        const graphics::Image image = sample(scale);
        const auto file = dir / "sample.png";
        ASSERT_TRUE(image.writePNG(file.string()));
        const auto read = readPNG(file);
        ASSERT_TRUE(read);
        // PNG keeps colour unmultiplied by alpha, so straight values are compared, and exactly,
        // even at the nearly clear end of the gradient.
        const StraightPixels drawn = straightPixels(image);
        EXPECT_EQ(read->width, drawn.width);
        EXPECT_EQ(read->height, drawn.height);
        EXPECT_EQ(read->rgba, drawn.rgba) << "scale " << scale;
    }
    EXPECT_FALSE(readPNG(dir / "missing.png"));
}

TEST(PictureCheck, CountsPixelsOutsideTheMasksThatDifferBeyondTheTolerance) {
    const StraightPixels committed = straightPixels(sample());
    struct Case {
        const char* what;
        std::function<void(StraightPixels&)> change;
        std::vector<PixelBox> masks;
        // With the tolerance of 2 passed below, a channel two levels off counts as differing but
        // not as beyond (1 and 0); three levels off counts as both (1 and 1).
        long differing, beyond;
    };
    // Four bytes a pixel, rows unpadded: pixel (5, 20) of this picture, 40 wide, starts at byte
    // (20 * 40 + 5) * 4 = 3220, and index 3 from there is its alpha.
    auto at = [](StraightPixels& p, int x, int y) { return &p.rgba[(std::size_t(y) * p.width + x) * 4]; };
    const std::vector<Case> cases{
        {"the same", [](StraightPixels&) {}, {}, 0, 0},
        {"a channel two levels off", [&](StraightPixels& p) { at(p, 0, 0)[1] += 2; }, {}, 1, 0},
        {"a channel three levels off", [&](StraightPixels& p) { at(p, 0, 0)[1] += 3; }, {}, 1, 1},
        {"an alpha three levels off", [&](StraightPixels& p) { at(p, 5, 20)[3] -= 3; }, {}, 1, 1},
        {"a block changed", [&](StraightPixels& p) {
             // Five columns by four rows make the 20 pixels expected. Flipping the top bit moves
             // red by exactly 128 up or down, past the tolerance whatever the value was.
             for (int y = 10; y < 14; ++y)
                 for (int x = 10; x < 15; ++x) at(p, x, y)[0] ^= 0x80;
         }, {}, 20, 20},
        {"the block masked", [&](StraightPixels& p) {
             // The mask ends at 14.7 across, covering column 14 only in part; the expected 0 holds
             // only if maskPixels takes that column in.
             for (int y = 10; y < 14; ++y)
                 for (int x = 10; x < 15; ++x) at(p, x, y)[0] ^= 0x80;
         }, {maskPixels(graphics::Rect::make(9.5, 10, 5.2, 4), 1)}, 0, 0},
        // A clear pixel's colour is nothing a person sees.
        {"colour under no alpha", [&](StraightPixels& p) { at(p, 35, 2)[0] = 200; }, {}, 0, 0},
    };
    for (const auto& c : cases) {
        StraightPixels drawn = committed;
        c.change(drawn);
        const auto difference = comparePictures(committed, drawn, c.masks, 2);
        EXPECT_TRUE(difference.sameSize) << c.what;
        EXPECT_EQ(difference.differing, c.differing) << c.what;
        EXPECT_EQ(difference.beyond, c.beyond) << c.what;
    }

    const StraightPixels wider = straightPixels(graphics::render({41, 30}, 1, [](graphics::Canvas&) {}));
    const auto resized = comparePictures(committed, wider, {}, 2);
    EXPECT_FALSE(resized.sameSize);
    // A lower bound, since the new picture is also blank and pixels in the 40 shared columns may
    // count too.
    EXPECT_GE(resized.beyond, 30) << "the column only the new one has";
}

TEST(PictureCheck, WhatMovedBetweenTwoPicturesIsFoundTileByTileWithTheTilesRoundIt) {
    const graphics::Image first = sample(2);
    EXPECT_TRUE(movingParts(first, first.copy(), 8).empty());
    graphics::Image later = first.copy();
    {
        graphics::Canvas canvas(later);
        canvas.fill(graphics::Rect::make(20, 10, 1, 1), Color::rgb(1.0, 0.0, 1.0));
    }
    const auto parts = movingParts(first, later, 8);
    ASSERT_FALSE(parts.empty());
    // The changed pixels (40 to 42 of 80, 20 to 22 of 60) lie in one tile of
    // eight; the tiles round it make a square of 24 pixels, 12 points.
    double x0 = 1e9, y0 = 1e9, x1 = 0, y1 = 0;
    for (const auto& part : parts) {
        x0 = std::min(x0, part.minX()), y0 = std::min(y0, part.minY());
        x1 = std::max(x1, part.maxX()), y1 = std::max(y1, part.maxY());
    }
    // The changed tile is column 5, row 2 (40 / 8 and 20 / 8). With its neighbours, columns 4 to 6
    // span pixels 32 to 56, which at scale 2 is points 16 to 28; rows 1 to 3 span pixels 8 to 32,
    // points 4 to 16.
    EXPECT_EQ(x0, 16);
    EXPECT_EQ(y0, 4);
    EXPECT_EQ(x1, 28);
    EXPECT_EQ(y1, 16);
    // Empty therefore means either that nothing moved or that the sizes differ; a caller who needs
    // to know which must compare the sizes.
    EXPECT_TRUE(movingParts(first, sample(1), 8).empty()) << "pictures of other sizes";
}

TEST(PictureCheck, AChangedPictureFailsNamingTheNewPictureAndTheDifferenceWrittenBesideTheBuild) {
    EnvironmentScope notRefreshing("TARNHOLLOW_REFRESH_PICTURES", static_cast<const char*>(nullptr));
    // A committed picture as it is, and with a block painted over.
    const std::string name = "island-compact-light";
    auto committed = graphics::Image::loadPNG(committedPicturePath(name).string());
    ASSERT_TRUE(committed);
    graphics::Image changed = committed->copy();
    {
        graphics::Canvas canvas(changed);
        // 12 by 6 gives the 72 pixels the message must name, which needs a committed picture at
        // one pixel a point with none of this colour in the block.
        canvas.fill(graphics::Rect::make(20, 20, 12, 6), Color::rgb(1.0, 0.0, 1.0));
    }
    const auto failed = matchesCommittedPicture(changed, {.name = name});
    ASSERT_FALSE(failed);
    const std::string message = failed.message();
    EXPECT_NE(message.find(newPicturePath(name).string()), std::string::npos) << message;
    EXPECT_NE(message.find(differencePicturePath(name).string()), std::string::npos) << message;
    EXPECT_NE(message.find("72 pixels differ"), std::string::npos) << message;
    EXPECT_TRUE(readPNG(newPicturePath(name)));
    const auto difference = readPNG(differencePicturePath(name));
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->width, committed->pixelWidth());

    // Masking exactly the painted block lets the same picture pass. This has to follow the failing
    // check, whose two written files the next lines expect to be gone.
    EXPECT_TRUE(matchesCommittedPicture(changed, {.name = name, .masks = {graphics::Rect::make(20, 20, 12, 6)}}));
    EXPECT_FALSE(std::filesystem::exists(newPicturePath(name))) << "a check that passes clears what the last left";
    EXPECT_FALSE(std::filesystem::exists(differencePicturePath(name)));

    const auto missing = matchesCommittedPicture(changed, {.name = "no-such-picture"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no-such-picture.png is missing"), std::string::npos);
    // No passing check under this name follows to clear the file, so the test removes it; remove
    // only returns false if there is none.
    std::filesystem::remove(newPicturePath("no-such-picture"));
}

}  // namespace
}  // namespace tarnhollow::testing
