// Pictures of the simulated desktop: windows composed by level and order over
// the wallpaper, the desktop's own drawing of simulated apps, and the pixels
// a process gives for its own windows, and the blur behind their materials.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>

#include "DesktopSim/Compositor.h"
#include "DesktopSim/RequestHandler.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Canvas.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::Rect;
using graphics::Color;

desktop::InstalledApp simulatedApp(const std::string& id, Rect frame) {
    desktop::InstalledApp app;
    app.bundleID = "com.example." + id;
    app.name = id;
    app.bundlePath = "/Applications/" + id + ".app";
    app.windows = {desktop::NewWindow{frame, desktop::levelForKey(desktop::LevelKey::normal), 1.0, true, "Doc"}};
    return app;
}

// Whether two pictures hold the same bytes; on a difference, where it is.
::testing::AssertionResult sameBytes(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            if (a.argb(x, y) != b.argb(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << std::hex << a.argb(x, y) << " vs " << b.argb(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

bool near(const Color& a, const Color& b, double tolerance = 0.02) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

class CompositorTest : public ::testing::Test {
protected:
    double now = 10;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
    Compositor compositor{model};
    desktop::Pid self = ::getpid();

    void SetUp() override {
        ASSERT_TRUE(model.setDisplays(
            {desktop::Display{1, Rect{0, 0, 400, 300}}, desktop::Display{2, Rect{400, 0, 200, 100}}}));
        ASSERT_TRUE(
            model.registerProcess(self, desktop::SelfRegistration{.bundleID = "io.example.self", .name = "Self"}));
    }

    desktop::WindowNumber ownWindow(Rect frame, desktop::LevelKey level = desktop::LevelKey::floating) {
        auto number = model.createWindow(self, desktop::NewWindow{frame, desktop::levelForKey(level), 1.0, true, ""});
        EXPECT_TRUE(number);
        return number.value_or(0);
    }

    static graphics::Image solid(int w, int h, Color color) {
        graphics::Image image = graphics::Image::create(w, h);
        graphics::Canvas canvas(image);
        canvas.clear(color);
        return image;
    }
};

// A fractional frame's pixels may be rounded to the nearest pixel or up
// (as a view host does); anything further off does not fit.
TEST_F(CompositorTest, AFractionalFrameTakesItsPixelsRoundedEitherWay) {
    desktop::WindowNumber panel = ownWindow(Rect{10, 10, 360, 443.0224609375});  // 720 × 886.04 at 2×
    struct Case {
        int width, height;
        bool fits;
    };
    for (const Case& c : {Case{720, 886, true}, Case{720, 887, true}, Case{720, 888, false}, Case{720, 885, false},
                          Case{721, 886, false}}) {
        EXPECT_EQ(compositor.setContent(panel, solid(c.width, c.height, Color::rgb(1.0, 0, 0))).has_value(), c.fits)
            << c.width << "×" << c.height;
    }
}

TEST_F(CompositorTest, WindowsStackByLevelAndOrderOverTheWallpaper) {
    model.install(simulatedApp("back", Rect{20, 20, 200, 150}));
    model.install(simulatedApp("front", Rect{120, 60, 200, 150}));
    ASSERT_TRUE(model.launch("com.example.back", {}));
    ASSERT_TRUE(model.launch("com.example.front", {}));
    desktop::WindowNumber panel = ownWindow(Rect{150, 120, 40, 40});
    ASSERT_TRUE(compositor.setContent(panel, solid(80, 80, Color::rgb(1.0, 0, 0))));  // at 2×

    auto picture = compositor.composeDisplay(1);
    ASSERT_TRUE(picture) << picture.error().message;
    ASSERT_EQ(picture->pixelWidth(), 800);
    auto at = [&](double x, double y) { return picture->pixel(int(x * 2), int(y * 2)); };
    Color back = at(60, 140), front = at(200, 180), overlap = at(150, 160);
    EXPECT_FALSE(near(back, front));                         // each app its own colour
    EXPECT_TRUE(near(overlap, front));                       // the later window covers the earlier
    EXPECT_TRUE(near(at(170, 140), Color::rgb(1.0, 0, 0)));  // the floating panel above both, from its pixels
    EXPECT_TRUE(near(at(200, 30), Color::hex(0xECECEC)));    // title bars, drawn by the desktop
    EXPECT_TRUE(near(at(250, 74), Color::hex(0xECECEC)));
    EXPECT_DOUBLE_EQ(at(395, 295).alpha, 1);  // wallpaper: opaque everywhere
    EXPECT_EQ(picture->size(), (graphics::Size{400, 300}));

    // The second display shows only what lies on it.
    auto second = compositor.composeDisplay(2, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixelWidth(), 200);
}

TEST_F(CompositorTest, LeavingOutHiddenPartsChangesNoPixel) {
    // Overlapping apps' windows, a backdrop, a translucent one and a panel;
    // then some move, close and leave the screen between compositions.
    for (int i = 0; i < 6; ++i) {
        model.install(simulatedApp("app" + std::to_string(i), Rect{10.0 + 37 * i, 12.0 + 21 * i, 180, 140}));
        ASSERT_TRUE(model.launch("com.example.app" + std::to_string(i), {}));
    }
    desktop::WindowNumber cover = ownWindow(Rect{200, 150, 150, 100}, desktop::LevelKey::normal);
    desktop::WindowNumber panel = ownWindow(Rect{60, 40, 90, 90});
    ASSERT_TRUE(compositor.setContent(panel, solid(180, 180, Color::rgb(0, 0.5, 1, 0.5))));
    auto windows = model.windows({true, false});
    const desktop::WindowNumber faded = windows[3].number, moved = windows[4].number;
    ASSERT_TRUE(model.setAlpha(faded, 0.6));

    Compositor whole{model};
    whole.setSkipsHidden(false);
    ASSERT_TRUE(whole.setContent(panel, solid(180, 180, Color::rgb(0, 0.5, 1, 0.5))));
    // The kept picture is remade when the scale changes: the scale-1 and 1.5
    // checks come first (at 1.5 the windows' edges fall between pixels), and
    // the changes are then composed over a kept 2× picture.
    auto same = [&](const char* when, std::initializer_list<double> scales = {2.0}) {
        for (double scale : scales) {
            auto kept = compositor.composeDisplay(1, scale);
            auto reference = whole.composeDisplay(1, scale);
            ASSERT_TRUE(kept && reference);
            const std::size_t bytes = std::size_t(kept->stride()) * std::size_t(kept->pixelHeight());
            ASSERT_EQ(bytes, std::size_t(reference->stride()) * std::size_t(reference->pixelHeight()));
            EXPECT_EQ(std::memcmp(kept->data(), reference->data(), bytes), 0) << when << " at " << scale;
        }
    };
    same("first", {1.0, 1.5, 2.0});
    ASSERT_TRUE(model.setFrame(moved, Rect{250, 5, 140, 120}));
    ASSERT_TRUE(model.orderOut(cover));
    same("after moving one and ordering out another");
    ASSERT_TRUE(model.closeWindow(windows[1].number));
    same("after closing one");
}

TEST_F(CompositorTest, APartlyCoveredMaterialBlursWhatLiesBelowIt) {
    // A blurred panel half under an opaque cover: the blur reads all that
    // lies under the panel, so what the cover hides there is painted too.
    model.install(simulatedApp("below", Rect{30, 40, 200, 160}));
    ASSERT_TRUE(model.launch("com.example.below", {}));
    desktop::WindowNumber panel = ownWindow(Rect{60, 60, 160, 140});
    ASSERT_TRUE(model.setStyle(
        panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .material = desktop::Material::hudWindow}));
    desktop::WindowNumber cover = ownWindow(Rect{150, 50, 120, 120}, desktop::LevelKey::modalPanel);
    Compositor whole{model};
    whole.setSkipsHidden(false);
    // Moved between pictures, the cover leaves behind what it hid before.
    for (Rect at : {Rect{150, 50, 120, 120}, Rect{110, 90, 120, 120}}) {
        ASSERT_TRUE(model.setFrame(cover, at));
        auto kept = compositor.composeDisplay(1);
        auto reference = whole.composeDisplay(1);
        ASSERT_TRUE(kept && reference);
        EXPECT_TRUE(sameBytes(*kept, *reference)) << "cover at " << at.x << "," << at.y;
    }
}

// The largest difference of brightness along a row of a picture, between
// two x positions (in points at the picture's scale).
double contrastAlong(const graphics::Image& picture, double y, double x0, double x1) {
    const double k = picture.scale();
    double lowest = 1, highest = 0;
    for (int x = int(x0 * k); x < int(x1 * k); ++x) {
        const Color c = picture.pixel(x, int(y * k));
        const double light = (c.red + c.green + c.blue) / 3;
        lowest = std::min(lowest, light);
        highest = std::max(highest, light);
    }
    return highest - lowest;
}

TEST_F(CompositorTest, AMaterialBlursTheLinesBehindItInsideItsShapeAndKeepsTheBlur) {
    // Black strokes 2 pt wide every 6 pt, as sharp as glyphs, on a white
    // window; over them a clear panel whose pixels draw no tint, with one
    // rounded material region inset in it, as a card's window has.
    graphics::Image lines = graphics::render({300, 200}, 2, [](graphics::Canvas& c) {
        c.fill(graphics::Rect::make(0, 0, 300, 200), Color::white());
        for (double x = 0; x < 300; x += 6) c.fill(graphics::Rect::make(x, 0, 2, 200), Color::black());
    });
    desktop::WindowNumber behind = ownWindow(Rect{40, 40, 300, 200}, desktop::LevelKey::normal);
    ASSERT_TRUE(compositor.setContent(behind, lines));
    desktop::WindowNumber card = ownWindow(Rect{80, 60, 200, 140});
    std::vector<std::uint32_t> pixels(400 * 280, 0);
    graphics::Image shared = graphics::Image::wrap(reinterpret_cast<std::uint8_t*>(pixels.data()), 400, 280, 1600);
    ASSERT_TRUE(compositor.setContent(card, shared));
    const desktop::MaterialRegion region{.material = desktop::Material::popover,
                                         .frame = Rect{20, 20, 160, 100},
                                         .cornerRadius = 20};
    ASSERT_TRUE(model.setMaterials(card, {region}));
    // A fresh compositor composes every picture whole, its blurs made anew.
    Compositor fresh{model};
    ASSERT_TRUE(fresh.setContent(behind, lines));
    ASSERT_TRUE(fresh.setContent(card, shared));
    auto compose = [&](const char* when) {
        auto kept = compositor.updateDisplay(1);
        auto reference = fresh.composeDisplay(1);
        EXPECT_TRUE(kept && reference && sameBytes(*kept, *reference)) << when;
        return kept ? *kept : graphics::Image{};
    };

    graphics::Image first = compose("first");
    // Inside the region the strokes are smeared past reading; above it, in
    // the same panel but outside its material, they stay sharp.
    EXPECT_LT(contrastAlong(first, 130, 120, 240), 0.15);
    EXPECT_GT(contrastAlong(first, 70, 120, 240), 0.9);
    // The region's rounded corner leaves the sharp strokes at its very corner.
    EXPECT_GT(contrastAlong(first, 81, 100, 106), 0.9);
    EXPECT_EQ(compositor.backdropsBlurred(), 1u);

    // The panel's own pixels change (a sparkle over the card): the blur is kept.
    for (int y = 100; y < 140; ++y) std::fill_n(pixels.begin() + y * 400 + 100, 60, 0x80808080u);
    compositor.damage(card, {Rect{50, 50, 30, 20}});
    compose("after the card redrew a part");
    EXPECT_EQ(compositor.backdropsBlurred(), 1u);
    // A window in front of the card moves over it: what lies behind the card is the same.
    desktop::WindowNumber front = ownWindow(Rect{10, 10, 60, 60}, desktop::LevelKey::modalPanel);
    ASSERT_TRUE(model.setFrame(front, Rect{150, 120, 60, 60}));
    compose("after a window in front of it moved over it");
    EXPECT_EQ(compositor.backdropsBlurred(), 1u);
    // What lies behind it moves, redraws under it, or it moves: made again.
    ASSERT_TRUE(model.setFrame(behind, Rect{43, 40, 300, 200}));
    compose("after the window behind moved");
    EXPECT_EQ(compositor.backdropsBlurred(), 2u);
    compositor.damage(behind, {Rect{0, 0, 20, 20}});  // outside the region's reach: kept
    compose("after the window behind redrew away from the card");
    EXPECT_EQ(compositor.backdropsBlurred(), 2u);
    compositor.damage(behind, {Rect{100, 60, 20, 20}});
    compose("after the window behind redrew under the card");
    EXPECT_EQ(compositor.backdropsBlurred(), 3u);
    ASSERT_TRUE(model.setFrame(card, Rect{90, 60, 200, 140}));
    compose("after the card moved");
    EXPECT_EQ(compositor.backdropsBlurred(), 4u);
    ASSERT_TRUE(model.setMaterials(card, {}));
    graphics::Image bare = compose("after the card lost its material");
    EXPECT_GT(contrastAlong(bare, 130, 130, 250), 0.9);
}

TEST_F(CompositorTest, MaterialRegionsOutOfBoundsAreRefused) {
    desktop::WindowNumber card = ownWindow(Rect{80, 60, 200, 140});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const desktop::MaterialRegion bad[] = {
        {.frame = Rect{0, 0, -1, 10}},
        {.frame = Rect{nan, 0, 10, 10}},
        {.frame = Rect{0, 0, 10, 10}, .cornerRadius = -2},
        {.frame = Rect{0, 0, 10, 10}, .opacity = 1.5},
        {.material = desktop::Material::none, .frame = Rect{0, 0, 10, 10}},
    };
    for (const auto& region : bad) EXPECT_FALSE(model.setMaterials(card, {region}));
    EXPECT_FALSE(model.setMaterials(card, std::vector<desktop::MaterialRegion>(65, {.frame = Rect{0, 0, 1, 1}})));
    EXPECT_TRUE(model.setMaterials(card, {{.frame = Rect{0, 0, 10, 10}}}));
    EXPECT_FALSE(model.setMaterials(999999, {}));
}

// Two apps and a browser window partly under one of them.
constexpr const char* browserScene = R"json({
  "installed": [
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 150, "y": 30, "width": 180, "height": 110}, "title": "List"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 10, "y": 150, "width": 150, "height": 120}, "title": "Inbox"}]}],
  "running": [
    {"bundleID": "com.example.mail"},
    {"bundleID": "com.apple.Safari", "browser": {"windows": [{"bounds": {"x": 40, "y": 60, "width": 200, "height": 150},
      "current": 1, "tabs": [{"url": "https://a.example/", "title": "A page"}]}]}},
    {"bundleID": "com.example.notes"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 400, "height": 300}},
               {"id": 2, "bounds": {"x": 400, "y": 0, "width": 200, "height": 100}}]
})json";

