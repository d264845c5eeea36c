#pragma once
// The GPU the liquid glass runs on, as small as the glass needs: compile a
// full-target fragment program, upload a picture as a mipmapped texture,
// and draw one full-target triangle into an off-screen target whose pixels
// come back as an image (premultiplied, top row first).
//
// `GlassDevice::make()` gives the EGL device (no display: a surfaceless
// context on a render node or the software rasteriser, OpenGL ES 3) when
// one can be set up, else the absent device, on which every operation
// fails. Every operation takes the device's lock and makes its context
// current on the calling thread for its duration, so any thread may call.
// Devices share the process's display; with the last one gone the driver
// is unloaded (its threads end) and the pages of its shader compiler, which
// stays mapped, go back to the system (not under the sanitizers, which
// would take what an unloaded driver kept for leaks).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/Image.h"

namespace tarnhollow::platform::glass {

class GlassDevice {
public:
    using Handle = std::uint32_t;  // 0 is never a valid handle

    struct Uniform {
        std::string name;
        std::vector<float> values;  // 1 to 4 components
    };
    struct Draw {
        Handle program = 0;
        std::vector<Uniform> uniforms;
        Handle texture = 0;  // bound to unit 0 as the sampler "tx"; 0 for none
        int width = 0, height = 0;
    };

    virtual ~GlassDevice() = default;
    static std::unique_ptr<GlassDevice> make();
    static std::unique_ptr<GlassDevice> absent();

    virtual bool available() const = 0;
    // The renderer's own name ("llvmpipe …" for the software rasteriser).
    virtual std::string name() const = 0;
    virtual bool isSoftware() const = 0;

    // A program of the vertex and fragment source (GLSL ES 3.00).
    virtual std::expected<Handle, std::string> compile(const std::string& vertex, const std::string& fragment) = 0;
    // A texture of premultiplied ARGB pixels (the graphics layer's), with
    // a full mipmap chain when asked.
    virtual std::expected<Handle, std::string> makeTexture(const graphics::Image& image, bool mipmaps) = 0;
    virtual void deleteTexture(Handle texture) = 0;
    // Clears the target (black opaque or clear), draws, waits for the GPU
    // and reads the pixels back.
    virtual std::expected<graphics::Image, std::string> draw(const Draw& draw, bool opaque) = 0;
};

}  // namespace tarnhollow::platform::glass
