// Outside pictures (PNG, JPEG, GIF, TIFF, WebP, BMP and HEIC) through every
// decoder that takes them: the header check, the shrinking decoder at two
// sizes, and the image's own PNG reader. A picture that decodes has the size asked for, at
// most.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarnhollow::platform::graphics::Image;
    using tarnhollow::platform::graphics::PictureDecoder;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)PictureDecoder::readHeader(bytes);
    for (const int most : {1, 64}) {
        if (auto image = PictureDecoder::decode(bytes, most);
            image && (image->pixelWidth() > most || image->pixelHeight() > most)) {
            std::abort();
        }
    }
    (void)Image::decodePNG(bytes);
    return 0;
}
