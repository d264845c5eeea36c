/*
 * Turns the bytes of a picture file into an Image whose longer side is at most a given number of
 * pixels. The leading bytes choose the format, and the size found in the header is checked before
 * a pixel decoder runs. That decoder then goes over the same bytes from the start and hands RGBA
 * rows, top row first, to PictureShrinker, which averages them into the result. A failure comes
 * back as a short text, and no partly decoded picture is returned with it. PNG and JPEG report
 * errors by a long jump, so whatever their decoders must free lives in a reader object on the
 * heap.
 */
#include "Platform/Graphics/PictureDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::graphics {

namespace fs = std::filesystem;

namespace {

// Averages source rows (RGBA, straight alpha) down into the target picture,
// one target row at a time, so only one row of sums is ever held.
class PictureShrinker {
public:
    // The target must not be larger than the source, or some target columns would receive no
    // pixels. Each source column is given its target column once, here, which saves a division per
    // pixel later. With 10 columns going into 4, columns 0–2 go to 0, 3–4 to 1, 5–7 to 2 and 8–9
    // to 3.
    PictureShrinker(std::int64_t sourceWidth, std::int64_t sourceHeight, int width, int height)
        : sw_(sourceWidth), sh_(sourceHeight), image_(Image::create(width, height)),
          sums_(std::size_t(width) * 4), counts_(std::size_t(width)) {
        columns_.resize(std::size_t(sourceWidth));
        for (std::int64_t x = 0; x < sourceWidth; ++x) columns_[std::size_t(x)] = int(x * width / sourceWidth);
    }

    // Rows must come in increasing order of y. A target row is written out as soon as a row for
    // another one arrives, so going back would replace a finished row with a partial average.
    // `rgba` must hold four bytes for each source column.
    void addRow(std::int64_t y, const std::uint8_t* rgba) {
        const int row = int(y * image_.pixelHeight() / sh_);
        // On the first call no row is open, and flush returns without writing.
        if (row != row_) flush();
        row_ = row;
        for (std::int64_t x = 0; x < sw_; ++x) {
            const std::size_t t = std::size_t(columns_[std::size_t(x)]);
            const std::uint8_t* p = rgba + x * 4;
            const std::uint64_t a = p[3];
            // Sums of premultiplied colour, so clear pixels add no colour.
            sums_[t * 4 + 0] += p[0] * a;
            sums_[t * 4 + 1] += p[1] * a;
            sums_[t * 4 + 2] += p[2] * a;
            // Alpha is scaled by 255 so that all four sums share one divisor, 255 times the pixel
            // count. One pixel adds at most 65025, which 64 bits hold for any picture that fits in
            // memory.
            sums_[t * 4 + 3] += a * 255;
            ++counts_[t];
        }
    }

