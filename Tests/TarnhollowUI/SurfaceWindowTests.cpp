// Surfaces on the simulated desktop: anchored growth, the entrance glide on
// the manual clock, a window that comes on screen clear at its entrance's
// start, a picture drawn ahead of the first show, fades that order out only
// when nothing showed the surface since, keyboard without activation,
// refused frames, and the card's material told to the desktop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "PanelDesktopFixture.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui::uitest {
namespace {

using Box = platform::foundation::ObservedValue<v::Size>;

// The tests build a surface, give it anchors with place(), then show it and move the manual clock.
// Nothing glides or fades until advance() runs, and a changed value reaches the surface through
// settle().
class SurfaceWindowTest : public PanelDesktopTest {
protected:
    // Returns a surface that is settled but neither placed nor shown. Each call puts a new value
    // in box, so a test that makes two surfaces can resize only the later one through it.
    std::shared_ptr<SurfaceWindow> make(v::Size size, bool fillsScreen = false) {
        box = std::make_shared<Box>(size);
        auto window = SurfaceWindow::make(desk, events, SizedBox(box), fillsScreen);
        settle();
        return window;
    }
    // The size that the content of the latest surface from make() follows. Set it and then call
    // settle() before reading the panel's frame.
    std::shared_ptr<Box> box;
};

// The person's display settings are in a surface's environment from its
// first frame and follow every change while it lives.
TEST_F(SurfaceWindowTest, TakesTheDisplaySettingsFromItsFirstFrameAndOnEachChange) {
    namespace desktop = platform::desktop;
    auto& display = DisplayEnvironment::shared();
    // DisplayEnvironment is one shared object that outlives the test, so its settings are kept
    // here and put back at the end. The follower count is taken before the surface exists, to
    // compare with after it is gone.
    const auto was = display.settings();
    const auto followers = display.followers();
    // Applied before the surface is made, so the first checks can pass only if it reads the
    // settings as it is built, not through a later change.
    display.apply({.appearance = desktop::Appearance::dark, .increaseContrast = true});
    auto window = make({200, 100});
    auto environment = [&] { return window->hosting().graph().environment(); };
    EXPECT_EQ(environment().colorScheme, v::ColorScheme::dark);
    EXPECT_TRUE(environment().increaseContrast);
    EXPECT_FALSE(environment().reduceMotion || environment().reduceTransparency);

    // The fields left out take their defaults, and apply() replaces the settings as a whole: dark
    // goes back to light and the increased contrast goes off, though neither is named here.
    display.apply({.reduceMotion = true, .reduceTransparency = true});
    EXPECT_EQ(environment().colorScheme, v::ColorScheme::light);
    EXPECT_TRUE(environment().reduceMotion && environment().reduceTransparency);
    EXPECT_FALSE(environment().increaseContrast);
    EXPECT_EQ(environment().displayScale, 2);
    // Dropping the last reference must end the surface's following. The count is read before the
    // old settings are applied, so that last change finds no follower left over from here.
    window.reset();
    EXPECT_EQ(display.followers(), followers);
    display.apply(was);
}

TEST_F(SurfaceWindowTest, GrowingViewKeepsTheAnchoredTopAndSide) {
    struct Case {
        SurfaceEdge edge;
        double left300, left500;  // the left edge before and after growing
    };
    // The anchors are a top of 900 and a side of 1200, with y measured upwards. Held by its right
    // edge the window starts at 1200 - 300 = 900 and grows to 1200 - 500 = 700; held by its left
    // edge it stays at 1200. In both cases the bottom goes from 900 - 300 = 600 to 900 - 500 =
    // 400, which keeps the top still.
    for (const auto& c : {Case{SurfaceEdge::right, 900, 700}, Case{SurfaceEdge::left, 1200, 1200}}) {
        auto window = make({300, 300});
        window->place({900, 1200, c.edge});
        window->show(false);
        // One second is well past the 0.42 s entrance, so the frame is read at rest and not 14
        // points low or somewhere on the way.
        advance(1);
        EXPECT_EQ(window->panel().frame(), Rect::make(c.left300, 600, 300, 300));
        box->set({500, 500});
        settle();
        EXPECT_EQ(window->panel().frame(), Rect::make(c.left500, 400, 500, 500));
        // The panel keeps its own frame besides the one the desktop holds. Growing has to change
        // both, so they are compared with each other as well as with the numbers.
        EXPECT_EQ(desktopFrame(window->panel().number()), window->panel().frame());
    }
}

TEST_F(SurfaceWindowTest, EntranceGlidesAt120StepsAndTakesTheKeyboardQuietly) {
    auto window = make({200, 100});
    window->place({900, 1000, SurfaceEdge::right});
    window->show(true);
    const auto number = window->panel().number();
    // It starts 14 pt below its place, transparent, and key without the app
    // becoming active.
    EXPECT_EQ(window->panel().frame(), Rect::make(800, 786, 200, 100));
    EXPECT_EQ(window->panel().alpha(), 0);
    EXPECT_EQ(desk->keyWindow(), number);
    // Having no frontmost app at all is accepted too; what must not happen is that this process
    // becomes the frontmost one because its panel took the keyboard.
    auto front = desk->frontmostApp();
    EXPECT_TRUE(!front || front->pid != ::getpid());
    EXPECT_TRUE(info(number)->onScreen);

    int steps = 0;
    double lastY = 786;
    // The limit of 100 steps makes a glide that never ends fail at the step count below instead of
    // hanging the run.
    while (window->glideRunning() && steps < 100) {
        advance(SurfaceWindow::stepInterval);
        ++steps;
        const double y = window->panel().frame().y;
        EXPECT_GE(y, lastY);
        // On the step that lands, the glide has stopped and the frame is exactly the placed one,
        // so the curve is compared only while the glide still runs.
        if (window->glideRunning()) {
            // The part of the entrance that has passed. Step 21 is at 0.175 s, so t is about
            // 0.417; step 50 is at about 0.417 s and still short of 0.42; step 51 is at 0.425 s
            // and lands.
            const double t = steps * SurfaceWindow::stepInterval / 0.42;
            EXPECT_NEAR(y, 786 + 14 * SurfaceWindow::ease(t), 1e-6) << "step " << steps;
        }
        lastY = y;
    }
    EXPECT_EQ(steps, 51);  // 0.42 s at 120 steps a second, then the landing
    EXPECT_EQ(window->panel().frame(), Rect::make(800, 800, 200, 100));
    EXPECT_FALSE(window->panel().gliding);
    // Opacity is checked a little after the landing, so the test does not demand that the fade-in
    // end on the same step as the glide.
    advance(0.1);
    EXPECT_EQ(window->panel().alpha(), 1);
    EXPECT_EQ(info(number)->alpha, 1);
}

// The desktop shows each change as it comes: what a window was when it was
// ordered in is what showed first.
class OrderFrontWatch final : public engine::testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    // The copy has to be taken before the call is passed on, since afterwards the window is
    // already in. The list asks for windows off the screen as well, because a window about to be
    // ordered in for the first time is not on it yet.
    bool orderFront(WindowNumber number) override {
        for (const auto& window : inner_->windowList({.onScreenOnly = false})) {
            if (window.number == number) orderedIn.push_back(window);
        }
        return ForwardingDesktop::orderFront(number);
    }
    std::vector<desktop::WindowInfo> orderedIn;
};

