// Decoding of outside pictures (PNG and JPEG) at a reduced size, safely:
// the dimensions are read from the file's header and a picture over the
// pixel limit is refused before any pixel is decoded; the pixels are then
// read row by row and averaged down on the fly, so memory stays at the size
// asked for, however large the file. Safe on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::graphics {

struct PictureDecoder {
    // The most pixels a picture may declare (about 100 megapixels).
    static constexpr std::int64_t maximumPixels = 100'000'000;
    // The longest side a picture may declare.
    static constexpr std::int64_t maximumSide = 40'000;

    struct Header {
        enum class Format { png, jpeg };
        Format format = Format::png;
        std::int64_t width = 0, height = 0;
    };

    // The format and size from the header alone; an error for anything
    // else, a damaged header, or a size over the limits.
    static std::expected<Header, std::string> readHeader(const std::filesystem::path& file);
    // The picture shrunk so that its longer side is at most `maxPixels`
    // (never enlarged), or why it could not be read.
    static std::expected<Image, std::string> decode(const std::filesystem::path& file,
                                                                        int maxPixels);
};

}  // namespace tarnhollow::platform::graphics
