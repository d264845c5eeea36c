// A session from the app flow on two simulated displays with the interface's
// backdrop views (not a dry run: the engine makes no backdrop windows in one): each display's backdrop window shows the chosen backdrop,
// and the session's message line sits under the target window on the
// display that holds it. The composed desktop, both displays side by side,
// is checked against the committed picture
// (docs/pictures/backdrop-session-desktop.png).

#include <gtest/gtest.h>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Views/DisplayOptions.h"
#include "SessionShellFixture.h"
#include "Support/Pictures/PictureCheck.h"
#include "TarnhollowApp/InterfaceBackdrops.h"
#include "TarnhollowCore/AppFlowFixture.h"

namespace tarnhollow::app {
namespace {

namespace flow = tarnhollow::testing::flow;
namespace graphics = platform::graphics;
using Phase = core::AppFlow::Phase;

class InterfaceBackdropsTest : public apptest::SessionShellFixture {
protected:
    void makeFlow() {
        auto made = options();
        made.backdrops = interfaceBackdrops(desk);
        backdropLauncher = EngineLauncher::make(std::move(made));
        scheduler = tarnhollow::testing::sheet::manualScheduler(clock);
        core::WallClock wall{platform::foundation::Calendar::gregorian("en_US", "UTC"), flow::wallText};
        notesPID = launchApp(notes);
        catalog->catalog = core::Catalog{{}, {core::AppItem{notes, "Notes", 1, std::nullopt, notesPID}}};
        core::Services services(catalog, std::make_shared<flow::FakePermissions>(),
                                std::make_shared<flow::FakePreflight>(), backdropLauncher,
                                std::make_shared<flow::FakeLoginItem>(), store, std::make_shared<flow::FakeApps>(),
                                scheduler, wall, std::make_shared<flow::FakePreviews>(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
        appFlow = core::AppFlow::create(std::move(services), [](const std::string&) {});
    }

    bool advanceUntil(const std::function<bool()>& done, double limit, double step = 0.25) {
        for (double passed = 0; passed <= limit; passed += step) {
            flow::settle();
            clock.settle();
            if (done()) return true;
            clock.advance(step);
        }
        return done();
    }

    ~InterfaceBackdropsTest() override {
        if (appFlow && appFlow->active()) run(appFlow->shutdown());
    }

    // The share of a display region whose pixels are brighter than the
    // backdrops' dark grounds (the desktop's own wallpaper is far brighter).
    static double litShare(const graphics::Image& picture, graphics::Rect region) {
        int lit = 0, all = 0;
        const double k = picture.scale();
        for (int y = int(region.y * k); y < int(region.maxY() * k); y += 4) {
            for (int x = int(region.x * k); x < int(region.maxX() * k); x += 4) {
                ++all;
                const auto c = picture.pixel(x, y);
                if (c.red + c.green + c.blue > 0.45) ++lit;
            }
        }
        return all == 0 ? 0 : double(lit) / all;
    }

    std::shared_ptr<EngineLauncher> backdropLauncher;
    std::shared_ptr<core::Scheduler> scheduler;
    std::shared_ptr<flow::FakeCatalog> catalog = std::make_shared<flow::FakeCatalog>();
    std::shared_ptr<flow::FakeStore> store = std::make_shared<flow::FakeStore>();
    std::shared_ptr<core::AppFlow> appFlow;
    platform::desktop::Pid notesPID = 0;
};

TEST_F(InterfaceBackdropsTest, EachDisplayShowsTheBackdropAndTheMessageSitsUnderTheTarget) {
    // Still glass: the frames are drawn at once, not by the live loop.
    platform::views::ScopedDisplayOptions stillGlass(true, false, false);
    const auto first = desk->displays().front();
    const auto second = desk->addDisplay(engine::Rect{first.bounds.maxX(), 0, 1440, 900});
    ASSERT_TRUE(second);
    makeFlow();
    appFlow->setBackdrop(core::BackdropKind::liquid);
    appFlow->openSheet(core::SheetSource::menuBar);
    flow::settle();
    appFlow->sheet().clearPicks();
    appFlow->sheet().togglePick("a:" + notes);
    appFlow->start();
    ASSERT_TRUE(advanceUntil([this] { return appFlow->phase() == Phase::session; }, 10));
    // The first press of the emergency chord: the flow's message line.
    appFlow->sessionExitHotKeyPressed();
    (void)advanceUntil([] { return false; }, 1.5);
    ASSERT_TRUE(appFlow->screen().message());

    // The target window, as the desktop holds it.
    std::optional<graphics::Rect> target;
    for (const auto& window : desk->windowList({})) {
        if (window.pid == notesPID && window.onScreen) target = window.bounds;
    }
    ASSERT_TRUE(target);
    auto primary = desk->composeDisplay(first.id, 1);
    auto other = desk->composeDisplay(second->id, 1);
    ASSERT_TRUE(primary && other);
    const double width = first.bounds.width, height = first.bounds.height;

    // The second display is a full backdrop: dark, with the bubble in its middle.
    EXPECT_EQ(litShare(*other, graphics::Rect::make(0, 840, 1440, 40)), 0) << "the backdrop's dark ground";
    EXPECT_GT(litShare(*other, graphics::Rect::make(620, 300, 200, 200)), 0.05) << "the bubble and its minutes";
    // Beside the target on the primary display: dark, the window itself bright.
    EXPECT_EQ(litShare(*primary, graphics::Rect::make(0, height - 60, width, 40)), 0);
    // Under the target window on the primary display: the message line.
    const double lineY = target->maxY() + 56;
    ASSERT_LT(lineY, height - 120 + 30) << "room under the window";
    EXPECT_GT(litShare(*primary, graphics::Rect::make(target->x, lineY - 14, target->width, 28)), 0.01)
        << "the message line under the target window";
    EXPECT_EQ(litShare(*other, graphics::Rect::make(0, lineY - 14, 1440, 28)), 0) << "no message on the other display";

    const auto both = graphics::render({width + 24 + 1440, std::max(height, 900.0)}, 1, [&](graphics::Canvas& canvas) {
        canvas.fill(graphics::Rect::make(0, 0, width + 24 + 1440, std::max(height, 900.0)),
                    graphics::Color::rgb8(40, 40, 44));
        canvas.drawImage(*primary, graphics::Rect::make(0, 0, width, height));
        canvas.drawImage(*other, graphics::Rect::make(width + 24, 0, 1440, 900));
    });
    EXPECT_TRUE(tarnhollow::testing::matchesCommittedPicture(both, {.name = "backdrop-session-desktop"}));
}

}  // namespace
}  // namespace tarnhollow::app
