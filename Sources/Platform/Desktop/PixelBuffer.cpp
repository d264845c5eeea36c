/*
 * Creates, fills and frees a sealed memory file that holds one picture. Creation checks the size,
 * then sizes the file, seals it and maps it, in that order; a failure after the file exists closes
 * it before the error is returned. The finished buffer owns both the mapping and the descriptor
 * until its destructor releases them.
 */
#include "Platform/Desktop/PixelBuffer.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnhollow::platform::desktop {

std::expected<std::shared_ptr<PixelBuffer>, DesktopError> PixelBuffer::make(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > maximumSide || pixelHeight > maximumSide) {
        return std::unexpected(DesktopError{"a pixel buffer of " + std::to_string(pixelWidth) + "×" +
                                            std::to_string(pixelHeight) + " pixels"});
    }
    // At the largest side the stride is 65536 bytes and the file 1 GiB, so the stride fits an int.
    const int stride = pixelWidth * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(pixelHeight);
    int fd = ::memfd_create("tarnhollow-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return std::unexpected(DesktopError{std::string("memfd_create: ") + std::strerror(errno)});
    // The size has to be set before the seals, which forbid any later resize; F_SEAL_SEAL also
    // bars further changes to the seals.
    if (::ftruncate(fd, off_t(bytes)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        // The error text is built before close, which may overwrite errno.
        DesktopError error{std::string("can't size the pixel buffer: ") + std::strerror(errno)};
        ::close(fd);
        return std::unexpected(error);
    }
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        DesktopError error{std::string("can't map the pixel buffer: ") + std::strerror(errno)};
        ::close(fd);
        return std::unexpected(error);
    }
    return std::shared_ptr<PixelBuffer>(
        new PixelBuffer(fd, static_cast<std::uint8_t*>(mapped), pixelWidth, pixelHeight, stride));
}

PixelBuffer::~PixelBuffer() {
    ::munmap(pixels_, byteCount());
    ::close(fd_);
}

void PixelBuffer::copyFrom(const std::uint8_t* pixels, int stride) {
    const std::size_t row = std::size_t(width_) * 4;
    // Equal strides leave no gaps to skip, so one copy does. Otherwise a buffer 100 pixels wide,
    // fed rows of 512 bytes, takes 400 bytes from each and skips 112.
    if (stride == stride_) {
        std::memcpy(pixels_, pixels, byteCount());
        return;
    }
    for (int y = 0; y < height_; ++y) {
        std::memcpy(pixels_ + std::size_t(y) * std::size_t(stride_), pixels + std::size_t(y) * std::size_t(stride),
                    row);
    }
}

}  // namespace tarnhollow::platform::desktop
