#include "TarnhollowCore/Flow/CatalogCache.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

CatalogCache::CatalogCache(Load load, Now now)
    : load_(std::move(load)), now_(std::move(now)), life_(std::make_shared<Life>(Life{this})) {}

CatalogCache::~CatalogCache() = default;

void CatalogCache::keep(Catalog catalog) {
    // An absent catalogue always differs, so the first keep always tells.
    set(current_, std::optional<Catalog>(std::move(catalog)), "current");
    readAt_ = now_();
    ++version_;
    notify("version");
}

void CatalogCache::refresh(double maxAge) {
    if (readAt_) {
        const double age = now_() - *readAt_;
        if (maxAge > age) return;
    }
    if (refreshing_) return;
    refreshing_ = true;
    reload(life_).detach();
}

dispatch::Task<void> CatalogCache::reload(std::weak_ptr<Life> life) {
    // Like any task started from the main thread, it begins on a later turn
    // of the main loop; a cache released before then is never loaded for.
    co_await dispatch::resumeOnMain();
    Load load;
    {
        auto alive = life.lock();
        if (!alive) co_return;
        load = alive->cache->load_;  // the frame keeps the loader while it runs
    }
    Catalog catalog = co_await load();
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto alive = life.lock();
    if (!alive) co_return;
    alive->cache->keep(std::move(catalog));
    alive->cache->refreshing_ = false;
}

}  // namespace tarnhollow::core
