#pragma once
// A window's pixels in memory shared with the desktop: premultiplied ARGB32
// rows (native byte order) in an anonymous memory file, sealed against
// shrinking and growing, so the desktop can map it and read it while the app
// draws. The app writes the pixels, then tells the desktop which rectangles
// changed (AppWindows::damage).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::platform::desktop {

class PixelBuffer {
public:
    // The largest side the desktop accepts, in pixels.
    static constexpr int maximumSide = 16384;

    static std::expected<std::shared_ptr<PixelBuffer>, DesktopError> make(int pixelWidth, int pixelHeight);
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::size_t byteCount() const { return std::size_t(stride_) * std::size_t(height_); }
    std::uint8_t* data() { return pixels_; }
    const std::uint8_t* data() const { return pixels_; }
    // The memory file, for passing to the desktop; owned by the buffer.
    int descriptor() const { return fd_; }

    // Copies rows of another picture of the same size into the buffer.
    void copyFrom(const std::uint8_t* pixels, int stride);

private:
    PixelBuffer(int fd, std::uint8_t* pixels, int width, int height, int stride)
        : fd_(fd), pixels_(pixels), width_(width), height_(height), stride_(stride) {}

    int fd_;
    std::uint8_t* pixels_;
    int width_;
    int height_;
    int stride_;
};

}  // namespace tarnhollow::platform::desktop
