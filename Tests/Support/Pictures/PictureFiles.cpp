#include "Support/Pictures/PictureFiles.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace tarnhollow::testing::pictures {

namespace fs = std::filesystem;

RGBA RGBA::quarters(int width, int height, const std::uint32_t (&argb)[4]) {
    RGBA out{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = argb[(x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2)];
            std::uint8_t* p = &out.pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c), p[3] = std::uint8_t(c >> 24);
        }
    return out;
}

namespace {

fs::path scratch(const std::string& extension) {
    static int made = 0;
    return fs::temp_directory_path() /
           ("tarnhollow-picture-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + extension);
}

std::vector<std::uint8_t> readAndRemove(const fs::path& file) {
    auto bytes = read(file);
    std::error_code ignored;
    fs::remove(file, ignored);
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> tiff(const RGBA& picture, TIFFOptions options) {
    const fs::path file = scratch(".tiff");
    TIFF* out = TIFFOpen(file.c_str(), "w");
    if (!out) return {};
    const int channels = options.alpha ? 4 : 3;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, std::uint32_t(picture.width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, std::uint32_t(picture.height));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_ORIENTATION, std::uint16_t(options.orientation));
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 2u);
    if (options.alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint8_t> row(std::size_t(picture.width) * std::size_t(channels));
    for (int y = 0; y < picture.height; ++y) {
        // Bottom-up storage (orientation 4) keeps the last row first.
        const int from = options.orientation == 4 ? picture.height - 1 - y : y;
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < channels; ++c)
                row[std::size_t(x * channels + c)] =
                    picture.pixels[(std::size_t(from) * std::size_t(picture.width) + std::size_t(x)) * 4 + std::size_t(c)];
        TIFFWriteScanline(out, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(out);
    return readAndRemove(file);
}

std::vector<std::uint8_t> webp(const RGBA& picture) {
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height, picture.width * 4, &out);
    std::vector<std::uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

std::vector<std::uint8_t> bmp(const RGBA& picture, bool topDown) {
    const std::uint32_t stride = (std::uint32_t(picture.width) * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + stride * std::uint32_t(picture.height);
    std::vector<std::uint8_t> out(size, 0);
    const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    };
    out[0] = 'B', out[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(picture.width), 4);
    put(22, std::uint32_t(topDown ? -picture.height : picture.height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < picture.height; ++y) {
        const int stored = topDown ? y : picture.height - 1 - y;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.pixels[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
            std::uint8_t* q = &out[54 + std::size_t(stored) * stride + std::size_t(x) * 3];
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    }
    return out;
}

std::vector<std::uint8_t> heic(const RGBA& picture) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    std::vector<std::uint8_t> bytes;
    const fs::path file = scratch(".heic");
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(picture.width, picture.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, 8).code ==
            heif_error_Ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                for (int c = 0; c < 3; ++c)
                    plane[std::size_t(y) * std::size_t(stride) + std::size_t(x * 3 + c)] =
                        picture.pixels[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4 + std::size_t(c)];
        heif_encoder_set_lossy_quality(encoder, 90);
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
            heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok)
            bytes = readAndRemove(file);
    }
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

fs::path write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    return file;
}

std::vector<std::uint8_t> read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarnhollow::testing::pictures
