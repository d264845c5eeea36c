#pragma once
// A picture made where it is first drawn rather than where it is asked
// for: a view that shows a picture costly to make (the blurred art behind a
// frosted pane) gives one of these to its layout, and the picture is made
// when a renderer first draws it, which may be a worker thread drawing a
// kept picture, so several are made side by side and none holds up the
// layout. Its pixel size and scale are known up front; `make` must give a
// picture of that size (or an empty one). Made once: later draws, from any
// thread, wait for it and share it. One made `opaque` promises a picture
// whose every pixel is opaque: a renderer drawing it over a whole frame
// need not clear what lies beneath.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::graphics {

class DeferredImage {
public:
    DeferredImage(int pixelWidth, int pixelHeight, double scale, std::function<Image()> make, bool opaque = false)
        : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), scale_(scale), opaque_(opaque), make_(std::move(make)) {}
    DeferredImage(const DeferredImage&) = delete;
    DeferredImage& operator=(const DeferredImage&) = delete;

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    double scale() const { return scale_; }
    // Whether every pixel of the picture is opaque, known before it is made.
    bool opaque() const { return opaque_; }
    Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }  // in points

    // The picture, made by the first call.
    const Image& image() const {
        std::call_once(once_, [this] {
            image_ = make_();
            make_ = nullptr;
            // Read here, once: reading a surface's pixels flushes it, which
            // two threads must not do to one surface at the same time.
            if (!image_.isEmpty()) pixels_ = image_.data();
            made_ = true;
        });
        return image_;
    }
    // A picture of its own around the same pixels, for a thread drawing it
    // while others may too: a cairo surface is not drawn from two threads
    // at once. Empty when the picture is.
    Image wrapped() const {
        const Image& made = image();
        if (!pixels_) return {};
        return Image::wrap(pixels_, made.pixelWidth(), made.pixelHeight(), made.stride(), made.scale());
    }
    // Whether the picture has been made (it may be being made).
    bool made() const { return made_; }

private:
    int pixelWidth_, pixelHeight_;
    double scale_;
    bool opaque_;
    mutable std::once_flag once_;
    mutable std::function<Image()> make_;
    mutable Image image_;
    mutable std::uint8_t* pixels_ = nullptr;
    mutable std::atomic<bool> made_{false};
};

}  // namespace tarnhollow::platform::graphics