    // The last target row has no following row to push it out, so it is written here. Call it
    // after the last addRow.
    Image finish() {
        flush();
        image_.markDirty();
        return image_;
    }

private:
    // Writes the averages of the open target row as 32-bit words, alpha in the top byte, then red,
    // green and blue. The colours stay premultiplied, unlike the straight ones that addRow takes.
    void flush() {
        if (row_ < 0) return;
        auto* out = reinterpret_cast<std::uint32_t*>(image_.data() + std::ptrdiff_t(row_) * image_.stride());
        for (std::size_t t = 0; t < counts_.size(); ++t) {
            // One opaque red pixel and one clear pixel give n = 510 and a sum of 65025 for both
            // red and alpha. Each becomes (65025 + 255) / 510 = 128, so the word is 0x80800000.
            // Adding half of n rounds to nearest, and the minimum of 1 avoids a division by zero.
            const std::uint64_t n = std::max<std::uint64_t>(counts_[t], 1) * 255;
            const auto channel = [&](int c) { return std::uint32_t((sums_[t * 4 + std::size_t(c)] + n / 2) / n); };
            out[t] = (channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        std::fill(counts_.begin(), counts_.end(), 0);
        // Marks the row as written. Without this a second flush would overwrite it with the
        // cleared sums.
        row_ = -1;
    }

    std::int64_t sw_, sh_;
    Image image_;
    std::vector<std::uint64_t> sums_;
    // Source pixels gathered per target column, over all the source rows that fall in the open
    // target row.
    std::vector<std::uint32_t> counts_;
    std::vector<int> columns_;
    // The target row whose sums are being gathered, or −1 when there is none.
    int row_ = -1;
};

// Reads up to four bytes, highest first: 0x01 0x2C gives 300. The caller makes sure the bytes
// exist.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Walks the JPEG markers up to the first start-of-frame; `at` is just past
// the start-of-image marker.
std::expected<PictureDecoder::Header, std::string> jpegHeader(PictureDecoder::Bytes bytes, std::size_t at) {
    while (at + 4 <= bytes.size()) {
        const unsigned char* b = bytes.data() + at;
        if (b[0] != 0xFF) return std::unexpected("damaged JPEG markers");
        const int marker = b[1];
        // The length counts its own two bytes but not the two of the marker. A value below 2 is
        // therefore impossible, and a segment of length 16 moves `at` on by 18.
        const std::uint32_t length = bigEndian(b + 2, 2);
        if (length < 2) return std::unexpected("damaged JPEG markers");
        // 0xC4, 0xC8 and 0xCC lie in the start-of-frame range but are not frames: they are Huffman
        // tables, a reserved code and arithmetic coding settings. Taking one for a frame would
        // read its contents as a size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the length come one byte of sample precision, two of height and two of width,
            // so five more bytes must be there. Height comes before width.
            if (at + 4 + 5 > bytes.size()) break;
            return PictureDecoder::Header{PictureDecoder::Header::Format::jpeg, bigEndian(b + 4 + 3, 2),
                                          bigEndian(b + 4 + 1, 2)};
        }
        at += 2 + length;
    }
    return std::unexpected("no JPEG frame");
}

// Fits the longer side to `maxPixels`, which is a side length and not a pixel count. A picture is
// never enlarged and neither side drops below 1. With a limit of 1000, 4000 × 3000 becomes 1000 ×
// 750; with a limit of 100, 5000 × 2 becomes 100 × 1, where plain rounding would give a height of
// 0.
std::pair<int, int> targetSize(std::int64_t width, std::int64_t height, int maxPixels) {
    const double limit = std::max(1, maxPixels);
    const double scale = std::min(1.0, limit / double(std::max(width, height)));
    return {std::max(1, int(std::lround(double(width) * scale))), std::max(1, int(std::lround(double(height) * scale)))};
}

// Everything a PNG decode must release. An error inside libpng jumps back into decodePNG, which
// then returns normally, and this destructor frees the library's structures on that path as on the
// others.
struct PNGReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureDecoder::Bytes bytes;
    // Offset of the next unread byte. It never passes the end, which the subtraction in
    // readPNGBytes relies on.
    std::size_t at = 0;
    // Kept here, not in the decoding function's frame, so that a jump back
    // from the library's error handler finds them intact.
    std::unique_ptr<PictureShrinker> shrinker;
    std::vector<std::uint8_t> row, whole;
    ~PNGReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readPNGBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in decodePNG, so the copy below runs only
    // when all the bytes are there.
    if (length > reader->bytes.size() - reader->at) png_error(png, "cut short");
    std::memcpy(data, reader->bytes.data() + reader->at, length);
    reader->at += length;
}

std::expected<Image, std::string> decodePNG(PictureDecoder::Bytes bytes, int maxPixels) {
    auto reader = std::make_unique<PNGReader>();
    reader->bytes = bytes;
    // With no error handlers given, libpng uses its own, which ends in a jump through png_jmpbuf.
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader->png) reader->info = png_create_info_struct(reader->png);
    // `info` is still null when the first allocation failed, so this one test covers both.
    if (!reader->info) return std::unexpected("out of memory");
    // The jump target has to be set before the calls below, because they may fail through it.
    // `reader` is assigned before this line and not changed after it, so it still has its value
    // when control comes back here.
    if (setjmp(png_jmpbuf(reader->png))) return std::unexpected("damaged PNG data");
    png_set_user_limits(reader->png, PictureDecoder::maximumSide, PictureDecoder::maximumSide);
    png_set_read_fn(reader->png, reader.get(), readPNGBytes);
    png_read_info(reader->png, reader->info);
    const std::int64_t w = png_get_image_width(reader->png, reader->info);
    const std::int64_t h = png_get_image_height(reader->png, reader->info);
    if (w * h > PictureDecoder::maximumPixels) return std::unexpected("the picture is too large");
    // These four settings bring every kind of PNG to 8-bit RGBA: palettes and low depths are
    // expanded, 16 bits are cut to 8, grey becomes RGB, and rows without alpha get 0xFF. The row
    // buffers are sized for exactly those four bytes per pixel.
    png_set_expand(reader->png);
    png_set_strip_16(reader->png);
    png_set_gray_to_rgb(reader->png);
    png_set_filler(reader->png, 0xFF, PNG_FILLER_AFTER);
    // Gives 1 for a plain picture and 7 for an interlaced one. Like the other settings, it has to
    // be requested before png_read_update_info.
    const int passes = png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    const auto [tw, th] = targetSize(w, h, maxPixels);
    reader->shrinker = std::make_unique<PictureShrinker>(w, h, tw, th);
    if (passes > 1) {
        // Interlaced rows arrive in passes: the whole picture is needed, so
        // only a modest one is accepted.
        if (w * h * 4 > 256LL * 1024 * 1024) return std::unexpected("the interlaced picture is too large");
        // One buffer serves all passes, since each pass adds its own pixels to rows that earlier
        // passes began. The shrinker takes each row just once, so it is fed only after the last
        // pass.
        reader->whole.resize(std::size_t(w * h * 4));
        for (int pass = 0; pass < passes; ++pass)
            for (std::int64_t y = 0; y < h; ++y) png_read_row(reader->png, reader->whole.data() + y * w * 4, nullptr);
        for (std::int64_t y = 0; y < h; ++y) reader->shrinker->addRow(y, reader->whole.data() + y * w * 4);
    } else {
        reader->row.resize(std::size_t(w * 4));
        for (std::int64_t y = 0; y < h; ++y) {
            png_read_row(reader->png, reader->row.data(), nullptr);
            reader->shrinker->addRow(y, reader->row.data());
        }
    }
    // Reads the chunks after the pixels up to the end marker, so a file cut off behind its last
    // row is still refused.
    png_read_end(reader->png, nullptr);
    return reader->shrinker->finish();
}

