// A surface that nobody can see costs nothing: covered, minimized, ordered
// out, hidden with the app or on a sleeping display, its sparkle, its
// endless animations and its live glass draw no frame at all; seen again,
// they go on, the glass from where it stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <string>
#include <unistd.h>

#include "PanelDesktopFixture.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Glass/GlassDevice.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "TarnhollowUI/Components/SparkleField.h"

namespace tarnhollow::ui::uitest {
namespace {

// A GPU that draws a speck and counts what it is asked to draw.
class CountingGlassDevice final : public platform::glass::GlassDevice {
public:
    explicit CountingGlassDevice(std::shared_ptr<std::atomic<int>> draws) : draws_(std::move(draws)) {}
    bool available() const override { return true; }
    std::string name() const override { return "counting"; }
    bool isSoftware() const override { return true; }
    std::expected<Handle, std::string> compile(const std::string&, const std::string&) override { return ++last_; }
    std::expected<Handle, std::string> makeTexture(const platform::graphics::Image&, bool) override { return ++last_; }
    void deleteTexture(Handle) override {}
    std::expected<platform::graphics::Image, std::string> draw(const Draw&, bool) override {
        ++*draws_;
        return platform::graphics::Image::create(1, 1);
    }

private:
    std::shared_ptr<std::atomic<int>> draws_;
    std::atomic<Handle> last_ = 0;
};

// Everything that moves by itself: the sparkle, a ring pulsing forever and
// a live glass pane.
struct RestlessContent final : v::ComponentOf<RestlessContent> {
    v::View body() const override {
        auto pulsing = state<bool>(false);
        return v::ZStack({SparkleField(SparkleFieldInputs{}).frame({.width = 120, .height = 20}),
                          v::Shape::circle()
                              .strokeBorder(v::Color::white(), 2)
                              .opacity(*pulsing ? 0.3 : 1)
                              .frame({.width = 40, .height = 40})
                              .onAppear([pulsing] {
                                  v::withAnimation(v::Animation::easeInOut(0.6).repeatForever(true),
                                                   [&] { pulsing.set(true); });
                              }),
                          GlassLayer({.kind = GlassKind::panel}).frame({.width = 158, .height = 135})})
            .frame({.width = 200, .height = 160});
    }
};

class SurfaceVisibilityTest : public PanelDesktopTest {
protected:
    SurfaceVisibilityTest() {
        GlassRenderer::setShared(GlassRenderer::make(std::make_unique<CountingGlassDevice>(glassDraws)));
        desktop::InstalledApp cover{.bundleID = "com.example.cover",
                                    .name = "Cover",
                                    .bundlePath = "/Applications/Cover.app",
                                    .windows = {desktop::NewWindow{
                                        .bounds = {0, 0, 1920, 1080},
                                        .level = desktop::levelForKey(desktop::LevelKey::screenSaver)}}};
        desk->install(cover);
        window = SurfaceWindow::make(desk, events, RestlessContent(), false);
        window->place({900, 1200, SurfaceEdge::right});
        window->show(false);
        advance(1);
    }
    ~SurfaceVisibilityTest() override {
        window.reset();
        GlassRenderer::setShared(nullptr);
    }

    std::uint64_t frames() { return window->hosting().framesRendered(); }
    // Waits (real time) for the glass being drawn off the main thread.
    bool glassDrawnAfter(int before) {
        return platform::dispatch::RunLoop::main().runUntil(
            [&] {
                advance(1.0 / 30);
                return glassDraws->load() > before;
            },
            5);
    }

