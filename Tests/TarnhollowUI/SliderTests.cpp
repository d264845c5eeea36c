/*
 * Checks the difficulty slider and the sparkle drawn on its track, first as plain functions and
 * then mounted in a view driver. The slider's path runs from a pointer position to a fraction,
 * from there to a level, and through a binding into an observed value that the tests read back.
 * The sparkle's path runs from a time and a size to a set of specks, drawn as a canvas whose
 * version shows whether it was redrawn. The last test renders the mounted slider in two ways and
 * compares the bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ComponentFixture.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Views/Render.h"
#include "TarnhollowUI/Components/EscapeDifficultySlider.h"
#include "TarnhollowUI/Components/SparkleField.h"

namespace core = tarnhollow::core;
namespace platform = tarnhollow::platform;
using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
using core::ExitMode;

namespace {

// The fraction is (x - 32) / 336, held between the floor's own stop and 1, and the level is the
// nearest of the four stops. At x = 88 that is 56 / 336, half of the way to the second stop, and
// goes up to breaks. With the floor at typing, x = 40 would give 8 / 336 and is raised to 2 / 3,
// while x = 300 keeps its 268 / 336 and still lands on typing.
TEST(Slider, DragPositionMapsToLevelWithinTheFloor) {
    // A 400-pt track: travel 336, stops at x = 32, 144, 256, 368.
    struct Case {
        double x;
        ExitMode floor;
        ExitMode level;
        double fraction;
    };
    const Case cases[] = {
        {0, ExitMode::easy, ExitMode::easy, 0},
        {87.9, ExitMode::easy, ExitMode::easy, 55.9 / 336},
        {88, ExitMode::easy, ExitMode::breaks, 56.0 / 336},  // halfway rounds up
        {256, ExitMode::easy, ExitMode::typing, 224.0 / 336},
        {999, ExitMode::easy, ExitMode::impossible, 1},
        {40, ExitMode::typing, ExitMode::typing, 2.0 / 3},  // never left of the floor
        {300, ExitMode::typing, ExitMode::typing, 268.0 / 336},
    };
    for (const auto& c : cases) {
        double f = EscapeDifficultySlider::fractionAt(c.x, 400, c.floor);
        EXPECT_NEAR(f, c.fraction, 1e-9) << c.x;
        EXPECT_EQ(EscapeDifficultySlider::levelAt(f, c.floor), c.level) << c.x;
    }
    // A track narrower than the knob still maps without dividing by zero.
    EXPECT_EQ(
        EscapeDifficultySlider::levelAt(EscapeDifficultySlider::fractionAt(40, 50, ExitMode::easy), ExitMode::easy),
        ExitMode::impossible);
}

// A step moves one level and is then held between the floor and the last level. From easy with the
// floor at typing, even a step down ends at typing, because the result is raised to the floor.
TEST(Slider, KeysStepWithinFloorAndEnd) {
    struct Case {
        ExitMode from;
        int step;
        ExitMode floor;
        ExitMode to;
    };
    const Case cases[] = {
        {ExitMode::breaks, 1, ExitMode::easy, ExitMode::typing},
        {ExitMode::impossible, 1, ExitMode::easy, ExitMode::impossible},
        {ExitMode::typing, -1, ExitMode::typing, ExitMode::typing},
        {ExitMode::easy, -1, ExitMode::typing, ExitMode::typing},  // below the floor: the first step sets it
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeDifficultySlider::stepped(c.from, c.step, c.floor), c.to);
}

// Mounts a slider whose binding reads and writes the harness itself. The two closures hold its
// address, so a harness must stay where it was built.
struct SliderHarness {
    explicit SliderHarness(ExitMode start, ExitMode floor = ExitMode::easy)
        : level(start)
        , mount(EscapeDifficultySlider({.level = v::Binding<ExitMode>([this] { return level.get(); },
                                                                      [this](ExitMode m) {
                                                                          // Each write is counted, including one that sets the
                                                                          // level it already had, which the level alone could
                                                                          // not show.
                                                                          ++writes;
                                                                          level.set(m);
                                                                      }),
                                        .floor = floor})
                    .padding(0),
                {400, 160}) {}
    // Members are built in the order they are declared, and mounting already reads the level
    // through the binding. The level and the counter must therefore stay above the mount.
    platform::foundation::ObservedValue<ExitMode> level;
    int writes = 0;
    Mount mount;
    // The node is looked up afresh on each call, as one taken earlier keeps the value it had then.
    v::AccessibilityNode track() { return mount.driver.element({.label = "Escape difficulty"}); }
};

TEST(Slider, ClicksDragsKeysAndAccessibility) {
    SliderHarness h(ExitMode::breaks);
    auto t = h.track();
    EXPECT_EQ(t.value, "2 of 4, Breaks");
    EXPECT_TRUE(t.traits & v::traitAdjustable);
    EXPECT_EQ(t.frame.height, 52);
    // A click is a drag of length zero: the knob jumps to the nearest stop.
    h.mount.driver.click(v::Point{t.frame.x + 256, t.frame.midY()});
    EXPECT_EQ(h.level.peek(), ExitMode::typing);
    h.mount.driver.step(1);
    EXPECT_EQ(h.track().value, "3 of 4, Typing");
    // Arrow keys, each a write even at the end.
    h.mount.driver.click(v::Point{t.frame.x + 368, t.frame.midY()});
    // The count is taken after the click, which writes too, so the difference below belongs to the
    // arrow key alone. The click was at 368, the last stop, so the key has nowhere further to go.
    int before = h.writes;
    EXPECT_TRUE(h.mount.driver.key(v::Key::rightArrow));
    EXPECT_EQ(h.level.peek(), ExitMode::impossible);
    EXPECT_EQ(h.writes, before + 1);
    EXPECT_TRUE(h.mount.driver.key(v::Key::downArrow));
    EXPECT_EQ(h.level.peek(), ExitMode::typing);
    h.mount.driver.settle();
    // An accessibility step down has to end in the same place as an arrow key would: typing goes
    // to breaks.
    h.track().adjust(false);
    EXPECT_EQ(h.level.peek(), ExitMode::breaks);
}

TEST(Slider, FloorHoldsTheKnobAtItsStop) {
    SliderHarness h(ExitMode::typing, ExitMode::typing);
    auto t = h.track();
    // Without the floor this point would mean easy. The level is read while the button is still
    // down, so the knob may not slip below the floor even during a drag.
    h.mount.driver.mouseDown(v::Point{t.frame.x + 40, t.frame.midY()});
    EXPECT_EQ(h.level.peek(), ExitMode::typing);
    h.mount.driver.mouseUp(v::Point{t.frame.x + 40, t.frame.midY()});
    // The key is still taken as handled although the level cannot move, so it does not pass on to
    // something else.
    EXPECT_TRUE(h.mount.driver.key(v::Key::leftArrow));
    EXPECT_EQ(h.level.peek(), ExitMode::typing);
}

// A width of zero or a negative height gives no specks. Otherwise there are 28, placed by the time
// and their index alone, so the same input gives the same picture.
TEST(Sparkle, ParticlesAtTimeAndSize) {
    EXPECT_TRUE(SparkleField::particles(3, {0, 20}).empty());
    EXPECT_TRUE(SparkleField::particles(3, {100, -1}).empty());
    auto ps = SparkleField::particles(0, {200, 40});
    ASSERT_EQ(ps.size(), 28u);
    EXPECT_EQ(ps[0].rect, (v::Rect{0, 0, 2.6, 2.6}));
    EXPECT_NEAR(ps[0].opacity, 0.5, 1e-12);
    // A speck's place is a share of the field less its own size, which keeps it wholly inside. For
    // the second speck that is 47 / 317 of 198.6, about 29.4 across, and 23 / 41 of 38.6, about
    // 21.7 down.
    EXPECT_NEAR(ps[1].rect.x, 47.0 / 317 * (200 - 1.4), 1e-9);
    EXPECT_NEAR(ps[1].rect.y, 23.0 / 41 * (40 - 1.4), 1e-9);
    EXPECT_EQ(ps[1].rect.width, 1.4);
    auto later = SparkleField::particles(30, {200, 40});
    EXPECT_NEAR(later[0].rect.x, ps[0].rect.x, 1e-9);            // one period on: back at its start
    EXPECT_EQ(SparkleField::particles(0, {1, 1})[0].rect.x, 0);  // narrower than a speck
}

struct SparkleHarness {
    explicit SparkleHarness(bool reduceMotion)
        : driver(SparkleField({.reduceMotion = reduceMotion}).frame({.width = 200, .height = 40}), {200, 40}) {}
    v::ViewDriver driver;
    // The version of the first canvas in the display list, or 0 when there is none. A changed
    // version means that the sparkle was drawn anew.
    std::uint64_t version() {
        for (const auto& op : driver.host().displayList().ops)
            if (op.kind == v::DrawOp::Kind::canvas) return op.version;
        return 0;
    }
};

TEST(Sparkle, TimelineRunsOnlyWhileVisibleAndMotionAllowed) {
    SparkleHarness h(false);
    h.driver.settle();
    h.driver.step(0.5);
    auto moving = h.version();
    EXPECT_NE(moving, 1u);
    h.driver.step(0.5);
    EXPECT_NE(h.version(), moving);

    h.driver.host().setWindowVisible(false);  // minimized, hidden or covered
    h.driver.settle();
    h.driver.settle();
    // The version and the frame count are taken only after the host has settled, so that a frame
    // still due from hiding the window is not laid to the paused field.
    const auto shown = h.version();
    auto frames = h.driver.host().framesRendered();
    h.driver.step(1);
    EXPECT_EQ(h.driver.host().framesRendered(), frames) << "a paused field draws nothing";
    EXPECT_EQ(h.version(), shown);
    EXPECT_FALSE(h.driver.host().animating());

    h.driver.host().setWindowVisible(true);
    h.driver.settle();
    h.driver.step(0.2);
    EXPECT_NE(h.version(), 1u);

    // With reduced motion a second passes and the canvas keeps its first version. No child node is
    // made either, so nothing is there to ask for further frames.
    SparkleHarness still(true);
    still.driver.settle();
    still.driver.step(1);
    EXPECT_EQ(still.version(), 1u);
    EXPECT_TRUE(still.driver.tree().childNodes.empty());
}

// The sparkle's specks are filled without the track's capsule clip where it
// covers their pixels wholly; the picture must be the one drawn under every
// clip, to the byte, at every level (trail width), time, place on the pixel
// grid and repainted part.
TEST(Sparkle, SpecksInsideTheCapsuleDrawAsUnderItsClip) {
    namespace g = platform::graphics;
    auto draw = [](const v::DisplayList& list, v::Point shift, std::optional<v::Rect> damage, bool leaveClips) {
        return g::render({400, 160}, 2, [&](g::Canvas& c) {
            // The repainted part is clipped before the shift is applied, so it stays at the same
            // pixels while the picture moves beneath it.
            if (damage) c.clip(g::Rect::make(damage->x, damage->y, damage->width, damage->height), false);
            c.translate(shift.x, shift.y);
            if (leaveClips)
                v::renderDisplayList(list, c, damage);
            else
                v::renderDisplayListUnderEveryClip(list, c, damage);
        });
    };
    int compared = 0;
    for (ExitMode level : {ExitMode::easy, ExitMode::breaks, ExitMode::typing, ExitMode::impossible}) {
        SliderHarness h(level);
        h.mount.driver.settle();
        for (int tick = 0; tick < 6; ++tick) {
            // The first look comes just after the start, at 0.05 seconds, and the others 3.7
            // seconds apart, up to 18.55, so the specks meet the capsule's edge in different
            // places.
            h.mount.driver.step(tick == 0 ? 0.05 : 3.7);
            const auto& list = h.mount.list();
            // Shifts by parts of a point move the edges off the pixel grid, where a partly covered
            // pixel would betray a clip that was wrongly left out.
            for (v::Point shift : {v::Point{0, 0}, v::Point{0.25, 0.5}, v::Point{0.75, 0.3}}) {
                for (std::optional<v::Rect> damage :
                     {std::optional<v::Rect>{}, std::optional<v::Rect>{v::Rect{20, 30, 61, 40}}}) {
                    const g::Image a = draw(list, shift, damage, true), b = draw(list, shift, damage, false);
                    // The comparison runs over the stride times the height, so both images must
                    // have rows of the same length before their bytes are read.
                    ASSERT_EQ(a.stride(), b.stride());
                    EXPECT_EQ(std::memcmp(a.data(), b.data(), std::size_t(a.stride()) * a.pixelHeight()), 0)
                        << "level " << int(level) << " tick " << tick << " shift " << shift.x << "," << shift.y;
                    ++compared;
                }
            }
        }
    }
    // 4 levels, 6 times, 3 shifts and 2 kinds of repaint make 144 pairs. Without this count, a
    // loop that ran too few times would pass unseen.
    EXPECT_EQ(compared, 4 * 6 * 3 * 2);
}

}  // namespace
