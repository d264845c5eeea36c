/*
 * Turns a drawn image and a committed PNG into straight RGBA pixels, compares them outside the
 * masks, and reports the outcome as a test assertion. matchesCommittedPicture drives the rest: it
 * converts masks from points to pixels, counts the differences, then either refreshes the
 * committed file, or passes and removes old output, or writes the new and difference pictures and
 * fails. Comparison and difference picture share the same mask map and the same per-pixel measure,
 * so red marks the pixels that were counted beyond the tolerance.
 */
#include "Support/Pictures/PictureCheck.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

namespace tarnhollow::testing {
namespace {

namespace fs = std::filesystem;
namespace graphics = platform::graphics;

bool refreshing() {
    const char* refresh = std::getenv("TARNHOLLOW_REFRESH_PICTURES");
    // Set but empty counts as not set.
    return refresh && *refresh;
}

// A channel premultiplied by its alpha, as a premultiplied picture holds it.
int premultiplied(int channel, int alpha) { return (channel * alpha + 127) / 255; }

// The largest difference of a premultiplied channel between two straight
// RGBA pixels.
int pixelDifference(const std::uint8_t* a, const std::uint8_t* b) {
    // Comparing premultiplied channels weighs colour by how much of it shows. At alpha 2, straight
    // reds of 255 and 0 become 2 and 0, a difference of 2 rather than 255; at alpha 0 colour makes
    // no difference at all.
    int largest = std::abs(int(a[3]) - int(b[3]));
    for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(premultiplied(a[c], a[3]) - premultiplied(b[c], b[3])));
    }
    return largest;
}

// A byte a pixel of a picture `width` wide and `height` high: whether a
// mask covers it.
std::vector<std::uint8_t> maskBits(const std::vector<PixelBox>& masks, int width, int height) {
    std::vector<std::uint8_t> bits(std::size_t(width) * std::size_t(height), 0);
    for (const auto& m : masks) {
        // Masks may reach past the picture, so each box is cut to it before any byte is written.
        const int x0 = std::max(m.x0, 0), x1 = std::min(m.x1, width);
        for (int y = std::max(m.y0, 0); y < std::min(m.y1, height); ++y) {
            // A box wholly to one side leaves x1 at or below x0; without this test the negative
            // width would turn into a huge size_t.
            if (x1 > x0) std::memset(&bits[std::size_t(y) * std::size_t(width) + std::size_t(x0)], 1, std::size_t(x1 - x0));
        }
    }
    return bits;
}

void removeQuietly(const fs::path& file) {
    // The error_code overload keeps a failed removal from throwing, and a file that isn't there is
    // no error.
    std::error_code ignored;
    fs::remove(file, ignored);
}

std::string describe(const PixelBox& box) {
    std::ostringstream out;
    out << "(" << box.x0 << ", " << box.y0 << ") to (" << box.x1 << ", " << box.y1 << ")";
    return out.str();
}

}  // namespace

fs::path committedPicturePath(const std::string& name) {
    return fs::path(TARNHOLLOW_SOURCE_DIR) / "docs" / "pictures" / (name + ".png");
}
fs::path newPicturePath(const std::string& name) {
    return fs::path(TARNHOLLOW_BINARY_DIR) / "pictures" / (name + ".png");
}
fs::path differencePicturePath(const std::string& name) {
    return fs::path(TARNHOLLOW_BINARY_DIR) / "pictures" / (name + "-difference.png");
}

StraightPixels straightPixels(const graphics::Image& image) {
    StraightPixels out{image.pixelWidth(), image.pixelHeight(), {}};
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    std::uint8_t* to = out.rgba.data();
    const std::uint8_t* from = image.data();
    for (int y = 0; y < out.height; ++y) {
        // Rows are found by the stride, which may be longer than width times four.
        const auto* row = reinterpret_cast<const std::uint32_t*>(from + std::size_t(y) * std::size_t(image.stride()));
        for (int x = 0; x < out.width; ++x, to += 4) {
            // As cairo writes a premultiplied pixel into a PNG.
            const std::uint32_t word = row[x];
            const std::uint32_t alpha = word >> 24;
            // Nothing can be divided by a zero alpha, and clearing all four bytes makes
            // transparent pixels compare equal.
            if (alpha == 0) {
                std::memset(to, 0, 4);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // The word holds alpha, red, green, blue from the top byte down, so c of 0, 1, 2
                // shifts by 16, 8, 0.
                const std::uint32_t channel = (word >> (16 - 8 * c)) & 0xFFu;
                // Half of alpha is added to round to nearest: channel 64 at alpha 128 gives (16320
                // + 64) / 128 = 128.
                to[c] = std::uint8_t((channel * 255 + alpha / 2) / alpha);
            }
            to[3] = std::uint8_t(alpha);
        }
    }
    return out;
}

