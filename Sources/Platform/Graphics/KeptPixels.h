#pragma once
// The pixel buffers of large images gone are kept for the next images of
// about their size (up to 128 MiB; `Image::create` says why). An app come to
// rest, whose next frame may be minutes away, gives them back.

#include <cstddef>

namespace tarnhollow::platform::graphics {

// Frees every kept buffer; the bytes let go.
std::size_t releaseKeptPixels();

}  // namespace tarnhollow::platform::graphics
