// Small pictures in the formats the picture decoder reads, made with each
// format's own encoder (a BMP written byte by byte), for the tests that hand
// such a file to the app.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tarnhollow::testing::pictures {

// Straight RGBA, rows top-down.
struct RGBA {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // A picture of one colour per quarter (top-left, top-right,
    // bottom-left, bottom-right), each given as 0xAARRGGBB.
    static RGBA quarters(int width, int height, const std::uint32_t (&argb)[4]);
};

struct TIFFOptions {
    bool alpha = false;
    // The orientation tag as TIFF counts it; the rows are stored so that
    // the picture still stands upright once the tag is applied.
    int orientation = 1;
};
std::vector<std::uint8_t> tiff(const RGBA& picture, TIFFOptions options = {});
// Lossless, so every pixel comes back exactly.
std::vector<std::uint8_t> webp(const RGBA& picture);
// 24-bit, bottom-up (or top-down), opaque.
std::vector<std::uint8_t> bmp(const RGBA& picture, bool topDown = false);
// Lossy, as a phone writes it; empty when no encoder is there.
std::vector<std::uint8_t> heic(const RGBA& picture);

std::filesystem::path write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read(const std::filesystem::path& file);

}  // namespace tarnhollow::testing::pictures
