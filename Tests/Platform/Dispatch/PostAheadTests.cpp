// Work posted ahead runs before the loop's other posted work, even work the
// loop took up for this turn before it was posted.
#include "Platform/Dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnhollow::platform::dispatch {
namespace {

TEST(PostAhead, RunsBeforeTheRestOfTheTurnsPostedWork) {
    auto& loop = RunLoop::main();
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("first");
        loop.post([&] { order.push_back("posted meanwhile"); });
        loop.postAhead([&] {
            order.push_back("ahead");
            loop.postAhead([&] { order.push_back("ahead of ahead"); });
        });
    });
    loop.post([&] { order.push_back("second"); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "ahead", "ahead of ahead", "second"}));
    loop.drain();
    EXPECT_EQ(order.back(), "posted meanwhile") << "plain work posted during a turn waits for the next";

    // From outside the loop's callbacks it comes first too.
    order.clear();
    loop.post([&] { order.push_back("posted"); });
    loop.postAhead([&] { order.push_back("ahead"); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"ahead", "posted"}));
}

}  // namespace
}  // namespace tarnhollow::platform::dispatch
