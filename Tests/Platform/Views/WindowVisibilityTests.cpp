// A host whose window nobody can see draws nothing and asks for no frame;
// its timelines, and those under a hidden view, run no timer. Painted out of
// sight on purpose, it still asks for none, and once seen draws only what
// changed meanwhile, into the picture a host seen all along draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

// How often each timeline drew, and what the environment said last.
struct VisibilityCounts {
    // Raised inside the timeline's closure, so it tells how often the closure ran, not how often
    // pixels were drawn.
    int shown = 0;
    int hidden = 0;
    // Starts true, so a false found later can only have been written by a body that ran with the
    // window unseen.
    bool visibleSeen = true;
};

// Three things that would keep a host busy: a timeline in view, the same kind of timeline under a
// hidden view, and a pulse without end. The counts tell the two timelines apart.
struct RestlessScene final : ComponentOf<RestlessScene> {
    explicit RestlessScene(std::shared_ptr<VisibilityCounts> counts) : counts(std::move(counts)) {}
    std::shared_ptr<VisibilityCounts> counts;
    View body() const override {
        // Reading the value here is also what has this body run again when the window's visibility
        // changes.
        counts->visibleSeen = environment().windowVisible;
        auto pulsing = state<bool>(false);
        // The closures take their own share of the counts, so they don't depend on this component
        // object staying alive.
        auto c = counts;
        return ZStack({TimelineView(0.05, false,
                                    [c](double time) {
                                        ++c->shown;
                                        // The width follows the time, 10 + 0.25 * 40 = 20 at a
                                        // quarter second, so successive ticks give different
                                        // pictures and there is something to draw.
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
                               // Repeats forever, so it never finishes by itself: a host that
                               // reports no animation later has stopped because its window is
                               // unseen, not because the pulse ran out.
                               withAnimation(Animation::linear(0.5).repeatForever(true), [&] { pulsing.set(true); });
                           })});
    }
};

TEST(WindowVisibility, AWindowNobodySeesDrawsNothingAndRunsNoTimer) {
    dispatch::ManualClock clock;
    auto counts = std::make_shared<VisibilityCounts>();
    ViewHost host(RestlessScene(counts), {100, 60}, 2);
    clock.settle();
    // Taken after the first settle, so a run made while the scene is first built would not count
    // against the hidden timeline.
    const int hiddenAtFirst = counts->hidden;
    clock.advance(1);
    // One second at 0.05 a tick is about 20 ticks; 15 leaves room for how the ticks fall.
    EXPECT_GE(counts->shown, 15) << "the timeline runs while the window is seen";
    EXPECT_EQ(counts->hidden, hiddenAtFirst) << "nothing under a hidden view runs";
    EXPECT_GE(host.framesRendered(), 15u);

    host.setWindowVisible(false);
    clock.settle();
    EXPECT_FALSE(counts->visibleSeen);
    // Both baselines are read once the change of visibility has settled, so work done for the
    // change itself isn't mistaken for work done while unseen.
    const auto frames = host.framesRendered();
    const int shown = counts->shown;
    clock.advance(10);
    EXPECT_EQ(host.framesRendered(), frames);
    EXPECT_EQ(counts->shown, shown);
    EXPECT_FALSE(host.animating());

    // A new appearance keeps the window unseen.
    EnvironmentValues dark;
    // This environment leaves its own windowVisible at the default, which is seen. The host must
    // keep what setWindowVisible said instead of taking the value from here.
    dark.colorScheme = ColorScheme::dark;
    host.setEnvironment(dark);
    clock.advance(1);
    EXPECT_EQ(host.framesRendered(), frames);
    EXPECT_FALSE(counts->visibleSeen);

    // Seen again, the motion goes on.
    host.setWindowVisible(true);
    // Checked without settling the clock first: the body has to have run again by the time
    // setWindowVisible returns.
    EXPECT_TRUE(counts->visibleSeen);
    const int hidden = counts->hidden;
    clock.advance(1);
    EXPECT_GE(counts->shown, shown + 15);
    EXPECT_GE(host.framesRendered(), frames + 15);
    EXPECT_EQ(counts->hidden, hidden);
}