class CompositorSceneTest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        auto scenario = parseScenario(browserScene);
        ASSERT_TRUE(scenario) << scenario.error().message;
        auto applied = applyScenario(model, *scenario);
        ASSERT_TRUE(applied) << applied.error().message;
    }
    desktop::WindowNumber windowOf(const std::string& bundleID) {
        for (const auto& app : model.runningApps()) {
            if (app.bundleID != bundleID) continue;
            for (const auto& window : model.windows({false, false})) {
                if (window.pid == app.pid) return window.number;
            }
        }
        ADD_FAILURE() << "no window of " << bundleID;
        return 0;
    }
};

TEST_F(CompositorSceneTest, BrowserAndMenuShadowsAreCastByTheirOutlines) {
    // The browser window is partly hidden: its shadow is still that of its
    // whole outline, as drawn when nothing is left out.
    Compositor whole{model};
    whole.setSkipsHidden(false);
    auto kept = compositor.composeDisplay(1);
    auto reference = whole.composeDisplay(1);
    ASSERT_TRUE(kept && reference);
    EXPECT_TRUE(sameBytes(*kept, *reference));

    // A menu casts a shadow one can see below it.
    const Rect under{300, 200, 60, 20};
    auto at = [&](const desktop::Rect& menu) {
        return compositor.composeDisplay(1, 1)->pixel(int(menu.x + menu.width / 2), int(menu.y + menu.height + 6));
    };
    desktop::Menu menu{{desktop::MenuItem{.title = "Open"}, desktop::MenuItem{.title = "Quit"}}};
    auto opened = model.popUpMenu(self, menu, under);
    ASSERT_TRUE(opened) << opened.error().message;
    desktop::Rect frame;
    for (const auto& window : model.windows({true, false})) {
        if (window.number == model.openMenu()->window) frame = window.bounds;
    }
    const Color shaded = at(frame);
    ASSERT_TRUE(model.closeMenu(self, *opened));
    const Color bare = at(frame);
    EXPECT_LT(shaded.red + shaded.green + shaded.blue, bare.red + bare.green + bare.blue - 0.1);
}

