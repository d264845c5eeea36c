// Pictures of the settings surfaces, light and dark, checked against the
// committed ones (docs/pictures/settings-*.png, selectable-text-*.png): the
// start sheet's settings page whole, each of its sections on its own (the
// always-allowed list open, the privacy list open with a deletion note), the
// note with its identifier selected, the task editor, the backdrop gallery
// and the full-screen preview.
#include <chrono>
#include <filesystem>
#include <thread>

#include "../DriverPicture.h"
#include "SettingsFixture.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"
#include "TarnhollowUI/Settings/AllowedAppsView.h"
#include "TarnhollowUI/Settings/FullScreenPreview.h"
#include "TarnhollowUI/Settings/GalleryPage.h"
#include "TarnhollowUI/Settings/PrivacyViews.h"
#include "TarnhollowUI/Settings/ReservationsSection.h"
#include "TarnhollowUI/Settings/SessionTasksView.h"
#include "TarnhollowUI/Settings/SettingsPage.h"
#include "TarnhollowUI/Settings/SettingsRows.h"
#include "TarnhollowUI/Settings/SettingsSections.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui::settingstest {
namespace {

// Mounts settings views over one prepared flow and compares what they draw with committed
// pictures. SetUp fills the flow with fixed data, a test may change the flow or replace prepare,
// and check then mounts the view, runs prepare on the mount, waits for decoded images and
// compares. The bool parameter picks the dark palette and the file name's suffix together. Since
// prepare and prefix are read inside check, a test has to set them before calling it.
class SettingsPictures : public ::testing::TestWithParam<bool> {
protected:
    // The state set here appears in the pictures, so changing an app, task or choice means that
    // committed pictures may have to be made again.
    void SetUp() override {
        // The display's desktop picture the wallpaper miniatures show.
        setMainWallpaperSource([] {
            // The path is built from the source tree, so the miniatures do not depend on the
            // desktop picture of the machine running the tests.
            return std::optional<std::filesystem::path>(std::filesystem::path(TARNHOLLOW_SOURCE_DIR) /
                                                        "Sources/TarnhollowApp/Scenarios/dusk.png");
        });
        // A fixed install identifier: the deletion note shows it.
        s = std::make_unique<SettingsFlow>(true, [](tarnhollow::testing::flow::FlowFixture& f) {
            f.store->stored.telemetry.installID =
                platform::foundation::UUID::parse("3F2A9C64-5B1E-4D7A-9E08-C41B6D2F7A95");
        });
        // Two allowed apps give the always-allowed list rows to draw.
        s->flow->allow({"com.example.Slack", "Slack"});
        s->flow->allow({"com.example.Notes", "Notes"});
        s->flow->setBackdrop(core::BackdropKind::chrono);
        s->flow->setAppIcon(core::AppIconStyle::lavender);
        s->flow->setDefaultExitMode(core::ExitMode::typing);
        s->flow->openSheet(core::SheetSource::menuBar);
        s->flow->openSettings();
        s->settle();
        // addTask takes the text from the draft, so each draft is set just before its own add.
        // Toggling index 0 afterwards leaves the two tasks in different states, and both looks get
        // into the picture.
        s->flow->sheet().setTaskDraft("Outline the essay");
        s->flow->sheet().addTask();
        s->flow->sheet().setTaskDraft("Read chapter 2");
        s->flow->sheet().addTask();
        s->flow->sheet().toggleTask(0);
        s->settle();
    }
    // The wallpaper source is set through a free function, outside the fixture, so it would
    // outlive this test and reach later ones in the same process if it were not emptied.
    void TearDown() override { setMainWallpaperSource({}); }
    // A view on the sheet's glass at `size`.
    void check(v::View view, v::Size size, const std::string& name, bool onGlass = true) {
        // On glass the view is held to the exact size and aligned to the top. Off glass it is used
        // as it comes, and size then sets only the mount.
        v::View shown = onGlass ? surface(view.frame({.width = size.width, .height = size.height,
                                                      .alignment = v::Alignment::top()}),
                                          SurfaceStyle::glass, 20)
                                : view;
        // The 20 points of padding on each side need 40 more in each direction: a 460 by 250
        // section is mounted at 500 by 290. Off glass both additions are 0.
        SettingsMount mount(v::ZStack({shown}).padding(onGlass ? 20 : 0), {size.width + (onGlass ? 40 : 0),
                                                                          size.height + (onGlass ? 40 : 0)},
                            GetParam(), 2);
        // This runs before the wait below, so images first asked for by what prepare opens are
        // waited for too.
        prepare(mount);
        mount.driver.step(1);
        // Pictures are decoded away from the main thread: drawn again once
        // they have arrived.
        for (int turn = 0; turn < 500 && ImageStore::shared().pendingCount() > 0; ++turn) {
            // At most 500 turns of 10 ms, about 5 seconds of sleep. If images are still pending
            // after that, the comparison goes ahead with what has been drawn.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            mount.settle();
        }
        mount.driver.step(1);
        // The name is joined from three parts, such as settings- and page and -dark. A mismatch
        // does not end the test, so the later pictures of Sections are still compared.
        EXPECT_TRUE(matchesCommittedPicture(mount.driver, {.name = prefix + name + (GetParam() ? "-dark" : "-light")}));
    }
    // The spacer takes the height left over, which keeps short content at the top of its frame.
    v::View section(v::View content) { return v::VStack({content.padding(14), v::Spacer()}); }

