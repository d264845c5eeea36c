#pragma once
// A view driver's picture, drawn now, checked against the committed one
// under docs/pictures (Support/Pictures/PictureCheck.h says how, and what
// a check that differs leaves beside the build).

#include <gtest/gtest.h>

#include "Platform/Views/ViewDriver.h"
#include "Support/Pictures/PictureCheck.h"
#include "TarnhollowUI/Components/AppIcon.h"

namespace tarnhollow::ui {

// Apps' icons are rendered on a queue of their own and shown once they
// arrive, a placeholder until then: whether one had arrived by the time of
// the picture would depend on the race. The queue renders in turn, so a
// render asked for and waited on now comes back after every one asked for
// before it; their results are then shown once the main loop has run.
inline void awaitIcons(platform::views::ViewDriver& driver) {
    for (int round = 0; round < 2; ++round) {
        (void)IconCache::shared().frozenImage("io.velmorra.tarnhollow.picture-icons-done", 1);
        driver.settle();
    }
}

inline ::testing::AssertionResult matchesCommittedPicture(platform::views::ViewDriver& driver,
                                                          const tarnhollow::testing::PictureCheck& check) {
    awaitIcons(driver);
    driver.host().render();
    return tarnhollow::testing::matchesCommittedPicture(driver.host().image(), check);
}

}  // namespace tarnhollow::ui
