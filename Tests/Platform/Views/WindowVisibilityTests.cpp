// A host whose window nobody can see draws nothing and asks for no frame;
// its timelines, and those under a hidden view, run no timer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

// How often each timeline drew, and what the environment said last.
struct VisibilityCounts {
    int shown = 0;
    int hidden = 0;
    bool visibleSeen = true;
};

struct RestlessScene final : ComponentOf<RestlessScene> {
    explicit RestlessScene(std::shared_ptr<VisibilityCounts> counts) : counts(std::move(counts)) {}
    std::shared_ptr<VisibilityCounts> counts;
    View body() const override {
        counts->visibleSeen = environment().windowVisible;
        auto pulsing = state<bool>(false);
        auto c = counts;
        return ZStack({TimelineView(0.05, false,
                                    [c](double time) {
                                        ++c->shown;
                                        return Shape::rectangle()
                                            .fill(Color::white())
                                            .frame({.width = 10 + std::fmod(time, 1) * 40, .height = 10});
                                    }),
                       TimelineView(0.05, false,
                                    [c](double) {
                                        ++c->hidden;
                                        return EmptyView();
                                    })
                           .hidden(),
                       Shape::circle()
                           .fill(Color::black())
                           .opacity(*pulsing ? 0.2 : 1)
                           .frame({.width = 20, .height = 20})
                           .onAppear([pulsing] {
                               withAnimation(Animation::linear(0.5).repeatForever(true), [&] { pulsing.set(true); });
                           })});
    }
};

TEST(WindowVisibility, AWindowNobodySeesDrawsNothingAndRunsNoTimer) {
    dispatch::ManualClock clock;
    auto counts = std::make_shared<VisibilityCounts>();
    ViewHost host(RestlessScene(counts), {100, 60}, 2);
    clock.settle();
    const int hiddenAtFirst = counts->hidden;
    clock.advance(1);
    EXPECT_GE(counts->shown, 15) << "the timeline runs while the window is seen";
    EXPECT_EQ(counts->hidden, hiddenAtFirst) << "nothing under a hidden view runs";
    EXPECT_GE(host.framesRendered(), 15u);

    host.setWindowVisible(false);
    clock.settle();
    EXPECT_FALSE(counts->visibleSeen);
    const auto frames = host.framesRendered();
    const int shown = counts->shown;
    clock.advance(10);
    EXPECT_EQ(host.framesRendered(), frames);
    EXPECT_EQ(counts->shown, shown);
    EXPECT_FALSE(host.animating());

    // A new appearance keeps the window unseen.
    EnvironmentValues dark;
    dark.colorScheme = ColorScheme::dark;
    host.setEnvironment(dark);
    clock.advance(1);
    EXPECT_EQ(host.framesRendered(), frames);
    EXPECT_FALSE(counts->visibleSeen);

    // Seen again, the motion goes on.
    host.setWindowVisible(true);
    EXPECT_TRUE(counts->visibleSeen);
    const int hidden = counts->hidden;
    clock.advance(1);
    EXPECT_GE(counts->shown, shown + 15);
    EXPECT_GE(host.framesRendered(), frames + 15);
    EXPECT_EQ(counts->hidden, hidden);
}

}  // namespace
}  // namespace tarnhollow::platform::views
