/*
 * Checks the liquid glass from the shader tables and frame uniforms through rendered pixels to the
 * texture cache and the frame loop. The pixel tests use a real device and are skipped where there
 * is none; one compares the drawing with the same picture computed on the processor. The cache
 * test uses a fake device that reads the cache while a texture is being freed. The loop tests run
 * each frame's job in place under a manual clock, so frame counts, animation time and quality can
 * be checked without waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Backdrops/LiquidGlassShaders.h"

namespace tarnhollow::ui {
namespace {

using platform::graphics::Image;

TEST(GlassShaders, LightTablesAreSixLinesOfEightEntries) {
    const std::string tables = GlassShaders::lightTables();
    // Six lines are joined by five line breaks with none at the end, so the last search for a
    // break finds nothing and the rest of the text is taken as line six.
    EXPECT_EQ(std::count(tables.begin(), tables.end(), '\n'), 5);
    EXPECT_TRUE(tables.starts_with("const vec3 LD[8] = vec3[8](vec3(0.951251,-0.173648,-0.254887),")) << tables;
    std::size_t from = 0;
    for (int line = 0; line < 6; ++line) {
        const std::size_t to = tables.find('\n', from);
        const std::string text = tables.substr(from, to == std::string::npos ? std::string::npos : to - from);
        const std::string type = line == 5 ? "vec2(" : "vec3(";
        std::size_t count = 0;
        // The bracket is part of the search text, so the declaration itself, which reads vec3[8](,
        // is not counted as an entry.
        for (std::size_t at = text.find(type, 0); at != std::string::npos; at = text.find(type, at + 1)) ++count;
        EXPECT_EQ(count, 8u) << text;
        // After the last line this wraps round to 0, which does no harm because the loop ends
        // there.
        from = to + 1;
    }
    // Light 6 (55° up, |sin el| under 0.9) keeps the vertical up vector, so
    // its plane's x axis lies flat: (cos 20°, 0, −sin 20°).
    EXPECT_NE(tables.find("vec3(0.939693,0.000000,-0.342020)"), std::string::npos);
}

TEST(GlassFrames, UniformsFollowTheTargetSize) {
    const auto bubble = BubbleFrame::make(2880, 1800, 0);
    EXPECT_NEAR(bubble.scale, 669.77, 0.01);
    EXPECT_EQ(bubble.lodBase, 0);
    // The animation time does not start from zero: at time 0 the bubble is already at 3 × 0.726 =
    // 2.178.
    EXPECT_NEAR(bubble.T, 3 * 0.726, 1e-6);
    const auto panel = PanelFrame::make(2880, 1800, 0, 1, 2, true);
    EXPECT_EQ(panel.sx, 880);
    EXPECT_EQ(panel.sy, 1040);
    // The panel is centred three quarters of the way across, at 2160 of 2880 pixels, and halfway
    // down.
    EXPECT_EQ(panel.cx, 1440 + 720);
    EXPECT_EQ(panel.cy, 900);
    // A panel's key carries its scale with all its digits, so that two close scales do not share a
    // still, and a whole number keeps its ".0". A bubble's key carries the minutes, or "plain"
    // without them, and leaves the scale out.
    EXPECT_EQ(frozenKey(GlassKind::panel, std::nullopt, 0.6944444444444444), "panel-0.6944444444444444");
    EXPECT_EQ(frozenKey(GlassKind::panel, std::nullopt, 1), "panel-1.0");
    EXPECT_EQ(frozenKey(GlassKind::bubble, 25, 1), "bubble-25");
    EXPECT_EQ(frozenKey(GlassKind::bubble, std::nullopt, 1), "bubble-plain");
}

// The cap for the bubble is 1.3 pixels per design point, divided by the scale and limited by the
// screen's density. At scale 0.5 that is 2.6, cut to the screen's 2; at scale 2 it is 0.65. The
// panel's cap is 1.5, and without a scale the screen's density is used as it is.
TEST(GlassDensity, CappedPerDesignPointAndNeverAboveTheScreen) {
    EXPECT_DOUBLE_EQ(glassPixelsPerPoint(GlassKind::bubble, 1, 2), 1.3);
    EXPECT_DOUBLE_EQ(glassPixelsPerPoint(GlassKind::bubble, 0.5, 2), 2);
    EXPECT_DOUBLE_EQ(glassPixelsPerPoint(GlassKind::bubble, 2, 2), 0.65);
    EXPECT_DOUBLE_EQ(glassPixelsPerPoint(GlassKind::panel, 1, 2), 1.5);
    EXPECT_DOUBLE_EQ(glassPixelsPerPoint(GlassKind::panel, std::nullopt, 2), 2);
}

// A renderer let go takes its device (and, with the last, the driver) with
// it; the next one draws the very same pixels, minutes texture included.
TEST(GlassRenderer, RendererMadeAgainDrawsTheSamePixels) {
    // The renderer lives inside the lambda and is gone when it returns, so the second call has to
    // build everything anew.
    auto draw = [] {
        auto renderer = GlassRenderer::make(platform::glass::GlassDevice::make());
        // An empty optional means there is no device. A failed render gives an empty list of
        // pixels instead, which fails the size check below and is not mistaken for a reason to
        // skip.
        if (!renderer) return std::optional<std::vector<std::uint32_t>>();
        BubbleScene scene(25, false);
        auto picture = renderer->render(scene, 96, 64, 1.5f);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; picture && y < 64; ++y)
            for (int x = 0; x < 96; ++x) pixels.push_back(picture->argb(x, y));
        return std::optional(pixels);
    };
    const auto first = draw();
    if (!first) GTEST_SKIP() << "no glass device";
    ASSERT_EQ(first->size(), 96u * 64u);
    EXPECT_EQ(draw(), first);
}

// The oracle computes on the processor what the shader should draw, pixel by pixel. The scene has
// no minutes and stands at time 0, so both sides draw the same plain drop.
TEST(GlassRenderer, StillBubbleMatchesTheOracle) {
    auto renderer = GlassRenderer::make(platform::glass::GlassDevice::make());
    if (!renderer) GTEST_SKIP() << "no glass device";
    BubbleScene scene(std::nullopt, false);
    auto picture = renderer->render(scene, 128, 128, 0);
    ASSERT_TRUE(picture);
    const auto frame = BubbleFrame::make(128, 128, 0);
    // The oracle gets the very values the frame was made with, so a difference comes from the
    // drawing and not from the uniforms.
    const GlassOracle::BubbleFrame of{frame.width, frame.height, frame.T, frame.scale, frame.yaw, frame.lodBase};
    double total = 0;
    int covered = 0, off = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Image rows count from the top and the oracle's y from the bottom, so row 0 is
            // compared with y = 127.5. The half added to both coordinates hits the middle of the
            // pixel.
            const auto expected = GlassOracle::bubble(of, float(x) + 0.5f, float(127 - y) + 0.5f);
            const std::uint32_t p = picture->argb(x, y);
            // Splits the packed ARGB value into red, green, blue and alpha from 0 to 1, in the
            // same order as the oracle's values below.
            const double got[4] = {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0,
                                   (p >> 24) / 255.0};
            const double want[4] = {expected.r, expected.g, expected.b, expected.a};
            double worst = 0;
            for (int c = 0; c < 4; ++c) {
                const double d = std::abs(got[c] - want[c]);
                worst = std::max(worst, d);
                total += d;
            }
            // A pixel counts once, by its worst channel, while the total above gathers all four
            // channels for the mean.
            if (worst > 4.0 / 255) ++off;
            if (expected.a > 0) ++covered;
        }
    }
    // More than 4096 of the 16384 pixels must belong to the drop. Without this, two empty pictures
    // would agree perfectly and pass.
    EXPECT_GT(covered, 128 * 128 / 4) << "the drop fills the middle of the still";
    EXPECT_LT(total / (128.0 * 128 * 4), 1.0 / 255) << "mean difference";
    // Where a ray grazes the drop, float rounding can tip one step of the
    // march; a few such pixels differ more.
    EXPECT_LT(off, 128 * 128 / 100) << "pixels with a channel more than 4/255 off";
}

// A device that hands out numbered textures and, when one is freed, asks
// another thread to read the renderer's cache: that read must not have to
// wait for the free to finish.
class CacheReadingDevice final : public platform::glass::GlassDevice {
public:
    bool available() const override { return true; }
    std::string name() const override { return "cache-reading"; }
    bool isSoftware() const override { return true; }
    std::expected<Handle, std::string> compile(const std::string&, const std::string&) override { return next(); }
    std::expected<Handle, std::string> makeTexture(const Image&, bool) override { return next(); }
    // The test that uses this device only builds and frees textures, so drawing may simply fail.
    std::expected<Image, std::string> draw(const Draw&, bool) override { return std::unexpected("no drawing"); }
    // If the renderer still held its cache lock while calling this, the read on the other thread
    // could not finish and the wait would run out, which is counted as a blocked read. Without a
    // renderer set, the free does nothing.
    void deleteTexture(Handle) override {
        std::lock_guard lock(mutex_);
        if (!renderer) return;
        // Kept, not waited on here: a read blocked behind the caller would
        // otherwise hold this thread forever.
        reads_.push_back(std::async(std::launch::async, [r = renderer] { return r->cachedMinutes(); }));
        // Ten seconds is a limit for the failing case only; a read that is not held up ends the
        // wait as soon as it is done.
        const bool read = reads_.back().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!read) ++blockedReads;
    }

    // Not owned. It is set once the renderer exists and must be cleared before the renderer is
    // destroyed.
    GlassRenderer* renderer = nullptr;
    int blockedReads = 0;

private:
    // Handles count up from 1, so 0 is never given out. The mutex is not recursive, so code that
    // already holds it must not call this.
    Handle next() {
        std::lock_guard lock(mutex_);
        return ++last_;
    }
    std::mutex mutex_;
    Handle last_ = 0;
    // Declared last and so destroyed first: the futures come from std::async and wait for their
    // reads to end while the other members still exist.
    std::vector<std::future<std::vector<std::int64_t>>> reads_;
};

TEST(GlassRenderer, TexturesLeavingTheCacheAreFreedOutsideItsLock) {
    auto owned = std::make_unique<CacheReadingDevice>();
    // The renderer takes ownership of the device, so this plain pointer is good only as long as
    // the renderer lives.
    auto* device = owned.get();
    auto renderer = GlassRenderer::make(std::move(owned));
    ASSERT_TRUE(renderer);
    device->renderer = renderer.get();
    // Rising minutes: each one's minute before is already cached, so every
    // build and eviction happens here, on this thread.
    for (std::int64_t minutes = 1; minutes <= 6; ++minutes) ASSERT_TRUE(renderer->text(minutes));
    // The cache keeps two entries. With minutes rising to 6, the older ones have been evicted and
    // freed on the way, which is what sets off the reads counted below.
    EXPECT_EQ(renderer->cachedMinutes(), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(device->blockedReads, 0) << "a read of the cache waited for a texture being freed";
    // Destroying the renderer frees the textures still cached. Clearing the pointer first keeps
    // those frees from reading a renderer that is being torn down.
    device->renderer = nullptr;
}

}  // namespace
}  // namespace tarnhollow::ui

namespace tarnhollow::ui {
namespace {

// A frame loop whose frames are drawn in place and counted.
struct CountingLoop {
    // The loop's frame function captures this object, so it must stay where it was made. Jobs run
    // at once on the calling thread, so a frame is complete before the clock moves on.
    CountingLoop() {
        loop = GlassLoop::make(
            [this](int width, int height, float time) -> GlassLoop::Job {
                // Size and time are noted when the loop asks for a frame, before the job is run.
                // The picture itself is not looked at, so 1 × 1 is enough.
                asked.push_back({width, height});
                times.push_back(time);
                return [] { return std::optional(platform::graphics::Image::create(1, 1)); };
            },
            [](std::function<void()> work) { work(); });
        // Bounds of 100 × 50 points at 2 pixels per point make a drawable of 200 × 100 at full
        // quality.
        loop->setPixelsPerPoint(2);
        loop->setBounds({100, 50});
    }
    // Declared before the loop, so it exists when the loop is made and is still there when the
    // loop is destroyed.
    platform::dispatch::ManualClock clock;
    std::shared_ptr<GlassLoop> loop;
    std::vector<std::pair<int, int>> asked;
    std::vector<float> times;
};

// A new loop starts hidden, so two seconds pass without a request. After one visible second the
// count may lie a little under 30, or one above it for a frame at the edge of the interval.
TEST(GlassLoop, AHiddenLoopDrawsNoFrames) {
    CountingLoop counting;
    counting.clock.advance(2);
    EXPECT_TRUE(counting.asked.empty());
    counting.loop->setVisible(true);
    counting.clock.advance(1);
    EXPECT_GE(counting.loop->framesDrawn(), 25u);
    EXPECT_LE(counting.loop->framesDrawn(), 31u) << "at most 30 frames a second";
    counting.loop->setVisible(false);
    const auto drawn = counting.loop->framesDrawn();
    counting.clock.advance(5);
    EXPECT_EQ(counting.loop->framesDrawn(), drawn);
}

// Frames that take processor time are spaced so that drawing them takes at
// most the loop's share of one core; free frames keep the full pace.
TEST(GlassLoop, CostlyFramesAreSpacedToTheirShareOfAProcessor) {
    struct Case {
        double secondsPerFrame;
        std::uint64_t least, most;  // frames over ten seconds
    };
    // Free frames run at about 30 a second. At 0.02 s each, 42 frames in ten seconds use 0.84 s,
    // and at 0.2 s each, 5 frames use 1 s, so a tenfold cost cuts the count to about a tenth.
    for (const Case& c : {Case{0, 250, 310}, Case{0.02, 34, 42}, Case{0.2, 3, 5}}) {
        platform::dispatch::ManualClock clock;
        double used = 0;
        // The last function tells the loop how much processor time has been used. Here it grows
        // only while a job runs, so the loop sees exactly the cost set for the case.
        auto loop = GlassLoop::make(
            [&](int, int, float) -> GlassLoop::Job {
                return [&] {
                    used += c.secondsPerFrame;
                    return std::optional(platform::graphics::Image::create(1, 1));
                };
            },
            [](std::function<void()> work) { work(); }, [&] { return used; });
        loop->setPixelsPerPoint(2);
        loop->setBounds({100, 50});
        loop->setVisible(true);
        clock.advance(10);
        EXPECT_GE(loop->framesDrawn(), c.least) << c.secondsPerFrame << " s a frame";
        EXPECT_LE(loop->framesDrawn(), c.most) << c.secondsPerFrame << " s a frame";
        // The margin of 1.3 allows for whole frames: at 0.2 s each, a single frame more already
        // adds 2% of the ten seconds.
        EXPECT_LE(used / 10, GlassLoop::processorShare * 1.3) << c.secondsPerFrame << " s a frame";
    }
}

TEST(GlassLoop, APauseAddsNoTimeToTheAnimation) {
    CountingLoop counting;
    counting.loop->setVisible(true);
    counting.clock.advance(1);
    ASSERT_FALSE(counting.times.empty());
    const float before = counting.times.back();
    counting.loop->setVisible(false);
    counting.clock.advance(60);  // covered for a minute
    // The number of requests so far is also the index of the first one made after the pause.
    const auto asked = counting.times.size();
    counting.loop->setVisible(true);
    counting.clock.advance(1.0 / 30);
    ASSERT_GT(counting.times.size(), asked);
    // The first frame after showing the loop again repeats the last time, so the hidden minute
    // does not count. The next frame adds the usual thirtieth of a second.
    EXPECT_FLOAT_EQ(counting.times[asked], before) << "the first frame after the pause";
    counting.clock.advance(1.0 / 30);
    EXPECT_NEAR(counting.times.back(), before + 1.0f / 30, 1e-4) << "and on at its own pace";
}

// tick takes the current time in seconds and adds the step since the previous tick, at most 0.1.
// From 10 to 10.25 counts 0.1. The next step is measured from 10.25 and not from the capped value,
// so 10.28 adds 0.03 and gives 0.13.
TEST(GlassLoop, TheAnimationClockNeverJumps) {
    CountingLoop counting;
    counting.loop->tick(10);
    EXPECT_EQ(counting.loop->elapsed(), 0) << "the first frame adds nothing";
    counting.loop->tick(10.25);
    EXPECT_FLOAT_EQ(counting.loop->elapsed(), 0.1f) << "a long step counts a tenth of a second";
    counting.loop->tick(10.28);
    EXPECT_NEAR(counting.loop->elapsed(), 0.13f, 1e-5);
}

// adapt takes a frame's duration in milliseconds. Frames of 9 ms never lower the quality, while
// the thirtieth of 12 ms does, from 1 to 0.85, and the drawable shrinks with it from 200 × 100 to
// 170 × 85.
TEST(GlassLoop, ThirtySlowFramesLowerTheQualityOnce) {
    CountingLoop fast;
    for (int i = 0; i < 100; ++i) fast.loop->adapt(9);
    EXPECT_EQ(fast.loop->quality(), 1) << "9 ms frames are fast enough";
    CountingLoop counting;
    EXPECT_EQ(counting.loop->drawableSize(), (std::pair{200, 100}));
    for (int i = 0; i < 29; ++i) counting.loop->adapt(12);
    EXPECT_EQ(counting.loop->quality(), 1);
    counting.loop->adapt(12);
    EXPECT_DOUBLE_EQ(counting.loop->quality(), 0.85);
    EXPECT_EQ(counting.loop->drawableSize(), (std::pair{170, 85}));
    // Ten more rounds of thirty slow frames are more than enough to reach the floor of 0.5, where
    // the quality then stays.
    for (int i = 0; i < 30 * 10; ++i) counting.loop->adapt(40);
    EXPECT_DOUBLE_EQ(counting.loop->quality(), 0.5) << "never below half";
    // Empty bounds still give a drawable of one pixel, so that no picture of size zero is ever
    // asked for.
    counting.loop->setBounds({0, 0});
    EXPECT_EQ(counting.loop->drawableSize(), (std::pair{1, 1}));

    CountingLoop software;
    // Goes straight to the floor of 0.5 without waiting for slow frames, so the first drawable is
    // already 100 × 50.
    software.loop->startAtLowestQuality();
    EXPECT_DOUBLE_EQ(software.loop->quality(), 0.5);
    EXPECT_EQ(software.loop->drawableSize(), (std::pair{100, 50}));
}

}  // namespace
}  // namespace tarnhollow::ui