// `manager` must stay the first member. libjpeg hands back only a pointer to it, which the
// handlers cast to the whole structure to reach `jump`.
struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that its error handler does not return, so it jumps to the setjmp in
// decodeJPEG.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1); }
// A warning (level −1) is the decoder making up for damaged data, such as a
// file cut short: that picture is refused too.
void jpegWarning(j_common_ptr info, int level) {
    // Levels of 0 and above are trace messages and are ignored.
    if (level < 0) std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

struct JPEGReader {
    jpeg_decompress_struct info{};
    JPEGFailure failure{};
    // True once the decompressor has been created. The destructor must not destroy one that was
    // never set up.
    bool made = false;
    std::unique_ptr<PictureShrinker> shrinker;
    std::vector<std::uint8_t> row;
    ~JPEGReader() {
        if (made) jpeg_destroy_decompress(&info);
    }
};

std::expected<Image, std::string> decodeJPEG(PictureDecoder::Bytes bytes, int maxPixels) {
    auto reader = std::make_unique<JPEGReader>();
    // The error manager has to be in place before the decompressor is created, as creating it can
    // already fail. jpeg_std_error fills in every handler, so the two replacements follow it.
    reader->info.err = jpeg_std_error(&reader->failure.manager);
    reader->failure.manager.error_exit = jpegFailed;
    reader->failure.manager.emit_message = jpegWarning;
    if (setjmp(reader->failure.jump)) return std::unexpected("damaged JPEG data");
    jpeg_create_decompress(&reader->info);
    reader->made = true;
    // The library reads straight from `bytes`, which must stay valid until the decode is over.
    jpeg_mem_src(&reader->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader->info, TRUE);
    const std::int64_t w = reader->info.image_width, h = reader->info.image_height;
    if (w <= 0 || h <= 0 || w > PictureDecoder::maximumSide || h > PictureDecoder::maximumSide ||
        w * h > PictureDecoder::maximumPixels)
        return std::unexpected("the picture is too large");
    // A libjpeg-turbo colour space that writes four bytes per pixel with an opaque fourth, which
    // is the layout addRow takes.
    reader->info.out_color_space = JCS_EXT_RGBA;
    // The decoder's own reduction (1/2, 1/4, 1/8) while it still leaves at
    // least the size asked for.
    unsigned denominator = 1;
    while (denominator < 8 && std::max(w, h) / std::int64_t(denominator * 2) >= maxPixels) denominator *= 2;
    // For 4000 × 3000 and a limit of 900 the loop stops at 4, because 4000 / 4 = 1000 is still
    // enough and 4000 / 8 = 500 is not. libjpeg then delivers 1000 × 750, and the shrinker
    // averages that down to 900 × 675.
    reader->info.scale_num = 1;
    reader->info.scale_denom = denominator;
    jpeg_start_decompress(&reader->info);
    // The reduced size is known only after the start call. The shrinker has to be built from it
    // and not from the size in the header.
    const std::int64_t ow = reader->info.output_width, oh = reader->info.output_height;
    const auto [tw, th] = targetSize(ow, oh, maxPixels);
    reader->shrinker = std::make_unique<PictureShrinker>(ow, oh, tw, th);
    reader->row.resize(std::size_t(ow * 4));
    while (reader->info.output_scanline < reader->info.output_height) {
        // Taken before the read, because reading a row advances output_scanline.
        const std::int64_t y = reader->info.output_scanline;
        JSAMPROW rows[1] = {reader->row.data()};
        if (jpeg_read_scanlines(&reader->info, rows, 1) != 1) return std::unexpected("damaged JPEG data");
        reader->shrinker->addRow(y, reader->row.data());
    }
    jpeg_finish_decompress(&reader->info);
    return reader->shrinker->finish();
}

// GIF: the first image of the file, laid on its logical screen (clear where
// the image does not reach, or where its transparent index is).
class GIFReader {
public:
    explicit GIFReader(PictureDecoder::Bytes bytes) : b_(bytes) {}

    // Walks the blocks after the 13-byte header and returns at the first image, so later frames
    // are never decoded. Extensions before that image are skipped, apart from the transparent
    // index.
    std::expected<Image, std::string> decode(int maxPixels) {
        if (b_.size() < 13) return std::unexpected("damaged GIF header");
        const std::int64_t sw = little(6), sh = little(8);
        const int packed = b_[10];
        at_ = 13;
        std::vector<std::uint8_t> global;
        // The top bit says that a global colour table follows, and the low three bits give its
        // size.
        if (packed & 0x80) {
            if (!table(packed & 7, global)) return std::unexpected("damaged GIF colour table");
        }
        int transparent = -1;
        while (at_ < b_.size()) {
            const int kind = b_[at_++];
            if (kind == 0x3B) break;
            if (kind == 0x21) {
                if (at_ >= b_.size()) break;
                const int label = b_[at_++];
                // The graphic control extension. `at_` points at its length byte, followed by the
                // flags, two bytes of delay and the transparent index. Only a look is taken here:
                // `at_` does not move, so skipSubBlocks steps over this extension as over any
                // other. If there are several, the last one before the image counts.
                if (label == 0xF9 && at_ + 5 <= b_.size() && b_[at_] >= 4)
                    transparent = (b_[at_ + 1] & 1) ? b_[at_ + 4] : -1;
                if (!skipSubBlocks()) break;
                continue;
            }
            if (kind != 0x2C) return std::unexpected("damaged GIF blocks");
            return image(sw, sh, global, transparent, maxPixels);
        }
        return std::unexpected("a GIF without an image");
    }

private:
    // Two bytes, low byte first. Callers check that both exist.
    std::int64_t little(std::size_t at) const { return b_[at] | (std::int64_t(b_[at + 1]) << 8); }

    bool table(int size, std::vector<std::uint8_t>& colours) {
        // A size of 0 means 2 colours in 6 bytes, and 7 means 256 colours in 768 bytes.
        const std::size_t bytes = 3u << (size + 1);
        if (at_ + bytes > b_.size()) return false;
        colours.assign(b_.begin() + std::ptrdiff_t(at_), b_.begin() + std::ptrdiff_t(at_ + bytes));
        at_ += bytes;
        return true;
    }

    // Skips length-prefixed pieces up to the empty one that ends them. A length may carry `at_`
    // past the end of the file, so `at_` is compared with the size before the next read. False
    // means that the file ended first.
    bool skipSubBlocks() {
        while (at_ < b_.size()) {
            const std::size_t length = b_[at_++];
            if (length == 0) return true;
            at_ += length;
        }
        return false;
    }

    // Decodes the whole image to colour indices and then builds the logical screen row by row.
    // `at_` stands just past the image separator.
    std::expected<Image, std::string> image(std::int64_t sw, std::int64_t sh, const std::vector<std::uint8_t>& global,
                                            int transparent, int maxPixels) {
        if (at_ + 9 > b_.size()) return std::unexpected("damaged GIF image");
        const std::int64_t left = little(at_), top = little(at_ + 2), w = little(at_ + 4), h = little(at_ + 6);
        const int packed = b_[at_ + 8];
        at_ += 9;
        std::vector<std::uint8_t> local;
        if ((packed & 0x80) && !table(packed & 7, local)) return std::unexpected("damaged GIF colour table");
        // An image's own colour table replaces the global one.
        const auto& colours = local.empty() ? global : local;
        if (colours.empty()) return std::unexpected("a GIF without colours");
        if (w <= 0 || h <= 0 || w * h > PictureDecoder::maximumPixels) return std::unexpected("the picture is too large");
        // Index 0 everywhere is what remains visible where the LZW stream stops early.
        std::vector<std::uint8_t> indices(std::size_t(w * h), 0);
        if (!lzw(indices)) return std::unexpected("damaged GIF data");
        // Interlaced rows come in four passes: 0, 4, 2 and 1 apart.
        std::vector<std::int64_t> rowOf(static_cast<std::size_t>(h));
        if (packed & 0x40) {
            std::size_t n = 0;
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (std::int64_t y = start; y < h; y += step) rowOf[std::size_t(y)] = std::int64_t(n++);
        } else {
            for (std::int64_t y = 0; y < h; ++y) rowOf[std::size_t(y)] = y;
        }
        // The result has the proportions of the logical screen, not of the image placed on it.
        const auto [tw, th] = targetSize(sw, sh, maxPixels);
        PictureShrinker shrinker(sw, sh, tw, th);
        std::vector<std::uint8_t> row(std::size_t(sw * 4));
        for (std::int64_t y = 0; y < sh; ++y) {
            std::fill(row.begin(), row.end(), 0);
            if (y >= top && y < top + h) {
                const std::uint8_t* line = indices.data() + rowOf[std::size_t(y - top)] * w;
                // Clips the image to the screen; whatever reaches past the right edge is dropped.
                for (std::int64_t x = std::max<std::int64_t>(left, 0); x < std::min(sw, left + w); ++x) {
                    const int index = line[x - left];
                    // An index beyond the table leaves the pixel clear, as the transparent one
                    // does. A table of 2 colours has 6 bytes: index 1 ends at byte 5 and is used,
                    // while index 2 would end at byte 8 and is skipped.
                    if (index == transparent || std::size_t(index) * 3 + 2 >= colours.size()) continue;
                    std::uint8_t* px = &row[std::size_t(x * 4)];
                    px[0] = colours[std::size_t(index) * 3];
                    px[1] = colours[std::size_t(index) * 3 + 1];
                    px[2] = colours[std::size_t(index) * 3 + 2];
                    px[3] = 255;
                }
            }
            shrinker.addRow(y, row.data());
        }
        return shrinker.finish();
    }

    // The image's LZW stream into `out`; a stream that ends early leaves the
    // rest at index 0, as decoders commonly do.
    bool lzw(std::vector<std::uint8_t>& out) {
        // True means that `out` can be used, even when the stream stopped early. False is for a
        // stream that contradicts itself, such as a code not yet defined.
        if (at_ >= b_.size()) return false;
        const int minimum = b_[at_++];
        if (minimum < 1 || minimum > 11) return false;
        // With a minimum of 8, codes 0–255 are plain indices, 256 clears the table, 257 ends the
        // stream, 258 is the first free entry, and codes start out 9 bits wide.
        const int clear = 1 << minimum, end = clear + 1;
        // Codes have at most 12 bits, hence 4096 entries. An entry is the string of its prefix
        // code plus one suffix byte. The stack has one place more, because the walk below may
        // store 4096 bytes before the root is added.
        std::vector<std::uint16_t> prefix(4096);
        std::vector<std::uint8_t> suffix(4096), stack(4097);
        for (int i = 0; i < clear; ++i) suffix[std::size_t(i)] = std::uint8_t(i);
        int size = minimum + 1, next = clear + 2, previous = -1;
        std::uint8_t first = 0;
        // Bits that have been read but not used yet, lowest first. A byte is added only while
        // fewer than `size` bits are held, so there are never more than 19.
        std::uint32_t bits = 0;
        int held = 0;
        // `block` counts the bytes left in the current sub-block. A code may straddle two
        // sub-blocks, so the held bits carry over from one to the next.
        std::size_t written = 0, block = 0;
        while (written < out.size()) {
            while (held < size) {
                if (block == 0) {
                    if (at_ >= b_.size()) return true;
                    block = b_[at_++];
                    if (block == 0) return true;
                }
                if (at_ >= b_.size()) return true;
                bits |= std::uint32_t(b_[at_++]) << held;
                held += 8;
                --block;
            }
            const int code = int(bits & ((1u << size) - 1));
            bits >>= size;
            held -= size;
            // The old entries need not be erased: moving `next` back is enough, because a code
            // above `next` is refused.
            if (code == clear) {
                size = minimum + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) break;
            // The first code after a clear, or at the start, must be a plain index. It adds no
            // entry, since there is no previous string to extend.
            if (previous < 0) {
                if (code >= clear) return false;
                out[written++] = first = std::uint8_t(code);
                previous = code;
                continue;
            }
            int walk = code;
            std::size_t depth = 0;
            // A code equal to `next` names the entry that this very step will add: the previous
            // string plus its own first byte. With a minimum of 2, the codes 4, 1, 6 mean clear,
            // then index 1, then 6 = `next`, which yields 1, 1.
            if (code >= next) {
                if (code > next) return false;
                stack[depth++] = first;
                walk = previous;
            }
            // The chain runs from the last byte of the string to the first, so the bytes are
            // stacked here and taken off in reverse below. A prefix is older than its entry, so
            // the walk ends at a plain index.
            while (walk >= clear) {
                if (depth >= 4096) return false;
                stack[depth++] = suffix[std::size_t(walk)];
                walk = prefix[std::size_t(walk)];
            }
            stack[depth++] = std::uint8_t(walk);
            first = std::uint8_t(walk);
            while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
            // A full table stays as it is until the next clear code, and decoding goes on with
            // 12-bit codes.
            if (next < 4096) {
                prefix[std::size_t(next)] = std::uint16_t(previous);
                suffix[std::size_t(next)] = first;
                ++next;
                // Codes widen as soon as the next free entry no longer fits: from 9 to 10 bits
                // when `next` reaches 512.
                if (next == (1 << size) && size < 12) ++size;
            }
            previous = code;
        }
        return true;
    }

    PictureDecoder::Bytes b_;
    // The position shared by all the steps above; each one leaves it just past what it has read.
    std::size_t at_ = 0;
};

bool fitsLimits(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= PictureDecoder::maximumSide && h <= PictureDecoder::maximumSide &&
           w * h <= PictureDecoder::maximumPixels;
}

// TIFF through libtiff, read from memory. Its messages are kept quiet: a
// damaged file is refused with one reason, not a stream of warnings.
struct TIFFSource {
    PictureDecoder::Bytes bytes;
    toff_t at = 0;
};

// Near the end it gives fewer bytes than asked for, and 0 once nothing is left. libtiff takes a
// short count as a failed read.
tmsize_t tiffRead(thandle_t handle, void* data, tmsize_t size) {
    auto* source = static_cast<TIFFSource*>(handle);
    if (size <= 0 || source->at >= source->bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(size), source->bytes.size() - source->at);
    std::memcpy(data, source->bytes.data() + source->at, count);
    source->at += count;
    return tmsize_t(count);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TIFFSource*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->bytes.size() : 0;
    // Offsets are unsigned, so a negative one shows up as a huge number and is refused. Testing
    // the offset alone first keeps the sum from wrapping round. A refused seek leaves the position
    // unchanged.
    if (offset > toff_t(source->bytes.size()) || base + offset > source->bytes.size()) return toff_t(-1);
    source->at = base + offset;
    return source->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TIFFSource*>(handle)->bytes.size(); }
// 0 tells libtiff that there is no mapping, so it goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}
// A nonzero result says that the message has been dealt with, so libtiff does not pass it on to
// its global handlers.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TIFFFile {
    // libtiff keeps the address of this member as its handle. It must therefore stay in place
    // while the file is open, which is one reason why copying is ruled out; the other is that a
    // copy would close `tiff` twice.
    TIFFSource source;
    TIFF* tiff = nullptr;
    explicit TIFFFile(PictureDecoder::Bytes bytes) : source{bytes} {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // `tiff` stays null here, as it does when opening fails, so callers test it before use.
        if (!options) return;
        // No single allocation of the library's own beyond what a picture
        // within the pixel limit needs.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, 512 * 1024 * 1024);
        TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
        // "m": never map, the bytes are already in memory.
        tiff = TIFFClientOpenExt("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                 tiffMap, tiffUnmap, options);
        TIFFOpenOptionsFree(options);
    }
    ~TIFFFile() {
        if (tiff) TIFFClose(tiff);
    }
    TIFFFile(const TIFFFile&) = delete;
    TIFFFile& operator=(const TIFFFile&) = delete;
};

std::expected<std::pair<std::int64_t, std::int64_t>, std::string> tiffDimensions(TIFF* tiff) {
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h))
        return std::unexpected("damaged TIFF header");
    return std::pair{std::int64_t(w), std::int64_t(h)};
}

