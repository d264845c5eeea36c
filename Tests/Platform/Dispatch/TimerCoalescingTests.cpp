/*
 * Checks, from a table of timers, the single moment at which a loop should wake.
 */
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

TEST(TimerCoalescing, OneWakeServesEveryTimerWithinTheTolerances) {
    struct Case {
        const char* what;
        std::vector<std::pair<Nanos, Nanos>> timers;  // deadline, tolerance; in deadline order
        std::optional<Nanos> wake;
    };
    // The wake is the latest deadline that no earlier timer's deadline plus tolerance forbids.
    // With {100, 50}, {110, 5}, {120, 50} the limits are 150 and then 115, so 120 is too late and
    // the wake is 110.
    const std::vector<Case> cases{
        {"no timers", {}, std::nullopt},
        {"a lone timer wakes at its deadline, not later", {{100, 50}}, 100},
        {"a later timer within the first's tolerance joins it", {{100, 50}, {140, 0}}, 140},
        {"a timer past the tolerance waits for its own wake", {{100, 50}, {151, 0}}, 100},
        {"without tolerance nothing is put off", {{100, 0}, {101, 0}}, 100},
        {"the tightest earlier tolerance bounds the wake", {{100, 50}, {110, 5}, {120, 50}}, 110},
        {"timers due together", {{100, 0}, {100, 0}}, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coalescedWake(c.timers), c.wake) << c.what;
    }
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