TEST_F(CompositorSceneTest, UpdatesGiveTheSameBytesAsFullCompositions) {
    // A translucent blurred panel whose pixels live in memory its owner
    // draws into, and a window casting a shadow from its pixels.
    desktop::WindowNumber panel = ownWindow(Rect{100, 80, 120, 100});
    ASSERT_TRUE(model.setStyle(
        panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .material = desktop::Material::hudWindow}));
    std::vector<std::uint32_t> pixels(240 * 200, 0x80406080u);
    graphics::Image shared = graphics::Image::wrap(reinterpret_cast<std::uint8_t*>(pixels.data()), 240, 200, 960);
    desktop::WindowNumber shadowed = ownWindow(Rect{260, 150, 80, 60});
    ASSERT_TRUE(model.setStyle(shadowed, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .hasShadow = true}));
    // `updated` only updates its pictures; `whole` composes them afresh.
    Compositor updated{model}, whole{model};
    for (Compositor* c : {&updated, &whole}) {
        ASSERT_TRUE(c->setContent(panel, shared));
        ASSERT_TRUE(c->setContent(shadowed, solid(160, 120, Color::rgb(0.9, 0.2, 0.2))));
    }
    const desktop::WindowNumber notes = windowOf("com.example.notes"), mail = windowOf("com.example.mail"),
                                browser = windowOf("com.apple.Safari");
    std::optional<std::uint64_t> menu;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a window moved",
         [&] {
             model.setFrame(notes, Rect{170, 120, 180, 110});
         }},
        {"the panel redrew a part",
         [&] {
             for (int y = 40; y < 80; ++y) std::fill_n(pixels.begin() + y * 240 + 20, 100, 0xFF2060C0u);
             updated.damage(panel, {Rect{10, 20, 50, 20}});
         }},
        {"a window came to the front", [&] { model.orderFront(browser); }},
        {"a window faded", [&] { model.setAlpha(mail, 0.7); }},
        {"a title changed", [&] { model.setTitle(notes, "Another list"); }},
        {"a window moved under the panel",
         [&] {
             model.setFrame(mail, Rect{120, 100, 150, 120});
         }},
        {"the panel's style changed",
         [&] {
             model.setStyle(panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel,
                                                        .hasShadow = true,
                                                        .material = desktop::Material::menu});
         }},
        {"the panel's materials changed",
         [&] {
             model.setMaterials(panel, {{.frame = Rect{10, 10, 90, 60}, .cornerRadius = 12},
                                        {.frame = Rect{30, 75, 40, 20}, .cornerRadius = 10, .opacity = 0.5}});
         }},
        {"the panel redrew over its materials",
         [&] {
             for (int y = 20; y < 60; ++y) std::fill_n(pixels.begin() + y * 240 + 20, 60, 0x40102030u);
             updated.damage(panel, {Rect{10, 10, 30, 20}});
         }},
        {"new pixels",
         [&] {
             for (Compositor* c : {&updated, &whole}) (void)c->setContent(shadowed, solid(80, 60, Color::white()));
         }},
        {"a menu opened",
         [&] {
             menu = model.popUpMenu(self, desktop::Menu{{{.title = "Open"}}}, Rect{90, 30, 50, 20}).value_or(0);
         }},
        {"the menu closed", [&] { model.closeMenu(self, menu.value_or(0)); }},
        {"another level", [&] { model.setLevel(notes, desktop::levelForKey(desktop::LevelKey::floating)); }},
        {"dark appearance",
         [&] {
             auto settings = model.settings();
             settings.appearance = desktop::Appearance::dark;
             model.setSettings(settings);
         }},
        {"a window left the screen", [&] { model.orderOut(browser); }},
        {"a window closed", [&] { model.closeWindow(notes); }},
    };
    // A viewer's copy of each display that takes only the parts the
    // updates repainted since it last took some.
    std::map<desktop::DisplayID, graphics::Image> copies;
    std::map<desktop::DisplayID, std::uint64_t> taken;
    for (const Change& change : changes) {
        change.apply();
        for (desktop::DisplayID display : {1, 2}) {
            auto kept = updated.updateDisplay(display);
            auto reference = whole.composeDisplay(display);
            ASSERT_TRUE(kept && reference);
            EXPECT_TRUE(sameBytes(*kept, *reference)) << change.what << ", display " << display;

            auto repainted = updated.repaintedSince(display, taken[display]);
            taken[display] = repainted.composition;
            graphics::Image& copy = copies[display];
            if (copy.isEmpty()) copy = graphics::Image::create(kept->pixelWidth(), kept->pixelHeight());
            if (repainted.whole) repainted.parts = {{0, 0, kept->pixelWidth(), kept->pixelHeight()}};
            std::size_t area = 0;
            for (const graphics::PixelRect& part : repainted.parts) {
                area += std::size_t(part.width) * std::size_t(part.height);
                for (int y = part.y; y < part.y + part.height; ++y) {
                    std::memcpy(copy.data() + std::size_t(y) * std::size_t(copy.stride()) + std::size_t(part.x) * 4,
                                kept->data() + std::size_t(y) * std::size_t(kept->stride()) + std::size_t(part.x) * 4,
                                std::size_t(part.width) * 4);
                }
            }
            EXPECT_TRUE(sameBytes(copy, *reference)) << change.what << ", the copy of display " << display;
            // A part redrawn on the first display repaints a part of it.
            if (std::string_view(change.what) == "the panel redrew a part" && display == 1) {
                EXPECT_GT(area, 0u);
                EXPECT_LT(area, std::size_t(kept->pixelWidth()) * std::size_t(kept->pixelHeight()) / 4);
            }
        }
    }
    // Nothing changed: nothing repainted, and no composition counted.
    ASSERT_TRUE(updated.updateDisplay(1));
    auto still = updated.repaintedSince(1, taken[1]);
    EXPECT_FALSE(still.whole);
    EXPECT_TRUE(still.parts.empty());
    EXPECT_EQ(still.composition, taken[1]);
    EXPECT_TRUE(updated.repaintedSince(7, 0).whole);  // a display never composed
}

