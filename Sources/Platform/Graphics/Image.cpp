#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/KeptPixels.h"

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/System/RegularFile.h"

namespace tarnhollow::platform::graphics {

namespace {
std::shared_ptr<cairo_surface_t> own(cairo_surface_t* s) { return {s, cairo_surface_destroy}; }

struct ReadCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

std::expected<Image, std::string> adoptLoaded(cairo_surface_t* s, double scale, const std::string& what) {
    cairo_status_t status = cairo_surface_status(s);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::unexpected(what + ": " + cairo_status_to_string(status));
    }
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return Image(s, scale);
    // Opaque or grey PNGs load in other formats; canvases expect ARGB32.
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    Image image = Image::create(w, h, scale);
    cairo_t* cr = cairo_create(image.cairoSurface());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return image;
}
// Pixel buffers of large images gone, kept for the next images. A window's
// frame drawn afresh makes pictures of the same sizes again (its kept pane
// pictures, their shadows, the frame itself), and a fresh buffer of that
// size comes from the kernel a page at a time, each page faulted in and
// zeroed on first touch, which costs several times what clearing a buffer
// already in use does. Bounded in bytes; the oldest kept go first.
//
// A buffer given back is cleared on a thread of the pool's own, so the next
// image made in it (the next frame of a window being resized, the pictures
// drawn for it) finds it clear instead of clearing it where it is wanted.
// One taken before its turn is cleared by the taker as before; one being
// cleared is waited for.
class BufferPool {
public:
    static BufferPool& shared() {
        // Never destroyed: images may outlive static destruction, and the
        // clearing thread uses it to the end.
        static auto* pool = new BufferPool;
        return *pool;
    }

    // Below this an ordinary allocation costs little.
    static constexpr std::size_t smallest = std::size_t(256) << 10;

    struct Taken {
        std::uint8_t* data = nullptr;
        std::size_t held = 0;   // bytes it holds
        std::size_t dirty = 0;  // bytes from its start that may not be zero
    };

    // A buffer holding at least `bytes`, its first `bytes` zero when `clear`.
    // A taker that covers every pixel takes first one that was left as it
    // was (given back by such an image too), so that no buffer is cleared
    // for nothing; one that wants it clear takes first one that is, or is
    // being, cleared.
    Taken take(std::size_t bytes, bool clear) {
        Taken found;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                // The smallest kept buffer that holds it, if it is not much
                // larger, of those it takes first if there are any.
                auto best = free_.end();
                bool bestPreferred = false;
                for (auto it = free_.begin(); it != free_.end(); ++it) {
                    if (it->held < bytes || it->held > bytes + bytes / 4) continue;
                    const bool preferred = it->forCovering != clear;
                    if (best == free_.end() || (preferred && !bestPreferred) ||
                        (preferred == bestPreferred && it->held < best->held)) {
                        best = it;
                        bestPreferred = preferred;
                    }
                }
                if (best == free_.end()) break;
                if (best->clearing) {
                    cleared_.wait(lock);
                    continue;
                }
                found = {best->data, best->held, best->dirty};
                free_.erase(best);
                held_ -= found.held;
                break;
            }
        }
        if (!found.data) {
            // Made with room to grow: a window being resized asks for a
            // slightly larger picture on every frame, which a buffer of
            // exactly the last size could never hold. The room is never
            // touched until used, so it costs no pages until then.
            const std::size_t held = bytes + bytes / 8;
            auto* fresh = static_cast<std::uint8_t*>(std::calloc(held, 1));
            if (fresh) populate(fresh, bytes);
            return {fresh, held, 0};
        }
        if (!clear) return found;
        // Past `dirty` it is zero already.
        std::memset(found.data, 0, std::min(bytes, found.dirty));
        if (found.dirty <= bytes) found.dirty = 0;
        return found;
    }

    // `dirty`: the bytes from its start that may have been written.
    // `forCovering`: it held an image that covered every pixel, whose next
    // picture of about its size (the window's ground at the next size of a
    // live resize) will too: it is not cleared, but kept for such a taker.
    void give(std::uint8_t* buffer, std::size_t bytes, std::size_t dirty, bool forCovering) {
        std::vector<std::uint8_t*> dropped;
        {
            std::lock_guard lock(mutex_);
            if (bytes > limit) {
                dropped.push_back(buffer);
            } else {
                free_.push_back({buffer, bytes, dirty, forCovering});
                held_ += bytes;
                for (auto it = free_.begin(); held_ > limit && it != free_.end();) {
                    if (it->clearing) {
                        ++it;
                        continue;
                    }
                    dropped.push_back(it->data);
                    held_ -= it->held;
                    it = free_.erase(it);
                }
                if (dirty > 0 && !forCovering) startClearing();
            }
        }
        if (!dropped.empty()) cleared_.notify_all();  // a taker may wait for what went
        for (auto* b : dropped) std::free(b);
    }

    std::size_t releaseAll() {
        std::vector<Free> dropped;
        {
            std::unique_lock lock(mutex_);
            // The one being cleared is the clearing thread's until it is done.
            cleared_.wait(lock, [&] { return std::ranges::none_of(free_, &Free::clearing); });
            dropped.swap(free_);
            held_ = 0;
        }
        cleared_.notify_all();
        std::size_t bytes = 0;
        for (const auto& f : dropped) {
            std::free(f.data);
            bytes += f.held;
        }
        return bytes;
    }