// Bodies that count their runs: one reads whether its window is seen, one
// does not; a second reader sits under a hidden view, where it is never seen.
struct EvaluationCounts {
    int reader = 0, hiddenReader = 0, other = 0;
    bool seen = true;
};
struct Reader final : ComponentOf<Reader> {
    Reader(std::shared_ptr<EvaluationCounts> counts, bool underHidden)
        : counts(std::move(counts)), underHidden(underHidden) {}
    std::shared_ptr<EvaluationCounts> counts;
    bool underHidden;
    View body() const override {
        // Read before the two readers part ways, so both depend on it and the hidden one's count
        // stays put for being hidden, not for reading nothing.
        const bool seen = environment().windowVisible;
        ++(underHidden ? counts->hiddenReader : counts->reader);
        // The hidden reader must not write here, or it could cover what the visible one saw.
        if (!underHidden) counts->seen = seen;
        // Visibility changes the fill but not the 10 by 10 frame, so a new run calls for drawing
        // and not for layout.
        return Shape::rectangle().fill(Color::white(seen ? 1 : 0.5)).frame({.width = 10, .height = 10});
    }
};
struct Other final : ComponentOf<Other> {
    explicit Other(std::shared_ptr<EvaluationCounts> counts) : counts(std::move(counts)) {}
    std::shared_ptr<EvaluationCounts> counts;
    View body() const override {
        ++counts->other;
        return Text("unmoved").font(Font::system(12));
    }
};

TEST(WindowVisibility, OrderingAWindowInOrOutRunsOnlyTheBodiesThatReadIt) {
    dispatch::ManualClock clock;
    auto counts = std::make_shared<EvaluationCounts>();
    ViewHost host(VStack({View(Reader(counts, false)),
                          View(Other(counts)).foreground(Color::black()).padding(2),
                          View(Reader(counts, true)).hidden()}),
                  {100, 60}, 2);
    clock.settle();
    // A copy of the numbers, not of the pointer, so it stays as it was while the bodies go on
    // counting.
    const EvaluationCounts first = *counts;
    // Read before the window is hidden, so the comparison at the end covers both changes of
    // visibility.
    const auto placements = host.graph().placements();

    host.setWindowVisible(false);
    clock.settle();
    EXPECT_EQ(counts->reader, first.reader + 1);
    EXPECT_FALSE(counts->seen);
    EXPECT_EQ(counts->other, first.other) << "reads nothing that changed";
    EXPECT_EQ(counts->hiddenReader, first.hiddenReader) << "unseen all along";

    const auto frames = host.framesRendered();
    host.setWindowVisible(true);
    clock.settle();
    EXPECT_EQ(counts->reader, first.reader + 2);
    EXPECT_TRUE(counts->seen);
    EXPECT_EQ(counts->other, first.other);
    EXPECT_EQ(host.graph().placements(), placements) << "nothing laid out again";
    // The reader's fill went to half white and back while no frame was drawn, so the picture
    // already shown is still right.
    EXPECT_EQ(host.framesRendered(), frames) << "seen again as it was last drawn: nothing to draw";
}

// Text and a rounded swatch over a ground, the swatch's colour a value the
// test changes.
struct OutOfSightSwatch final : ComponentOf<OutOfSightSwatch> {
    explicit OutOfSightSwatch(std::shared_ptr<foundation::ObservedValue<bool>> warm) : warm(std::move(warm)) {}
    std::shared_ptr<foundation::ObservedValue<bool>> warm;
    View body() const override {
        // Reading the observed value in the body ties the two together: setting it from the test
        // runs this body again.
        const Color swatch = warm->get() ? Color::rgb8(230, 120, 40) : Color::rgb8(40, 120, 230);
        return VStack({Text("Swatches").font(Font::system(13, FontWeight::semibold)),
                       Shape::roundedRectangle(6).fill(swatch).frame({.width = 40, .height = 20}),
                       Shape::circle().fill(Color::black(0.4)).frame({.width = 12, .height = 12})})
            .padding(8)
            .background(Shape::rectangle().fill(Color::white()));
    }
};