TEST_F(CompositorSceneTest, WholeCompositionsKeepBlursAndTheMenuBarOnlyWhileNothingUnderThemChanged) {
    // A blurred panel with pixels of its own over the apps' windows and a
    // window whose owner draws into shared memory below it; composed whole
    // again and again, against a compositor that paints everything anew.
    desktop::WindowNumber panel = ownWindow(Rect{60, 40, 200, 160});
    ASSERT_TRUE(model.setStyle(
        panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .material = desktop::Material::hudWindow}));
    desktop::WindowNumber drawn = ownWindow(Rect{100, 10, 80, 120}, desktop::LevelKey::normal);
    std::vector<std::uint32_t> pixels(160 * 240, 0xFF3070A0u);
    graphics::Image shared = graphics::Image::wrap(reinterpret_cast<std::uint8_t*>(pixels.data()), 160, 240, 640);
    Compositor reference{model};
    reference.setSkipsHidden(false);
    for (Compositor* c : {&compositor, &reference}) {
        ASSERT_TRUE(c->setContent(panel, solid(400, 320, Color::rgb(0.9, 0.9, 1, 0.4))));
        ASSERT_TRUE(c->setContent(drawn, shared));
    }
    const desktop::WindowNumber notes = windowOf("com.example.notes"), mail = windowOf("com.example.mail");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"nothing again", [] {}},
        {"a window moved under the panel", [&] { model.setFrame(notes, Rect{120, 90, 180, 110}); }},
        {"a window moved under the menu bar", [&] { model.setFrame(mail, Rect{200, 2, 150, 120}); }},
        {"the owner redrew under the panel and the bar",
         [&] {
             std::fill(pixels.begin(), pixels.end(), 0xFFC04020u);
             compositor.damage(drawn, {Rect{0, 0, 80, 120}});
         }},
        {"a window came to the front", [&] { model.orderFront(notes); }},
        {"the front app changed", [&] { model.orderFront(mail); }},
        {"dark appearance",
         [&] {
             auto settings = model.settings();
             settings.appearance = desktop::Appearance::dark;
             model.setSettings(settings);
         }},
        {"the panel moved", [&] { model.setFrame(panel, Rect{30, 20, 200, 160}); }},
    };
    for (const Change& change : changes) {
        change.apply();
        auto kept = compositor.composeDisplay(1);
        auto afresh = reference.composeDisplay(1);
        ASSERT_TRUE(kept && afresh);
        EXPECT_TRUE(sameBytes(*kept, *afresh)) << change.what;
    }
}