TEST_F(SurfaceWindowTest, AShowOrdersTheWindowInClearAtItsEntrancesStart) {
    // The surface is built by hand because make() always passes desk. Here the watch stands
    // between the surface and the desktop, so the surface's orders go through it.
    auto watch = std::make_shared<OrderFrontWatch>(desk);
    box = std::make_shared<Box>(v::Size{200, 100});
    auto window = SurfaceWindow::make(watch, events, SizedBox(box), false);
    settle();
    window->place({900, 1000, SurfaceEdge::right});
    // The first show (a new window is opaque), and one after a fade-out.
    window->show(false);
    advance(1);
    window->hide();
    advance(1);
    window->show(false);
    // Exactly two entries mean one ordering in for each show. It is an assertion because the loop
    // below would pass without checking anything on an empty list.
    ASSERT_EQ(watch->orderedIn.size(), 2u);
    for (const auto& shown : watch->orderedIn) {
        EXPECT_EQ(shown.alpha, 0);
        // The desktop measures y down from the top of the screen and the panel up from the bottom.
        // On a screen 1080 points high, a bottom of 786 and a height of 100 are a desktop y of
        // 1080 - 886 = 194, which is turned back here before comparing.
        EXPECT_EQ(fromDesktopFrame(shown.bounds, screenHeight), Rect::make(800, 786, 200, 100));
    }
}

