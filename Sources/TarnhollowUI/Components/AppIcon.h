// Application icons by bundle identifier, rendered once per (identifier,
// pixel size) on a background queue and kept in a least-recently-used cache
// of rasters; `AppIcon` shows the cached raster or a placeholder until its
// render arrives. Cache state is used on the main thread only; only the
// renderer runs on the worker queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/FreezeGlass.h"

namespace tarnhollow::ui {

using Raster = platform::graphics::Image;

class IconCache {
public:
    struct Key {
        std::string bundleID;
        int pixels = 0;
        auto operator<=>(const Key&) const = default;
    };
    // Renders a square icon of `pixels`; called on the worker queue, so it
    // must be safe on any thread. Nothing when it cannot render.
    using Loader = std::function<std::optional<Raster>(const std::string& bundleID, int pixels)>;

    explicit IconCache(std::size_t capacity = 256, Loader load = {});
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The cache every AppIcon uses (256 rasters, the standard renderer).
    static IconCache& shared();

    // The held raster, made the most recently used; never renders.
    std::optional<Raster> cachedImage(const std::string& bundleID, int pixels);
    // Renders on the spot when needed, the caller waiting on the worker
    // queue (renders queued before it finish first).
    std::optional<Raster> frozenImage(const std::string& bundleID, int pixels);
    // The held raster, or the result of a render it starts or joins: one
    // render per key however many ask.
    // (`bundleID` is read when the task starts.)
    platform::dispatch::Task<std::optional<Raster>> image(const std::string& bundleID, int pixels);

    std::size_t count() const;
    bool holds(const std::string& bundleID, int pixels) const;

    // Where the standard renderer gets an app's icon (the app wires it to
    // the desktop's installed apps); without one, or when it has none, the
    // generic application icon.
    static void setIconSource(Loader source);
    static std::optional<Raster> raster(const std::string& bundleID, int pixels);
    static Raster genericIcon(int pixels);

private:
    struct State;
    void keep(const Raster& image, const Key& key);
    void join(const Key& key, platform::dispatch::Continuation<std::optional<Raster>> continuation);
    std::shared_ptr<State> state_;
};

// The pixel edge of an icon of `size` points at a display scale.
int iconPixels(double size, double scale);

// An application's icon at a point size.
struct AppIconInputs {
    std::string bundleID;
    double size = 32;
};
struct AppIcon final : platform::views::ComponentWith<AppIcon, AppIconInputs> {
    using ComponentWith::ComponentWith;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
