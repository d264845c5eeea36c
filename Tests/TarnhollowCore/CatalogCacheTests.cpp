/*
 * Checks when CatalogCache reloads, what it keeps and what it tells its observers. Time comes from
 * a manual clock, and each load waits in Port until the test answers it, so a test decides what
 * happens while a reload is under way. A refresh begins its load only when the run loop drains, so
 * settle() has to come between refresh() and answer().
 */
#include "TarnhollowCore/Flow/CatalogCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "ViewWatch.h"

namespace tarnhollow::core {
namespace {

namespace dispatch = platform::dispatch;
using Date = platform::foundation::Date;

// Everything but the name is fixed, so two calls with the same name give equal catalogues, which
// the tests on equality rely on.
Catalog catalogOf(std::string app) {
    Catalog catalog;
    catalog.apps.push_back(AppItem{"com.example." + app, app, 1, std::nullopt, 10});
    return catalog;
}

// A catalogue port whose loads wait until the test answers them.
struct Port {
    int loads = 0;
    std::vector<std::optional<dispatch::Continuation<Catalog>>> pending;

    CatalogCache::Load loader() {
        return [this]() -> dispatch::Task<Catalog> {
            // Counted inside the coroutine, so a refresh whose load never ran leaves the count
            // alone. The nth load to start is answered through pending[n], counting from 0.
            ++loads;
            auto& slot = pending.emplace_back();
            co_return co_await dispatch::withContinuation<Catalog>(
                [&slot](dispatch::Continuation<Catalog> c) { slot.emplace(std::move(c)); });
        };
    }
    // The load must have started, or at() throws. Emptying the slot marks it as answered, so that
    // answerAll() passes over it.
    void answer(std::size_t index, Catalog catalog) {
        pending.at(index)->resume(std::move(catalog));
        pending.at(index).reset();
    }
    // Ends loads a test left waiting, so their tasks finish and free themselves.
    void answerAll() {
        for (std::size_t index = 0; index < pending.size(); ++index) {
            if (pending[index]) answer(index, Catalog{});
        }
    }
};

struct CacheTest : ::testing::Test {
    dispatch::ManualClock clock{500};
    Port port;
    // Declared after the clock and the port because it uses both, which also means it is destroyed
    // before them.
    std::unique_ptr<CatalogCache> cache =
        std::make_unique<CatalogCache>(port.loader(), [this] { return Date{clock.nowSeconds()}; });

    void settle() { dispatch::RunLoop::main().drain(); }
    void TearDown() override {
        // Answering only resumes the waiting loads. The drain that follows lets them finish while
        // the port still exists.
        port.answerAll();
        settle();
    }
};

TEST_F(CacheTest, ANewCacheLoadsOnceHoweverOftenItIsAsked) {
    cache->refresh(30);
    cache->refresh(30);
    settle();
    // Even an age limit of 0 starts no second load while the first is still waiting.
    cache->refresh(0);
    settle();
    EXPECT_EQ(port.loads, 1);
    EXPECT_TRUE(cache->refreshing());

    port.answer(0, catalogOf("Notes"));
    settle();
    EXPECT_EQ(cache->current(), catalogOf("Notes"));
    EXPECT_EQ(cache->version(), 1);
    EXPECT_FALSE(cache->refreshing());
}

TEST_F(CacheTest, ReloadsOnlyOnceTheCatalogueIsAsOldAsTheLimit) {
    cache->keep(catalogOf("Notes"));
    cache->refresh(30);
    settle();
    EXPECT_EQ(port.loads, 0);

    // At 29.5 of 30 seconds the catalogue is still young enough. The next half second makes its
    // age equal to the limit, and that already reloads.
    clock.advance(29.5);
    cache->refresh(30);
    settle();
    EXPECT_EQ(port.loads, 0);

    clock.advance(0.5);  // exactly 30 seconds old
    cache->refresh(30);
    settle();
    EXPECT_EQ(port.loads, 1);
}

TEST_F(CacheTest, AKeepDuringAReloadIsReplacedByTheReloadsResult) {
    cache->refresh(30);
    settle();
    cache->keep(catalogOf("Mail"));
    port.answer(0, catalogOf("Notes"));
    settle();
    EXPECT_EQ(cache->current(), catalogOf("Notes"));
    EXPECT_EQ(cache->version(), 2);
    EXPECT_DOUBLE_EQ(cache->readAt()->timeIntervalSinceReferenceDate, 500);
}

TEST_F(CacheTest, EqualCataloguesTellCurrentOnceAndVersionEachTime) {
    std::vector<std::string> told;
    auto watch = cache->observe([&](std::string_view field) { told.emplace_back(field); });
    cache->keep(catalogOf("Notes"));
    cache->keep(catalogOf("Notes"));
    EXPECT_EQ(told, (std::vector<std::string>{"current", "version", "version"}));
    EXPECT_EQ(cache->version(), 2);
}

TEST_F(CacheTest, ACacheReleasedBeforeItsReloadBeganNeverLoads) {
    cache->refresh(30);
    // The refresh is queued but has not run. The next test settles before the reset, so there the
    // load has begun and its result comes too late.
    cache.reset();
    settle();
    EXPECT_EQ(port.loads, 0);
}

TEST_F(CacheTest, AResultArrivingAfterTheCacheIsGoneIsDropped) {
    cache->refresh(30);
    settle();
    cache.reset();
    port.answer(0, catalogOf("Notes"));
    settle();  // nothing to keep it in, and nothing crashes
    EXPECT_EQ(port.loads, 1);
}

TEST_F(CacheTest, AViewReadingTheCacheSeesEveryChangeItTells) {
    testing::ViewWatch watch(*cache, [&] {
        (void)cache->current();
        (void)cache->version();
    });
    cache->keep(catalogOf("Notes"));
    cache->keep(catalogOf("Mail"));
    // Two keeps of different catalogues each tell current and version: 2 × 2 = 4 reruns.
    EXPECT_EQ(watch.reruns, 4);
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
}

}  // namespace
}  // namespace tarnhollow::core
