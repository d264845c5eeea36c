/*
 * This turns a picked file into screenshot bytes and attaches them to the flow. Loading takes a
 * token on the calling thread, reads and converts on the pool, then posts the result to the main
 * run loop. Bytes that already pass the draft's rule skip the conversion; others are decoded,
 * turned upright and encoded, first as PNG and then as JPEG at falling quality. Failures along the
 * way become an empty vector, which the encoders, the size test and the final result share as
 * their one sign of having nothing. Both image libraries report errors by a long jump, which
 * shapes the order of steps in the encoders.
 */
#include "TarnhollowUI/Feedback/ScreenshotFile.h"

#include <png.h>
// jpeglib.h needs the standard types first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Graphics/PictureDecoder.h"
#include "TarnhollowCore/Domain/Feedback.h"

namespace tarnhollow::ui {

namespace graphics = platform::graphics;

namespace {

// The pointer given to png_set_write_fn comes back here as the output vector. The library calls
// this many times for one picture, so each piece is added at the end.
void appendPNGBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in memory, so there is nothing to flush. Passing a function keeps libpng
// from using its default one, which expects a C file.
void flushPNGBytes(png_structp) {}

// The manager must stay the first member: the library hands back a pointer to it, and jpegFailed
// casts that to the whole struct to find the jump buffer.
struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces the library's default handler, which ends the process. An error handler of this kind
// must not return, so it jumps back to the setjmp in jpeg.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1); }

// Kept off the encoding function's frame, so a jump back from the library's
// error handler finds them intact.
struct JPEGWriter {
    jpeg_compress_struct info{};
    JPEGFailure failure{};
    // Set once the compressor exists, so that the destructor does not destroy one that was not
    // created.
    bool made = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row;
    ~JPEGWriter() {
        if (made) jpeg_destroy_compress(&info);
        // The library allocates this buffer with malloc, so it is released with free. It starts as
        // null, which free accepts.
        std::free(buffer);
    }
};

}  // namespace

// Undoes the premultiplied alpha, then lets libpng write 8 bit RGBA into a vector. No text, time
// or other metadata is set, so none of the source's is carried over. An empty image or a failure
// in the library gives an empty vector.
std::vector<std::uint8_t> ScreenshotFile::plainPNG(const graphics::Image& image) {
    if (image.isEmpty()) return {};
    const int width = image.pixelWidth(), height = image.pixelHeight();
    // Straight (not premultiplied) RGBA rows, as PNG keeps them.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = image.argb(x, y);
            const unsigned a = word >> 24;
            // Divides the colour by its alpha, with half the alpha added for rounding: a stored 64
            // at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and has
            // no colour to recover, so it gives 0. The minimum holds a colour larger than its
            // alpha to 255.
            auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            px[0] = static_cast<std::uint8_t>(straight((word >> 16) & 0xFF));
            px[1] = static_cast<std::uint8_t>(straight((word >> 8) & 0xFF));
            px[2] = static_cast<std::uint8_t>(straight(word & 0xFF));
            px[3] = static_cast<std::uint8_t>(a);
        }
    }
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // Built before setjmp, like the pixels and the output, so a jump back does not skip the
    // destructor of a vector made after it. The pointers refer into the pixel vector, which must
    // not be resized from here on.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &rgba[static_cast<std::size_t>(y) * width * 4];
    // A later libpng error lands here with a nonzero value; the structs are freed and the partial
    // output is dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPNGBytes, flushPNGBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Lays the pixels over white, as JPEG has no alpha, and compresses them row by row, so one row of
