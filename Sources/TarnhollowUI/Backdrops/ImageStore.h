// The cache of decoded pictures the backdrop views draw: the desktop
// picture of a display and the user's own picture. Views ask on the main
// thread and get the picture or nothing at once; a miss decodes a shrunken
// copy in the background (at one of 17 size buckets, so nearly equal sizes
// share a decode) and, when it arrives, bumps an observed counter so every
// view that asked draws again. Memory is bounded by a count and a byte
// budget (oldest arrival out first; the newest always stays); a failed
// decode is told to nobody and retried on demand after a minute;
// `trim()` drops what nobody drew for two minutes.
//
// Main thread only, except `thumbnail`, which is safe anywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::ui {

class ImageStore : public std::enable_shared_from_this<ImageStore> {
public:
    using Clock = std::function<double()>;  // seconds
    using Decode = std::function<std::optional<platform::graphics::Image>(const std::filesystem::path&, int maxPixels)>;
    // Runs a decode away from the main thread and its result back on it.
    using Offload = std::function<void(std::function<void()> work)>;

    struct Key {
        std::filesystem::path url;
        int maxPixels = 0;  // the bucket, never the raw size asked
        auto operator<=>(const Key&) const = default;
    };

    struct Options {
        int capacity = 12;
        std::int64_t byteBudget = 167'772'160;  // 160 MiB
        Decode decode;                           // `thumbnail` when empty
        Clock now;                               // the wall clock when empty
        Offload offload;                         // the shared pool when empty
    };

    static std::shared_ptr<ImageStore> make(Options options);
    // The one store the views use.
    static ImageStore& shared();

    // The picture at the bucket for `maxPixels`, or nothing for now.
    std::optional<platform::graphics::Image> image(const std::optional<std::filesystem::path>& url, int maxPixels);
    // Drops every picture not handed out (nor arrived) in the last 120 s.
    void trim();

    // 256, 320, 400 … 7600, 8192.
    static int bucket(int pixels);
    static std::optional<platform::graphics::Image> thumbnail(const std::filesystem::path& url, int maxPixels);

    // For tests.
    std::size_t loadedCount() const { return loaded_.size(); }
    bool isLoaded(const Key& key) const { return loaded_.contains(key); }
    std::int64_t totalCost() const { return totalCost_; }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    explicit ImageStore(Options options);
    void finish(const Key& key, std::optional<platform::graphics::Image> picture);
    void evict(Key key);  // by value: callers pass elements of `order_`

    Options options_;
    std::map<Key, platform::graphics::Image> loaded_;
    platform::foundation::ObservedValue<std::int64_t> arrivals_{0};
    std::map<Key, double> lastDrawn_;
    std::set<Key> pending_;
    std::map<Key, double> failedAt_;
    std::vector<Key> order_;
    std::map<Key, std::int64_t> costs_;
    std::int64_t totalCost_ = 0;
};

}  // namespace tarnhollow::ui