std::expected<Image, std::string> decodeTIFF(PictureDecoder::Bytes bytes, int maxPixels) {
    TIFFFile file(bytes);
    if (!file.tiff) return std::unexpected("damaged TIFF header");
    const auto size = tiffDimensions(file.tiff);
    if (!size) return std::unexpected(size.error());
    const auto [w, h] = *size;
    if (!fitsLimits(w, h)) return std::unexpected("the picture is too large");
    char message[1024] = {};
    // `message` is there because the library needs somewhere to write; its text is not passed on.
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageOK(file.tiff, message) || !TIFFRGBAImageBegin(&rgba, file.tiff, 1, message))
        return std::unexpected("a TIFF of a kind that cannot be read");
    // Asks for the top row first, the order that addRow needs.
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    // Rows are read in bands so the memory stays small; a picture stored
    // bottom-up or mirrored is turned by the library within one band, so
    // that one is read whole, and only when modest.
    std::uint16_t stored = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(file.tiff, TIFFTAG_ORIENTATION, &stored);
    std::int64_t band = std::min<std::int64_t>(h, 64);
    if (stored != ORIENTATION_TOPLEFT) {
        if (w * h * 4 > 256LL * 1024 * 1024) {
            TIFFRGBAImageEnd(&rgba);
            return std::unexpected("the turned picture is too large");
        }
        // A single band covers the whole picture, so the turned rows come out in their final
        // order.
        band = h;
    }
    const auto [tw, th] = targetSize(w, h, maxPixels);
    PictureShrinker shrinker(w, h, tw, th);
    std::vector<std::uint32_t> raster(std::size_t(w * band));
    std::vector<std::uint8_t> row(std::size_t(w * 4));
    bool read = true;
    for (std::int64_t y = 0; read && y < h; y += band) {
        // The last band may be shorter: 150 rows are read as 64, 64 and 22.
        const std::int64_t rows = std::min(band, h - y);
        rgba.row_offset = int(y);
        rgba.col_offset = 0;
        // A failed read ends both loops instead of returning, so that TIFFRGBAImageEnd below still
        // runs.
        read = TIFFRGBAImageGet(&rgba, raster.data(), std::uint32_t(w), std::uint32_t(rows)) != 0;
        for (std::int64_t r = 0; read && r < rows; ++r) {
            const std::uint32_t* in = raster.data() + r * w;
            for (std::int64_t x = 0; x < w; ++x) {
                // The library gives premultiplied colour; the shrinker
                // takes straight.
                const std::uint32_t p = in[x], a = TIFFGetA(p);
                const auto straight = [a](std::uint32_t c) {
                    // Undoes the multiplication by alpha, with rounding: colour 64 at alpha 128
                    // gives (64 · 255 + 64) / 128 = 128. Clear pixels become 0 without dividing,
                    // and the minimum catches a colour that is larger than its alpha.
                    return std::uint8_t(a == 0 ? 0 : a == 255 ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
                };
                std::uint8_t* out = row.data() + x * 4;
                out[0] = straight(TIFFGetR(p));
                out[1] = straight(TIFFGetG(p));
                out[2] = straight(TIFFGetB(p));
                out[3] = std::uint8_t(a);
            }
            shrinker.addRow(y + r, row.data());
        }
    }
    TIFFRGBAImageEnd(&rgba);
    if (!read) return std::unexpected("damaged TIFF data");
    return shrinker.finish();
}

