#include "Platform/Graphics/PictureDecoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::graphics {

namespace fs = std::filesystem;

namespace {

// Averages source rows (RGBA, straight alpha) down into the target picture,
// one target row at a time, so only one row of sums is ever held.
class PictureShrinker {
public:
    PictureShrinker(std::int64_t sourceWidth, std::int64_t sourceHeight, int width, int height)
        : sw_(sourceWidth), sh_(sourceHeight), image_(Image::create(width, height)),
          sums_(std::size_t(width) * 4), counts_(std::size_t(width)) {
        columns_.resize(std::size_t(sourceWidth));
        for (std::int64_t x = 0; x < sourceWidth; ++x) columns_[std::size_t(x)] = int(x * width / sourceWidth);
    }

    void addRow(std::int64_t y, const std::uint8_t* rgba) {
        const int row = int(y * image_.pixelHeight() / sh_);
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
            sums_[t * 4 + 3] += a * 255;
            ++counts_[t];
        }
    }

    Image finish() {
        flush();
        image_.markDirty();
        return image_;
    }

private:
    void flush() {
        if (row_ < 0) return;
        auto* out = reinterpret_cast<std::uint32_t*>(image_.data() + std::ptrdiff_t(row_) * image_.stride());
        for (std::size_t t = 0; t < counts_.size(); ++t) {
            const std::uint64_t n = std::max<std::uint64_t>(counts_[t], 1) * 255;
            const auto channel = [&](int c) { return std::uint32_t((sums_[t * 4 + std::size_t(c)] + n / 2) / n); };
            out[t] = (channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        std::fill(counts_.begin(), counts_.end(), 0);
        row_ = -1;
    }

    std::int64_t sw_, sh_;
    Image image_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> counts_;
    std::vector<int> columns_;
    int row_ = -1;
};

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
        const std::uint32_t length = bigEndian(b + 2, 2);
        if (length < 2) return std::unexpected("damaged JPEG markers");
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 4 + 5 > bytes.size()) break;
            return PictureDecoder::Header{PictureDecoder::Header::Format::jpeg, bigEndian(b + 4 + 3, 2),
                                          bigEndian(b + 4 + 1, 2)};
        }
        at += 2 + length;
    }
    return std::unexpected("no JPEG frame");
}

std::pair<int, int> targetSize(std::int64_t width, std::int64_t height, int maxPixels) {
    const double limit = std::max(1, maxPixels);
    const double scale = std::min(1.0, limit / double(std::max(width, height)));
    return {std::max(1, int(std::lround(double(width) * scale))), std::max(1, int(std::lround(double(height) * scale)))};
}

struct PNGReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureDecoder::Bytes bytes;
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
    if (length > reader->bytes.size() - reader->at) png_error(png, "cut short");
    std::memcpy(data, reader->bytes.data() + reader->at, length);
    reader->at += length;
}

