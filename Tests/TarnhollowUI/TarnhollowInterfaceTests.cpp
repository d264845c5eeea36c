// The interface root: built over the flow it puts the item in the menu bar,
// applies the chosen app icon at once and on change, and after tearing down
// nothing follows the flow any more.
#include <gtest/gtest.h>

#include "InterfaceFixture.h"
#include "TarnhollowEngine/Fakes/ForwardingDesktop.h"
#include "TarnhollowUI/Panels/TarnhollowInterface.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::AppIconStyle;

TEST_F(InterfaceTest, BuildsAppliesTheIconAndTearsDown) {
    f.store->stored.appIcon = AppIconStyle::teal;
    f.make();
    std::vector<AppIconStyle> applied;
    auto applier = std::make_shared<AppIconApplier>(
        [&applied](AppIconStyle style) {
            applied.push_back(style);
            return std::nullopt;
        },
        [](const auto&) {});
    TarnhollowInterface interface(f.flow, desk, {.iconApplier = applier});
    EXPECT_EQ(applied, std::vector<AppIconStyle>{AppIconStyle::teal});  // before the constructor returned
    EXPECT_TRUE(interface.statusItemVisible());
    ASSERT_TRUE(interface.statusItemFrame().has_value());
    EXPECT_EQ(interface.statusItemFrame()->maxY(), screenHeight);

    flow().setAppIcon(AppIconStyle::mint);
    settle();
    flow().setAppIcon(AppIconStyle::mint);
    settle();
    EXPECT_EQ(applied, (std::vector<AppIconStyle>{AppIconStyle::teal, AppIconStyle::mint}));

    interface.tearDown();
    EXPECT_FALSE(interface.iconLoopRunning());
    EXPECT_TRUE(interface.surfaces().tornDown());
    flow().setAppIcon(AppIconStyle::frost);
    flow().openSheet(core::SheetSource::menuBar);
    settle();
    f.clock.advance(1);
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_FALSE(interface.surfaces().window(SurfaceID::sheet).visible());
}

// The app's own applier puts the chosen style's picture on the app, where
// the desktop shows it, while the interface is built and on each change;
// frost gives the app its bundle's icon back.
TEST_F(InterfaceTest, TheChosenIconIsTheAppsIconOnTheDesktop) {
    f.store->stored.appIcon = AppIconStyle::lavender;
    f.make();
    auto applier = std::make_shared<AppIconApplier>(desk);
    TarnhollowInterface interface(f.flow, desk, {.iconApplier = applier});
    auto shown = [&] {
        applier->settle();
        return desk->appIcon(::getpid()).set;
    };
    auto pictureOf = [](AppIconStyle style) {
        return BrandImages::applicationIcon(style, BrandImages::applicationIcons())->encodePNG().value();
    };
    ASSERT_TRUE(shown()) << "no icon set while the interface was built";
    EXPECT_EQ(shown()->png, pictureOf(AppIconStyle::lavender));
    EXPECT_EQ(shown()->picture.pixelWidth(), 512);

    flow().setAppIcon(AppIconStyle::mint);
    settle();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->png, pictureOf(AppIconStyle::mint));
    flow().setAppIcon(AppIconStyle::frost);
    settle();
    EXPECT_FALSE(shown()) << "frost is the bundle's own icon";
    interface.tearDown();
}

// Ending the interface closes the main window before the surfaces go.
class TearDownWatch final : public engine::testing::ForwardingDesktop {
public:
    using ForwardingDesktop::ForwardingDesktop;
    bool orderOut(WindowNumber number) override {
        calls.push_back("order out " + std::to_string(number));
        return ForwardingDesktop::orderOut(number);
    }
    std::vector<std::string> calls;
};

TEST_F(InterfaceTest, TearingDownClosesTheMainWindowBeforeTheSurfaces) {
    f.make();
    auto watch = std::make_shared<TearDownWatch>(desk);
    TarnhollowInterface interface(f.flow, watch);
    flow().openWindow(core::WindowPage::today);
    settle();
    ASSERT_NE(interface.mainWindow().window(), nullptr);
    const auto mainWindow = std::to_string(interface.mainWindow().window()->number());
    watch->calls.clear();
    interface.tearDown();
    // Closing takes the window off the screen at once (it is released on
    // the loop's next turn).
    ASSERT_FALSE(watch->calls.empty());
    EXPECT_EQ(watch->calls.front(), "order out " + mainWindow);
    EXPECT_GT(watch->calls.size(), 1u) << "the surfaces were not ordered out";
}

// The main window's menu quits and shows About through the same commands as
// the menu-bar item's menu.
TEST_F(InterfaceTest, TheMainMenuQuitsAndShowsAboutThroughTheAppsCommands) {
    f.make();
    int quits = 0, abouts = 0;
    TarnhollowInterface interface(f.flow, desk,
                                  {.commands = {.about = [&abouts] { ++abouts; }, .quit = [&quits] { ++quits; }}});
    flow().openWindow(core::WindowPage::today);
    settle();
    ASSERT_NE(interface.mainWindow().window(), nullptr);
    ASSERT_EQ(desk->keyWindow(), interface.mainWindow().window()->number());
    EXPECT_TRUE(desk->input({.kind = Click::Kind::key, .keyCode = 12, .modifiers = desktop::modifierFlag::command})
                    .has_value());  // Command-Q
    settle();
    EXPECT_EQ(quits, 1);
    interface.mainWindow().mainMenu().about();
    EXPECT_EQ(abouts, 1);
    interface.tearDown();
}

// With the main window open its menu takes the edit keys first; they still
// reach the field of the surface that has the keyboard, and a field that
// refuses a paste still refuses it.
class InterfaceEditKeysTest : public InterfaceTest {
protected:
    // What the sheet's one focused field holds after Command-V with "notes"
    // on the clipboard.
    std::string pasted(bool refusing) {
        namespace v = platform::views;
        f.make();
        auto text = std::make_shared<platform::foundation::ObservedValue<std::string>>();
        SurfaceViews views;
        views[SurfaceID::sheet] = [text, refusing] {
            return v::TextField(v::Binding<std::string>([text] { return text->get(); },
                                                        [text](std::string value) { text->set(std::move(value)); }),
                                {.refusesPaste = refusing, .focused = v::Binding<bool>::constant(true)})
                .frame({.width = 300, .height = 40});
        };
        TarnhollowInterface interface(f.flow, desk, {.views = views});
        flow().openWindow(core::WindowPage::today);
        settle();
        f.openSheet();
        settle();
        f.clock.advance(1);
        EXPECT_EQ(desk->keyWindow(), interface.surfaces().window(SurfaceID::sheet).panel().number());
        desk->setClipboardText("notes");
        EXPECT_TRUE(desk->input({.kind = Click::Kind::key, .keyCode = 9, .modifiers = desktop::modifierFlag::command})
                        .has_value());
        settle();
        interface.tearDown();
        return text->peek();
    }
};

TEST_F(InterfaceEditKeysTest, APasteReachesTheKeySurfacesField) { EXPECT_EQ(pasted(false), "notes"); }

TEST_F(InterfaceEditKeysTest, AFieldThatRefusesAPasteStillRefusesIt) { EXPECT_EQ(pasted(true), ""); }

}  // namespace
}  // namespace tarnhollow::ui::uitest