// WebP through libwebp, which shrinks while it decodes (averaging), so the
// full-size picture is never held.
std::expected<Image, std::string> decodeWebP(PictureDecoder::Bytes bytes, int maxPixels) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::unexpected("out of memory");
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        return std::unexpected("damaged WebP header");
    if (config.input.has_animation) return std::unexpected("an animated WebP");
    const std::int64_t w = config.input.width, h = config.input.height;
    if (!fitsLimits(w, h)) return std::unexpected("the picture is too large");
    const auto [tw, th] = targetSize(w, h, maxPixels);
    // Scaling is switched on only when the size really changes.
    if (tw != w || th != h) {
        config.options.use_scaling = 1;
        config.options.scaled_width = tw;
        config.options.scaled_height = th;
    }
    config.output.colorspace = MODE_RGBA;
    if (WebPDecode(bytes.data(), bytes.size(), &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        return std::unexpected("damaged WebP data");
    }
    const WebPRGBABuffer& out = config.output.u.RGBA;
    // The decoded rows already have the target size, so each average covers a single pixel. The
    // shrinker still does the premultiplying and the packing into the Image.
    PictureShrinker shrinker(config.output.width, config.output.height, tw, th);
    for (int y = 0; y < config.output.height; ++y) shrinker.addRow(y, out.rgba + std::ptrdiff_t(y) * out.stride);
    // Only after the loop, because the rows are read directly from this buffer.
    WebPFreeDecBuffer(&config.output);
    return shrinker.finish();
}