// Records what the desktop is told of windows' materials, and whether it took it.
class MaterialsWatch final : public engine::testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    // The call is recorded before it is passed on, so a refused one is in the list too. Once
    // refused is true it stays true, and a single check at the end covers each call made before
    // it.
    bool setMaterials(WindowNumber number, const std::vector<desktop::MaterialRegion>& regions) override {
        told.emplace_back(number, regions);
        const bool taken = ForwardingDesktop::setMaterials(number, regions);
        refused = refused || !taken;
        return taken;
    }
    std::vector<std::pair<WindowNumber, std::vector<desktop::MaterialRegion>>> told;
    bool refused = false;
};

// A card inset in its window, with room around it for its shadow; glass
// (blurred behind) or plain.
struct InsetCard final : v::ComponentOf<InsetCard> {
    explicit InsetCard(std::shared_ptr<platform::foundation::ObservedValue<bool>> glass) : glass(std::move(glass)) {}
    std::shared_ptr<platform::foundation::ObservedValue<bool>> glass;
    // Reading the value inside body() is what lets the card change style when the test sets it.
    // The padding of 30 on each side makes the window 260 by 160 and puts the card at (30, 30),
    // the frame the desktop is expected to be told.
    v::View body() const override {
        return surface(v::EmptyView().frame({.width = 200, .height = 100}),
                       glass->get() ? SurfaceStyle::glass : SurfaceStyle::card, 20)
            .shadow(v::Color::black(0.2), 12, 0, 8)
            .padding(30);
    }
};

TEST_F(SurfaceWindowTest, TellsTheDesktopWhereItsCardsMaterialLies) {
    auto watch = std::make_shared<MaterialsWatch>(desk);
    auto glass = std::make_shared<platform::foundation::ObservedValue<bool>>(true);
    auto window = SurfaceWindow::make(watch, events, themed(InsetCard(glass)), false);
    settle();
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    const auto number = window->panel().number();
    using Told = std::pair<desktop::WindowNumber, std::vector<desktop::MaterialRegion>>;
    const desktop::MaterialRegion card{
        .material = desktop::Material::popover, .frame = {30, 30, 200, 100}, .cornerRadius = 20};
    // Told once, with the card's frame in the window and its corner radius,
    // however many frames the entrance drew.
    EXPECT_EQ(watch->told, (std::vector<Told>{{number, {card}}}));
    // A plain card has no material behind it, so the desktop must be told an empty list; saying
    // nothing would leave the glass region in force. The total of two shows that the change was
    // told once.
    glass->set(false);
    settle();
    EXPECT_EQ(watch->told.back(), (Told{number, {}}));
    EXPECT_EQ(watch->told.size(), 2u);
    EXPECT_FALSE(watch->refused);
}

// A swatch whose colour the test changes, under a line of text.
struct PreparedSwatch final : v::ComponentOf<PreparedSwatch> {
    explicit PreparedSwatch(std::shared_ptr<platform::foundation::ObservedValue<bool>> warm) : warm(std::move(warm)) {}
    std::shared_ptr<platform::foundation::ObservedValue<bool>> warm;
    // Both colours give the same layout, so changing the value alters pixels but not the size.
    // That lets two pictures be compared row by row.
    v::View body() const override {
        const auto swatch = warm->get() ? v::Color::rgb8(230, 120, 40) : v::Color::rgb8(40, 120, 230);
        return v::VStack({v::Text("Drawn ahead"),
                          v::Shape::roundedRectangle(6).fill(swatch).frame({.width = 120, .height = 30})})
            .padding(10)
            .background(v::Shape::rectangle().fill(v::Color::white()));
    }
};