// RGB is held at a time. The writer owns what the library allocates, and its destructor releases
// it on both the normal and the failed way out.
std::vector<std::uint8_t> ScreenshotFile::jpeg(const graphics::Image& image, double quality) {
    if (image.isEmpty()) return {};
    const int width = image.pixelWidth(), height = image.pixelHeight();
    auto writer = std::make_unique<JPEGWriter>();
    // The error manager must be in place before the compressor is created, because creation can
    // itself report an error.
    writer->info.err = jpeg_std_error(&writer->failure.manager);
    writer->failure.manager.error_exit = jpegFailed;
    // Errors after this point return here. The writer pointer was set before and is not changed
    // since, so its value still holds after the jump.
    if (setjmp(writer->failure.jump)) return {};
    jpeg_create_compress(&writer->info);
    writer->made = true;
    jpeg_mem_dest(&writer->info, &writer->buffer, &writer->size);
    writer->info.image_width = static_cast<JDIMENSION>(width);
    writer->info.image_height = static_cast<JDIMENSION>(height);
    writer->info.input_components = 3;
    writer->info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&writer->info);
    // Rounds instead of cutting off, so 0.85 becomes 85. The clamp keeps the result within the
    // library's scale, and a quality of 0 becomes 1.
    jpeg_set_quality(&writer->info, std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100), TRUE);
    jpeg_start_compress(&writer->info, TRUE);
    writer->row.resize(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Premultiplied colour over white: c + (255 - a).
            const std::uint32_t word = image.argb(x, y);
            // The share of white that shows through: a stored 64 at alpha 128 becomes 64 + 127 =
            // 191, and a fully clear pixel becomes 255.
            const unsigned clear = 255 - (word >> 24);
            std::uint8_t* px = &writer->row[static_cast<std::size_t>(x) * 3];
            px[0] = static_cast<std::uint8_t>(std::min(255u, ((word >> 16) & 0xFF) + clear));
            px[1] = static_cast<std::uint8_t>(std::min(255u, ((word >> 8) & 0xFF) + clear));
            px[2] = static_cast<std::uint8_t>(std::min(255u, (word & 0xFF) + clear));
        }
        JSAMPROW rows[1] = {writer->row.data()};
        jpeg_write_scanlines(&writer->info, rows, 1);
    }
    // The buffer and size are filled in by this call, so they are read after it.
    jpeg_finish_compress(&writer->info);
    return {writer->buffer, writer->buffer + writer->size};
}

// Walks the JPEG's segments to the Exif block, then looks through its first directory for the
// orientation tag. Malformed or cut short data gives 1, which upright treats as nothing to do.
int ScreenshotFile::orientation(std::span<const std::uint8_t> bytes) {
    // Segment lengths are big-endian whatever order the Exif block uses: bytes 0x01 0x2C give 300.
    // The caller must have checked that the bytes exist.
    const auto big = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at + std::size_t(i)];
        return v;
    };
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    // The markers before the image data; Exif lives in the first APP1.
    for (std::size_t at = 2; at + 4 <= bytes.size() && bytes[at] == 0xFF;) {
        const int marker = bytes[at + 1];
        const std::size_t length = big(at + 2, 2);
        // 0xDA starts the image data, so the search ends there. The length counts its own two
        // bytes; a smaller one would put the end before the body, and one past the buffer would be
        // read out of range.
        if (marker == 0xDA || length < 2 || at + 2 + length > bytes.size()) return 1;
        const std::size_t body = at + 4, end = at + 2 + length;
        // The 14 bytes are the 6 of the Exif mark and the 8 of the TIFF header, so the reads of
        // the byte order and the first offset stay inside the segment.
        if (marker == 0xE1 && end - body >= 14 && std::memcmp(&bytes[body], "Exif\0\0", 6) == 0) {
            const std::size_t tiff = body + 6;
            const bool little = bytes[tiff] == 'I';
            // Offsets count from the TIFF header, and a read that would pass the segment's end
            // gives nothing. The offsets and counts come from the file, so each read below goes
            // through this check.
            const auto read = [&](std::size_t offset, int n) -> std::optional<std::uint32_t> {
                if (tiff + offset + std::size_t(n) > end) return std::nullopt;
                std::uint32_t v = 0;
                for (int i = 0; i < n; ++i) {
                    const std::uint32_t b = bytes[tiff + offset + std::size_t(i)];
                    v |= little ? b << (8 * i) : b << (8 * (n - 1 - i));
                }
                return v;
            };
            const auto ifd = read(4, 4);
            const auto count = ifd ? read(*ifd, 2) : std::nullopt;
            if (!count) return 1;
            for (std::uint32_t i = 0; i < *count; ++i) {
                // The entries follow a two byte count and take 12 bytes each: with the directory
                // at 8, they start at 10, 22, 34 and so on. A count that is too large ends at the
                // first entry outside the segment.
                const std::size_t entry = std::size_t(*ifd) + 2 + std::size_t(i) * 12;
                const auto tag = read(entry, 2);
                if (!tag) return 1;
                if (*tag != 0x0112) continue;
                // The value sits 8 bytes into the entry, after tag, type and count. A two byte
                // value fills the front of its four byte field in either byte order.
                const auto value = read(entry + 8, 2);
                return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
            }
            return 1;
        }
        at = end;
    }
    return 1;
}

