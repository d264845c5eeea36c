/*
 * Renders icon rasters on one serial worker queue and hands them back to the main loop, where the
 * cache's maps are changed. A view takes the held raster while it builds its body; on a miss, its
 * appearance starts a task that goes through image() and join(), and the finished raster returns
 * as view state. With FreezeGlassKey set, the body waits for the render through frozenImage()
 * instead. On both paths a successful render ends in keep(), which maintains the order of use.
 */
#include "TarnhollowUI/Components/AppIcon.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Symbols.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::ui {

namespace d = platform::dispatch;
namespace g = platform::graphics;
using namespace platform::views;

namespace {

// The queue, the icon source and the shared cache are never destroyed: a
// render may still run, and main-loop work may still hold the cache, while
// the process destroys its static objects.
d::SerialQueue& worker() {
    static auto* queue = new d::SerialQueue("tarnhollow.icons");
    return *queue;
}

// Guards the icon source, which setIconSource() may replace while a render on the worker queue is
// reading it.
std::mutex sourceMutex;
IconCache::Loader& iconSource() {
    static auto* source = new IconCache::Loader;
    return *source;
}

}  // namespace

// Owned through a shared pointer so that work posted to the main loop can hold a weak one and
// notice that the cache is gone. `icons` and `order` hold the same keys, each once, so a change to
// one needs the matching change to the other.
struct IconCache::State {
    std::size_t capacity = 256;
    Loader load;
    std::map<Key, Raster> icons;
    std::vector<Key> order;  // least recently used first
    // Callers waiting for a render, by key. An entry lasts from the first join() until the result
    // is delivered on the main loop, so its presence means a render is under way.
    std::map<Key, std::vector<d::Continuation<std::optional<Raster>>>> pending;
};

// An empty `load` selects the standard renderer, raster().
IconCache::IconCache(std::size_t capacity, Loader load) : state_(std::make_shared<State>()) {
    state_->capacity = capacity;
    state_->load = load ? std::move(load) : Loader(&IconCache::raster);
}

IconCache::~IconCache() = default;

IconCache& IconCache::shared() {
    static auto* cache = new IconCache(256);
    return *cache;
}

// Stores the raster and moves its key to the end of `order`. A call adds at most one key, so
// dropping one is enough to get back to capacity. With capacity 2 and order [A, B], keeping A
// gives [B, A]; keeping C then drops B and leaves [A, C].
void IconCache::keep(const Raster& image, const Key& key) {
    auto& s = *state_;
    s.icons[key] = image;
    s.order.erase(std::remove(s.order.begin(), s.order.end(), key), s.order.end());
    s.order.push_back(key);
    if (s.order.size() > s.capacity) {
        // The icon goes first: its key is read from the front of `order`, which the next line
        // removes.
        s.icons.erase(s.order.front());
        s.order.erase(s.order.begin());
    }
}

std::optional<Raster> IconCache::cachedImage(const std::string& bundleID, int pixels) {
    Key key{bundleID, pixels};
    auto found = state_->icons.find(key);
    if (found == state_->icons.end()) return std::nullopt;
    Raster image = found->second;
    keep(image, key);
    return image;
}

// The closure may write to the local `result` by reference because sync() returns only after it
// has run. A failed render is not kept, so the next call tries again.
std::optional<Raster> IconCache::frozenImage(const std::string& bundleID, int pixels) {
    if (auto hit = cachedImage(bundleID, pixels)) return hit;
    std::optional<Raster> result;
    auto load = state_->load;
    worker().sync([&] { result = load(bundleID, pixels); });
    if (result) keep(*result, {bundleID, pixels});
    return result;
}

// Adds the caller to the key's list, and only the first one on the list queues a render. The
// loader is copied out beforehand, so the worker never touches the cache's state.
void IconCache::join(const Key& key, d::Continuation<std::optional<Raster>> c) {
    auto& waiters = state_->pending[key];
    waiters.push_back(std::move(c));
    if (waiters.size() > 1) return;  // a render for the key is in flight
    std::weak_ptr<State> weak = state_;
    auto load = state_->load;
    worker().async([this, key, weak, load] {
        auto result = load(key.bundleID, key.pixels);
        d::RunLoop::main().post([this, key, weak, result] {
            auto state = weak.lock();
            if (!state) return;
            // The list is taken out and its entry erased before anyone is resumed: a resumed
            // caller may ask for the same key again, and must then start a new render rather than
            // join a list already served.
            auto waiters = std::move(state->pending[key]);
            state->pending.erase(key);
            // Kept before the callers resume, so that they find the raster in the cache. An empty
            // result is passed on to them but not kept.
            if (result) keep(*result, key);
            for (auto& w : waiters) w.resume(result);
        });
    });
}

// g++ 12 destroys temporaries of a co_await expression twice when they own
// memory, so the awaiter is a local and holds only a pointer.
d::Task<std::optional<Raster>> IconCache::image(const std::string& bundleID, int pixels) {
    Key key{bundleID, pixels};  // copied before the first suspension
    if (auto hit = cachedImage(key.bundleID, key.pixels)) co_return hit;
    auto awaiter = d::withContinuation<std::optional<Raster>>(
        [this, k = &key](d::Continuation<std::optional<Raster>> c) { join(*k, std::move(c)); });
    auto result = co_await awaiter;
    co_return result;
}

