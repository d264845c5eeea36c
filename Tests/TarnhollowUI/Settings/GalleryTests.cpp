// The backdrop gallery and the full-screen preview as a person uses them:
// a tile chooses the next session's backdrop, the controls under the grid
// follow the kind, the hovered tile's "Preview" chip opens the preview
// without choosing, and the preview steps round the kinds, adopts one and
// closes.
#include "SettingsFixture.h"
#include "TarnhollowUI/Settings/FullScreenPreview.h"
#include "TarnhollowUI/Settings/GalleryPage.h"
#include "TarnhollowUI/Components/ImageOpenPanel.h"

namespace tarnhollow::ui::settingstest {
namespace {

using core::BackdropKind;

struct Gallery {
    SettingsFlow s;
    std::unique_ptr<SettingsMount> mount;
    // Each time the page asks for a picture: how to answer it.
    std::vector<ImageChosen> asked;
    Gallery() {
        s.flow->openSheet(core::SheetSource::menuBar);
        s.flow->openSettings();
        s.flow->openGallery();
        s.settle();
        mount = std::make_unique<SettingsMount>(
            v::View(GalleryPage(s.flow)).environment<ImageOpenPanelKey>([this](ImageChosen chosen) {
                asked.push_back(std::move(chosen));
            }),
            v::Size{460, 1600});
    }
    v::ViewDriver& d() { return mount->driver; }
    void click(const std::string& id) {
        d().click(id);
        mount->settle();
    }
};

TEST(GalleryPage, TilesChooseAndTheControlsFollowTheKind) {
    Gallery g;
    ASSERT_EQ(g.s.stored().backdrop, BackdropKind::liquid);
    EXPECT_NE(g.d().element("backdrop-liquid").traits & v::traitSelected, 0u);
    // Liquid lists tasks: the task editor shows.
    EXPECT_TRUE(g.d().exists("session-tasks"));
    EXPECT_FALSE(g.d().exists("gallery-intent"));

    g.click("backdrop-intent");
    EXPECT_EQ(g.s.stored().backdrop, BackdropKind::intent);
    EXPECT_FALSE(g.d().exists("session-tasks"));
    g.d().focus("gallery-intent");
    g.d().type(std::string(61, 'i'));
    g.mount->settle();
    EXPECT_EQ(g.s.stored().intent, std::string(60, 'i'));

    g.click("backdrop-own");
    EXPECT_NE(g.mount->texts("gallery-own-image").find("Choose an image…"), std::string::npos);
    EXPECT_TRUE(g.d().exists("gallery-own-words"));

    g.click("backdrop-quote");
    EXPECT_FALSE(g.d().exists("gallery-own-words"));
    EXPECT_FALSE(g.d().exists("session-tasks"));
    // The kind already chosen saves nothing.
    const std::size_t saves = g.s.f.store->saves.size();
    g.click("backdrop-quote");
    EXPECT_EQ(g.s.f.store->saves.size(), saves);

    // Escape goes back to the settings page.
    EXPECT_TRUE(g.s.flow->escape());
    EXPECT_EQ(g.s.flow->page(), core::AppFlow::Page::settings);

    // The next session draws the chosen backdrop.
    g.s.flow->closeSettings();
    g.s.flow->sheet().clearPicks();
    g.s.flow->sheet().togglePick(tarnhollow::testing::flow::FlowFixture::notes);
    g.s.flow->start();
    g.mount->settle();
    ASSERT_FALSE(g.s.f.launcher->plans.empty());
    EXPECT_EQ(g.s.f.launcher->plans.back().backdrop.kind, BackdropKind::quote);
}

TEST(GalleryPage, MiniaturesShowTheEnteredTasks) {
    Gallery g;
    EXPECT_EQ(GalleryPage::sample(BackdropKind::chrono, *g.s.flow).tasks,
              core::BackdropProps::sample(BackdropKind::chrono, g.s.flow->preferences()).tasks);
    g.s.flow->sheet().setTaskDraft("Write the intro");
    g.s.flow->sheet().addTask();
    const auto tasks = GalleryPage::sample(BackdropKind::chrono, *g.s.flow).tasks;
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].title, "Write the intro");
}