// HEIC (and the other HEIF pictures libheif reads): the primary image,
// turned upright as the file says.
struct HEIFFile {
    // The three handles build on one another and are released in reverse order. Any that was never
    // obtained is null and is skipped.
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HEIFFile() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (context) heif_context_free(context);
    }
    HEIFFile() = default;
    HEIFFile(const HEIFFile&) = delete;
    HEIFFile& operator=(const HEIFFile&) = delete;

    // libheif reads from `bytes` without copying them, so they must outlive this object. The
    // primary image is asked for only after the file itself has been read successfully.
    std::expected<std::pair<std::int64_t, std::int64_t>, std::string> open(PictureDecoder::Bytes bytes) {
        if (!context) return std::unexpected("out of memory");
        if (heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
            return std::unexpected("damaged HEIC header");
        return std::pair{std::int64_t(heif_image_handle_get_width(handle)),
                         std::int64_t(heif_image_handle_get_height(handle))};
    }
};

std::expected<Image, std::string> decodeHEIF(PictureDecoder::Bytes bytes, int maxPixels) {
    HEIFFile file;
    const auto size = file.open(bytes);
    if (!size) return std::unexpected(size.error());
    // Checked before decoding, since libheif produces the whole picture at full size.
    if (!fitsLimits(size->first, size->second)) return std::unexpected("the picture is too large");
    if (heif_decode_image(file.handle, &file.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return std::unexpected("damaged HEIC data");
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(file.image, heif_channel_interleaved, &stride);
    const std::int64_t w = heif_image_get_width(file.image, heif_channel_interleaved);
    const std::int64_t h = heif_image_get_height(file.image, heif_channel_interleaved);
    // The decoded size is checked afresh because it need not match the one in the header. The
    // stride may be larger than a row of pixels but not smaller, or the loop below would read past
    // a row.
    if (!pixels || !fitsLimits(w, h) || stride < w * 4) return std::unexpected("damaged HEIC data");
    const auto [tw, th] = targetSize(w, h, maxPixels);
    PictureShrinker shrinker(w, h, tw, th);
    for (std::int64_t y = 0; y < h; ++y) shrinker.addRow(y, pixels + y * stride);
    return shrinker.finish();
}

// Reads up to four bytes, lowest first: 0x2C 0x01 gives 300.
std::uint32_t littleEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// BMP: uncompressed 1-, 4- and 8-bit palettes, 24-bit, and 16- or 32-bit
// with or without colour masks; rows bottom-up or (a negative height)
// top-down. Every read is checked against the file's end.
class BMPReader {
public:
    explicit BMPReader(PictureDecoder::Bytes bytes) : b_(bytes) {}

    std::expected<Image, std::string> decode(int maxPixels) {
        // 14 bytes of file header and 40 of picture header, which covers all the fixed positions
        // read below.
        if (b_.size() < 54) return std::unexpected("damaged BMP header");
        const std::uint32_t offset = le(10), infoSize = le(14);
        // Both sizes are signed in the file. They are widened to 64 bits so that negating the
        // lowest 32-bit height cannot overflow.
        const std::int64_t w = std::int32_t(le(18)), stored = std::int32_t(le(22));
        const int bits = int(littleEndian(&b_[28], 2));
        const std::uint32_t compression = le(30);
        const bool topDown = stored < 0;
        const std::int64_t h = topDown ? -stored : stored;
        if (infoSize < 40 || 14 + std::uint64_t(infoSize) > b_.size()) return std::unexpected("damaged BMP header");
        if (!fitsLimits(w, h)) return std::unexpected("the picture is too large");
        // 3 and 6 mean uncompressed pixels with colour masks, the second with an alpha mask too.
        const bool masked = compression == 3 || compression == 6;
        if (!(compression == 0 || (masked && (bits == 16 || bits == 32))))
            return std::unexpected("a compressed BMP");
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return std::unexpected("a BMP of an unknown depth");
        // The masks follow a short header, or sit inside a longer one.
        std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};  // 16-bit's default, 5 bits each
        // The alpha mask stays 0, which makes the pixels opaque.
        if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        if (masked) {
            // The fourth mask is read only when the compression or a long enough header provides
            // it; otherwise alpha keeps its default of 0.
            const std::size_t count = compression == 6 || infoSize >= 56 ? 4 : 3;
            if (54 + count * 4 > b_.size()) return std::unexpected("damaged BMP header");
            for (std::size_t i = 0; i < count; ++i) masks[i] = le(54 + i * 4);
        }
        std::vector<std::uint8_t> palette;
        if (bits <= 8) {
            const std::uint32_t used = le(46);
            // A count of 0 means the full palette, for example 16 colours at 4 bits.
            const std::uint32_t colours = used == 0 ? 1u << bits : used;
            const std::uint64_t at = 14 + std::uint64_t(infoSize);
            if (colours > 256 || at + colours * 4ull > b_.size()) return std::unexpected("damaged BMP colour table");
            palette.assign(b_.begin() + std::ptrdiff_t(at), b_.begin() + std::ptrdiff_t(at + colours * 4));
        }
        // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits take 15 bytes, and (120
        // + 31) / 32 · 4 = 16.
        const std::int64_t stride = (w * bits + 31) / 32 * 4;
        // Comparing the offset first keeps the subtraction from wrapping round. After this test
        // every row of the loop below lies inside the file.
        if (offset > b_.size() || std::int64_t(b_.size() - offset) < stride * h)
            return std::unexpected("damaged BMP data");
        const auto [tw, th] = targetSize(w, h, maxPixels);
        PictureShrinker shrinker(w, h, tw, th);
        std::vector<std::uint8_t> row(std::size_t(w * 4));
        for (std::int64_t y = 0; y < h; ++y) {
            // In a bottom-up file the top row is the last line, h − 1.
            const unsigned char* line = b_.data() + offset + (topDown ? y : h - 1 - y) * stride;
            for (std::int64_t x = 0; x < w; ++x) pixel(line, x, bits, masks, palette, row.data() + x * 4);
            shrinker.addRow(y, row.data());
        }
        return shrinker.finish();
    }

private:
    std::uint32_t le(std::size_t at) const { return littleEndian(&b_[at], 4); }

    // A channel by its mask, widened to 8 bits; `none` where there is no mask.
    static std::uint8_t channel(std::uint32_t value, std::uint32_t mask, std::uint8_t none) {
        // This has to come first: an empty mask would make `most` zero, and the division would
        // fail.
        if (mask == 0) return none;
        const int shift = std::countr_zero(mask);
        const std::uint64_t most = std::uint64_t(mask) >> shift;
        // Scales the field to 0–255 with rounding. For the mask 0x03E0 the shift is 5 and `most`
        // is 31, so a field of 16 gives (16 · 255 + 15) / 31 = 132.
        return std::uint8_t(((std::uint64_t(value & mask) >> shift) * 255 + most / 2) / most);
    }

    static void pixel(const unsigned char* line, std::int64_t x, int bits, const std::uint32_t (&masks)[4],
                      const std::vector<std::uint8_t>& palette, std::uint8_t* out) {
        out[3] = 255;
        if (bits <= 8) {
            const std::int64_t bit = x * bits;
            // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 3 starts at
            // bit 12, so it is in byte 1 with a shift of 8 − 4 − 4 = 0, the low half.
            const int index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            // A palette may hold fewer colours than the depth allows; an index beyond it becomes
            // opaque black.
            if (std::size_t(index) * 4 + 3 >= palette.size()) {
                out[0] = out[1] = out[2] = 0;
                return;
            }
            // Palette entries are four bytes: blue, green, red and one unused. Red and blue are
            // swapped here, and for 24-bit pixels below.
            out[0] = palette[std::size_t(index) * 4 + 2];
            out[1] = palette[std::size_t(index) * 4 + 1];
            out[2] = palette[std::size_t(index) * 4];
            return;
        }
        if (bits == 24) {
            const unsigned char* p = line + x * 3;
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
            return;
        }
        const std::uint32_t value = littleEndian(line + x * (bits / 8), bits / 8);
        for (int c = 0; c < 3; ++c) out[c] = channel(value, masks[c], 0);
        out[3] = channel(value, masks[3], 255);
    }

    PictureDecoder::Bytes b_;
};

// False when the text would reach past the end, so callers need no length check of their own for
// it.
bool startsWith(PictureDecoder::Bytes bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data() + at), text.size()) == text;
}

}  // namespace