TEST_F(SurfaceWindowTest, APreparedSurfaceShowsThePictureItsChangesMakeOfTheOneDrawnAhead) {
    auto warm = std::make_shared<platform::foundation::ObservedValue<bool>>(false);
    auto prepared = SurfaceWindow::make(desk, events, PreparedSwatch(warm), false);
    settle();
    const auto number = prepared->panel().number();
    // The count is taken after settling, so the one extra frame belongs to prepare(). No settle()
    // follows that call, which means the frame is drawn before prepare() returns.
    const auto framesBefore = prepared->hosting().framesRendered();
    prepared->prepare();
    EXPECT_EQ(prepared->hosting().framesRendered(), framesBefore + 1);
    EXPECT_EQ(prepared->hosting().size(), (v::Size{prepared->fittedSize().width, prepared->fittedSize().height}));
    EXPECT_FALSE(info(number)->onScreen) << "drawn out of sight";

    // Changed before the first show: the desktop shows what a surface never
    // drawn ahead shows.
    warm->set(true);
    settle();
    prepared->place({900, 1000, SurfaceEdge::right});
    prepared->show(false);
    // The reference surface is made when the value is already warm and is never prepared. Had the
    // first surface kept the picture it drew ahead, its swatch would still have the cold colour
    // and the rows would differ.
    auto fresh = SurfaceWindow::make(desk, events, PreparedSwatch(warm), false);
    settle();
    fresh->place({900, 600, SurfaceEdge::right});
    fresh->show(false);
    advance(1);
    auto picture = desk->captureWindow(number);
    auto expected = desk->captureWindow(fresh->panel().number());
    ASSERT_TRUE(picture && expected);
    ASSERT_EQ(picture->pixelWidth(), expected->pixelWidth());
    ASSERT_EQ(picture->pixelHeight(), expected->pixelHeight());
    // Rows are compared one at a time because the stride may be longer than the visible width.
    // Only the width times four bytes of each row count, so padding after the pixels cannot make
    // equal pictures differ.
    for (int y = 0; y < picture->pixelHeight(); ++y) {
        const auto row = [y](const platform::graphics::Image& image) {
            return image.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride());
        };
        ASSERT_EQ(std::memcmp(row(*picture), row(*expected), static_cast<std::size_t>(picture->pixelWidth()) * 4), 0)
            << "row " << y;
    }

    // Once shown, a surface is not drawn ahead again.
    prepared->hide();
    advance(1);
    // The content changes while the surface is hidden, so there is something new that could be
    // drawn ahead. The frames are counted after settle(), so drawing caused by the change itself
    // is not taken for prepare()'s.
    warm->set(false);
    settle();
    const auto frames = prepared->hosting().framesRendered();
    prepared->prepare();
    EXPECT_EQ(prepared->hosting().framesRendered(), frames);
}

TEST_F(SurfaceWindowTest, FadeOutOrdersOutOnlyWhenNotShownAgain) {
    auto window = make({200, 100});
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    const auto number = window->panel().number();

    window->hide();
    // The fade-out is still under way at 0.1 s, when the window must stay on screen partly clear,
    // and over by 0.3 s, when it must be ordered out.
    advance(0.1);
    EXPECT_GT(window->panel().alpha(), 0);
    EXPECT_LT(window->panel().alpha(), 1);
    EXPECT_TRUE(info(number)->onScreen);
    advance(0.2);
    EXPECT_FALSE(info(number)->onScreen);

    // Shown again while the fade-out runs: it stays in and fades back.
    window->show(false);
    advance(1);
    window->hide();
    advance(0.1);
    window->show(false);
    // This goes well beyond the moment when the interrupted fade-out would have ended. An ordering
    // out left over from that hide() would have taken the window off the screen by now.
    advance(1);
    EXPECT_TRUE(info(number)->onScreen);
    EXPECT_EQ(window->panel().alpha(), 1);
    EXPECT_TRUE(window->visible());
}

TEST_F(SurfaceWindowTest, ShowingAVisibleSurfaceOnlyAddsTheKeyboard) {
    auto window = make({200, 100});
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    EXPECT_NE(desk->keyWindow(), window->panel().number());
    // A new entrance or a new move would change the generation, so an equal value afterwards shows
    // that show(true) gave the keyboard without starting either.
    const auto generation = window->generation();
    window->show(true);
    EXPECT_EQ(desk->keyWindow(), window->panel().number());
    EXPECT_EQ(window->generation(), generation);  // no new entrance
    EXPECT_FALSE(window->glideRunning());
    // Passing false means the show does not ask for the keyboard; it does not take it from a
    // surface that already has it.
    window->show(false);
    EXPECT_EQ(desk->keyWindow(), window->panel().number());
}

