// The picture decoder over every format it reads: exact colours at full
// size and shrunk, damaged and cut-short files refused, and a declared size
// over the limits refused before any pixel is decoded.

#include "Platform/Graphics/PictureDecoder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Support/Pictures/PictureFiles.h"

namespace tarnhollow::platform::graphics {
namespace {
namespace decoder_formats {

namespace pictures = testing::pictures;
using Format = PictureDecoder::Header::Format;

// Pixels as 0xAARRGGBB, in the order top left, top right, bottom left, bottom right, the same
// order in which the points are sampled below.
constexpr std::uint32_t opaque[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
// Premultiplied as the decoded picture keeps it: half-clear white.
constexpr std::uint32_t withAlpha[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
// Only the last entry changes: its alpha is 0x80, so each colour channel becomes 255 * 128 / 255 =
// 128, also 0x80.
constexpr std::uint32_t withAlphaDecoded[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80808080};

struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    Format format;
    // A reference, so the array must outlive the case; the ones used here are constants at
    // namespace scope.
    const std::uint32_t (&expected)[4];
    int tolerance;  // per channel: zero for lossless formats
};

std::vector<Case> cases() {
    const auto plain = pictures::RGBA::quarters(8, 8, opaque);
    const auto clear = pictures::RGBA::quarters(8, 8, withAlpha);
    std::vector<Case> all{
        {"TIFF", pictures::tiff(plain), Format::tiff, opaque, 0},
        {"TIFF with alpha", pictures::tiff(clear, {.alpha = true}), Format::tiff, withAlphaDecoded, 0},
        {"TIFF stored bottom-up", pictures::tiff(plain, {.orientation = 4}), Format::tiff, opaque, 0},
        {"WebP", pictures::webp(plain), Format::webp, opaque, 0},
        {"WebP with alpha", pictures::webp(clear), Format::webp, withAlphaDecoded, 0},
        {"BMP bottom-up", pictures::bmp(plain), Format::bmp, opaque, 0},
        {"BMP top-down", pictures::bmp(plain, true), Format::bmp, opaque, 0},
    };
    // When pictures::heic gives no bytes the case is left out, and the tests over this table pass
    // without covering HEIC. It is the one lossy entry, hence its tolerance of 24 levels a
    // channel.
    if (auto heic = pictures::heic(plain); !heic.empty())
        all.push_back({"HEIC", std::move(heic), Format::heic, opaque, 24});
    return all;
}

// The largest difference in a single channel, alpha included, not their sum: 0xFF0000FF against
// 0xFF0308FF gives 8. The channels become int before subtracting, as an unsigned difference would
// wrap.
int distance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

std::string hex(std::uint32_t v) {
    // Room for "0x", eight digits and the closing null.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

TEST(PictureDecoder, EveryFormatGivesItsColoursAtFullSizeAndShrunk) {
    for (const auto& c : cases()) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const auto header = PictureDecoder::readHeader(c.bytes);
        ASSERT_TRUE(header) << c.name << ": " << header.error();
        EXPECT_EQ(header->format, c.format) << c.name;
        EXPECT_EQ(header->width, 8) << c.name;
        EXPECT_EQ(header->height, 8) << c.name;
        for (const int size : {8, 4}) {
            const auto image = PictureDecoder::decode(c.bytes, size);
            ASSERT_TRUE(image) << c.name << ": " << image.error();
            ASSERT_EQ(image->pixelWidth(), size) << c.name;
            ASSERT_EQ(image->pixelHeight(), size) << c.name;
            // Away from the seams, where a lossy picture blurs.
            const int near = size == 8 ? 1 : 0, far = size - 1 - near;
            // At 8 px these are columns and rows 1 and 6, one pixel in from the edge and two from
            // the seam; at 4 px they are 0 and 3, the outer corners.
            const int points[4][2] = {{near, near}, {far, near}, {near, far}, {far, far}};
            // The formats that shrink themselves may round once more.
            const int tolerance = c.tolerance + (size == 8 ? 0 : 1);
            for (int q = 0; q < 4; ++q) {
                const std::uint32_t got = image->argb(points[q][0], points[q][1]);
                EXPECT_LE(distance(got, c.expected[q]), tolerance)
                    << c.name << " at " << size << " px, quarter " << q << ": " << hex(got);
            }
        }
    }
}

TEST(PictureDecoder, DamagedOrCutShortFilesAreRefusedSafely) {
    for (const auto& c : cases()) {
        auto cut = c.bytes;
        // Half a file still has a plausible start, so this asks that a partly read picture is
        // refused and not returned with its remaining rows blank. The later cut to 12 bytes leaves
        // hardly more than a signature.
        cut.resize(cut.size() / 2);
        EXPECT_FALSE(PictureDecoder::decode(cut, 64)) << c.name;
        cut.resize(std::min<std::size_t>(cut.size(), 12));
        EXPECT_FALSE(PictureDecoder::decode(cut, 64)) << c.name;
        // Damage anywhere: a picture of at most the size asked for, or a
        // reason; never a crash (the sanitizers watch the reads).
        std::mt19937 random(7);
        // The generator starts from the same seed for each case, so a failure named by case and
        // round comes back on the next run.
        for (int round = 0; round < (c.format == Format::heic ? 60 : 250); ++round) {
            auto bytes = c.bytes;
            // Up to three bytes change, since positions may repeat. Each round starts from an
            // intact copy, so damage does not pile up.
            for (int n = 0; n < 3; ++n) bytes[random() % bytes.size()] = std::uint8_t(random());
            // 6 is less than the picture's 8, so a file that still decodes has to go through
            // shrinking as well.
            const auto image = PictureDecoder::decode(bytes, 6);
            EXPECT_TRUE(!image || (image->pixelWidth() <= 6 && image->pixelHeight() <= 6)) << c.name << " " << round;
        }
    }
}

// Lowest byte first: 30'000 is 0x7530 and is stored as 30 75 00 00. It overwrites and never grows
// the vector, so four bytes must already exist from the given place.
void putLittle(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}
// Highest byte first, as HEIC boxes keep their numbers: 30'000 is stored as 00 00 75 30. The same
// four bytes must exist.
void putBig(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * (3 - i)));
}

TEST(PictureDecoder, ASizeOverTheLimitsIsRefusedFromTheHeader) {
    const auto plain = pictures::RGBA::quarters(8, 8, opaque);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> huge;
    // Only 50'000 pixels in all, so it is the length of a side that has to be refused here, not
    // the area.
    huge.emplace_back("TIFF 50000 wide", pictures::tiff(pictures::RGBA::quarters(50'000, 1, opaque)));
    auto bmp = pictures::bmp(plain);
    // Width is at byte 18 and height at 22. Only the header is changed and the rows stay those of
    // an 8 by 8 picture, so no huge file is needed.
    putLittle(bmp, 18, 30'000);
    putLittle(bmp, 22, std::uint32_t(-30'000));  // top-down, 900 megapixels
    huge.emplace_back("BMP 30000 square", bmp);
    // A lossless WebP keeps both sides less one in 14 bits each.
    auto webp = pictures::webp(plain);
    // The offsets below hold only when the lossless chunk comes first: its name at 12, its length
    // at 16, a signature byte at 20, then the packed sizes from 21.
    ASSERT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8L");
    const std::uint32_t bits = webp[21] | webp[22] << 8 | webp[23] << 16 | std::uint32_t(webp[24]) << 24;
    // The top four bits, the alpha flag and version, are kept. Both 14-bit fields become 0x3FFF =
    // 16383, which reads as 16384 a side.
    putLittle(webp, 21, (bits & 0xF0000000u) | 0x3FFFu | 0x3FFFu << 14);
    huge.emplace_back("WebP 16384 square", webp);
    if (auto heic = pictures::heic(plain); !heic.empty()) {
        const std::string text(heic.begin(), heic.end());
        ASSERT_NE(text.find("ispe"), std::string::npos);
        // A file may hold several of these boxes, so each is changed, lest a smaller size be found
        // in another. After the four-letter name come four bytes of version and flags, then width
        // at 8 and height at 12.
        for (auto ispe = text.find("ispe"); ispe != std::string::npos; ispe = text.find("ispe", ispe + 1)) {
            putBig(heic, ispe + 8, 30'000);
            putBig(heic, ispe + 12, 30'000);
        }
        huge.emplace_back("HEIC 30000 square", heic);
    }
    for (const auto& [name, bytes] : huge) {
        const auto header = PictureDecoder::readHeader(bytes);
        ASSERT_FALSE(header) << name << ": " << header->width << "x" << header->height;
        // Matching the text shows that the size was the reason, and not some other damage done by
        // changing the header.
        EXPECT_EQ(header.error(), "the picture is too large") << name;
        EXPECT_FALSE(PictureDecoder::decode(bytes, 64)) << name;
    }
}

// A BMP written byte by byte: the file and info headers, a palette, then
// the rows as stored (each padded to four bytes).
std::vector<std::uint8_t> handBMP(int bits, std::int32_t width, std::int32_t height,
                                  const std::vector<std::uint8_t>& palette, const std::vector<std::uint8_t>& rows) {
    // 14 bytes of file header and 40 of info header. What is not set below, such as the file size
    // at byte 2, stays zero, and the decoder has to accept that.
    std::vector<std::uint8_t> out(54, 0);
    out[0] = 'B', out[1] = 'M';
    putLittle(out, 10, std::uint32_t(54 + palette.size()));
    putLittle(out, 14, 40);
    putLittle(out, 18, std::uint32_t(width));
    putLittle(out, 22, std::uint32_t(height));
    out[26] = 1;
    out[28] = std::uint8_t(bits);
    putLittle(out, 46, std::uint32_t(palette.size() / 4));
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

TEST(PictureDecoder, BMPPalettesAndThirtyTwoBitRows) {
    // Blue, green, red and grey, as the palette keeps them (B, G, R, 0).
    const std::vector<std::uint8_t> palette{0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0x80, 0x80, 0x80, 0};
    struct BMPCase {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> argb;  // top row first
    };
    // Rows are padded to four bytes, so in {0, 1, 2, 0} the last 0 is no pixel. Smaller indices
    // are packed from the high bits: 0x12, 0x30 gives 1, 2, 3, and 0b101 gives white, black,
    // white.
    const std::vector<BMPCase> table{
        {"8-bit, top-down", handBMP(8, 3, -2, palette, {0, 1, 2, 0, 3, 2, 1, 0}),
         {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080, 0xFFFF0000, 0xFF00FF00}},
        {"8-bit, bottom-up", handBMP(8, 3, 2, palette, {0, 1, 2, 0, 3, 2, 1, 0}),
         {0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"8-bit, an index past the palette is black", handBMP(8, 1, 1, palette, {9, 0, 0, 0}), {0xFF000000}},
        {"4-bit", handBMP(4, 3, 1, palette, {0x12, 0x30, 0, 0}), {0xFF00FF00, 0xFFFF0000, 0xFF808080}},
        {"1-bit", handBMP(1, 3, 1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0b10100000, 0, 0, 0}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"32-bit, its spare byte ignored", handBMP(32, 2, 1, {}, {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F}),
         {0xFF302010, 0xFF605040}},
    };
    for (const auto& c : table) {
        const auto image = PictureDecoder::decode(c.bytes, 64);
        ASSERT_TRUE(image) << c.name << ": " << image.error();
        ASSERT_EQ(std::size_t(image->pixelWidth() * image->pixelHeight()), c.argb.size()) << c.name;
        for (std::size_t i = 0; i < c.argb.size(); ++i) {
            // The expected colours run row by row from the top: in a picture 3 wide, index 4 is x
            // = 1, y = 1.
            const int x = int(i) % image->pixelWidth(), y = int(i) / image->pixelWidth();
            EXPECT_EQ(hex(image->argb(x, y)), hex(c.argb[i])) << c.name << " at " << x << "," << y;
        }
    }
    // Refused: a palette running past the end, rows cut short, RLE.
    auto longPalette = handBMP(8, 1, 1, palette, {0, 0, 0, 0});
    // 200 entries would need 800 bytes, while only 20 follow the headers.
    putLittle(longPalette, 46, 200);
    // Four pixels of three bytes make rows of 12 bytes, 48 in all, so 47 is a single byte short.
    auto cutRows = handBMP(24, 4, 4, {}, std::vector<std::uint8_t>(47));
    auto rle = handBMP(8, 1, 1, palette, {0, 0, 0, 0});
    // Byte 30 holds the compression, where 1 is 8-bit RLE; the file is otherwise one that would
    // decode.
    putLittle(rle, 30, 1);
    for (const auto& bytes : {longPalette, cutRows, rle}) EXPECT_FALSE(PictureDecoder::decode(bytes, 64));
}

TEST(PictureDecoder, TheFuzzHarnessSeedsAreReadablePictures) {
    // So the fuzzer starts from inside every decoder, not from refusals.
    const auto seeds = std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Fuzz/Pictures/seeds";
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        const auto image = PictureDecoder::decodeFile(entry.path(), 64);
        EXPECT_TRUE(image) << entry.path().filename() << ": " << (image ? "" : image.error());
        ++read;
    }
    // An empty folder would run no check in the loop, so the count makes it fail.
    EXPECT_GT(read, 0);
}

}  // namespace decoder_formats
}  // namespace
}  // namespace tarnhollow::platform::graphics