// Goes over the output pixels and fetches the source pixel for each, so no place is left unfilled.
// Orientations outside 2 to 8 return the image as it is.
graphics::Image ScreenshotFile::upright(const graphics::Image& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.isEmpty()) return image;
    const int w = image.pixelWidth(), h = image.pixelHeight();
    // From 5 on, rows and columns trade places, so the output takes the source's height as its
    // width.
    const bool turned = orientation >= 5;
    auto out = graphics::Image::create(turned ? h : w, turned ? w : h);
    for (int y = 0; y < out.pixelHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.data() + std::ptrdiff_t(y) * out.stride());
        for (int x = 0; x < out.pixelWidth(); ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y, sy = x; break;
                // A quarter turn clockwise: for a 4 by 3 source the output is 3 by 4, and its top
                // left pixel comes from (0, 2), the source's bottom left.
                case 6: sx = y, sy = h - 1 - x; break;
                case 7: sx = w - 1 - y, sy = h - 1 - x; break;
                default: sx = w - 1 - y, sy = x; break;  // 8
            }
            row[x] = image.argb(sx, sy);
        }
    }
    // The pixels were written straight through the data pointer, so the image is told once they
    // are complete.
    out.markDirty();
    return out;
}

std::vector<std::uint8_t> ScreenshotFile::encodeToFit(const graphics::Image& image, std::size_t limit) {
    // An empty vector is a failed encoding and does not fit, so the next attempt is made instead
    // of returning it.
    const auto fits = [limit](const std::vector<std::uint8_t>& bytes) { return !bytes.empty() && bytes.size() <= limit; };
    if (auto png = plainPNG(image); fits(png)) return png;
    for (const double quality : jpegQualities) {
        if (auto bytes = jpeg(image, quality); fits(bytes)) return bytes;
    }
    return {};
}

std::vector<std::uint8_t> ScreenshotFile::data(const std::filesystem::path& file) {
    // Read once (a regular file within the decoder's bound, or nothing), so
    // the bytes passed on or decoded are the ones that were checked.
    const auto source = graphics::PictureDecoder::readFile(file);
    if (!source) return {};
    // Must come before decoding, since an accepted file is passed on unchanged.
    if (core::FeedbackDraft::isAcceptedImage(*source)) return *source;
    auto picture = graphics::PictureDecoder::decode(*source, longestSide);
    if (!picture) return {};
    // The orientation is read from the source bytes, because the encoders write pixels alone and
    // the tag would otherwise be lost.
    return encodeToFit(upright(*picture, orientation(*source)), core::FeedbackDraft::screenshotLimit);
}

void ScreenshotFile::load(const std::shared_ptr<core::AppFlow>& flow, const std::filesystem::path& file) {
    // Taken before the work is queued, so tokens follow the order of the choices and not the order
    // in which conversions finish.
    const auto token = flow->beginScreenshotLoad();
    // The queued work holds the flow weakly, so a slow conversion does not keep it alive; if it is
    // gone by then, the bytes are dropped.
    std::weak_ptr<core::AppFlow> weak = flow;
    platform::dispatch::globalPool().async([weak, file, token] {
        auto bytes = data(file);
        // The closure is mutable so that the bytes can be moved on to the flow; from a const
        // closure they would be copied.
        platform::dispatch::RunLoop::main().post([weak, bytes = std::move(bytes), token]() mutable {
            if (auto held = weak.lock()) held->attachScreenshot(std::move(bytes), token);
        });
    });
}

// Uses the decoder's own bound, not the smaller side that conversion aims for.
std::optional<graphics::Image> ScreenshotFile::picture(const std::vector<std::uint8_t>& bytes) {
    auto decoded = graphics::PictureDecoder::decode(bytes, graphics::PictureDecoder::maximumSide);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace tarnhollow::ui