TEST_F(SurfaceWindowTest, PlacementChangesJumpOrGlideAndRepeatsDoNothing) {
    auto window = make({200, 100});
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    window->place({800, 1000, SurfaceEdge::right});
    EXPECT_EQ(window->panel().frame().y, 700);  // jumps at once

    // From here a new placement glides instead of jumping. A top of 700 less the height of 100
    // gives a resting y of 600, so y runs from 700 down to 600. The two advances add up to 0.61 s,
    // just past the 0.6 s of the move.
    window->animatesMoves = true;
    window->place({700, 1000, SurfaceEdge::right});
    EXPECT_TRUE(window->glideRunning());
    advance(0.3);
    EXPECT_GT(window->panel().frame().y, 600);
    EXPECT_LT(window->panel().frame().y, 700);
    advance(0.31);
    EXPECT_FALSE(window->glideRunning());
    EXPECT_EQ(window->panel().frame().y, 600);  // 0.6 s whatever the duration

    // Placing the surface where it already is must not start another glide, even with animated
    // moves on; the unchanged generation shows that nothing was begun.
    const auto generation = window->generation();
    window->place({700, 1000, SurfaceEdge::right});
    EXPECT_EQ(window->generation(), generation);
    EXPECT_FALSE(window->glideRunning());

    // Hidden: the anchors wait for the next show, which lands exactly there.
    window->hide();
    advance(1);
    window->place({500, 400, SurfaceEdge::left});
    // The hidden panel keeps its old y of 600. The next show uses the waiting anchors: the left
    // edge is at 400 and the bottom at 500 - 100 = 400.
    EXPECT_EQ(window->panel().frame().y, 600);
    window->show(false);
    advance(1);
    EXPECT_EQ(window->panel().frame(), Rect::make(400, 400, 200, 100));
}

TEST_F(SurfaceWindowTest, RefusedFramesAndPlacementsAreLoggedAndIgnored) {
    auto window = make({200, 100});
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    const Rect kept = window->panel().frame();
    auto& panel = window->panel();
    // With the anchors cleared, the frames set below are not tied to an earlier placement. The
    // last loop also needs anchorTop empty, so that it can tell whether a refused placement stored
    // anything.
    panel.anchorTop.reset();
    panel.anchorX.reset();

    // One case each for too wide, too far away, negative in size and not a number. After each the
    // old frame must stand both in the panel and on the desktop, so a refusal changes neither.
    for (const Rect& bad : {Rect::make(0, 0, 20000, 10), Rect::make(2'000'000, 0, 10, 10), Rect::make(0, 0, -1, 10),
                            Rect::make(double(NAN), 0, 10, 10)}) {
        panel.setFrame(bad);
        EXPECT_EQ(panel.frame(), kept);
        EXPECT_EQ(desktopFrame(panel.number()), kept);
    }
    EXPECT_TRUE(lineLogged("skipped an invalid panel frame (0, 0, 20000, 10) (setFrame (0, 0, 20000, 10); frame"));
    panel.setFrame(Rect::make(0, 0, 16384, 10));  // taken (the hosted view then sizes it back)
    EXPECT_FALSE(lineLogged("skipped an invalid panel frame (0, 0, 16384"));
    EXPECT_EQ(panel.frame().origin(), (Point{0, 0}));

    for (double wild : {double(INFINITY), double(NAN), 1'000'000.0}) {
        window->place({wild, 10, SurfaceEdge::left});
        EXPECT_FALSE(panel.anchorTop.has_value());
    }
    EXPECT_TRUE(lineLogged("ignored an invalid placement (top inf"));
}

TEST_F(SurfaceWindowTest, FittedSizeIsClampedAndFiniteAndFullScreenUsesTheScreen) {
    auto window = make({20000, 300});
    settle();
    // The content asks for 20000, but a fitted side stops at 16000. That is below the width of
    // 16384 that a panel frame still accepts, so a surface fitted to its content is not refused
    // for its size.
    EXPECT_EQ(window->fittedSize(), (Size{16000, 300}));
    // Sizes that are not finite become 0 instead of being clamped, an infinite width included.
    box->set({double(INFINITY), double(NAN)});
    settle();
    EXPECT_EQ(window->fittedSize(), (Size{0, 0}));

    auto screen = make({10, 10}, true);
    // A surface that fills the screen takes its size from here and not from its 10 by 10 content.
    // The value is read when the size is asked for, so no settle() is needed.
    screen->screenSize = {1920, 1080};
    EXPECT_EQ(screen->fittedSize(), (Size{1920, 1080}));
}