bool samePixelsAsSeen(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        // Rows are found by the stride, which may be longer than the pixels in a row; bytes past
        // the width are left out of the comparison.
        const auto* rowA = a.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(a.stride());
        const auto* rowB = b.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.stride());
        if (std::memcmp(rowA, rowB, static_cast<std::size_t>(a.pixelWidth()) * 4) != 0) return false;
    }
    return true;
}

TEST(WindowVisibility, APicturePaintedOutOfSightIsShownWithOnlyItsChangesDrawn) {
    dispatch::ManualClock clock;
    EnvironmentValues unseen;
    // Given at construction, so the host is never seen before the test says so, not even for its
    // first frame.
    unseen.windowVisible = false;
    auto warm = std::make_shared<foundation::ObservedValue<bool>>(false);
    ViewHost host(OutOfSightSwatch(warm), {120, 80}, 2, unseen);
    clock.settle();
    EXPECT_EQ(host.framesRendered(), 0u);

    const auto painted = host.paintOutOfSight();
    ASSERT_EQ(painted.size(), 1u);
    // The first painting covers the whole window, and the rectangle is in points: 120 by 80,
    // though the picture has twice as many pixels each way.
    EXPECT_EQ(painted.front(), (Rect{0, 0, 120, 80}));
    ViewHost coolSeen(OutOfSightSwatch(std::make_shared<foundation::ObservedValue<bool>>(false)), {120, 80}, 2);
    EXPECT_TRUE(samePixelsAsSeen(host.image(), coolSeen.image()));
    EXPECT_TRUE(host.paintOutOfSight().empty()) << "nothing changed since";

    // Changed while still unseen, then seen: only the swatch is drawn, and
    // the picture is the one a host seen all along draws.
    warm->set(true);
    // Lets the update for the new colour run while the window is still unseen.
    clock.settle();
    std::vector<Rect> drawn;
    // Set after the painting out of sight, so the whole-window rectangle from that one isn't among
    // those gathered.
    host.onDamage = [&drawn](const std::vector<Rect>& damage) {
        drawn.insert(drawn.end(), damage.begin(), damage.end());
    };
    host.setWindowVisible(true);
    clock.settle();
    // Without this the loop below would pass with nothing drawn at all.
    ASSERT_FALSE(drawn.empty());
    // A quarter of the window is 2400 square points; the swatch itself is 40 * 20 = 800, which
    // leaves room for a margin but not for the whole window.
    for (const auto& rect : drawn) EXPECT_LT(rect.width * rect.height, 120.0 * 80 / 4) << "only about the swatch";
    ViewHost warmSeen(OutOfSightSwatch(std::make_shared<foundation::ObservedValue<bool>>(true)), {120, 80}, 2);
    EXPECT_TRUE(samePixelsAsSeen(host.image(), warmSeen.image()));
}

TEST(WindowVisibility, PaintingOutOfSightAsksForNoFrame) {
    dispatch::ManualClock clock;
    auto counts = std::make_shared<VisibilityCounts>();
    EnvironmentValues unseen;
    unseen.windowVisible = false;
    ViewHost host(RestlessScene(counts), {100, 60}, 2, unseen);
    clock.settle();
    EXPECT_FALSE(host.paintOutOfSight().empty());
    // Read after the painting, so the check holds whether or not that painting counts as a frame.
    const auto frames = host.framesRendered();
    clock.advance(10);
    // The pulse has no end, so this shows that it asks for nothing while unseen, even after being
    // painted once.
    EXPECT_FALSE(host.animating());
    EXPECT_EQ(host.framesRendered(), frames);

    // Seen, the pulse that began on appearing moves on from the painted frame.
    host.setWindowVisible(true);
    clock.advance(1);
    EXPECT_GE(host.framesRendered(), frames + 15);
}

}  // namespace
}  // namespace tarnhollow::platform::views
