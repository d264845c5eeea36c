// Memory is given back once the app has rested a few seconds, once for each
// return to rest; a sheet opened before the delay is up puts it off. The
// allocator, once shaped, keeps no freed display-sized block resident.

#include <gtest/gtest.h>
#include <malloc.h>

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

// A frame of a 4K display and the drawing library's layers and masks:
// freed, each is unmapped, the second time of a size as much as the first
// (left alone, the allocator would carve the later ones from its heap and
// keep them there, free but resident).
TEST(RestTrim, ShapedAllocatorKeepsNoFreedLargeBlockInItsHeaps) {
    if (!ownAllocator) GTEST_SKIP() << "the sanitizers' allocator takes no such settings";
    RestTrim::shapeAllocator();
    for (const std::size_t bytes : {std::size_t(3840) * 2160 * 4, std::size_t(6) << 20, std::size_t(1200) << 10}) {
        for (int round = 0; round < 3; ++round) {
            const auto before = ::mallinfo2();
            void* block = std::malloc(bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_GE(::mallinfo2().hblkhd, before.hblkhd + bytes) << bytes << " bytes, round " << round;
            std::free(block);
            const auto after = ::mallinfo2();
            EXPECT_LE(after.hblkhd, before.hblkhd) << bytes << " bytes, round " << round;
            EXPECT_LT(after.fordblks, before.fordblks + bytes / 2) << bytes << " bytes, round " << round;
        }
    }
}

}  // namespace
}  // namespace tarnhollow::app