// A hidden surface gives its pixels back and, shown again, is drawn whole:
// the same picture at the same size.
TEST_F(SurfaceWindowTest, HiddenSurfaceGivesBackItsPixelsAndDrawsThemAgainWhenShown) {
    auto window = make({10, 10}, true);
    window->screenSize = {400, 300};
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    // Copies the bytes out, because the image itself is emptied later in the test and a reference
    // to it could not serve as the picture to compare with.
    const auto pixels = [&] {
        const auto& image = window->hosting().image();
        return std::vector<std::uint8_t>(image.data(), image.data() + std::ptrdiff_t(image.stride()) * image.pixelHeight());
    };
    const auto shown = pixels();
    ASSERT_FALSE(shown.empty());

    window->releasePixels();
    EXPECT_FALSE(window->hosting().image().isEmpty()) << "a surface on screen keeps its pixels";
    // Releasing counts only once the surface is off the screen, so the clock has to pass the end
    // of the fade-out before the second call.
    window->hide();
    advance(1);
    window->releasePixels();
    EXPECT_TRUE(window->hosting().image().isEmpty());

    window->show(false);
    advance(1);
    EXPECT_EQ(window->panel().frame().size(), (Size{400, 300}));
    EXPECT_EQ(pixels(), shown);
    EXPECT_TRUE(info(window->panel().number())->onScreen);
}

TEST_F(SurfaceWindowTest, FirstClickMakesAKeyboardPanelKey) {
    for (bool takes : {true, false}) {
        auto window = make({200, 100});
        window->panel().setTakesKeyboard(takes);
        window->place({900, 1000, SurfaceEdge::right});
        window->show(false);
        advance(1);
        // The panel's top-left is at (800, 1080 - 900) on the desktop.
        ASSERT_TRUE(desk->input({.kind = desktop::SyntheticInput::Kind::click, .at = {850, 200}}).has_value());
        settle();
        EXPECT_EQ(desk->keyWindow() == window->panel().number(), takes);
    }
}

TEST_F(SurfaceWindowTest, DesktopScrollGestureAndMomentumStayWithTheirView) {
    // Two 100-point catchers side by side, each keeping what reached it.
    std::vector<std::pair<char, v::ScrollEvent>> seen;
    // Each catcher notes its own letter with the event. With no space between them, the left one
    // covers x from 0 to 100 and the right one from 100 to 200, so the points at 50 and 150 are
    // their middles.
    auto catcher = [&seen](char name) {
        return v::View(v::Shape::rectangle().fill())
            .frame({.width = 100, .height = 100})
            .onScrollWheel([&seen, name](const v::ScrollEvent& e) { seen.emplace_back(name, e); });
    };
    auto window = SurfaceWindow::make(
        desk, events, v::HStack(v::VerticalAlignment::center, 0.0, {catcher('L'), catcher('R')}), false);
    settle();
    window->place({900, 100, SurfaceEdge::left});
    window->show(false);
    advance(1);
    const auto bounds = info(window->panel().number())->bounds;
    const desktop::Point left{bounds.x + 50, bounds.y + 50}, right{bounds.x + 150, bounds.y + 50};

    using P = desktop::ScrollPhase;
    auto scroll = [&](desktop::Point at, double dy, bool precise, P phase, P momentum) {
        ASSERT_TRUE(desk->input({.kind = desktop::SyntheticInput::Kind::scroll,
                                 .at = at,
                                 .deltaY = dy,
                                 .precise = precise,
                                 .phase = phase,
                                 .momentumPhase = momentum})
                        .has_value());
        settle();
    };
    // The fingers begin over the left view; the pointer drifts right while
    // the gesture and then its momentum run on.
    scroll(left, -4, true, P::began, P::none);
    // Although the pointer is now over the right view, the event belongs to the gesture begun on
    // the left. The same holds for the momentum, which starts after the fingers have ended.
    scroll(right, -8, true, P::changed, P::none);
    scroll(right, 0, true, P::ended, P::none);
    scroll(right, -6, true, P::none, P::began);
    scroll(right, -3, true, P::none, P::changed);
    scroll(right, 0, true, P::none, P::ended);
    const std::vector<std::pair<v::ScrollPhase, v::ScrollPhase>> phases = {
        {v::ScrollPhase::began, v::ScrollPhase::none},   {v::ScrollPhase::changed, v::ScrollPhase::none},
        {v::ScrollPhase::ended, v::ScrollPhase::none},   {v::ScrollPhase::none, v::ScrollPhase::began},
        {v::ScrollPhase::none, v::ScrollPhase::changed}, {v::ScrollPhase::none, v::ScrollPhase::ended}};
    ASSERT_EQ(seen.size(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
        EXPECT_EQ(seen[i].first, 'L') << i;
        EXPECT_EQ(seen[i].second.phase, phases[i].first) << i;
        EXPECT_EQ(seen[i].second.momentumPhase, phases[i].second) << i;
        EXPECT_TRUE(seen[i].second.precise);
    }
    EXPECT_EQ(seen[1].second.delta, (v::Point{0, -8}));
    // An x of 150 lies outside the left view, which is 100 wide. Had the right view been the
    // target, the same point would have read 50.
    EXPECT_EQ(seen[1].second.location, (v::Point{150, 50})) << "in the left view's coordinates";

    // Once the momentum ended, the next gesture and a notched wheel go to the
    // view under the pointer.
    seen.clear();
    scroll(right, -2, true, P::began, P::none);
    scroll(right, 0, true, P::cancelled, P::none);
    // A cancelled gesture lets go of its view as an ended one does. If the right view still held
    // it, this wheel step over the left view would have been noted as R.
    scroll(left, 1, false, P::none, P::none);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 'R');
    EXPECT_EQ(seen[1].first, 'R');
    EXPECT_EQ(seen[2].first, 'L');
    EXPECT_FALSE(seen[2].second.precise);
}