std::expected<Image, std::string> decodePNG(PictureDecoder::Bytes bytes, int maxPixels) {
    auto reader = std::make_unique<PNGReader>();
    reader->bytes = bytes;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader->png) reader->info = png_create_info_struct(reader->png);
    if (!reader->info) return std::unexpected("out of memory");
    if (setjmp(png_jmpbuf(reader->png))) return std::unexpected("damaged PNG data");
    png_set_user_limits(reader->png, PictureDecoder::maximumSide, PictureDecoder::maximumSide);
    png_set_read_fn(reader->png, reader.get(), readPNGBytes);
    png_read_info(reader->png, reader->info);
    const std::int64_t w = png_get_image_width(reader->png, reader->info);
    const std::int64_t h = png_get_image_height(reader->png, reader->info);
    if (w * h > PictureDecoder::maximumPixels) return std::unexpected("the picture is too large");
    png_set_expand(reader->png);
    png_set_strip_16(reader->png);
    png_set_gray_to_rgb(reader->png);
    png_set_filler(reader->png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    const auto [tw, th] = targetSize(w, h, maxPixels);
    reader->shrinker = std::make_unique<PictureShrinker>(w, h, tw, th);
    if (passes > 1) {
        // Interlaced rows arrive in passes: the whole picture is needed, so
        // only a modest one is accepted.
        if (w * h * 4 > 256LL * 1024 * 1024) return std::unexpected("the interlaced picture is too large");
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
    png_read_end(reader->png, nullptr);
    return reader->shrinker->finish();
}

struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1); }
// A warning (level −1) is the decoder making up for damaged data, such as a
// file cut short: that picture is refused too.
void jpegWarning(j_common_ptr info, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

struct JPEGReader {
    jpeg_decompress_struct info{};
    JPEGFailure failure{};
    bool made = false;
    std::unique_ptr<PictureShrinker> shrinker;
    std::vector<std::uint8_t> row;
    ~JPEGReader() {
        if (made) jpeg_destroy_decompress(&info);
    }
};

std::expected<Image, std::string> decodeJPEG(PictureDecoder::Bytes bytes, int maxPixels) {
    auto reader = std::make_unique<JPEGReader>();
    reader->info.err = jpeg_std_error(&reader->failure.manager);
    reader->failure.manager.error_exit = jpegFailed;
    reader->failure.manager.emit_message = jpegWarning;
    if (setjmp(reader->failure.jump)) return std::unexpected("damaged JPEG data");
    jpeg_create_decompress(&reader->info);
    reader->made = true;
    jpeg_mem_src(&reader->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&reader->info, TRUE);
    const std::int64_t w = reader->info.image_width, h = reader->info.image_height;
    if (w <= 0 || h <= 0 || w > PictureDecoder::maximumSide || h > PictureDecoder::maximumSide ||
        w * h > PictureDecoder::maximumPixels)
        return std::unexpected("the picture is too large");
    reader->info.out_color_space = JCS_EXT_RGBA;
    // The decoder's own reduction (1/2, 1/4, 1/8) while it still leaves at
    // least the size asked for.
    unsigned denominator = 1;
    while (denominator < 8 && std::max(w, h) / std::int64_t(denominator * 2) >= maxPixels) denominator *= 2;
    reader->info.scale_num = 1;
    reader->info.scale_denom = denominator;
    jpeg_start_decompress(&reader->info);
    const std::int64_t ow = reader->info.output_width, oh = reader->info.output_height;
    const auto [tw, th] = targetSize(ow, oh, maxPixels);
    reader->shrinker = std::make_unique<PictureShrinker>(ow, oh, tw, th);
    reader->row.resize(std::size_t(ow * 4));
    while (reader->info.output_scanline < reader->info.output_height) {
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

    std::expected<Image, std::string> decode(int maxPixels) {
        if (b_.size() < 13) return std::unexpected("damaged GIF header");
        const std::int64_t sw = little(6), sh = little(8);
        const int packed = b_[10];
        at_ = 13;
        std::vector<std::uint8_t> global;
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
    std::int64_t little(std::size_t at) const { return b_[at] | (std::int64_t(b_[at + 1]) << 8); }

    bool table(int size, std::vector<std::uint8_t>& colours) {
        const std::size_t bytes = 3u << (size + 1);
        if (at_ + bytes > b_.size()) return false;
        colours.assign(b_.begin() + std::ptrdiff_t(at_), b_.begin() + std::ptrdiff_t(at_ + bytes));
        at_ += bytes;
        return true;
    }

    bool skipSubBlocks() {
        while (at_ < b_.size()) {
            const std::size_t length = b_[at_++];
            if (length == 0) return true;
            at_ += length;
        }
        return false;
    }

    std::expected<Image, std::string> image(std::int64_t sw, std::int64_t sh, const std::vector<std::uint8_t>& global,
                                            int transparent, int maxPixels) {
        if (at_ + 9 > b_.size()) return std::unexpected("damaged GIF image");
        const std::int64_t left = little(at_), top = little(at_ + 2), w = little(at_ + 4), h = little(at_ + 6);
        const int packed = b_[at_ + 8];
        at_ += 9;
        std::vector<std::uint8_t> local;
        if ((packed & 0x80) && !table(packed & 7, local)) return std::unexpected("damaged GIF colour table");
        const auto& colours = local.empty() ? global : local;
        if (colours.empty()) return std::unexpected("a GIF without colours");
        if (w <= 0 || h <= 0 || w * h > PictureDecoder::maximumPixels) return std::unexpected("the picture is too large");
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
        const auto [tw, th] = targetSize(sw, sh, maxPixels);
        PictureShrinker shrinker(sw, sh, tw, th);
        std::vector<std::uint8_t> row(std::size_t(sw * 4));
        for (std::int64_t y = 0; y < sh; ++y) {
            std::fill(row.begin(), row.end(), 0);
            if (y >= top && y < top + h) {
                const std::uint8_t* line = indices.data() + rowOf[std::size_t(y - top)] * w;
                for (std::int64_t x = std::max<std::int64_t>(left, 0); x < std::min(sw, left + w); ++x) {
                    const int index = line[x - left];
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
        if (at_ >= b_.size()) return false;
        const int minimum = b_[at_++];
        if (minimum < 1 || minimum > 11) return false;
        const int clear = 1 << minimum, end = clear + 1;
        std::vector<std::uint16_t> prefix(4096);
        std::vector<std::uint8_t> suffix(4096), stack(4097);
        for (int i = 0; i < clear; ++i) suffix[std::size_t(i)] = std::uint8_t(i);
        int size = minimum + 1, next = clear + 2, previous = -1;
        std::uint8_t first = 0;
        std::uint32_t bits = 0;
        int held = 0;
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
            if (code == clear) {
                size = minimum + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) break;
            if (previous < 0) {
                if (code >= clear) return false;
                out[written++] = first = std::uint8_t(code);
                previous = code;
                continue;
            }
            int walk = code;
            std::size_t depth = 0;
            if (code >= next) {
                if (code > next) return false;
                stack[depth++] = first;
                walk = previous;
            }
            while (walk >= clear) {
                if (depth >= 4096) return false;
                stack[depth++] = suffix[std::size_t(walk)];
                walk = prefix[std::size_t(walk)];
            }
            stack[depth++] = std::uint8_t(walk);
            first = std::uint8_t(walk);
            while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
            if (next < 4096) {
                prefix[std::size_t(next)] = std::uint16_t(previous);
                suffix[std::size_t(next)] = first;
                ++next;
                if (next == (1 << size) && size < 12) ++size;
            }
            previous = code;
        }
        return true;
    }

    PictureDecoder::Bytes b_;
    std::size_t at_ = 0;
};

}  // namespace

std::expected<PictureDecoder::Header, std::string> PictureDecoder::readHeader(Bytes bytes) {
    Header header;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        auto read = jpegHeader(bytes, 2);
        if (!read) return read;
        header = *read;
    } else if (bytes.size() >= 13 && (std::string_view(reinterpret_cast<const char*>(bytes.data()), 6) == "GIF87a" ||
                                      std::string_view(reinterpret_cast<const char*>(bytes.data()), 6) == "GIF89a")) {
        header = {Header::Format::gif, bytes[6] | (std::int64_t(bytes[7]) << 8), bytes[8] | (std::int64_t(bytes[9]) << 8)};
    } else {
        static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.data()) ||
            std::string_view(reinterpret_cast<const char*>(bytes.data() + 12), 4) != "IHDR")
            return std::unexpected("not a PNG, JPEG or GIF picture");
        header = {Header::Format::png, bigEndian(bytes.data() + 16, 4), bigEndian(bytes.data() + 20, 4)};
    }
    if (header.width <= 0 || header.height <= 0) return std::unexpected("a picture without pixels");
    if (header.width > maximumSide || header.height > maximumSide || header.width * header.height > maximumPixels)
        return std::unexpected("the picture is too large");
    return header;
}

std::expected<Image, std::string> PictureDecoder::decode(Bytes bytes, int maxPixels) {
    auto header = readHeader(bytes);
    if (!header) return std::unexpected(header.error());
    switch (header->format) {
        case Header::Format::png: return decodePNG(bytes, maxPixels);
        case Header::Format::jpeg: return decodeJPEG(bytes, maxPixels);
        case Header::Format::gif: break;
    }
    return GIFReader(bytes).decode(maxPixels);
}

std::expected<std::vector<std::uint8_t>, std::string> PictureDecoder::readFile(const fs::path& file,
                                                                              std::uintmax_t maximumBytes) {
    auto bytes = system::readRegularFile({.file = file, .maximumBytes = maximumBytes});
    if (!bytes) return std::unexpected("the file " + bytes.error().reason);
    return std::move(*bytes);
}

std::expected<Image, std::string> PictureDecoder::decodeFile(const fs::path& file, int maxPixels) {
    auto bytes = readFile(file);
    if (!bytes) return std::unexpected(bytes.error());
    return decode(*bytes, maxPixels);
}

}  // namespace tarnhollow::platform::graphics
