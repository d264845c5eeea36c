// The surface controller on the simulated desktop with the app flow: which
// surfaces show where, one layout pass per burst of changes, the monitors
// for clicks in other apps and for keys, and tearing down.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include "InterfaceFixture.h"
#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowUI/Panels/SurfaceController.h"

namespace tarnhollow::ui::uitest {
namespace {

using Phase = core::AppFlow::Phase;

// Joins a flow, a status item and a surface controller on one desktop. The tests drive the flow or
// send input to the desktop, let the pending work settle, and then read the panels.
class SurfaceControllerTest : public InterfaceTest {
protected:
    // The order matters: the controller takes the status item, and both take the flow. No views
    // are passed, so these tests see the panels' places and not their contents.
    SurfaceControllerTest() {
        f.make();
        status = std::make_shared<StatusItemController>(f.flow, desk, events);
        surfaces = SurfaceController::make(f.flow, status, desk, events);
    }
    // A test may have torn the controller down already, so tearDown has to bear a second call.
    ~SurfaceControllerTest() override {
        if (surfaces) surfaces->tearDown();
    }
    // Goes through allSurfaceIDs in order, so the result can be compared with a plain list.
    std::vector<SurfaceID> shown() {
        std::vector<SurfaceID> ids;
        for (auto id : allSurfaceIDs) {
            if (surfaces->window(id).visible()) ids.push_back(id);
        }
        return ids;
    }
    void openSheet() {
        f.openSheet();
        settle();
        // Moves the clock a second past the opening, so that frames read by a test are those at
        // rest.
        f.clock.advance(1);
    }
    std::shared_ptr<StatusItemController> status;
    std::shared_ptr<SurfaceController> surfaces;
};

TEST_F(SurfaceControllerTest, IdleShowsNothingAndDrawsTheIconOnce) {
    settle();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(status->drawings(), 1u);
    // A hidden surface still has its panel and window number, so the desktop is asked as well
    // whether that window is on screen.
    for (auto id : allSurfaceIDs) EXPECT_FALSE(info(surfaces->window(id).panel().number())->onScreen);
}

TEST_F(SurfaceControllerTest, TheSheetHangsUnderTheIconWithTheKeyboard) {
    openSheet();
    EXPECT_EQ(shown(), std::vector<SurfaceID>{SurfaceID::sheet});
    auto& sheet = surfaces->window(SurfaceID::sheet);
    const Rect icon = *status->anchor();
    const Rect frame = sheet.panel().frame();
    // These frames count up from the bottom, so hanging under the icon means a top edge 8 points
    // below the icon's lower edge. The right edge aims at 128 points right of the icon's middle
    // but stops 12 points short of the screen's edge; the icon itself stands at that limit, so
    // here the limit decides.
    EXPECT_EQ(frame.maxY(), icon.minY() - 8);
    EXPECT_EQ(frame.maxX(), std::min(icon.midX() + 128, 1920.0 - 12));
    EXPECT_EQ(desk->keyWindow(), sheet.panel().number());
    auto front = desk->frontmostApp();
    EXPECT_TRUE(!front || front->pid != ::getpid());  // the app did not activate
    EXPECT_TRUE(status->highlighted());
    // Twelve points are held back in all: the 8-point gap under the icon and 4 more at the bottom
    // of the screen.
    EXPECT_EQ(surfaces->geometry().availableHeight(), icon.minY() - 12);

    flow().closeSheet();
    settle();
    // Closing takes effect on screen over time too, so the clock moves on before both the
    // controller and the desktop are asked whether the panel is gone.
    f.clock.advance(1);
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(info(sheet.panel().number())->onScreen);
}

TEST_F(SurfaceControllerTest, ABurstOfChangesCostsOnePassOnTheNextTurn) {
    settle();
    // Counted after settling, so the passes of the start are not mistaken for those of the burst.
    const auto before = surfaces->passes();
    flow().openSheet(core::SheetSource::menuBar);
    flow().setSheetTab(core::StartSheetModel::Tab::now);
    flow().sheet().setPanelOpen(true);
    EXPECT_EQ(surfaces->passes(), before);  // never inside the change
    // The three changes share one pending pass, and draining the main loop runs it. A pass for
    // each change would add 3 here, and a pass within a change would already have failed the check
    // above.
    platform::dispatch::RunLoop::main().drain();
    EXPECT_EQ(surfaces->passes(), before + 1);
}

TEST_F(SurfaceControllerTest, AClickInAnotherAppReachesTheFlow) {
    // The window covers x 100 to 700 and y 300 to 700, counted from the top left, so the click at
    // (300, 500) lands inside it and far from the sheet at the right edge. The app is launched
    // before the sheet opens, which leaves the click as the only thing that can close it.
    desktop::InstalledApp notes{.bundleID = "com.example.notes",
                                .name = "Notes",
                                .bundlePath = "/Applications/Notes.app",
                                .windows = {desktop::NewWindow{{100, 300, 600, 400}}}};
    desk->install(notes);
    ASSERT_TRUE(desk->launch("com.example.notes", {}).has_value());
    openSheet();
    ASSERT_EQ(flow().phase(), Phase::sheet);
    ASSERT_TRUE(desk->input({.kind = Click::Kind::click, .at = {300, 500}}).has_value());
    settle();
    EXPECT_EQ(flow().phase(), Phase::idle);
}

TEST_F(SurfaceControllerTest, EscapeInTheSheetGoesToTheFlow) {
    openSheet();
    // Key code 53 is Escape. It is sent to the desktop and not to the flow, so the test covers the
    // whole way from the key window to the flow.
    ASSERT_TRUE(desk->input({.kind = Click::Kind::key, .keyCode = 53}).has_value());
    settle();
    EXPECT_EQ(flow().phase(), Phase::idle);
}

TEST_F(SurfaceControllerTest, AfterTearDownChangesMoveNoSurface) {
    settle();
    surfaces->tearDown();
    // Both counts are taken after tearing down, so work done by tearDown itself is not held
    // against it. The flow still opens its sheet below, but no pass follows, and the item is not
    // drawn even though its highlight would change: it does not redraw by itself.
    const auto passes = surfaces->passes();
    const auto drawings = status->drawings();
    flow().openSheet(core::SheetSource::menuBar);
    settle();
    f.clock.advance(1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(surfaces->passes(), passes);
    EXPECT_EQ(status->drawings(), drawings);
    EXPECT_EQ(events->monitorCount(), 1u);  // the status item's own menu watch
}

}  // namespace
}  // namespace tarnhollow::ui::uitest

namespace tarnhollow::ui::uitest {
namespace {

namespace v = platform::views;

// A sheet that is one focused text field.
class SurfaceKeysOnDesktopTest : public InterfaceTest {
protected:
    // The field's focus is bound to a constant true, so it takes keys as soon as the sheet is up,
    // without a click. The view and its bindings hold the shared text and not the fixture, so they
    // stay valid however long the controller keeps them.
    SurfaceKeysOnDesktopTest() {
        f.make();
        status = std::make_shared<StatusItemController>(f.flow, desk, events);
        SurfaceViews views;
        views[SurfaceID::sheet] = [text = text] {
            return v::TextField(v::Binding<std::string>([text] { return text->get(); },
                                                        [text](std::string value) { text->set(std::move(value)); }),
                                {.focused = v::Binding<bool>::constant(true)})
                .frame({.width = 300, .height = 40});
        };
        surfaces = SurfaceController::make(f.flow, status, desk, events, views);
        f.openSheet();
        settle();
        f.clock.advance(1);
    }
    ~SurfaceKeysOnDesktopTest() override { surfaces->tearDown(); }
    // A failed assertion here leaves only this helper; the test that called it goes on.
    void press(std::uint16_t keyCode, std::uint64_t modifiers) {
        ASSERT_TRUE(desk->input({.kind = Click::Kind::key, .keyCode = keyCode, .modifiers = modifiers}).has_value());
        settle();
    }
    // Created with the member and not in the constructor's body, because the view made there
    // captures it.
    std::shared_ptr<platform::foundation::ObservedValue<std::string>> text =
        std::make_shared<platform::foundation::ObservedValue<std::string>>();
    std::shared_ptr<StatusItemController> status;
    std::shared_ptr<SurfaceController> surfaces;
};

TEST_F(SurfaceKeysOnDesktopTest, PasteWorksWithCapsLockButNotWithOption) {
    namespace flag = desktop::modifierFlag;
    // Keys go to the key window, so without this the first press could leave the field empty for
    // the wrong reason.
    ASSERT_EQ(desk->keyWindow(), surfaces->window(SurfaceID::sheet).panel().number());
    desk->setClipboardText("notes");
    press(9, flag::command | flag::option);  // Command-Option-V: no paste
    EXPECT_EQ(text->peek(), "");
    // Caps Lock is ignored when the chord is matched, while Option makes it another chord. The
    // exact text also shows that only one of the two presses pasted; two would give "notesnotes".
    press(9, flag::command | flag::capsLock);
    EXPECT_EQ(text->peek(), "notes");
}


// A sheet that is one selectable text: once clicked, Command-A and Command-C
// reach it through the app's key monitor as they reach a field, and the
// text lands on the desktop's clipboard.
class SurfaceSelectableTextTest : public InterfaceTest {
protected:
    SurfaceSelectableTextTest() {
        f.make();
        status = std::make_shared<StatusItemController>(f.flow, desk, events);
        SurfaceViews views;
        // The view needs no capture, since note is a static constant that outlives the fixture and
        // its controller.
        views[SurfaceID::sheet] = [] {
            return v::Text(std::string(note))
                .textSelection()
                .accessibilityIdentifier("note")
                .frame({.width = 300, .height = 40});
        };
        surfaces = SurfaceController::make(f.flow, status, desk, events, views);
        f.openSheet();
        settle();
        f.clock.advance(1);
    }
    ~SurfaceSelectableTextTest() override { surfaces->tearDown(); }
    // Looks up the key code that types the character and sends it with Command alone. The
    // character must be one that the keyboard has, as the lookup's result is used directly.
    void chord(char key) {
        ASSERT_TRUE(desk->input({.kind = Click::Kind::key,
                                 .keyCode = desktop::keyForCharacter(key)->first,
                                 .modifiers = desktop::modifierFlag::command})
                        .has_value());
        settle();
    }
    static constexpr std::string_view note = "Write to us with ID 6F1C2A7E.";
    std::shared_ptr<StatusItemController> status;
    std::shared_ptr<SurfaceController> surfaces;
};

TEST_F(SurfaceSelectableTextTest, TheClickedTextIsSelectedAndCopiedByTheEditKeys) {
    auto& sheet = surfaces->window(SurfaceID::sheet);
    ASSERT_EQ(desk->keyWindow(), sheet.panel().number());
    // A known text on the clipboard makes a copy visible: if it is still there after the chords,
    // nothing was copied.
    desk->setClipboardText("before");
    chord('a');  // not clicked yet: the text has no focus
    chord('c');
    EXPECT_EQ(desk->clipboardText(), "before");

    const auto* text = sheet.hosting().graph().findByIdentifier("note");
    ASSERT_NE(text, nullptr);
    // The panel's frame counts up from the bottom of the screen and the desktop's input counts
    // down from the top, so the frame is turned over first. The text's frame counts from the
    // window's top left, so its middle can then simply be added.
    const auto window = toDesktopFrame(sheet.panel().frame(), screenHeight);
    ASSERT_TRUE(desk->input({.kind = Click::Kind::click,
                             .at = {window.x + text->frame.midX(), window.y + text->frame.midY()}})
                    .has_value());
    settle();
    // The same two chords as before the click; only the focus gained by clicking makes them select
    // and copy.
    chord('a');
    chord('c');
    EXPECT_EQ(desk->clipboardText(), std::string(note));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest

namespace tarnhollow::ui::uitest {
namespace {

TEST_F(SurfaceControllerTest, TheEndCardOpensUnderThePointerAndStaysForItsSummons) {
    // The second display stands to the right of the first, from x 1920 to 3360. Its middle is 1920
    // + 720 = 2640 and that of the first is 960, so the card's centre alone tells which display it
    // is on.
    ASSERT_TRUE(desk->addDisplay(desktop::Rect{1920, 0, 1440, 900}).has_value());
    f.runSession(25, core::ExitMode::typing);
    auto move = [&](double x, double y) {
        ASSERT_TRUE(desk->input({.kind = Click::Kind::move, .at = {x, y}}).has_value());
        settle();
    };
    auto cardCentreX = [&] { return surfaces->window(SurfaceID::confirm).panel().frame().midX(); };
    // Counts the log lines that report the card being placed. There must be one for each summons,
    // not one for each layout pass.
    auto cardLines = [&] {
        return std::ranges::count_if(
            f.logLines, [](const std::string& line) { return line.rfind("end card on screen at ", 0) == 0; });
    };

    move(2500, 400);  // on the second display
    flow().menuEnd();
    settle();
    f.clock.advance(1);
    ASSERT_TRUE(surfaces->window(SurfaceID::confirm).visible());
    EXPECT_EQ(cardCentreX(), 1920 + 720);
    EXPECT_EQ(desk->keyWindow(), surfaces->window(SurfaceID::confirm).panel().number());

    move(500, 400);  // back on the first: the card stays while this summons lasts
    // Typing changes the flow and so brings another layout pass. Without it the card would stay
    // put simply because nothing was laid out, and the moved pointer would prove nothing.
    flow().typed("a");
    settle();
    f.clock.advance(1);
    EXPECT_EQ(cardCentreX(), 1920 + 720);
    EXPECT_EQ(cardLines(), 1);

    // Closing the card ends this summons. The next one chooses again, and the pointer is still at
    // x 500, so the card now opens on the first display.
    flow().keepFocusing();
    settle();
    f.clock.advance(1);
    EXPECT_FALSE(surfaces->window(SurfaceID::confirm).visible());
    flow().menuEnd();
    settle();
    f.clock.advance(1);
    EXPECT_EQ(cardCentreX(), 960);
    EXPECT_EQ(cardLines(), 2);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest

namespace tarnhollow::ui::uitest {
namespace {

namespace gv = platform::views;

// Held by a shared pointer, because the spy is moved into the view tree while the test still has
// to read what it saw.
struct SeenGeometries {
    std::shared_ptr<SheetGeometry> sheet;
    std::shared_ptr<TourGeometry> tour;
};

// Records the geometries its surface's environment hands it.
struct GeometrySpy final : gv::ComponentOf<GeometrySpy> {
    explicit GeometrySpy(std::shared_ptr<SeenGeometries> seen) : seen(std::move(seen)) {}
    std::shared_ptr<SeenGeometries> seen;
    gv::View body() const override {
        seen->sheet = environment().get<SheetGeometryKey>();
        seen->tour = environment().get<TourGeometryKey>();
        return gv::EmptyView().frame({.width = 100, .height = 40});
    }
};

TEST_F(SurfaceControllerTest, TheTourRingsTheIconAtTheWidthItIsDrawnAt) {
    // The demo's countdown widens the icon; on the next step it narrows
    // again, and the hole follows whichever pass saw the change first.
    flow().startTour();
    flow().tourNext();
    ASSERT_EQ(flow().tour(), core::TourStep::demo);
    settle();
    // The width is kept from the demo step so that the check below can require a narrower icon. If
    // both widths were equal, a hole left over from the earlier step would pass unnoticed.
    const double wide = status->anchor()->width;
    flow().tourNext();
    ASSERT_EQ(flow().tour(), core::TourStep::menuBar);
    settle();
    const Rect icon = *status->anchor();
    ASSERT_LT(icon.width, wide);
    // The item has to be drawn at its new width before the hole is measured. The screen starts at
    // x 0, so the hole's x in the scrim equals the icon's x on the screen.
    const auto hole = surfaces->tourGeometry().hole();
    ASSERT_TRUE(hole.has_value());
    EXPECT_EQ(hole->width, icon.width);
    EXPECT_EQ(hole->x, icon.minX());
    EXPECT_TRUE(surfaces->tourGeometry().capsule());
}

TEST_F(SurfaceControllerTest, ASurfacesViewReachesTheControllersGeometries) {
    auto seen = std::make_shared<SeenGeometries>();
    SurfaceViews views;
    views[SurfaceID::sheet] = [seen] { return gv::View(GeometrySpy(seen)); };
    // The first controller is torn down before it is replaced, otherwise two of them would act on
    // the same flow and status item.
    surfaces->tearDown();
    surfaces = SurfaceController::make(f.flow, status, desk, events, views);
    openSheet();
    ASSERT_TRUE(seen->sheet && seen->tour);
    // Compares addresses and not values: the view must get the controller's own objects, so that
    // what later passes write into them reaches it.
    EXPECT_EQ(seen->sheet.get(), &surfaces->geometry());
    EXPECT_EQ(seen->tour.get(), &surfaces->tourGeometry());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
