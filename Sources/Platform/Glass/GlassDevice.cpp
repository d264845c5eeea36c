#include "Platform/Glass/GlassDevice.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#define EGL_EGLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

namespace tarnhollow::platform::glass {

namespace {

// Lets callers hold a device without testing for null: making and drawing return an error, and
// deleting does nothing.
class AbsentDevice final : public GlassDevice {
public:
    bool available() const override { return false; }
    std::string name() const override { return "none"; }
    bool isSoftware() const override { return false; }
    std::expected<Handle, std::string> compile(const std::string&, const std::string&) override {
        return std::unexpected("no glass device");
    }
    std::expected<Handle, std::string> makeTexture(const graphics::Image&, bool) override {
        return std::unexpected("no glass device");
    }
    void deleteTexture(Handle) override {}
    std::expected<graphics::Image, std::string> draw(const Draw&, bool) override {
        return std::unexpected("no glass device");
    }
};

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is kept, so the buffer is valid even when the driver reports a log length
    // of 0.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

// On success the caller owns the shader and must delete it. On failure it is deleted here, after
// its log has been read, since the log goes with it.
std::expected<GLuint, std::string> compileStage(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        auto log = shaderLog(shader);
        glDeleteShader(shader);
        return std::unexpected(log);
    }
    return shader;
}

// ARGB32 words (the graphics layer's) to RGBA bytes, and back.
std::vector<std::uint8_t> rgbaBytes(const graphics::Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may be larger than width * 4, while the output is
        // packed without gaps.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.data() + std::ptrdiff_t(y) * image.stride());
        for (int x = 0; x < w; ++x) {
            // Shifting the word instead of copying its bytes gives the same result on any byte
            // order: 0xFF336699 becomes 33 66 99 FF, the alpha moving from the top to the end.
            const std::uint32_t p = row[x];
            std::uint8_t* o = out.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
            o[0] = std::uint8_t(p >> 16);
            o[1] = std::uint8_t(p >> 8);
            o[2] = std::uint8_t(p);
            o[3] = std::uint8_t(p >> 24);
        }
    }
    return out;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNHOLLOW_GLASS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNHOLLOW_GLASS_SANITIZED 1
#endif
#endif
#ifdef TARNHOLLOW_GLASS_SANITIZED
// Both values are constants instead of an #if around the teardown, so that code is compiled in
// either build.
constexpr bool driverUnloads = false;
#else
constexpr bool driverUnloads = true;
#endif

// The pages of the driver's shader compiler (LLVM, which marks itself never
// to be unloaded) go back to the system: its code stays mapped for the
// process's life, but nothing runs it until the next device, which reads
// what it runs back from the file. Paging out skips every page another
// process maps as well (any other program on the machine that draws with
// the same driver), so this process then also lets go of its own mappings
// of those: a mapping it never wrote holds only the file's pages, which the
// next device maps again from the system's cache. Pages the process wrote
// (its data, its relocated tables) stay.
void pageOutCompiler() {
#ifdef MADV_PAGEOUT
    // smaps lists each mapping as a header line with address range and permissions, followed by
    // field lines about it. The loop keeps the latest header's range, so that a field line read
    // later can be matched to it.
    std::FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (!maps) return;
    char line[512];
    unsigned long begin = 0, end = 0;
    bool compiler = false;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long first = 0, last = 0;
        char perms[5] = {};
        // Only a header gives all three values. A field line such as "Anonymous: 0 kB" stops after
        // its "A", which reads as a hex digit, because no "-" follows.
        if (std::sscanf(line, "%lx-%lx %4s", &first, &last, perms) == 3) {
            // perms[1] is the write flag: "r-xp" qualifies and "rw-p" does not, so the library's
            // writable data is left alone.
            compiler = std::strstr(line, "/libLLVM") != nullptr && perms[1] != 'w';
            begin = first;
            end = last;
            if (compiler) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT);
            continue;
        }
        unsigned long written = 0;
        // The Anonymous count shows how much of a mapping is the process's own copy and no longer
        // the file's. Only a count of 0 allows MADV_DONTNEED, which would otherwise throw away
        // changes, such as relocated tables that were made read-only afterwards.
        if (compiler && std::sscanf(line, "Anonymous: %lu kB", &written) == 1) {
            if (written == 0) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
            // The mapping is settled once this field is read, so its remaining lines are skipped
            // until the next header.
            compiler = false;
        }
    }
    std::fclose(maps);
#endif
}

// The devices alive, which share the process's one display: it is set up
// with the first and, where nothing watches for leaks, terminated with the
// last, which unloads the driver and ends its threads. Under the
// sanitizers it stays initialized: what the driver keeps for the process
// would look leaked from a module that is gone, and reports from it could
// no longer be told apart by the module's name.
struct DisplayUsers {
    std::mutex lock;
    int count = 0;
};