TEST_F(SurfaceWindowTest, DesktopClicksSelectTextInAField) {
    // The binding refers to this local, so it is declared before the window: locals are destroyed
    // in reverse order and the window goes first.
    platform::foundation::ObservedValue<std::string> text("hello world");
    v::Binding<std::string> binding([&] { return text.get(); }, [&](std::string s) { text.set(std::move(s)); });
    auto window = SurfaceWindow::make(
        desk, events, v::View(v::TextField(binding)).frame({.width = 200}).accessibilityIdentifier("field"), false);
    window->panel().setTakesKeyboard(true);
    settle();
    window->place({900, 100, SurfaceEdge::left});
    window->show(false);
    advance(1);
    const auto bounds = info(window->panel().number())->bounds;
    const auto field = v::accessibilityTree(window->hosting().graph().root()).find("field")->frame;
    // The field's frame is relative to the window's content, so the window's desktop bounds are
    // added to get a point for input. The x given is measured from the field's left edge.
    auto at = [&](double x) { return desktop::Point{bounds.x + field.x + x, bounds.y + field.midY()}; };
    auto click = [&](double x, int count, std::uint64_t modifiers) {
        ASSERT_TRUE(
            desk->input(
                    {.kind = desktop::SyntheticInput::Kind::click, .at = at(x), .count = count, .modifiers = modifiers})
                .has_value());
        settle();
    };
    auto type = [&](const std::string& typed) {
        ASSERT_TRUE(desk->input({.kind = desktop::SyntheticInput::Kind::type, .text = typed}).has_value());
        settle();
    };
    // Inside the first letter, a double click takes the first word.
    click(2, 2, 0);
    type("X");
    EXPECT_EQ(text.peek(), "X world");
    // A click at the start, then a shift-click past the end, selects it all.
    click(0, 1, 0);
    // At 190 of the field's 200 points the click is beyond the end of the short text. The
    // selection runs from the click at the start to the end, so typing Y replaces all of "X
    // world".
    click(190, 1, desktop::modifierFlag::shift);
    type("Y");
    EXPECT_EQ(text.peek(), "Y");
}