// Recognises the format by its leading bytes and reads the size without decoding pixels. It can be
// used alone, and decode relies on it for its choice of decoder.
std::expected<PictureDecoder::Header, std::string> PictureDecoder::readHeader(Bytes bytes) {
    using Format = Header::Format;
    Header header;
    static constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        auto read = jpegHeader(bytes, 2);
        if (!read) return read;
        header = *read;
    } else if (bytes.size() >= 13 && (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))) {
        header = {Format::gif, bytes[6] | (std::int64_t(bytes[7]) << 8), bytes[8] | (std::int64_t(bytes[9]) << 8)};
    } else if (startsWith(bytes, 0, "II*") || startsWith(bytes, 0, "MM") || startsWith(bytes, 0, "II+")) {
        // The zero after "MM" is tested by hand, because a text made from a literal would stop at
        // it. Two letters alone would match too many other files.
        if (bytes.size() < 8 || (bytes[0] == 'M' && bytes[2] != 0)) return std::unexpected("damaged TIFF header");
        TIFFFile file(bytes);
        if (!file.tiff) return std::unexpected("damaged TIFF header");
        const auto size = tiffDimensions(file.tiff);
        if (!size) return std::unexpected(size.error());
        header = {Format::tiff, size->first, size->second};
    } else if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
        int w = 0, h = 0;
        if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return std::unexpected("damaged WebP header");
        header = {Format::webp, w, h};
    } else if (startsWith(bytes, 0, "BM")) {
        // The width is at byte 18 and the height at byte 22, four bytes each, so 26 bytes are
        // enough here. BMPReader asks for more.
        if (bytes.size() < 26) return std::unexpected("damaged BMP header");
        const std::int64_t h = std::int32_t(littleEndian(bytes.data() + 22, 4));
        header = {Format::bmp, std::int32_t(littleEndian(bytes.data() + 18, 4)), h < 0 ? -h : h};
    } else if (startsWith(bytes, 4, "ftyp")) {
        // Other media files begin with "ftyp" as well, so libheif decides from at most the first
        // 64 bytes whether this is a picture it supports.
        if (heif_check_filetype(bytes.data(), int(std::min<std::size_t>(bytes.size(), 64))) !=
            heif_filetype_yes_supported)
            return std::unexpected("an ISO media file that is not a picture");
        HEIFFile file;
        const auto size = file.open(bytes);
        if (!size) return std::unexpected(size.error());
        header = {Format::heic, size->first, size->second};
    } else {
        // The size test comes first, as the comparison reads 8 bytes and the width and height lie
        // in bytes 16 to 23. IHDR has to be the first chunk for those positions to be right.
        if (bytes.size() < 24 || !std::equal(pngSignature, pngSignature + 8, bytes.data()) ||
            !startsWith(bytes, 12, "IHDR"))
            return std::unexpected("not a PNG, JPEG, GIF, TIFF, WebP, BMP or HEIC picture");
        header = {Format::png, bigEndian(bytes.data() + 16, 4), bigEndian(bytes.data() + 20, 4)};
    }
    if (header.width <= 0 || header.height <= 0) return std::unexpected("a picture without pixels");
    // Applied to every format alike. GIFReader does not check the size of its logical screen
    // itself and depends on this test.
    if (header.width > maximumSide || header.height > maximumSide || header.width * header.height > maximumPixels)
        return std::unexpected("the picture is too large");
    return header;
}