DisplayUsers& displayUsers() {
    // Allocated once and never freed, so the lock still exists for a device destroyed during
    // static destruction at exit.
    static auto* users = new DisplayUsers;
    return *users;
}

class EGLDevice final : public GlassDevice {
public:
    static std::unique_ptr<EGLDevice> make() {
        auto& users = displayUsers();
        std::lock_guard lock(users.lock);
        auto device = std::unique_ptr<EGLDevice>(new EGLDevice());
        const bool ready = device->setUp();
        // Counted once initialized, whether or not the rest succeeded: its
        // destructor lets go of the display either way.
        if (device->display_ != EGL_NO_DISPLAY) ++users.count;
        return ready ? std::move(device) : nullptr;
    }

    ~EGLDevice() override {
        // No display means it was never initialized or counted, so there is nothing to give back.
        if (display_ == EGL_NO_DISPLAY) return;
        auto& users = displayUsers();
        // Held to the end of the teardown, so another thread cannot set up a device on the display
        // while it is being terminated.
        std::lock_guard lock(users.lock);
        if (context_ != EGL_NO_CONTEXT) {
            // GL deletes act on the current context, so this one has to be bound first. It is
            // unbound again before eglDestroyContext, because a context that is still current is
            // only destroyed once it is released. Programs and textures not yet deleted go with
            // it, as it shares with no other context.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
            if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
            if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
            if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        // The count goes down in either build; the display is terminated only for the last device,
        // and only where the driver may unload.
        if (--users.count > 0 || !driverUnloads) return;
        eglTerminate(display_);
        eglReleaseThread();
        // Comes last, once the driver has been shut down and no longer runs the compiler's code.
        pageOutCompiler();
    }

    bool available() const override { return true; }
    std::string name() const override { return name_; }
    bool isSoftware() const override {
        // Tells Mesa's software rasterisers by the renderer string that setUp read.
        return name_.find("llvmpipe") != std::string::npos || name_.find("softpipe") != std::string::npos;
    }

    // Builds a program from the two sources; the error names the stage that failed and carries the
    // driver's log. The program returned stays valid until the context is destroyed and can be
    // used with this device only.
    std::expected<Handle, std::string> compile(const std::string& vertex, const std::string& fragment) override {
        Current current(*this);
        auto vs = compileStage(GL_VERTEX_SHADER, vertex);
        if (!vs) return std::unexpected("vertex: " + vs.error());
        auto fs = compileStage(GL_FRAGMENT_SHADER, fragment);
        if (!fs) {
            glDeleteShader(*vs);
            return std::unexpected("fragment: " + fs.error());
        }
        const GLuint program = glCreateProgram();
        glAttachShader(program, *vs);
        glAttachShader(program, *fs);
        glLinkProgram(program);
        // The linked program no longer needs the shader objects. GL only marks them while they are
        // attached, and frees them together with the program.
        glDeleteShader(*vs);
        glDeleteShader(*fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            return std::unexpected("the program did not link");
        }
        return program;
    }

    std::expected<Handle, std::string> makeTexture(const graphics::Image& image, bool mipmaps) override {
        if (image.isEmpty()) return std::unexpected("an empty picture");
        // Converted before the context is taken, so the mutex is not held during the pixel loop.
        const auto bytes = rgbaBytes(image);
        Current current(*this);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows are width * 4 bytes with no padding, which always meets an alignment of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.pixelWidth(), image.pixelHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, bytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A mipmap filter on a texture that has only its base level makes it incomplete, and it
        // would sample as black. So that filter is chosen only when the smaller levels are
        // generated below.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &texture);
            return std::unexpected("the texture could not be made");
        }
        return texture;
    }

    void deleteTexture(Handle texture) override {
        // Handle 0 means no texture, so it is ignored without taking the lock.
        if (texture == 0) return;
        Current current(*this);
        glDeleteTextures(1, &texture);
    }