TEST_F(CompositorSceneTest, BandsOnSeveralThreadsDrawWhatOneThreadDraws) {
    // Many windows across the bands' edges, on whole pixels and between
    // them, a translucent one, a blurred panel and an open menu over them.
    for (int i = 0; i < 24; ++i) {
        const double x = 13.0 * i + (i % 3 == 0 ? 0.25 : 0), y = 9.0 * i + (i % 4 == 1 ? 0.5 : 0);
        model.install(simulatedApp("many" + std::to_string(i), Rect{x, y, 150.0 + 5 * i, 90}));
        ASSERT_TRUE(model.launch("com.example.many" + std::to_string(i), {}));
    }
    ASSERT_TRUE(model.setAlpha(windowOf("com.example.many5"), 0.5));
    desktop::WindowNumber panel = ownWindow(Rect{100, 80, 120, 100});
    ASSERT_TRUE(model.setStyle(
        panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .material = desktop::Material::hudWindow}));
    ASSERT_TRUE(model.popUpMenu(self, desktop::Menu{{{.title = "Open"}}}, Rect{250, 150, 50, 20}));
    Compositor alone{model};
    alone.setConcurrent(false);
    for (double scale : {1.0, 2.0, 1.5}) {
        for (desktop::DisplayID display : {1, 2}) {
            auto banded = compositor.composeDisplay(display, scale);
            auto reference = alone.composeDisplay(display, scale);
            ASSERT_TRUE(banded && reference);
            EXPECT_TRUE(sameBytes(*banded, *reference)) << "display " << display << " at " << scale;
        }
    }
}