private:
    struct Free {
        std::uint8_t* data;
        std::size_t held;
        std::size_t dirty;
        bool forCovering = false;
        bool clearing = false;
    };

    // Under the lock: wakes the clearing thread, first starting it.
    void startClearing() {
        if (!clearer_) {
            try {
                std::thread([this] { clearGiven(); }).detach();
                clearer_ = true;
            } catch (const std::system_error&) {
                return;  // no thread to be had: takers clear what they take
            }
        }
        given_.notify_one();
    }

    // The clearing thread: clears the buffers given back, most recent first
    // (the likeliest to be taken next), one at a time outside the lock.
    [[noreturn]] void clearGiven() {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto next = std::find_if(free_.rbegin(), free_.rend(),
                                     [](const Free& f) { return f.dirty > 0 && !f.forCovering; });
            if (next == free_.rend()) {
                given_.wait(lock);
                continue;
            }
            next->clearing = true;
            std::uint8_t* data = next->data;
            const std::size_t dirty = next->dirty;
            lock.unlock();
            std::memset(data, 0, dirty);
            lock.lock();
            // Still kept: nothing but this thread lets a buffer being cleared go.
            for (auto& f : free_) {
                if (f.data != data) continue;
                f.clearing = false;
                f.dirty = 0;
            }
            cleared_.notify_all();
        }
    }

    // Maps the zeroed pages a fresh buffer's first `bytes` lie on, writable,
    // in one call. Left to faults, each page is mapped on its first touch,
    // and drawing reads a pixel before it writes it: the read maps the shared
    // zero page and the write then replaces it, which also flushes the page
    // from every core running one of the process's threads (the workers
    // drawing the pictures beside the main thread). Where the kernel cannot,
    // the pages come one fault at a time as before.
    static void populate(std::uint8_t* buffer, std::size_t bytes) {
        static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) / page * page;
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, populateWrite);
    }
#ifdef MADV_POPULATE_WRITE
    static constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
    static constexpr int populateWrite = 23;  // Linux 5.14
#endif

    // A large window drawn afresh at 2x, as on every frame of a live resize,
    // gives back some 70 MiB of pictures (the frame, its ground, the panes'
    // pictures): below that the buffers of one frame push out those the
    // next frame asks for. At rest the pool is let go (releaseKeptPixels).
    static constexpr std::size_t limit = std::size_t(128) << 20;
    std::mutex mutex_;
    std::condition_variable given_;    // a buffer to clear was given back
    std::condition_variable cleared_;  // a buffer was cleared or let go
    std::vector<Free> free_;           // oldest first
    std::size_t held_ = 0;
    bool clearer_ = false;
};

struct PooledBuffer {
    std::uint8_t* data;
    std::size_t held;
    std::size_t dirty;  // from its start: what an earlier image left and what this one may write
    bool forCovering;   // taken by an image that covers every pixel
};

const cairo_user_data_key_t pooledKey{};

void returnBuffer(void* p) {
    auto* buffer = static_cast<PooledBuffer*>(p);
    BufferPool::shared().give(buffer->data, buffer->held, buffer->dirty, buffer->forCovering);
    delete buffer;
}

// An ARGB32 surface whose pixels come from the pool when large, clear
// unless told otherwise.
cairo_surface_t* createSurface(int w, int h, bool clear = true) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    const std::size_t bytes = std::size_t(stride) * std::size_t(h);
    if (stride <= 0 || bytes < BufferPool::smallest) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const auto taken = BufferPool::shared().take(bytes, clear);
    if (!taken.data) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* s = cairo_image_surface_create_for_data(taken.data, CAIRO_FORMAT_ARGB32, w, h, stride);
    auto* buffer = new PooledBuffer{taken.data, taken.held, std::max(taken.dirty, bytes), !clear};
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &pooledKey, buffer, returnBuffer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        returnBuffer(buffer);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    return s;
}

}  // namespace

std::size_t releaseKeptPixels() { return BufferPool::shared().releaseAll(); }

