/*
 * Answers requests for pictures from memory and turns a miss into a background decode. `image`
 * looks at the loaded pictures, then recent failures, then decodes under way, and starts work only
 * when none of them settles the request. The result returns through the main run loop to `finish`,
 * which stores it, evicts down to the limits and signals the arrival. The maps are touched on the
 * main thread alone, so they carry no lock.
 */
#include "TarnhollowUI/Backdrops/ImageStore.h"

#include <algorithm>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/System/Clocks.h"
#include "Platform/Graphics/PictureDecoder.h"

namespace tarnhollow::ui {

namespace dispatch = platform::dispatch;
using platform::graphics::Image;

namespace {
constexpr double imageRetryPause = 60;
constexpr double imageTrimAge = 120;
}  // namespace

std::shared_ptr<ImageStore> ImageStore::make(Options options) {
    // The constructor is private, so a store is always owned by a shared pointer, which
    // `weak_from_this` in `image` needs.
    return std::shared_ptr<ImageStore>(new ImageStore(std::move(options)));
}

ImageStore::ImageStore(Options options) : options_(std::move(options)) {
    if (!options_.decode) options_.decode = thumbnail;
    if (!options_.now) options_.now = [] { return platform::system::wallSeconds(); };
    if (!options_.offload) {
        options_.offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    }
}

ImageStore& ImageStore::shared() {
    static const std::shared_ptr<ImageStore> store = make({});
    return *store;
}

int ImageStore::bucket(int pixels) {
    int size = 256;
    const int wanted = std::min(pixels, 8192);
    // Each step grows by a quarter, rounded up to a multiple of 16: 400 gives 500, then 512. A
    // request for 450 therefore decodes at 512, one of 256 or less at 256, and one above 7600 at
    // 8192.
    while (size < wanted) {
        const int next = (size * 5 / 4 + 15) / 16 * 16;
        size = std::min(next, 8192);
    }
    return size;
}

std::optional<Image> ImageStore::thumbnail(const std::filesystem::path& url, int maxPixels) {
    // A picture that does not decode is no news: the view keeps drawing its
    // placeholder and asks again a minute later. (This also runs off the
    // main thread, where the interface's log may not be written.)
    auto decoded = platform::graphics::PictureDecoder::decodeFile(url, maxPixels);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<Image> ImageStore::image(const std::optional<std::filesystem::path>& url, int maxPixels) {
    if (!url || url->empty()) return std::nullopt;
    const Key key{*url, bucket(maxPixels)};
    (void)arrivals_.get();  // so the caller draws again when any picture arrives
    const double now = options_.now();
    if (auto found = loaded_.find(key); found != loaded_.end()) {
        lastDrawn_[key] = now;
        return found->second;
    }
    if (auto failed = failedAt_.find(key); failed != failedAt_.end() && now - failed->second < imageRetryPause)
        return std::nullopt;
    // The insert fails when this picture is already being decoded at this bucket, so views asking
    // meanwhile share one decode.
    if (!pending_.insert(key).second) return std::nullopt;
    std::weak_ptr<ImageStore> weak = weak_from_this();
    // The job holds copies and a weak pointer, so it neither keeps the store alive nor touches it
    // once it is gone.
    options_.offload([weak, key, decode = options_.decode] {
        auto picture = decode(key.url, key.maxPixels);
        dispatch::RunLoop::main().post([weak, key, picture = std::move(picture)]() mutable {
            if (auto store = weak.lock()) store->finish(key, std::move(picture));
        });
    });
    return std::nullopt;
}

void ImageStore::finish(const Key& key, std::optional<Image> picture) {
    pending_.erase(key);
    const double now = options_.now();
    if (!picture) {
        failedAt_[key] = now;
        return;
    }
    failedAt_.erase(key);
    const std::int64_t cost = std::int64_t(picture->stride()) * picture->pixelHeight();
    // A key stored again has its old cost taken off first, so the total stays the sum of `costs_`.
    if (auto old = costs_.find(key); old != costs_.end()) totalCost_ -= old->second;
    loaded_[key] = std::move(*picture);
    lastDrawn_[key] = now;
    costs_[key] = cost;
    totalCost_ += cost;
    std::erase(order_, key);
    order_.push_back(key);
    while (order_.size() >= 2 &&
           (std::int64_t(order_.size()) > options_.capacity || totalCost_ > options_.byteBudget)) {
        evict(order_.front());
    }
    arrivals_.set(arrivals_.peek() + 1);
}

void ImageStore::evict(Key key) {
    std::erase(order_, key);
    loaded_.erase(key);
    lastDrawn_.erase(key);
    if (auto cost = costs_.find(key); cost != costs_.end()) {
        totalCost_ -= cost->second;
        costs_.erase(cost);
    }
}

void ImageStore::trim() {
    const double cutoff = options_.now() - imageTrimAge;
    // Collected first, since `evict` erases from `order_` and would invalidate a loop running over
    // it.
    std::vector<Key> stale;
    for (const auto& key : order_) {
        auto drawn = lastDrawn_.find(key);
        if (drawn == lastDrawn_.end() || drawn->second < cutoff) stale.push_back(key);
    }
    for (const auto& key : stale) evict(key);
}

}  // namespace tarnhollow::ui