std::size_t IconCache::count() const { return state_->icons.size(); }

bool IconCache::holds(const std::string& bundleID, int pixels) const {
    return state_->icons.contains(Key{bundleID, pixels});
}

void IconCache::setIconSource(Loader source) {
    std::lock_guard lock(sourceMutex);
    iconSource() = std::move(source);
}

// Copies the source under the lock but calls it outside, so a slow lookup does not hold up
// setIconSource(). The generic icon is the last resort, so the result is never empty.
std::optional<Raster> IconCache::raster(const std::string& bundleID, int pixels) {
    Loader source;
    {
        std::lock_guard lock(sourceMutex);
        source = iconSource();
    }
    if (source)
        if (auto icon = source(bundleID, pixels)) return icon;
    return genericIcon(pixels);
}

// Every measure is a share of the edge, and the scale is 1, so units are pixels. For 100 pixels
// the tile runs from 8 to 92 with a corner radius of 20, and the symbol's box is 50 wide, starting
// at 25.
Raster IconCache::genericIcon(int pixels) {
    double s = pixels;
    return g::render({s, s}, 1, [s](g::Canvas& c) {
        auto tile = g::Path::roundedRect(g::Rect::make(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.2,
                                         g::CornerStyle::continuous);
        c.fill(tile, g::LinearGradient::in(g::Rect::make(0, 0, s, s),
                                           g::Gradient{{{g::Color::hex(0xEEF1F6), 0}, {g::Color::hex(0xC9D0DC), 1}}},
                                           {0.5, 0}, {0.5, 1}));
        g::SymbolStyle style;
        style.pointSize = s * 0.42;
        style.color = g::Color::hex(0x8A93A6);
        double box = s * 0.5;
        g::symbols::draw(c, "app.fill", g::Rect::make((s - box) / 2, (s - box) / 2, box, box), style);
    });
}

// Rounds up so that the raster is not smaller than the area it fills: 18 points at scale 1.25 are
// 22.5, giving 23. Zero and negative sizes give 1; NaN needs its own test because it compares
// false with 1.
int iconPixels(double size, double scale) {
    double px = std::ceil(size * scale);
    return px < 1 || std::isnan(px) ? 1 : static_cast<int>(px);
}

namespace {
// A raster together with the key it was rendered for, so that the view can tell when it no longer
// fits. Equality compares the surfaces, not the pixels in them.
struct Loaded {
    IconCache::Key key;
    Raster image;
    bool operator==(const Loaded& o) const { return key == o.key && image.cairoSurface() == o.image.cairoSurface(); }
};

// The raster the cache holds for `key`, as an icon's loaded state.
std::optional<Loaded> heldIcon(const IconCache::Key& key) {
    if (auto image = IconCache::shared().cachedImage(key.bundleID, key.pixels)) return Loaded{key, *image};
    return std::nullopt;
}

}  // namespace

// The key is worked out anew on each run, so a new identifier, size or display scale makes the
// loaded raster stale and onChange starts another load.
View AppIcon::body() const {
    const auto& env = environment();
    bool frozen = env.get<FreezeGlassKey>();
    int pixels = iconPixels(size, env.displayScale);
    IconCache::Key key{bundleID, pixels};
    // An icon the cache holds when the view is made starts out loaded: its
    // appearance then finds it in hand and changes nothing, rather than
    // setting the same raster and running the body and layout once more
    // before the first frame.
    auto loaded = state<std::optional<Loaded>>(frozen ? std::nullopt : heldIcon(key));
    auto alive = state<std::shared_ptr<bool>>(std::make_shared<bool>(true));

    // After a key change `loaded` still holds the old raster, so the cache is asked next: a raster
    // already held for the new key shows in this same pass, without the placeholder.
    std::optional<Raster> shown;
    if (frozen)
        shown = IconCache::shared().frozenImage(bundleID, pixels);
    else if (*loaded && (*loaded)->key == key)
        shown = (*loaded)->image;
    else
        shown = IconCache::shared().cachedImage(bundleID, pixels);

    View face =
        shown
            ? View(RasterImage(shown->withScale(env.displayScale)).resizable())
            : View(Symbol("app.fill")).font(Font::system(size * 0.8)).foreground(Color(env.foreground()).opacity(0.5));
    auto load = [loaded, key, frozen, token = *alive] {
        if (frozen || (*loaded && (*loaded)->key == key)) return;
        // The values are parameters, not captures: a coroutine copies its parameters into its own
        // frame, while captures would stay in this temporary closure and be gone once the task has
        // suspended.
        [](IconCache::Key key, State<std::optional<Loaded>> loaded,
           std::shared_ptr<bool> token) -> platform::dispatch::Task<void> {
            auto task = IconCache::shared().image(key.bundleID, key.pixels);
            auto image = co_await std::move(task);
            // A failed render sets nothing, so the placeholder stays.
            if (image && *token) loaded.set(Loaded{key, *image});
        }(key, loaded, token)
                                               .detach();
    };
    return face.frame({.width = size, .height = size})
        .onAppear(load)
        .onChange(key, std::function<void(const IconCache::Key&, const IconCache::Key&)>(
                           [load](const IconCache::Key&, const IconCache::Key&) { load(); }))
        .onDisappear([token = *alive] { *token = false; });
}

}  // namespace tarnhollow::ui