Image::Image(cairo_surface_t* adopted, double scale) : surface_(own(adopted)), scale_(scale > 0 ? scale : 1) {}

Image Image::create(int w, int h, double scale) {
    if (w <= 0 || h <= 0) return {};
    cairo_surface_t* surface = createSurface(w, h);
    // Too large for a bitmap (or out of memory): no picture, not a broken one.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    return Image(surface, scale);
}

std::pair<int, int> Image::pixelsFor(Size points, double scale) {
    return {int(std::ceil(points.width * scale - 1e-9)), int(std::ceil(points.height * scale - 1e-9))};
}

Image Image::create(Size points, double scale) {
    const auto [width, height] = pixelsFor(points, scale);
    return create(width, height, scale);
}

Image Image::createToCover(int w, int h, double scale) {
    if (w <= 0 || h <= 0) return {};
    return Image(createSurface(w, h, false), scale);
}

Image Image::wrap(std::uint8_t* pixels, int w, int h, int stride, double scale) {
    if (!pixels || w <= 0 || h <= 0 || stride < w * 4) return {};
    return Image(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride), scale);
}

Image Image::wrap(std::uint8_t* pixels, int w, int h, int stride, double scale, std::function<void()> release) {
    Image image = wrap(pixels, w, h, stride, scale);
    if (image.isEmpty()) {
        if (release) release();
        return image;
    }
    static cairo_user_data_key_t key;
    auto* held = new std::function<void()>(std::move(release));
    cairo_surface_set_user_data(image.cairoSurface(), &key, held, [](void* data) {
        auto* callback = static_cast<std::function<void()>*>(data);
        if (*callback) (*callback)();
        delete callback;
    });
    return image;
}

std::expected<Image, std::string> Image::loadPNG(const std::string& path, double scale) {
    // Read once through a checked descriptor: a pipe in the picture's place
    // is refused rather than waited on.
    constexpr std::uintmax_t largestFile = 256ull * 1024 * 1024;
    auto bytes = system::readRegularFile({.file = path, .maximumBytes = largestFile});
    if (!bytes) return std::unexpected(path + ": " + bytes.error().reason);
    ReadCursor cursor{*bytes};
    return adoptLoaded(cairo_image_surface_create_from_png_stream(readChunk, &cursor), scale, path);
}

std::expected<Image, std::string> Image::decodePNG(std::span<const std::uint8_t> bytes, double scale) {
    ReadCursor cursor{bytes};
    return adoptLoaded(cairo_image_surface_create_from_png_stream(readChunk, &cursor), scale, "PNG data");
}

std::expected<void, std::string> Image::writePNG(const std::string& path) const {
    if (!surface_) return std::unexpected("an empty image has no picture");
    cairo_surface_flush(surface_.get());
    cairo_status_t status = cairo_surface_write_to_png(surface_.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(path + ": " + cairo_status_to_string(status));
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> Image::encodePNG() const {
    if (!surface_) return std::unexpected("an empty image has no picture");
    cairo_surface_flush(surface_.get());
    std::vector<std::uint8_t> bytes;
    auto append = [](void* into, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(into);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_status_t status = cairo_surface_write_to_png_stream(surface_.get(), append, &bytes);
    if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(status)));
    return bytes;
}

int Image::pixelWidth() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Image::pixelHeight() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }
int Image::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_.get()) : 0; }
Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

std::uint8_t* Image::data() {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

const std::uint8_t* Image::data() const {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

std::uint32_t Image::argb(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
    std::uint32_t word;
    std::memcpy(&word, data() + std::size_t(y) * stride() + std::size_t(x) * 4, 4);
    return word;
}

Color Image::pixel(int x, int y) const {
    std::uint32_t w = argb(x, y);
    int a = int(w >> 24);
    if (a == 0) return Color::clear();
    auto channel = [&](int shift) { return std::min(1.0, double((w >> shift) & 0xFF) / a); };
    return {channel(16), channel(8), channel(0), a / 255.0};
}

void Image::markDirty() {
    if (surface_) cairo_surface_mark_dirty(surface_.get());
}

Image Image::copy() const {
    if (!surface_) return {};
    Image out = create(pixelWidth(), pixelHeight(), scale_);
    const std::uint8_t* src = data();
    std::uint8_t* dst = out.data();
    for (int y = 0; y < pixelHeight(); ++y) {
        std::memcpy(dst + std::size_t(y) * out.stride(), src + std::size_t(y) * stride(),
                    std::size_t(pixelWidth()) * 4);
    }
    cairo_surface_mark_dirty(out.surface_.get());
    return out;
}

Image Image::withScale(double scale) const {
    Image out = *this;
    out.scale_ = scale > 0 ? scale : 1;
    return out;
}

}  // namespace tarnhollow::platform::graphics
