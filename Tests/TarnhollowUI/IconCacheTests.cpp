/*
 * Checks how rendered app icons are cached: eviction, failed renders, shared concurrent requests,
 * pixel sizes, and how the icon view draws them. The cache tests each build their own cache over a
 * counting loader, so the number of renders shows what was a hit. The two view tests go through
 * the process-wide shared cache instead, and so use bundle identifiers that no other test here
 * uses. Asynchronous renders finish only while the main run loop is being run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "ComponentFixture.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Graphics/Canvas.h"
#include "TarnhollowUI/Components/AppIcon.h"

namespace platform = tarnhollow::platform;
using namespace tarnhollow::ui;
namespace d = tarnhollow::platform::dispatch;
namespace g = tarnhollow::platform::graphics;

namespace {

Raster square(int pixels) { return Raster::create(pixels, pixels); }

// Counts the renders it makes, per bundle identifier.
struct CountingLoader {
    // Shared, so the loader copied into a cache still counts where the test reads; atomic, so
    // renders may run on other threads.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    IconCache::Loader loader() const {
        return [calls = calls](const std::string& id, int pixels) -> std::optional<Raster> {
            ++*calls;
            // Counted before it fails, so failed attempts show up in `calls` too.
            if (id == "missing") return std::nullopt;
            return square(pixels);
        };
    }
};

TEST(IconCache, EvictsTheLeastRecentlyUsedPastItsLimit) {
    CountingLoader counter;
    IconCache cache(3, counter.loader());
    for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(cache.frozenImage(id, 40));
    ASSERT_TRUE(cache.cachedImage("a", 40));  // a hit makes "a" the most recent
    // After the hit the order from oldest is b, c, a, so a fourth entry pushes out b.
    ASSERT_TRUE(cache.frozenImage("d", 40));
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_FALSE(cache.holds("b", 40));
    for (const char* id : {"a", "c", "d"}) EXPECT_TRUE(cache.holds(id, 40)) << id;
    EXPECT_FALSE(cache.cachedImage("a", 32)) << "each pixel size is its own entry";
    // One render each for a, b, c and d: neither the hit nor the miss at 32 pixels called the
    // loader.
    EXPECT_EQ(*counter.calls, 4);
}

TEST(IconCache, FrozenRenderIsSynchronousAndFailuresAreNotKept) {
    CountingLoader counter;
    IconCache cache(8, counter.loader());
    auto image = cache.frozenImage("com.example.mail", 40);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_TRUE(cache.holds("com.example.mail", 40));
    EXPECT_FALSE(cache.frozenImage("missing", 40));
    EXPECT_FALSE(cache.frozenImage("missing", 40));
    EXPECT_EQ(*counter.calls, 3) << "a failed render is tried again";
    EXPECT_EQ(cache.count(), 1u);
}

TEST(IconCache, TenConcurrentRequestsMakeOneRender) {
    CountingLoader counter;
    IconCache cache(8, counter.loader());
    int done = 0;
    std::vector<std::optional<Raster>> results(10);
    // The lambda captures nothing and takes what it needs as parameters, which are kept in the
    // coroutine's frame; captures would die with the temporary closure at the end of this
    // statement.
    for (int i = 0; i < 10; ++i)
        [](IconCache& c, std::optional<Raster>* out, int* finished) -> d::Task<void> {
            const std::string id = "com.example.notes";
            auto task = c.image(id, 40);
            *out = co_await std::move(task);
            ++*finished;
        }(cache, &results[i], &done)
                                                                           .detach();
    ASSERT_TRUE(d::RunLoop::main().runUntil([&] { return done == 10; }, 10));
    EXPECT_EQ(*counter.calls, 1);
    for (const auto& r : results) {
        ASSERT_TRUE(r);
        // The same surface, not just equal pixels: all ten callers share one raster.
        EXPECT_EQ(r->cairoSurface(), results[0]->cairoSurface());
    }
    EXPECT_TRUE(cache.holds("com.example.notes", 40));
}

TEST(IconCache, PixelSizeFollowsTheDisplayScale) {
    EXPECT_EQ(iconPixels(20, 2), 40);
    EXPECT_EQ(iconPixels(18, 2), 36);
    // 20.2 * 2 = 40.4 rounds up to 41, and the result never drops below 1, even for a size of 0.
    EXPECT_EQ(iconPixels(20.2, 2), 41);
    EXPECT_EQ(iconPixels(0, 2), 1);
    EXPECT_EQ(iconPixels(0.2, 2), 1);
}

TEST(IconCache, FrozenIconIsDrawnInTheFirstFrameAtTwoX) {
    auto env = tarnhollow::ui::uitest::environmentOf();
    env.set<FreezeGlassKey>(true);
    platform::views::ViewDriver driver(themed(AppIcon({.bundleID = "com.example.frozen-calendar", .size = 20})),
                                       {20, 20}, env);
    const platform::views::DrawOp* image = nullptr;
    for (const auto& op : driver.host().displayList().ops)
        if (op.kind == platform::views::DrawOp::Kind::image) image = &op;
    ASSERT_NE(image, nullptr);
    // 20 points at scale 2 give 40 pixels, while the drawn rectangle stays in points.
    EXPECT_EQ(image->raster.pixelWidth(), 40);
    EXPECT_EQ(image->rect, (platform::views::Rect{0, 0, 20, 20}));
    EXPECT_TRUE(IconCache::shared().holds("com.example.frozen-calendar", 40));
}

TEST(IconCache, IconArrivesAfterItsRenderWithoutAPlaceholderAfterwards) {
    platform::views::ViewDriver driver(themed(AppIcon({.bundleID = "com.example.arriving", .size = 16})), {16, 16});
    auto images = [&] {
        int n = 0;
        for (const auto& op : driver.host().displayList().ops) n += op.kind == platform::views::DrawOp::Kind::image;
        return n;
    };
    EXPECT_EQ(images(), 0);  // the placeholder first
    // 16 points at scale 2 are cached as 32 pixels. The view is settled only after the entry
    // exists, so that it can swap its placeholder for the image.
    ASSERT_TRUE(d::RunLoop::main().runUntil([] { return IconCache::shared().holds("com.example.arriving", 32); }, 10));
    driver.settle();
    EXPECT_EQ(images(), 1);
}

}  // namespace