    std::shared_ptr<std::atomic<int>> glassDraws = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<SurfaceWindow> window;
};

TEST_F(SurfaceVisibilityTest, NothingIsDrawnWhileTheSurfaceCannotBeSeen) {
    desktop::Pid cover = 0;
    struct Case {
        std::string name;
        std::function<void()> hide;
        std::function<void()> show;
    };
    const std::vector<Case> cases{
        {"covered by another app's window",
         [&] { cover = desk->launch("com.example.cover", {})->pid; },
         [&] { desk->hide(cover); }},
        {"minimized", [&] { window->panel().minimize(); }, [&] { window->panel().orderFront(); }},
        {"ordered out", [&] { window->hide(); }, [&] { window->show(false); }},
        {"its app hidden", [&] { desk->hide(::getpid()); }, [&] { desk->unhide(::getpid()); }},
        {"on a sleeping display", [&] { desk->setDisplaySleep(true); }, [&] { desk->setDisplaySleep(false); }},
    };
    ASSERT_TRUE(window->hosting().windowVisible());
    ASSERT_TRUE(glassDrawnAfter(0)) << "the glass runs while the surface is seen";
    for (const auto& c : cases) {
        c.hide();
        advance(0.5);  // told, and a fade-out ended
        EXPECT_FALSE(window->hosting().windowVisible()) << c.name;
        // A glass frame begun before the window went out of sight ends first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        advance(1.0 / 60);
        const auto drawnFrames = frames();
        const int glassBefore = glassDraws->load();
        for (int tick = 0; tick < 600; ++tick) advance(1.0 / 60);
        EXPECT_EQ(frames(), drawnFrames) << c.name << ": no frame drawn";
        EXPECT_EQ(glassDraws->load(), glassBefore) << c.name << ": no glass rendered";
        EXPECT_FALSE(window->hosting().animating()) << c.name;

        c.show();
        advance(1.0 / 60);
        EXPECT_TRUE(window->hosting().windowVisible()) << c.name;
        const auto shownFrames = frames();
        // At the display's pace: one jump of the manual clock would fire each
        // timer once.
        for (int tick = 0; tick < 30; ++tick) advance(1.0 / 60);
        EXPECT_GT(frames(), shownFrames + 10) << c.name << ": the motion goes on";
        EXPECT_TRUE(glassDrawnAfter(glassDraws->load())) << c.name << ": the glass goes on";
    }
}

// A countdown a surface shows, read as a core model reports its reads.
struct Countdown {
    int seconds() const {
        platform::foundation::reportRead(this, "seconds");
        return seconds_;
    }
    void set(int value) {
        seconds_ = value;
        platform::foundation::reportChange(this, "seconds");
    }
    int seconds_ = 0;
};

// Counts its evaluations and keeps what it last showed.
struct CountdownCard final : v::ComponentOf<CountdownCard> {
    CountdownCard(const Countdown* countdown, std::shared_ptr<std::pair<int, int>> seen)
        : countdown(countdown), seen(std::move(seen)) {}
    const Countdown* countdown;
    std::shared_ptr<std::pair<int, int>> seen;  // evaluations, the seconds shown
    v::View body() const override {
        ++seen->first;
        seen->second = countdown->seconds();
        return v::Text(std::to_string(seen->second)).frame({.width = 80, .height = 30});
    }
};

class SurfaceHeldOutOfSight : public PanelDesktopTest {};

// A surface out of sight (never shown, or shown and ordered out again) does
// no work for the values its views read as they change; measured, or shown
// again, it shows them as they stand.
TEST_F(SurfaceHeldOutOfSight, ReadsNothingUntilItShowsOrIsMeasured) {
    Countdown countdown;
    auto seen = std::make_shared<std::pair<int, int>>(0, 0);
    auto card = SurfaceWindow::make(desk, events, CountdownCard(&countdown, seen), false);
    card->place({900, 1200, SurfaceEdge::right});
    advance(0.1);

    for (const char* when : {"never shown", "shown, then ordered out"}) {
        const int before = seen->first;
        for (int tick = 0; tick < 8; ++tick) {
            countdown.set(countdown.seconds_ + 1);
            advance(0.25);
        }
        EXPECT_EQ(seen->first, before) << when;

        (void)card->fittedSize();
        EXPECT_EQ(seen->first, before + 1) << when << ": measured, it catches up once";
        EXPECT_EQ(seen->second, countdown.seconds_) << when;
        countdown.set(countdown.seconds_ + 1);
        card->show(false);
        advance(0.5);
        EXPECT_EQ(seen->second, countdown.seconds_) << when << ": shown, it shows what changed meanwhile";
        countdown.set(countdown.seconds_ + 1);
        advance(0.1);
        EXPECT_EQ(seen->second, countdown.seconds_) << when << ": shown, it follows";
        card->hide();
        advance(1);
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
