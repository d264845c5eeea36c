/*
 * Checks both forms of the waiting detail: the flag adds the offer to switch now, and the time is
 * quoted just as it was passed in.
 */
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"

namespace tarnhollow::core {
namespace {

TEST(CopyMainWindow, HeadsUpWaitingDetailDiffersOnlyInItsTail) {
    EXPECT_EQ(Copy::headsUpWaitingDetail("14:00", true),
              "Reserved for 14:00. Switch now, or start it when this session ends.");
    EXPECT_EQ(Copy::headsUpWaitingDetail("14:00", false), "Reserved for 14:00. It starts when this session ends.");
}

}  // namespace
}  // namespace tarnhollow::core