std::optional<StraightPixels> readPNG(const fs::path& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader expects a zeroed structure with its version set before the read
    // begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
    // Set between begin and finish, this makes libpng convert whatever the file holds to 8-bit
    // RGBA, so the buffer size is taken only afterwards.
    image.format = PNG_FORMAT_RGBA;
    StraightPixels out{int(image.width), int(image.height), {}};
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

PixelBox maskPixels(const graphics::Rect& mask, double scale) {
    // Rounding outward takes in pixels a mask only partly covers: at scale 2, edges 10.3 and 20.2
    // become 20 and 41.
    return {int(std::floor(mask.minX() * scale)), int(std::floor(mask.minY() * scale)),
            int(std::ceil(mask.maxX() * scale)), int(std::ceil(mask.maxY() * scale))};
}

std::vector<graphics::Rect> movingParts(const graphics::Image& first, const graphics::Image& second, int tile) {
    std::vector<graphics::Rect> parts;
    const StraightPixels a = straightPixels(first), b = straightPixels(second);
    if (a.width != b.width || a.height != b.height || tile <= 0) return parts;
    // Rounded up so a partial tile at the edge counts: 100 pixels in tiles of 16 make 7 columns,
    // the last one 4 pixels wide.
    const int columns = (a.width + tile - 1) / tile, rows = (a.height + tile - 1) / tile;
    std::vector<std::uint8_t> moved(std::size_t(columns) * std::size_t(rows), 0);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = (std::size_t(y) * std::size_t(a.width) + std::size_t(x)) * 4;
            if (std::memcmp(&a.rgba[at], &b.rgba[at], 4) != 0) moved[std::size_t(y / tile) * columns + x / tile] = 1;
        }
    }
    // Each moved tile and the tiles round it, as runs along each row.
    const double k = first.scale() > 0 ? first.scale() : 1;
    for (int row = 0; row < rows; ++row) {
        // Looks at the tile itself and its neighbours, diagonal ones too, kept inside the grid.
        auto near = [&](int column) {
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r) {
                for (int c = std::max(column - 1, 0); c <= std::min(column + 1, columns - 1); ++c) {
                    if (moved[std::size_t(r) * columns + c]) return true;
                }
            }
            return false;
        };
        for (int column = 0; column < columns;) {
            if (!near(column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns && near(end)) ++end;
            // If only the tile in column 3, row 2 moved, with tiles of 16 at scale 2, rows 1 to 3
            // each yield one part, 16 points from the left, 24 wide and 8 high. A part may pass
            // the picture's right or bottom edge; maskBits cuts it off there.
            parts.push_back(graphics::Rect::make(column * tile / k, row * tile / k, (end - column) * tile / k, tile / k));
            column = end;
        }
    }
    return parts;
}

PictureDifference comparePictures(const StraightPixels& committed, const StraightPixels& drawn,
                                  const std::vector<PixelBox>& masks, int channelTolerance) {
    PictureDifference difference;
    difference.sameSize = committed.width == drawn.width && committed.height == drawn.height;
    // Identical bytes need no pixel walk, and the fresh result already says no difference.
    if (difference.sameSize && committed.rgba == drawn.rgba) return difference;
    const int width = std::max(committed.width, drawn.width), height = std::max(committed.height, drawn.height);
    const auto masked = maskBits(masks, width, height);
    auto count = [&](int x, int y, int by) {
        ++difference.differing;
        difference.largest = std::max(difference.largest, by);
        // Pixels within the tolerance still raise `differing` and `largest`, but leave `beyond`
        // and `bounds` alone.
        if (by <= channelTolerance) return;
        ++difference.beyond;
        auto& b = difference.bounds;
        // The box starts as the first pixel beyond the tolerance and grows from there; its upper
        // edges are exclusive, hence the + 1.
        if (!b) b = PixelBox{x, y, x + 1, y + 1};
        b->x0 = std::min(b->x0, x), b->y0 = std::min(b->y0, y);
        b->x1 = std::max(b->x1, x + 1), b->y1 = std::max(b->y1, y + 1);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (masked[std::size_t(y) * std::size_t(width) + std::size_t(x)]) continue;
            const bool inCommitted = x < committed.width && y < committed.height;
            const bool inDrawn = x < drawn.width && y < drawn.height;
            if (!inCommitted || !inDrawn) {
                // A pixel only one picture has counts as the largest possible difference, unless a
                // mask covers it.
                count(x, y, 255);
                continue;
            }
            const int by = pixelDifference(&committed.rgba[(std::size_t(y) * committed.width + x) * 4],
                                           &drawn.rgba[(std::size_t(y) * drawn.width + x) * 4]);
            if (by > 0) count(x, y, by);
        }
    }
    return difference;
}