TEST_F(CompositorTest, CopiedWindowsShowWhatTheirCaptureDraws) {
    // A simulated window on whole pixels is copied together from its kept
    // pictures; its capture is drawn through a canvas. Within the frame,
    // outside its rounded corners, the two agree to the byte.
    model.install(simulatedApp("copied", Rect{31, 47, 230, 160}));
    ASSERT_TRUE(model.launch("com.example.copied", {}));
    const desktop::WindowNumber number = model.windows({true, false}).front().number;
    for (double scale : {1.0, 2.0}) {
        auto composed = compositor.composeDisplay(1, scale);
        auto captured = compositor.captureWindow(number, scale);
        ASSERT_TRUE(composed && captured);
        const int r = int(10 * scale), w = captured->pixelWidth(), h = captured->pixelHeight();
        const int x0 = int(31 * scale), y0 = int(47 * scale);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool corner = (x < r || x >= w - r) && (y < r || y >= h - r);
                if (!corner && captured->argb(x, y) != composed->argb(x0 + x, y0 + y)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "at " << scale;
    }
}

TEST_F(CompositorTest, OwnPanelsCastAShadowOnlyWhenAsked) {
    desktop::WindowNumber panel = ownWindow(Rect{100, 100, 100, 80});
    ASSERT_TRUE(compositor.setContent(panel, solid(100, 80, Color::white())));  // at 1×
    auto at = [&](int y) { return compositor.composeDisplay(1, 1)->pixel(150, y); };
    auto darker = [](Color a, Color b) { return a.red + a.green + a.blue < b.red + b.green + b.blue - 0.1; };
    const Color bare190 = at(190), bare210 = at(210);  // under its bottom edge, and further down
    ASSERT_TRUE(model.setStyle(panel, desktop::WindowStyle{.kind = desktop::WindowKind::panel, .hasShadow = true}));
    const Color shaded = at(190);
    EXPECT_TRUE(darker(shaded, bare190));
    EXPECT_EQ(at(140), Color::white());  // none of it over the window itself
    EXPECT_EQ(at(190), shaded);

    // A new size casts a new one.
    ASSERT_TRUE(model.setFrame(panel, Rect{100, 100, 100, 100}));
    ASSERT_TRUE(compositor.setContent(panel, solid(100, 100, Color::white())));
    EXPECT_EQ(at(190), Color::white());
    EXPECT_TRUE(darker(at(210), bare210));
}

TEST_F(CompositorTest, OwnWindowsShowTheirPixelsOrBlack) {
    desktop::WindowNumber cover = ownWindow(Rect{0, 0, 100, 100}, desktop::LevelKey::normal);
    auto picture = compositor.composeDisplay(1, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixel(50, 50), Color::black());  // nothing given yet: a black backdrop

    ASSERT_TRUE(compositor.setContent(cover, solid(100, 100, Color::white())));  // at 1×
    ASSERT_TRUE(model.setFrame(cover, Rect{0, 0, 100, 100}));
    desktop::WindowInfo info = model.windows({false, false}).front();
    EXPECT_EQ(info.number, cover);
    EXPECT_EQ(compositor.composeDisplay(1, 1)->pixel(50, 50), Color::white());

    ASSERT_TRUE(model.orderOut(cover));
    EXPECT_NE(compositor.composeDisplay(1, 1)->pixel(50, 50), Color::white());  // ordered out: not drawn

    ASSERT_TRUE(model.closeWindow(cover));
    compositor.prune();
    EXPECT_FALSE(compositor.hasContent(cover));
}

TEST_F(CompositorTest, BadContentAndRequestsAreRefused) {
    desktop::WindowNumber panel = ownWindow(Rect{0, 0, 40, 30});
    EXPECT_FALSE(compositor.setContent(panel, solid(41, 30, Color::white())));  // no whole scale fits
    EXPECT_FALSE(compositor.setContent(panel, graphics::Image()));
    EXPECT_FALSE(compositor.setContent(9999, solid(40, 30, Color::white())));
    EXPECT_TRUE(compositor.setContent(panel, solid(120, 90, Color::white())));  // 3×
    EXPECT_FALSE(compositor.composeDisplay(77));
    EXPECT_FALSE(compositor.composeDisplay(1, 0));
    EXPECT_FALSE(compositor.composeDisplay(1, std::nan("")));
    EXPECT_FALSE(compositor.captureWindow(9999));
    auto capture = compositor.captureWindow(panel, 1);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pixelWidth(), 40);
    EXPECT_EQ(capture->pixel(20, 15), Color::white());
}