TEST(GalleryPage, ThePreviewChipShowsOnHoverAndOpensWithoutChoosing) {
    Gallery g;
    g.d().hover("backdrop-chrono");
    g.mount->settle();
    g.d().step(0.6);
    g.click("preview-chrono");
    ASSERT_EQ(g.s.flow->previewKind(), BackdropKind::chrono);
    EXPECT_EQ(g.s.stored().backdrop, BackdropKind::liquid);
}

TEST(GalleryPage, TheChooseButtonAsksTheOpenPanelAndTakesTheChosenPicture) {
    Gallery g;
    g.click("backdrop-own");
    // A cancelled panel answers nothing, and nothing changes.
    g.click("gallery-own-image");
    ASSERT_EQ(g.asked.size(), 1u);
    EXPECT_TRUE(g.s.f.apps->imported.empty());
    EXPECT_EQ(g.s.stored().ownImagePath, std::nullopt);

    g.click("gallery-own-image");
    ASSERT_EQ(g.asked.size(), 2u);
    g.asked[1]("/home/person/Downloads/sub/hills.webp");
    g.mount->settle();
    ASSERT_EQ(g.s.f.apps->imported.size(), 1u);
    EXPECT_EQ(g.s.f.apps->imported[0], "/home/person/Downloads/sub/hills.webp");
    // The copy kept becomes the picture of the "Your own" backdrop.
    g.s.f.apps->imports.open(std::string("/support/backdrop-1234abcd.webp"));
    g.mount->settle();
    EXPECT_EQ(g.s.stored().ownImagePath, std::optional<std::string>("/support/backdrop-1234abcd.webp"));
    EXPECT_NE(g.mount->texts("gallery-own-image").find("Change image"), std::string::npos);
}

TEST(FullScreenPreview, StepsWrapUseThisAndClose) {
    SettingsFlow s;
    s.flow->preview(BackdropKind::liquid);
    SettingsMount m(FullScreenPreview(s.flow), {1280, 800}, true);
    auto shown = [&] { return m.driver.element("preview-kind").label; };
    auto use = [&] { return m.texts("use-backdrop"); };
    EXPECT_EQ(shown(), "Liquid timer");
    EXPECT_NE(use().find("In use ✓"), std::string::npos);

    m.driver.click(v::ElementQuery{.label = "Previous"});
    m.settle();
    EXPECT_EQ(shown(), "Your own");
    m.driver.click(v::ElementQuery{.label = "Next"});
    m.settle();
    EXPECT_EQ(shown(), "Liquid timer");
    // The arrow keys of the floating surfaces step the same way.
    s.flow->handle(core::KeyPress::right, false, core::KeyWindow::surface);
    m.settle();
    EXPECT_EQ(shown(), "Chronograph");
    EXPECT_NE(use().find("Use this"), std::string::npos);

    m.driver.click("use-backdrop");
    m.settle();
    EXPECT_EQ(s.stored().backdrop, BackdropKind::chrono);
    EXPECT_NE(use().find("In use ✓"), std::string::npos);
    // Adopting the kind in use again saves nothing and the preview stays.
    const std::size_t saves = s.f.store->saves.size();
    m.driver.click("use-backdrop");
    m.settle();
    EXPECT_EQ(s.f.store->saves.size(), saves);
    EXPECT_TRUE(s.flow->fullScreenPreview());

    m.driver.click("close-preview");
    m.settle();
    EXPECT_FALSE(s.flow->fullScreenPreview());
    EXPECT_EQ(shown(), "Liquid timer");  // with no preview set it shows liquid
}

}  // namespace
}  // namespace tarnhollow::ui::settingstest