graphics::Image differencePicture(const StraightPixels& committed, const StraightPixels& drawn,
                                  const std::vector<PixelBox>& masks, int channelTolerance) {
    const int width = std::max(committed.width, drawn.width), height = std::max(committed.height, drawn.height);
    const auto masked = maskBits(masks, width, height);
    graphics::Image out = graphics::Image::create(width, height);
    std::uint8_t* pixels = out.data();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * std::size_t(out.stride()));
        for (int x = 0; x < width; ++x) {
            const bool inCommitted = x < committed.width && y < committed.height;
            const bool inDrawn = x < drawn.width && y < drawn.height;
            const std::uint8_t* was = inCommitted ? &committed.rgba[(std::size_t(y) * committed.width + x) * 4] : nullptr;
            // The committed picture faint: its brightness over white.
            std::uint32_t ground = 0xFF;
            if (was) {
                // Red, green and blue weigh 3, 6 and 1 tenths, and white shows through by 255
                // minus alpha. The result is squeezed into 200 to 255: opaque black gives 200,
                // while white or full transparency gives 255.
                const int light = (premultiplied(was[0], was[3]) * 3 + premultiplied(was[1], was[3]) * 6 +
                                   premultiplied(was[2], was[3])) / 10 + (255 - was[3]);
                ground = std::uint32_t(200 + light * 55 / 255);
            }
            std::uint32_t r = ground, g = ground, b = ground;
            if (masked[std::size_t(y) * std::size_t(width) + std::size_t(x)]) {
                // Red and green fall to three fifths while blue stays, so white ground becomes
                // (153, 153, 255). A masked pixel gets no red or yellow, whatever its difference.
                r = r * 3 / 5, g = g * 3 / 5;
            } else {
                const int by = inCommitted && inDrawn
                                   ? pixelDifference(was, &drawn.rgba[(std::size_t(y) * drawn.width + x) * 4])
                                   : 255;
                if (by > channelTolerance) {
                    r = 0xFF, g = 0, b = 0;
                } else if (by > 0) {
                    r = 0xFF, g = 0xC8, b = 0;
                }
            }
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    out.markDirty();
    return out;
}

::testing::AssertionResult matchesCommittedPicture(const graphics::Image& picture, const PictureCheck& check) {
    const fs::path committedFile = committedPicturePath(check.name);
    const fs::path newFile = newPicturePath(check.name), differenceFile = differencePicturePath(check.name);
    // Checked ahead of the refresh branch, so an empty picture can't replace a committed one.
    if (picture.isEmpty()) return ::testing::AssertionFailure() << check.name << ": nothing was drawn";
    const StraightPixels drawn = straightPixels(picture);
    std::vector<PixelBox> masks;
    for (const auto& mask : check.masks) masks.push_back(maskPixels(mask, picture.scale()));
    const std::optional<StraightPixels> committed = readPNG(committedFile);
    // With no committed picture this default reads as a perfect match, so the tests below must
    // check `committed` first.
    const PictureDifference difference =
        committed ? comparePictures(*committed, drawn, masks, check.tolerance.channel) : PictureDifference{};

    if (refreshing()) {
        removeQuietly(newFile);
        removeQuietly(differenceFile);
        // The tolerance plays no part here: a single unmasked pixel one level off rewrites the
        // file. Masked pixels aren't counted, so a change under a mask alone leaves it as it was.
        if (committed && difference.sameSize && difference.differing == 0) return ::testing::AssertionSuccess();
        if (auto written = picture.writePNG(committedFile.string()); !written) {
            return ::testing::AssertionFailure() << check.name << ": " << written.error();
        }
        std::printf("refreshed %s\n", committedFile.c_str());
        return ::testing::AssertionSuccess();
    }

    // The sizes must agree even where masks cover the extra pixels.
    const bool matches = committed && difference.sameSize && difference.beyond <= check.tolerance.pixels;
    if (matches) {
        removeQuietly(newFile);
        removeQuietly(differenceFile);
        return ::testing::AssertionSuccess();
    }

    std::error_code made;
    fs::create_directories(newFile.parent_path(), made);
    const auto wroteNew = picture.writePNG(newFile.string());
    auto failure = ::testing::AssertionFailure();
    if (!committed) {
        // There is nothing to compare with, so a difference picture left by an earlier run would
        // mislead.
        removeQuietly(differenceFile);
        failure << committedFile.string() << " is missing or unreadable";
    } else {
        const auto wroteDifference =
            differencePicture(*committed, drawn, masks, check.tolerance.channel).writePNG(differenceFile.string());
        failure << committedFile.string() << " differs from the picture drawn: ";
        if (!difference.sameSize) {
            failure << "the committed one is " << committed->width << "x" << committed->height << " pixels, the new one "
                    << drawn.width << "x" << drawn.height << "; ";
        }
        failure << difference.beyond << " pixels differ by more than " << check.tolerance.channel << " levels (at most "
                << check.tolerance.pixels << " may; the largest difference " << difference.largest << ")";
        if (difference.bounds) failure << ", within the pixels " << describe(*difference.bounds);
        failure << ". The difference: "
                << (wroteDifference ? differenceFile.string() : "not written (" + wroteDifference.error() + ")");
    }
    // A failed write is told in the message, and the check fails either way.
    failure << ". The new picture: " << (wroteNew ? newFile.string() : "not written (" + wroteNew.error() + ")")
            << ". scripts/refresh-pictures.sh commits the pictures drawn now, where a change is meant.";
    return failure;
}

}  // namespace tarnhollow::testing