// `maxPixels` limits the longer side. The header is read only to choose and to check; each decoder
// starts again from the first byte.
std::expected<Image, std::string> PictureDecoder::decode(Bytes bytes, int maxPixels) {
    auto header = readHeader(bytes);
    if (!header) return std::unexpected(header.error());
    switch (header->format) {
        case Header::Format::png: return decodePNG(bytes, maxPixels);
        case Header::Format::jpeg: return decodeJPEG(bytes, maxPixels);
        case Header::Format::gif: return GIFReader(bytes).decode(maxPixels);
        case Header::Format::tiff: return decodeTIFF(bytes, maxPixels);
        case Header::Format::webp: return decodeWebP(bytes, maxPixels);
        case Header::Format::bmp: return BMPReader(bytes).decode(maxPixels);
        case Header::Format::heic: return decodeHEIF(bytes, maxPixels);
    }
    return std::unexpected("not a picture");
}

std::expected<std::vector<std::uint8_t>, std::string> PictureDecoder::readFile(const fs::path& file,
                                                                              std::uintmax_t maximumBytes) {
    auto bytes = system::readRegularFile({.file = file, .maximumBytes = maximumBytes});
    if (!bytes) return std::unexpected("the file " + bytes.error().reason);
    // Moves the buffer out instead of copying the whole file.
    return std::move(*bytes);
}

std::expected<Image, std::string> PictureDecoder::decodeFile(const fs::path& file, int maxPixels) {
    auto bytes = readFile(file);
    if (!bytes) return std::unexpected(bytes.error());
    // The buffer lives until decode has returned, as the decoders that read in place need.
    return decode(*bytes, maxPixels);
}

}  // namespace tarnhollow::platform::graphics
