#pragma once
// Pictures of the interface, checked against the ones committed under
// docs/pictures/ (the pictures the docs show, kept true by the tests that
// draw them).
//
// A check compares the picture a test drew with docs/pictures/NAME.png pixel
// by pixel, as the PNG holds it (straight, not premultiplied, alpha). When
// they differ beyond the tolerance below, the check writes the new picture
// and a picture of the difference beside the build,
//   <build>/pictures/NAME.png and <build>/pictures/NAME-difference.png
// (red where a pixel differs beyond the tolerance, yellow where it differs
// within it, blue over the masked parts, the committed picture faint under
// them), and fails naming both. A check that passes removes what an earlier
// run left there under its name.
//
// The tolerance: a pixel counts as different when one of its channels,
// premultiplied, differs by more than `channel` levels of 255; a picture
// matches while at most `pixels` of its pixels do. Two runs of one build
// draw the same bytes, and so do the release and the sanitized debug build
// on this machine: the tolerance is for another machine of the same kind,
// with the same libraries and the same private fonts, whose processor picks
// other code paths — the C library's mathematics (exp, pow, sin… with or
// without FMA) may differ in the last bit, which moves a blur's weight or an
// edge's coverage across a rounding, one level here and there; a last-bit
// difference in a position may move an antialiased edge by a step, a level
// or two over a few pixels. The pixel painter's AVX2 loops leave the bytes
// pixman's own loops leave (its tests check it), so a processor without
// AVX2 draws the same pictures. (Drawn on an emulated processor without AVX2
// or FMA, the views' 158 pictures differed from this machine's in one pixel,
// by one level.) Anything a person could see — a glyph moved,
// a colour changed, a control in another state — differs by far more than
// two levels over far more than a few dozen pixels.
//
// Masks: parts of a picture that may move between two runs of one build (a
// clock, an animation the test cannot stop) are left out of the comparison,
// each given in the picture's points; a test that masks says why. The views'
// pictures need none: their clock is the driver's. The end-to-end pictures
// of the live desktop leave out what moved between two pictures taken a
// moment apart (`movingParts`: a wobbling glass, sparkles, a countdown), and
// set the app's clock to one moment before the picture so that what it
// shows of the time of day is the same in every run.
//
// TARNHOLLOW_REFRESH_PICTURES set (scripts/refresh-pictures.sh sets it)
// makes a check write the picture it drew into docs/pictures/ whenever its
// pixels differ at all from the committed one, and pass: the way to change
// the committed pictures on purpose.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::testing {

struct PictureTolerance {
    // Levels of 255 a channel may differ by and the pixel still match.
    int channel = 2;
    // Pixels that may differ by more and the picture still match.
    int pixels = 24;
};

struct PictureCheck {
    // The committed picture is docs/pictures/NAME.png.
    std::string name;
    // Parts left out of the comparison, in the picture's points.
    std::vector<platform::graphics::Rect> masks = {};
    PictureTolerance tolerance = {};
};

// `picture` compared with the committed picture `check.name`, as above.
::testing::AssertionResult matchesCommittedPicture(const platform::graphics::Image& picture, const PictureCheck& check);

// The committed picture of a name, and where a check writes the new one and
// the difference.
std::filesystem::path committedPicturePath(const std::string& name);
std::filesystem::path newPicturePath(const std::string& name);
std::filesystem::path differencePicturePath(const std::string& name);

// Straight (not premultiplied) RGBA pixels, four bytes each, row after row:
// what a PNG holds.
struct StraightPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// An image's pixels as its PNG holds them, and those of a PNG file.
StraightPixels straightPixels(const platform::graphics::Image& image);
std::optional<StraightPixels> readPNG(const std::filesystem::path& file);

// How two pictures differ: pixels outside the masks (pixel rectangles of
// `drawn`) whose premultiplied channels differ at all, and by more than the
// tolerance; the largest difference of a channel, and the pixel bounds of
// the pixels beyond the tolerance. Pictures of other sizes differ in every
// pixel either lacks.
// A rectangle of pixels, from (x0, y0) up to but not including (x1, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

struct PictureDifference {
    bool sameSize = true;
    long differing = 0;
    long beyond = 0;
    int largest = 0;
    std::optional<PixelBox> bounds;
};

// The pixels a mask in points covers in a picture of `scale`, rounded
// outward.
PixelBox maskPixels(const platform::graphics::Rect& mask, double scale);

PictureDifference comparePictures(const StraightPixels& committed, const StraightPixels& drawn,
                                  const std::vector<PixelBox>& masks, int channelTolerance);

// The parts of a scene that moved between two pictures of it taken a
// moment apart (the same size): each tile of `tile` pixels where a pixel
// changed, with the tiles round it, in the pictures' points. An end-to-end
// picture leaves them out: what moves by itself on a live desktop (a
// wobbling glass, a sparkle, a spring still settling) is never the same
// twice.
std::vector<platform::graphics::Rect> movingParts(const platform::graphics::Image& first,
                                                  const platform::graphics::Image& second, int tile = 16);

// The difference picture described above.
platform::graphics::Image differencePicture(const StraightPixels& committed, const StraightPixels& drawn,
                                            const std::vector<PixelBox>& masks, int channelTolerance);

}  // namespace tarnhollow::testing