TEST_F(CompositorTest, ScreenshotRequestWritesAPicture) {
    RequestHandler handler{model};
    RequestContext caller{self, 1, false};
    tarnhollow::testing::TempDir dir;
    std::string file = (dir.path() / "screen.png").string();
    auto ask = [&](const nlohmann::json& request) { return nlohmann::json::parse(handler.handle(request, caller)); };

    auto answer = ask({{"op", "screenshot"}, {"path", file}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["result"]["width"], 800);
    auto loaded = graphics::Image::loadPNG(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixelHeight(), 600);

    for (const nlohmann::json& bad : {nlohmann::json{{"op", "screenshot"}, {"path", "relative.png"}},
                                      nlohmann::json{{"op", "screenshot"}, {"path", file}, {"display", 42}},
                                      nlohmann::json{{"op", "screenshot"}, {"path", file}, {"window", 42}},
                                      nlohmann::json{{"op", "screenshot"}, {"path", "/no/such/folder/x.png"}},
                                      nlohmann::json{{"op", "screenshot"}}}) {
        EXPECT_EQ(ask(bad)["ok"], false) << bad.dump();
    }
}

// A memfd holding `w`×`h` pixels of one colour, sealed as asked.
int pixelBuffer(int w, int h, std::uint32_t argb, bool sealed, std::size_t extraBytes = 0) {
    int fd = ::memfd_create("window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    std::size_t bytes = std::size_t(w) * h * 4;
    EXPECT_EQ(::ftruncate(fd, off_t(bytes + extraBytes)), 0);
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (std::size_t i = 0; i < bytes / 4; ++i) pixels[i] = argb;
    ::munmap(pixels, bytes);
    if (sealed) {
        EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    }
    return fd;
}

TEST_F(CompositorTest, SharedPixelBuffersShowAndStayLive) {
    RequestHandler handler{model};
    RequestContext caller{self, 1, false};
    auto ask = [&](const nlohmann::json& request) { return nlohmann::json::parse(handler.handle(request, caller)); };
    auto created =
        ask({{"op", "createWindow"}, {"newWindow", desktop::NewWindow{Rect{10, 40, 20, 10}, 3, 1.0, true, ""}}});
    ASSERT_EQ(created["ok"], true) << created.dump();
    desktop::WindowNumber number = created["result"];
    ASSERT_EQ(ask({{"op", "setWindowOnScreen"}, {"number", number}, {"onScreen", true}})["ok"], true);

    // 2× pixels, opaque green.
    int fd = pixelBuffer(40, 20, 0xFF00FF00u, true);
    caller.descriptors.push_back(::dup(fd));  // the handler owns what it takes
    auto attached =
        ask({{"op", "attachWindowBuffer"}, {"number", number}, {"width", 40}, {"height", 20}, {"stride", 160}});
    ASSERT_EQ(attached["ok"], true) << attached.dump();
    EXPECT_TRUE(caller.descriptors.empty());
    EXPECT_EQ(handler.compositor().composeDisplay(1)->pixel(40, 90), Color::rgb(0.0, 1, 0));

    // The owner draws again into the same memory: the next picture shows it.
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, 40 * 20 * 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (int i = 0; i < 40 * 20; ++i) pixels[i] = 0xFF0000FFu;
    ::munmap(pixels, 40 * 20 * 4);
    EXPECT_EQ(handler.compositor().composeDisplay(1)->pixel(40, 90), Color::rgb(0.0, 0, 1));
    EXPECT_EQ(ask({{"op", "windowDamage"}, {"number", number}, {"rects", {Rect{0, 0, 20, 10}}}})["ok"], true);

    struct Bad {
        const char* why;
        int fd;  // -1: none passed
        nlohmann::json request;
    };
    nlohmann::json attach{
        {"op", "attachWindowBuffer"}, {"number", number}, {"width", 40}, {"height", 20}, {"stride", 160}};
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json r = attach;
        r[key] = std::move(value);
        return r;
    };
    const Bad cases[] = {
        {"no descriptor", -1, attach},
        {"not sealed", pixelBuffer(40, 20, 0, false), attach},
        {"too small", pixelBuffer(40, 10, 0, true), attach},
        {"wrong size for the frame", pixelBuffer(30, 20, 0, true), with("width", 30)},
        {"stride short of a row", pixelBuffer(40, 20, 0, true), with("stride", 100)},
        {"negative size", pixelBuffer(40, 20, 0, true), with("height", -20)},
        {"another process's window", pixelBuffer(40, 20, 0, true), with("number", 9999)},
    };
    for (const Bad& bad : cases) {
        if (bad.fd >= 0) caller.descriptors.push_back(bad.fd);  // taken and closed by the handler
        EXPECT_EQ(ask(bad.request)["ok"], false) << bad.why;
        for (int left : caller.descriptors) ::close(left);
        caller.descriptors.clear();
    }
    EXPECT_EQ(ask({{"op", "windowDamage"}, {"number", number}, {"rects", {Rect{0, 0, -1, 5}}}})["ok"], false);
    EXPECT_EQ(handler.compositor().composeDisplay(1)->pixel(40, 90), Color::rgb(0.0, 0, 1));  // still the good buffer
    ::close(fd);
}

// The whole screen drawn for a viewer into memory it shares once: both
// displays as arranged, drawn again only after something changed.
TEST_F(CompositorTest, ScreenFrameDrawsTheArrangementIntoASharedBuffer) {
    RequestHandler handler{model};
    RequestContext caller{self, 1, false};
    auto ask = [&](const nlohmann::json& request) { return nlohmann::json::parse(handler.handle(request, caller)); };
    auto created =
        ask({{"op", "createWindow"}, {"newWindow", desktop::NewWindow{Rect{450, 20, 40, 20}, 3, 1.0, true, ""}}});
    desktop::WindowNumber number = created["result"];
    ASSERT_EQ(ask({{"op", "setWindowOnScreen"}, {"number", number}, {"onScreen", true}})["ok"], true);
    caller.descriptors.push_back(pixelBuffer(80, 40, 0xFF00FF00u, true));
    ASSERT_EQ(
        ask({{"op", "attachWindowBuffer"}, {"number", number}, {"width", 80}, {"height", 40}, {"stride", 320}})["ok"],
        true);

    const nlohmann::json frame{{"op", "screenFrame"}, {"scale", 2}};
    auto first = ask(frame);
    ASSERT_EQ(first["ok"], true) << first.dump();
    EXPECT_EQ(first["result"]["needsBuffer"], true);
    EXPECT_EQ(first["result"]["width"], 1200);
    EXPECT_EQ(first["result"]["height"], 600);
    EXPECT_EQ(first["result"]["area"].get<Rect>(), (Rect{0, 0, 600, 300}));

    int fd = pixelBuffer(1200, 600, 0x12345678u, true);
    caller.descriptors.push_back(::dup(fd));
    nlohmann::json withBuffer = frame;
    withBuffer["buffer"] = {{"width", 1200}, {"height", 600}, {"stride", 4800}};
    auto drawn = ask(withBuffer);
    ASSERT_EQ(drawn["ok"], true) << drawn.dump();
    EXPECT_EQ(drawn["result"]["drawn"], true);
    auto* pixels = static_cast<std::uint32_t*>(::mmap(nullptr, 4800 * 600, PROT_READ, MAP_SHARED, fd, 0));
    auto word = [&](int x, int y) { return pixels[y * 1200 + x]; };
    EXPECT_EQ(word(940, 60), 0xFF00FF00u);  // the window on the second display
    EXPECT_EQ(word(1000, 400), 0u);         // under the second display: nothing
    EXPECT_EQ(word(300, 300), handler.compositor().composeDisplay(1, 2)->argb(300, 300));  // the first display

    // The first picture is all of the buffer.
    EXPECT_EQ(drawn["result"]["damage"], nlohmann::json::parse("[[0, 0, 1200, 600]]"));

    // Queries leave the picture alone; a change has the parts it reached
    // drawn again, and only those named.
    EXPECT_EQ(ask(frame)["result"]["drawn"], false);
    ask({{"op", "windowList"}});
    EXPECT_EQ(ask(frame)["result"]["drawn"], false);
    ASSERT_EQ(ask({{"op", "setFrame"}, {"number", number}, {"frame", Rect{410, 20, 40, 20}}})["ok"], true);
    auto moved = ask(frame)["result"];
    EXPECT_EQ(moved["drawn"], true);
    EXPECT_NE(word(940, 60), 0xFF00FF00u);  // the window moved away
    EXPECT_EQ(word(860, 60), 0xFF00FF00u);
    ASSERT_FALSE(moved["damage"].empty());

    // A watching viewer is told once that the screen changed, when it did.
    nlohmann::json watch = frame;
    watch["watch"] = true;
    ask(watch);
    EXPECT_TRUE(caller.screenWatched);
    EXPECT_FALSE(caller.screenToldChanged);
    EXPECT_EQ(caller.screenDrawnAt, handler.changeCount());
    ASSERT_EQ(ask({{"op", "setFrame"}, {"number", number}, {"frame", Rect{420, 20, 40, 20}}})["ok"], true);
    EXPECT_NE(caller.screenDrawnAt, handler.changeCount());
    // Only the parts around the window are drawn and named (its shadow's
    // reach into the first display and the menu bar it blurs included),
    // and the buffer shows what a whole composition shows.
    moved = ask(watch)["result"];
    EXPECT_FALSE(caller.screenToldChanged);
    int named = 0;
    for (const auto& part : moved["damage"]) {
        EXPECT_LE(part[1].get<int>() + part[3].get<int>(), 200) << part.dump();
        named += part[2].get<int>() * part[3].get<int>();
    }
    EXPECT_GT(named, 0);
    EXPECT_LT(named, 1200 * 600 / 8);
    auto primary = handler.compositor().composeDisplay(1, 2);
    auto second = handler.compositor().composeDisplay(2, 2);
    ASSERT_TRUE(primary && second);
    for (int y = 0; y < 600; y += 3) {
        for (int x = 0; x < 1200; x += 3) {
            // Below the second display (200 pixels high) lies nothing.
            const std::uint32_t shown = x < 800 ? primary->argb(x, y) : y < 200 ? second->argb(x - 800, y) : 0u;
            ASSERT_EQ(word(x, y), shown) << x << "," << y;
        }
    }

    // A buffer that does not fit the picture is asked again; bad ones refused.
    caller.descriptors.push_back(pixelBuffer(600, 300, 0, true));
    nlohmann::json small = withBuffer;
    small["buffer"] = {{"width", 600}, {"height", 300}, {"stride", 2400}};
    EXPECT_EQ(ask(small)["result"]["needsBuffer"], true);
    caller.descriptors.push_back(pixelBuffer(1200, 600, 0, false));
    EXPECT_EQ(ask(withBuffer)["ok"], false);  // not sealed
    EXPECT_EQ(ask({{"op", "screenFrame"}, {"scale", 0}})["ok"], false);
    ::munmap(pixels, 4800 * 600);
    ::close(fd);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
