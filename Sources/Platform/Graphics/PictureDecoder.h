// Decoding of outside pictures (PNG, JPEG, the first image of a GIF, TIFF,
// still WebP, uncompressed BMP, and the primary image of a HEIC) at a
// reduced size, safely:
// the dimensions are read from the header and a picture over the pixel
// limit is refused before any pixel is decoded; the pixels are then read row
// by row and averaged down on the fly, so the decoded memory stays at the
// size asked for, however large the picture (WebP is shrunk by its own
// decoder; a HEIC, and a TIFF stored turned, is decoded whole first, within
// the pixel limit). The decoders work on bytes
// already read: a file is read once, through one checked descriptor
// (`readFile`, a regular file within a size bound), so what was checked is
// what is decoded and a pipe or device in a picture's place is never read.
// Safe on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::graphics {

struct PictureDecoder {
    using Bytes = std::span<const std::uint8_t>;

    // The most pixels a picture may declare (about 100 megapixels).
    static constexpr std::int64_t maximumPixels = 100'000'000;
    // The longest side a picture may declare.
    static constexpr std::int64_t maximumSide = 40'000;
    // The largest picture file read; the pixel limits refuse far smaller
    // ones, so this only stops a huge file being read whole first.
    static constexpr std::uintmax_t maximumFileBytes = 256ull * 1024 * 1024;

    struct Header {
        enum class Format { png, jpeg, gif, tiff, webp, bmp, heic };
        Format format = Format::png;
        std::int64_t width = 0, height = 0;
    };

    // The format and size from the header alone; an error for anything
    // else, a damaged header, or a size over the limits.
    static std::expected<Header, std::string> readHeader(Bytes bytes);
    // The picture shrunk so that its longer side is at most `maxPixels`
    // (never enlarged), or why it could not be read.
    static std::expected<Image, std::string> decode(Bytes bytes, int maxPixels);

    // The whole file when it is a regular file of at most `maximumBytes`
    // (links followed), or why not.
    static std::expected<std::vector<std::uint8_t>, std::string> readFile(const std::filesystem::path& file,
                                                                         std::uintmax_t maximumBytes = maximumFileBytes);
    // `readFile`, then `decode`.
    static std::expected<Image, std::string> decodeFile(const std::filesystem::path& file, int maxPixels);
};

}  // namespace tarnhollow::platform::graphics
