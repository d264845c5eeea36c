// Memory is given back once the app has rested a few seconds, once for each
// return to rest; a sheet opened before the delay is up puts it off. The
// allocator, once shaped, keeps no freed display-sized block resident.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TarnhollowApp/RestTrim.h"
#include "TarnhollowCore/AppFlowFixture.h"

namespace tarnhollow::app {
namespace {

TEST(RestTrim, GivesMemoryBackOnceForEachReturnToRest) {
    testing::flow::FlowFixture fixture;
    auto& flow = fixture.make();
    int trims = 0;
    RestTrim trim(fixture.flow, 5, [&](bool) { ++trims; });
    fixture.clock.advance(4);
    EXPECT_EQ(trims, 0) << "before the delay";
    fixture.clock.advance(2);
    EXPECT_EQ(trims, 1);
    fixture.clock.advance(60);
    EXPECT_EQ(trims, 1) << "resting on, nothing more to give back";

    fixture.openSheet();
    fixture.clock.advance(10);
    EXPECT_EQ(trims, 1) << "not while the sheet is open";
    flow.closeSheet();
    testing::flow::settle();
    fixture.clock.advance(3);
    flow.openSheet(core::SheetSource::menuBar);
    testing::flow::settle();
    fixture.clock.advance(10);
    EXPECT_EQ(trims, 1) << "a sheet opened within the delay puts it off";
    flow.closeSheet();
    testing::flow::settle();
    fixture.clock.advance(6);
    EXPECT_EQ(trims, 2);
}

// A session gives the allocator's free pages back once a minute, and only
// while it runs: none at rest, none after it.
TEST(RestTrim, HandsFreePagesBackEachMinuteOfASession) {
    testing::flow::FlowFixture fixture;
    auto& flow = fixture.make();
    int sessionTrims = 0;
    RestTrim trim(fixture.flow, 5, [](bool) {}, [&] { ++sessionTrims; });
    fixture.advance(180);
    EXPECT_EQ(sessionTrims, 0) << "at rest";
    fixture.runSession(10);
    ASSERT_EQ(flow.phase(), core::AppFlow::Phase::session);
    fixture.advance(RestTrim::sessionTrimInterval - 6);
    EXPECT_EQ(sessionTrims, 0);
    fixture.advance(6);
    EXPECT_EQ(sessionTrims, 1);
    fixture.advance(3 * RestTrim::sessionTrimInterval);
    EXPECT_EQ(sessionTrims, 4);
    fixture.advance(10 * 60);
    ASSERT_NE(flow.phase(), core::AppFlow::Phase::session);
    const int atEnd = sessionTrims;
    fixture.advance(10 * 60);
    EXPECT_EQ(sessionTrims, atEnd) << "after the session";
}

TEST(RestTrim, TellsWhetherTheMainWindowIsOpen) {
    testing::flow::FlowFixture fixture;
    auto& flow = fixture.make();
    std::vector<bool> told;
    RestTrim trim(fixture.flow, 5, [&](bool windowOpen) { told.push_back(windowOpen); });
    fixture.clock.advance(6);
    flow.openWindow(core::WindowPage::today);
    testing::flow::settle();
    fixture.clock.advance(6);
    flow.closeWindow();
    testing::flow::settle();
    fixture.clock.advance(6);
    EXPECT_EQ(told, (std::vector<bool>{false, true, false}));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ownAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool ownAllocator = false;
#else
constexpr bool ownAllocator = true;
#endif
#else
constexpr bool ownAllocator = true;
#endif

// Blocks of each size taken and freed three times: the number of times one
// came from the heaps, or stayed free in them after it was freed.
int largeBlocksKept() {
    int kept = 0;
    for (const std::size_t bytes : {std::size_t(3840) * 2160 * 4, std::size_t(6) << 20, std::size_t(1200) << 10}) {
        for (int round = 0; round < 3; ++round) {
            const auto before = ::mallinfo2();
            void* block = std::malloc(bytes);
            const bool mapped = ::mallinfo2().hblkhd >= before.hblkhd + bytes;
            std::free(block);
            const auto after = ::mallinfo2();
            const bool keptFree = after.hblkhd > before.hblkhd || after.fordblks >= before.fordblks + bytes / 2;
            if (block && mapped && !keptFree) continue;
            std::fprintf(stderr, "%zu bytes, round %d: %s\n", bytes, round, mapped ? "kept free" : "from the heaps");
            ++kept;
        }
    }
    return kept;
}

// A frame of a 4K display and the drawing library's layers and masks:
// freed, each is unmapped, the second time of a size as much as the first
// (left alone, the allocator would carve the later ones from its heap and
// keep them there, free but resident). In a process of its own: what other
// tests left free in its heaps would serve the blocks.
TEST(RestTrim, ShapedAllocatorKeepsNoFreedLargeBlockInItsHeaps) {
    if (!ownAllocator) GTEST_SKIP() << "the sanitizers' allocator takes no such settings";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RestTrim::shapeAllocator();
            std::exit(largeBlocksKept());
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnhollow::app
