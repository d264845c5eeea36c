// A chosen picture made into the screenshot a bug report carries. Whatever
// the file holds, what travels is a plain PNG drawn from its pixels: the
// picture is decoded (its longer side brought down to 6144 pixels) and
// written again with only the image itself, so no text, time, device or
// place field of the original goes with the report. When that PNG is over
// the 5,000,000-byte limit the picture is made smaller until it fits; a
// file that cannot be decoded, or never fits, gives empty bytes (which the
// flow refuses with its message).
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

    // Safe on any thread; never fails outward.
    static std::vector<std::uint8_t> data(const std::filesystem::path& file);
    // The pixels as a PNG holding only its header, image data and end.
    static std::vector<std::uint8_t> plainPNG(const platform::graphics::Image& image);
    // Starts a load for the flow: takes a token now, converts off the main
    // thread, attaches on it.
    static void load(const std::shared_ptr<core::AppFlow>& flow, const std::filesystem::path& file);
    // The attached bytes as a picture; none when they do not decode.
    static std::optional<platform::graphics::Image> picture(const std::vector<std::uint8_t>& bytes);
    // The same picture brought down to `maxSide` pixels on its longer side,
    // to show what is sent without keeping a full-size copy.
    static std::optional<platform::graphics::Image> preview(const std::vector<std::uint8_t>& bytes, int maxSide);
};

}  // namespace tarnhollow::ui
