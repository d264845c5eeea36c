#include "TarnhollowUI/Feedback/ScreenshotFile.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowCore/Domain/Feedback.h"
#include "Platform/Graphics/PictureDecoder.h"

namespace tarnhollow::ui {

namespace graphics = platform::graphics;

namespace {

void appendPNGBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushPNGBytes(png_structp) {}

}  // namespace

std::vector<std::uint8_t> ScreenshotFile::plainPNG(const graphics::Image& image) {
    if (image.isEmpty()) return {};
    const int width = image.pixelWidth(), height = image.pixelHeight();
    // Straight (not premultiplied) RGBA rows, as PNG keeps them.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = image.argb(x, y);
            const unsigned a = word >> 24;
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
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &rgba[static_cast<std::size_t>(y) * width * 4];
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

std::vector<std::uint8_t> ScreenshotFile::data(const std::filesystem::path& file) {
    // Read once (a regular file within the decoder's bound, or nothing);
    // each pass that comes out too large decodes the same bytes again at
    // three quarters of the side; a picture still too large at 64 pixels is
    // given up.
    const auto source = platform::graphics::PictureDecoder::readFile(file);
    if (!source) return {};
    for (int side = longestSide; side >= 64; side = side * 3 / 4) {
        auto picture = platform::graphics::PictureDecoder::decode(*source, side);
        if (!picture) return {};
        auto bytes = plainPNG(*picture);
        if (bytes.empty()) return {};
        if (core::FeedbackDraft::isAcceptedImage(bytes)) return bytes;
        const int actual = std::max(picture->pixelWidth(), picture->pixelHeight());
        side = std::min(side, actual);
    }
    return {};
}

void ScreenshotFile::load(const std::shared_ptr<core::AppFlow>& flow, const std::filesystem::path& file) {
    const auto token = flow->beginScreenshotLoad();
    std::weak_ptr<core::AppFlow> weak = flow;
    platform::dispatch::globalPool().async([weak, file, token] {
        auto bytes = data(file);
        platform::dispatch::RunLoop::main().post([weak, bytes = std::move(bytes), token]() mutable {
            if (auto held = weak.lock()) held->attachScreenshot(std::move(bytes), token);
        });
    });
}

std::optional<graphics::Image> ScreenshotFile::picture(const std::vector<std::uint8_t>& bytes) {
    auto decoded = graphics::Image::decodePNG(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<graphics::Image> ScreenshotFile::preview(const std::vector<std::uint8_t>& bytes, int maxSide) {
    auto full = picture(bytes);
    if (!full) return std::nullopt;
    const int longer = std::max(full->pixelWidth(), full->pixelHeight());
    if (longer <= maxSide) return full;
    const double k = static_cast<double>(maxSide) / longer;
    auto small = graphics::Image::create(std::max(1, static_cast<int>(full->pixelWidth() * k)),
                                         std::max(1, static_cast<int>(full->pixelHeight() * k)));
    cairo_t* cr = cairo_create(small.cairoSurface());
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, full->cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(small.cairoSurface());
    small.markDirty();
    return small;
}

}  // namespace tarnhollow::ui
