// A chosen picture made into the screenshot a bug report carries. A PNG or
// JPEG file that already meets the draft's image rule (at most 5,000,000
// bytes) travels byte for byte: it is not decoded, so what the person chose
// is exactly what is sent, its own metadata included. Any other picture is
// decoded with its longer side brought down to 6144 pixels (and turned
// upright as a JPEG's orientation tag says) and written as a
// PNG or, when that is over the limit, as a JPEG at quality 0.85, 0.7 and
// then 0.5, the first that fits; a file that cannot be decoded, or never
// fits, gives empty bytes (which the flow refuses with its message).
//
// `load` runs the work on the shared pool and hands the bytes to the flow on
// the main thread, with the token of the load, so a later choice wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct ScreenshotFile {
    static constexpr int longestSide = 6144;
    // The JPEG qualities tried, best first, once the PNG is too large.
    static constexpr double jpegQualities[] = {0.85, 0.7, 0.5};

    // Safe on any thread; never fails outward.
    static std::vector<std::uint8_t> data(const std::filesystem::path& file);
    // The decoded picture as the first of PNG, then JPEG at each quality in
    // turn, that is at most `limit` bytes; empty when none is.
    static std::vector<std::uint8_t> encodeToFit(const platform::graphics::Image& image, std::size_t limit);
    // The orientation a JPEG's Exif data gives (1 to 8, as the tag counts
    // them); 1 when there is none or the bytes are not a JPEG.
    static int orientation(std::span<const std::uint8_t> bytes);
    // The picture turned and mirrored upright from that orientation.
    static platform::graphics::Image upright(const platform::graphics::Image& image, int orientation);
    // The pixels as a PNG holding only its header, image data and end.
    static std::vector<std::uint8_t> plainPNG(const platform::graphics::Image& image);
    // The pixels as a baseline JPEG at `quality` (0 to 1), laid over white
    // where they are not opaque; empty when encoding fails.
    static std::vector<std::uint8_t> jpeg(const platform::graphics::Image& image, double quality);
    // Starts a load for the flow: takes a token now, converts off the main
    // thread, attaches on it.
    static void load(const std::shared_ptr<core::AppFlow>& flow, const std::filesystem::path& file);
    // The attached bytes (PNG or JPEG) as a picture; none when they do not
    // decode.
    static std::optional<platform::graphics::Image> picture(const std::vector<std::uint8_t>& bytes);
};

}  // namespace tarnhollow::ui