    // Does nothing unless a test replaces it. GoogleTest builds a new fixture for each test, so a
    // replacement does not carry over.
    std::function<void(SettingsMount&)> prepare = [](SettingsMount&) {};
    std::string prefix = "settings-";
    std::unique_ptr<SettingsFlow> s;
};

TEST_P(SettingsPictures, Page) { check(SettingsPage(s->flow), {460, 1700}, "page"); }

TEST_P(SettingsPictures, Sections) {
    check(section(AppIconSection(s->flow)), {460, 250}, "app-icon");
    check(section(LeavingEarlySection(s->flow)), {460, 300}, "leaving-early");
    check(section(ReservationsSection(s->flow)), {460, 380}, "reservations");
    check(section(LoginAndPreviewsSection(s->flow)), {460, 160}, "login-previews");
    check(section(v::VStack(v::HorizontalAlignment::center, 8.0,
                            {FeedbackRow(s->flow), DiagnosticsFooter(s->flow)})),
          {460, 150}, "rows");
    // The aliasing constructor makes a pointer to the sheet that shares ownership of the flow, so
    // the flow lives as long as the section holds its model.
    check(section(SessionTasksSection(std::shared_ptr<core::StartSheetModel>(s->flow, &s->flow->sheet()))),
          {460, 220}, "tasks");
}

TEST_P(SettingsPictures, AllowedAppsOpen) {
    // The steps follow a person's order: click into the search, type a letter, then move down in
    // the results. Each is settled before the next so that it meets the updated view.
    prepare = [](SettingsMount& m) {
        m.driver.click("allowed-search");
        m.settle();
        m.driver.type("m");
        m.settle();
        m.driver.key(v::Key::downArrow);
        m.settle();
    };
    // The section wants a binding to a rectangle. No page surrounds it here, so a constant empty
    // one stands in.
    check(section(AllowedAppsSection(s->flow, v::Binding<v::Rect>::constant({}))), {460, 420}, "allowed-apps");
}

TEST_P(SettingsPictures, PrivacyOpen) {
    // Usage counts are turned on before the deletion, and the list of what is sent is opened
    // later, on the mounted view.
    s->flow->setUsageCounts(true);
    s->flow->deleteUsageData();
    prepare = [](SettingsMount& m) {
        m.driver.click("what-is-sent");
        m.settle();
    };
    check(section(PrivacySection(s->flow)), {460, 1000}, "privacy");
}

// The deletion note with its identifier selected by a drag, on the
// appearance's highlight.
TEST_P(SettingsPictures, SelectableText) {
    s->flow->setUsageCounts(true);
    // Read before the deletion, because the note is searched for the identifier that was in use
    // until then.
    const std::string id = s->flow->telemetry()->installID()->uuidString();
    s->flow->deleteUsageData();
    // Without the prefix the files are named selectable-text-light and selectable-text-dark.
    prefix.clear();
    prepare = [id](SettingsMount& m) {
        const std::string note = m.driver.element("deletion-note").label;
        const std::size_t first = note.find(id);
        // A failed ASSERT returns from this lambda alone; check would go on and compare the
        // picture without a selection.
        ASSERT_NE(first, std::string::npos);
        // The text lies 6 points in from the note's sides and 2 below its top.
        const v::Rect frame = m.driver.frame("deletion-note");
        // Lays the note out a second time to learn where its characters fall. Font and width must
        // match the view's own: a note 400 points wide wraps at 388, and any other width could
        // break the lines elsewhere and move the drag off the identifier.
        v::TextRequest request;
        request.runs.push_back({note, v::Font::system(12)});
        request.width = frame.width - 12;
        auto& measurer = m.driver.host().graph().measurer();
        // Turns a character index into a point halfway down its caret, moved from the text's
        // coordinates to the window's.
        const auto point = [&](std::size_t index) {
            const v::Rect caret = measurer.caretRect(request, index);
            return v::Point{frame.x + 6 + caret.x, frame.y + 2 + caret.y + caret.height / 2};
        };
        // The end index is one past the last character, so the drag runs from the caret before the
        // identifier to the caret after it.
        m.driver.drag(point(first), point(first + id.size()));
        m.settle();
    };
    check(section(PrivacySection(s->flow)), {460, 260}, "selectable-text");
}

TEST_P(SettingsPictures, Consent) { check(ConsentCard(s->flow, true), {600, 400}, "consent", false); }

TEST_P(SettingsPictures, Gallery) {
    s->flow->openGallery();
    s->settle();
    // Hovering over one backdrop brings its hover look into the picture.
    prepare = [](SettingsMount& m) {
        m.driver.hover("backdrop-quote");
        m.settle();
    };
    check(GalleryPage(s->flow), {460, 1000}, "gallery");
}

TEST_P(SettingsPictures, FullScreenPreview) {
    // The flow is told which backdrop to preview and settled before the view is built from it.
    s->flow->preview(core::BackdropKind::timer);
    s->settle();
    check(FullScreenPreview(s->flow), {1280, 800}, "fullscreen-preview", false);
}

// Bool() yields false and true, and the names match the picture suffixes, so a failing dark case
// points to its -dark file.
INSTANTIATE_TEST_SUITE_P(Appearances, SettingsPictures, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace tarnhollow::ui::settingstest