TEST_F(SurfaceWindowTest, KeysReachAFieldButEditShortcutsStayWithTheKeyMonitor) {
    platform::foundation::ObservedValue<std::string> text("");
    v::Binding<std::string> binding([&] { return text.get(); }, [&](std::string s) { text.set(std::move(s)); });
    auto window = SurfaceWindow::make(
        desk, events, v::View(v::TextField(binding)).frame({.width = 200}).accessibilityIdentifier("field"), false);
    window->panel().setTakesKeyboard(true);
    settle();
    window->place({900, 100, SurfaceEdge::left});
    window->show(false);
    advance(1);
    const auto bounds = info(window->panel().number())->bounds;
    const auto field = v::accessibilityTree(window->hosting().graph().root()).find("field")->frame;
    ASSERT_TRUE(desk->input({.kind = desktop::SyntheticInput::Kind::click,
                             .at = {bounds.x + field.midX(), bounds.y + field.midY()}})
                    .has_value());
    settle();
    // If the field ran Command-V itself, its text would become "aApasted", so the clipboard has to
    // hold something for the paste cases to prove anything.
    desk->setClipboardText("pasted");
    namespace flag = desktop::modifierFlag;
    // The cases run in order on one field, so each expected text is the result of all keys so far.
    // The last takes the A off "aA"; moving or adding a case changes what the later ones must
    // expect.
    struct Case {
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, "a"},                              // typed
        {0, flag::shift, "aA"},                   // what Shift made of it
        {9, flag::command, "aA"},                 // Command-V: the key monitor's to run
        {9, flag::command | flag::option, "aA"},  // still an edit shortcut, never the view's
        {0, flag::control, "aA"},                 // a chord types nothing
        {51, 0, "a"},                             // Delete
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            desk->input({.kind = desktop::SyntheticInput::Kind::key, .keyCode = c.keyCode, .modifiers = c.modifiers})
                .has_value());
        settle();
        EXPECT_EQ(text.peek(), c.expected) << "key " << c.keyCode << " with " << c.modifiers;
    }
}

TEST(SurfaceEase, FollowsTheGlideCurve) {
    EXPECT_NEAR(SurfaceWindow::ease(0), 0, 1e-6);
    EXPECT_NEAR(SurfaceWindow::ease(1), 1, 1e-9);
    // The glide is fast at first and slow at the end. A quarter of the way through its time it has
    // covered about 73% of the way, some 10 of the entrance's 14 points; at half time about 13.
    EXPECT_NEAR(SurfaceWindow::ease(0.25), 0.73, 0.01);
    EXPECT_NEAR(SurfaceWindow::ease(0.5), 0.94, 0.01);
}

// A labelled element of a fractional height, both following one value.
struct PublishedLabel final : v::ComponentOf<PublishedLabel> {
    explicit PublishedLabel(std::shared_ptr<platform::foundation::ObservedValue<std::string>> text)
        : text(std::move(text)) {}
    std::shared_ptr<platform::foundation::ObservedValue<std::string>> text;
    // The value is read once, so the label and the height come from the same text. One letter
    // gives 50.2 points and three give 70.2, which is 140.4 pixels at a scale of 2 and so not a
    // whole number.
    v::View body() const override {
        const auto shown = text->get();
        return v::Text(shown)
            .frame({.width = 200, .height = 40.2 + 10.0 * static_cast<double>(shown.size())})
            .accessibilityIdentifier("published-label")
            .accessibilityAddTraits(v::traitButton)
            .accessibilityAction([] {});
    }
};

TEST_F(SurfaceWindowTest, AShownSurfacePublishesItsElementsAsItGrowsAndWithdrawsThemWhenHidden) {
    desk->setPermission(::getpid(), desktop::Permission::accessibility, desktop::PermissionState::granted);
    auto text = std::make_shared<platform::foundation::ObservedValue<std::string>>("A");
    auto window = SurfaceWindow::make(desk, events, PublishedLabel(text), false);
    settle();
    // Returns this window's tree as text, or an empty string when the desktop has no entry for the
    // window. dump() writes no spaces, which is why the searches below can look for a label and
    // its value as one exact piece.
    auto published = [&]() -> std::string {
        auto tree = nlohmann::json::parse(*desk->readAccessibility(::getpid()));
        for (const auto& entry : tree["windows"]) {
            if (entry["window"] == window->panel().number()) return entry["tree"].dump();
        }
        return {};
    };
    EXPECT_EQ(published(), "") << "nothing is published before the surface shows";
    window->place({900, 1000, SurfaceEdge::right});
    window->show(false);
    advance(1);
    EXPECT_NE(published().find("\"label\":\"A\""), std::string::npos) << published();
    // Growing to another fractional height (half a pixel rounds up in the
    // picture) still reaches the desktop.
    text->set("BCD");
    settle();
    advance(0.1);
    // The panel keeps the fractional height as it is, while the picture has whole pixels. The new
    // label must be published even though the two sizes differ slightly.
    EXPECT_DOUBLE_EQ(window->panel().frame().height, 70.2);
    EXPECT_NE(published().find("\"label\":\"BCD\""), std::string::npos) << published();
    window->hide();
    advance(1);
    EXPECT_EQ(published(), "");
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
