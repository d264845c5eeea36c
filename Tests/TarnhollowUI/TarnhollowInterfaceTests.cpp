// The interface root: built over the flow it puts the item in the menu bar,
// applies the chosen app icon at once and on change, and after tearing down
// nothing follows the flow any more.
#include <gtest/gtest.h>

#include "InterfaceFixture.h"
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