    // Renders one frame and waits for it: reading the pixels back makes the GPU finish first. The
    // mutex is held throughout, so draws from several threads on one device run one after another.
    std::expected<graphics::Image, std::string> draw(const Draw& draw, bool opaque) override {
        if (draw.width <= 0 || draw.height <= 0) return std::unexpected("an empty target");
        Current current(*this);
        if (!ensureTarget(draw.width, draw.height)) return std::unexpected("no render target");
        glViewport(0, 0, draw.width, draw.height);
        // Pixels the shaders leave untouched stay black: solid with `opaque`, fully transparent
        // without it.
        glClearColor(0, 0, 0, opaque ? 1 : 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Must come before the uniforms, since glUniform calls write to the program in use.
        glUseProgram(draw.program);
        for (const auto& u : draw.uniforms) setUniform(draw.program, u);
        if (draw.texture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, draw.texture);
            // The sampler has to be called "tx" in the shader; it reads texture unit 0, where the
            // texture was just bound.
            glUniform1i(glGetUniformLocation(draw.program, "tx"), 0);
        }
        glBindVertexArray(vertexArray_);
        // Three vertices with no attribute data: the vertex shader has to place them itself, for
        // instance from gl_VertexID.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<std::uint8_t> rgba(std::size_t(draw.width) * std::size_t(draw.height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, draw.width, draw.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (draw.texture) glBindTexture(GL_TEXTURE_2D, 0);
        if (glGetError() != GL_NO_ERROR) return std::unexpected("the draw failed");
        return pictureOf(rgba, draw.width, draw.height);
    }

private:
    // The device's context, current on this thread while the value lives.
    struct Current {
        // The mutex is taken before the context is bound, and the destructor body unbinds it
        // before the lock member is released, so another thread never finds it still current here.
        // The mutex is not recursive: a method holding a Current must not call one that makes its
        // own, which is why ensureTarget and setUniform rely on their caller's.
        explicit Current(EGLDevice& device) : device(device), lock(device.mutex_) {
            eglMakeCurrent(device.display_, EGL_NO_SURFACE, EGL_NO_SURFACE, device.context_);
        }
        ~Current() { eglMakeCurrent(device.display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
        EGLDevice& device;
        std::lock_guard<std::mutex> lock;
    };

    EGLDevice() = default;

    bool setUp() {
        display_ = platformDisplay();
        if (display_ == EGL_NO_DISPLAY) return false;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            // Reset so that neither the count in make nor the destructor treats this display as
            // initialized.
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return false;
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        eglChooseConfig(display_, configAttributes, &config, 1, &count);
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        // With no matching config the context is made without one, which works because drawing
        // goes to a framebuffer object and never to an EGL surface.
        context_ = eglCreateContext(display_, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) return false;
        Current current(*this);
        // Current does not look at the result of eglMakeCurrent, so whether the binding worked is
        // checked here, before the first GL call.
        if (eglGetCurrentContext() != context_) return false;
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        name_ = renderer ? renderer : "unknown";
        glGenVertexArrays(1, &vertexArray_);
        glGenFramebuffers(1, &framebuffer_);
        return glGetError() == GL_NO_ERROR;
    }

    // Without a window system: the surfaceless platform (a render node or
    // the software rasteriser), else the default display.
    static EGLDisplay platformDisplay() {
        // Asked without a display, EGL lists its client extensions, or returns null where it does
        // not support the question; then the default display is used.
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) return display;
        }
        return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }

    bool ensureTarget(int width, int height) {
        // Draws of the same size reuse the renderbuffer. The framebuffer needs no new binding, as
        // that is part of the context's state and nothing else here changes it.
        if (width == width_ && height == height_ && renderbuffer_) return true;
        if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        width_ = width;
        height_ = height;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    static void setUniform(GLuint program, const Uniform& u) {
        const GLint at = glGetUniformLocation(program, u.name.c_str());
        // GL has no location for a name the program lacks or whose uniform it optimised away. Such
        // a value is skipped, so a shader need not use everything it is given.
        if (at < 0) return;
        const float* v = u.values.data();
        // The number of values picks the type, 1 for a float up to 4 for a vec4; any other count
        // sets nothing.
        switch (u.values.size()) {
            case 1: glUniform1f(at, v[0]); break;
            case 2: glUniform2f(at, v[0], v[1]); break;
            case 3: glUniform3f(at, v[0], v[1], v[2]); break;
            case 4: glUniform4f(at, v[0], v[1], v[2], v[3]); break;
            default: break;
        }
    }

    // GL's rows run bottom-up; the picture's top-down.
    static graphics::Image pictureOf(const std::vector<std::uint8_t>& rgba, int width, int height) {
        auto image = graphics::Image::create(width, height);
        for (int y = 0; y < height; ++y) {
            // With a height of 3, the picture's row 0 comes from GL row 2 and its row 2 from GL
            // row 0.
            const std::uint8_t* in = rgba.data() + std::size_t(height - 1 - y) * std::size_t(width) * 4;
            auto* out = reinterpret_cast<std::uint32_t*>(image.data() + std::ptrdiff_t(y) * image.stride());
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = in + std::size_t(x) * 4;
                // The reverse of rgbaBytes: the bytes 33 66 99 FF become the word 0xFF336699.
                out[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            }
        }
        image.markDirty();
        return image;
    }

    // Guards the context and the target below it; Current holds it for the length of an operation.
    std::mutex mutex_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string name_;
    GLuint vertexArray_ = 0;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace

// Never returns null: when no EGL device comes back, the caller gets the absent one and can tell
// by available().
std::unique_ptr<GlassDevice> GlassDevice::make() {
    if (auto device = EGLDevice::make()) return device;
    return absent();
}

std::unique_ptr<GlassDevice> GlassDevice::absent() { return std::make_unique<AbsentDevice>(); }

}  // namespace tarnhollow::platform::glass
