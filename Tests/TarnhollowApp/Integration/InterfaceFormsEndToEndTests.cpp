// The update window, the settings block and the feedback panel driven as a
// person drives them, over the real app flow with the real update engine
// against a loopback feed (a signed archive installed into a bundle copy),
// and the real feedback sender against a loopback service, which receives
// the chosen screenshot exactly as the file holds it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Updater/Integration/UpdateFixtures.h"
#include "Support/TempDir.h"
#include "TarnhollowApp/LiveFeedback.h"
#include "TarnhollowApp/LiveUpdates.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/ImageOpenPanel.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Feedback/ScreenshotFile.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"
#include "TarnhollowUI/Update/UpdateLines.h"
#include "TarnhollowUI/Update/UpdateWindowView.h"

namespace tarnhollow::ui::uitest {
namespace {

using namespace tarnhollow::testing::updates;
using platform::dispatch::RunLoop;
namespace fs = std::filesystem;
namespace Copy = core::Copy;
using Kind = core::UpdateCenter::Window::Kind;

// The file is read in binary, so comparisons with its result are byte for byte. A file that can't
// be opened gives an empty string, which then fails the comparison with the expected text.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scene whose flow has the given update engine and feedback sender.
struct LiveScene : SessionScene {
    // Either service may be null: the update tests pass no feedback sender and the feedback test
    // no update engine. The rest comes from the fixture's own parts in `f`, whose flow is replaced
    // here.
    LiveScene(std::shared_ptr<core::UpdateService> updates, std::shared_ptr<core::FeedbackService> feedback) {
        auto services = core::Services(f.catalog, f.permissions, f.preflight, f.launcher, f.loginItem, f.store, f.apps,
                                       f.scheduler, f.wall, f.previews, nullptr, std::move(feedback), nullptr,
                                       std::move(updates), nullptr, nullptr);
        // The log callback keeps a pointer to this scene, so the scene must stay in place for as
        // long as its flow can log.
        f.flow = core::AppFlow::create(
            services, [this](const std::string& line) { f.logLines.push_back(line); },
            core::AppFlow::Neighbours{f.reservations, nullptr, f.usage, f.makeSchedule(), f.account});
        redraw();
    }
    // Lets the engine's threads report back, then draws.
    bool until(const std::function<bool()>& done, double seconds = 20) {
        // Work that the engine posts to the main run loop gets its turn here. The page is drawn
        // again even when the time runs out, so the labels read afterwards show the last state
        // reached, and the result still says whether `done` came true.
        const bool ok = RunLoop::main().runUntil(done, seconds);
        redraw();
        driver->step(0.6);
        return ok;
    }
    // Searches the dump of the whole page, where `label` reads one named element.
    bool has(const std::string& text) { return driver->dump().find(text) != std::string::npos; }
};

// Holds what one update needs at both ends: the signing key, the loopback server with feed and
// archive, and the bundle to be replaced. The `Info.json` in that bundle is the evidence of each
// outcome: build 100 means untouched, build 200 means installed. `updates` stays null until a test
// makes the engine.
struct UpdateForms : ::testing::Test {
    tarnhollow::testing::TempDir temp;
    TestKey key;
    LoopbackServer server;
    // Built from `temp`, which therefore has to be declared before it.
    fs::path bundle = temp / "Tarnhollow";
    int relaunches = 0;
    std::shared_ptr<app::LiveUpdates> updates;

    // `signature` of the archive: the key's, unless a test spoils it.
    void serve(bool goodSignature = true) {
        // The installed copy is build 100 and the archive holds build 200 under the same folder
        // name, `Tarnhollow`, as the bundle has on disk.
        fs::create_directories(bundle);
        std::ofstream(bundle / "Info.json") << R"({"CFBundleVersion": "100"})";
        const std::string body = makeArchive({{"Tarnhollow/Info.json", R"({"CFBundleVersion": "200"})"}});
        server.set("/update.tar.gz", {200, body});
        // The spoilt signature is a real one by the right key, but over the body with one more
        // byte. The feed still gives the true length of the archive, so the signature is the one
        // thing that doesn't match.
        const std::string signature = key.sign(goodSignature ? body : body + "x");
        server.set("/appcast.xml", {200, appcast("200", "2.0", server.url("/update.tar.gz"), body.size(), signature),
                                    "application/xml"});
        app::LiveUpdates::Options options;
        // The engine's reports are queued on the main run loop, so a test sees them when it runs
        // that loop through `LiveScene::until`.
        options.post = [](std::function<void()> work) { RunLoop::main().post(std::move(work)); };
        // Counts the relaunch instead of starting a program, so a test can tell that it was asked
        // for, and how often.
        options.relaunch = [this] { ++relaunches; };
        options.workFolder = temp / "work";
        options.allowLoopbackHTTP = true;
        updates = app::LiveUpdates::make(app::Bundle(bundle, {{"SUFeedURL", server.url("/appcast.xml")},
                                                              {"SUPublicEDKey", key.publicBase64()},
                                                              {"CFBundleShortVersionString", "1.0"},
                                                              {"CFBundleVersion", "100"}}),
                                         options);
        ASSERT_TRUE(updates);
    }
};

// The settings block above the update window, as one page.
v::View updatesPage(const std::shared_ptr<core::AppFlow>& flow) {
    // Both views share one flow, so a check started in the settings block opens its result in the
    // window below.
    return v::VStack({.spacing = 20}, {UpdatesSection(flow), UpdateWindowView(flow)});
}

TEST_F(UpdateForms, CheckOfferInstallAndRelaunchThroughTheWindow) {
    // Has to come before the scene, which takes `updates` as it is at that moment.
    serve();
    LiveScene s(updates, nullptr);
    s.mount(updatesPage(s.shared()), {460, 900});
    EXPECT_EQ(s.label("update-line"), std::string(Copy::notCheckedYet));

    s.driver->click("update-check-now");
    ASSERT_TRUE(s.until([&] { return s.shared()->updates()->window().has_value(); }));
    EXPECT_TRUE(s.driver->exists("update-window-available"));
    EXPECT_TRUE(s.has(Copy::updateIsHere("2.0")));
    EXPECT_NE(s.label("update-notes").find("Faster starts"), std::string::npos);
    // The window can show before the check's session is over. Waiting for its end lets the install
    // start from an idle updater.
    ASSERT_TRUE(s.until([&] { return !updates->updater()->sessionInProgress(); }));

    s.driver->click("update-install-and-relaunch");
    // Drawn by hand rather than through `until`, which would run the main loop and could carry the
    // window past its installing state before it is looked at.
    s.redraw();
    s.driver->step(0.6);
    EXPECT_TRUE(s.driver->exists("update-window-installing"));
    ASSERT_TRUE(s.until([&] { return s.shared()->updates()->window()->kind == Kind::ready; }));
    EXPECT_EQ(s.label("update-title"), Copy::updateReady("2.0"));
    EXPECT_EQ(s.driver->element({.label = "Update"}).value, "100 percent");
    // Ready means the new build is prepared but not yet in place: the bundle keeps build 100 until
    // the relaunch is chosen.
    EXPECT_EQ(readAll(bundle / "Info.json"), R"({"CFBundleVersion": "100"})");

    s.driver->click("update-relaunch-now");
    ASSERT_TRUE(s.until([&] { return relaunches == 1; }));
    // By the time the relaunch is asked for, the new build must already be in the bundle, or the
    // old one would start again.
    EXPECT_EQ(readAll(bundle / "Info.json"), R"({"CFBundleVersion": "200"})");
    EXPECT_EQ(s.label("update-title"), std::string(Copy::relaunching));
}

TEST_F(UpdateForms, AnArchiveThatFailsItsSignatureShowsTheFailedWindow) {
    serve(false);
    LiveScene s(updates, nullptr);
    s.mount(updatesPage(s.shared()), {460, 900});
    s.driver->click("update-check-now");
    // The offer appears even for this archive, because the bad signature comes to light after the
    // install is chosen.
    ASSERT_TRUE(s.until([&] { return s.shared()->updates()->window().has_value(); }));
    ASSERT_TRUE(s.until([&] { return !updates->updater()->sessionInProgress(); }));
    s.driver->click("update-install-and-relaunch");
    ASSERT_TRUE(s.until([&] {
        // The window is checked for presence before its kind is read, since this runs again and
        // again while the install is under way.
        auto window = s.shared()->updates()->window();
        return window && window->kind == Kind::failed;
    }));
    EXPECT_TRUE(s.driver->exists("update-window-failed"));
    const auto cause = Copy::failureCause(core::UpdateFailure::securityCheck);
    EXPECT_NE(s.label("update-failure").find(cause.text), std::string::npos);
    // A refused archive leaves the installed build as it was, and no relaunch follows.
    EXPECT_EQ(readAll(bundle / "Info.json"), R"({"CFBundleVersion": "100"})");
    EXPECT_EQ(relaunches, 0);
}

TEST_F(UpdateForms, NothingNewerSaysUpToDate) {
    fs::create_directories(bundle);
    // The feed offers build 100 to an installed build 100, and an equal build is no update.
    // Nothing is served at `/none`, so the check has to end with the comparison of versions.
    server.set("/appcast.xml", {200, appcast("100", "1.0", server.url("/none"), 1, "x"), "application/xml"});
    app::LiveUpdates::Options options;
    options.post = [](std::function<void()> work) { RunLoop::main().post(std::move(work)); };
    options.relaunch = [] {};
    options.workFolder = temp / "work";
    options.allowLoopbackHTTP = true;
    updates = app::LiveUpdates::make(app::Bundle(bundle, {{"SUFeedURL", server.url("/appcast.xml")},
                                                          {"SUPublicEDKey", key.publicBase64()},
                                                          {"CFBundleShortVersionString", "1.0"},
                                                          {"CFBundleVersion", "100"}}),
                                     options);
    LiveScene s(updates, nullptr);
    s.mount(updatesPage(s.shared()), {460, 900});
    s.driver->click("update-check-now");
    ASSERT_TRUE(s.until([&] { return s.label("update-line") == std::string(Copy::upToDateJustNow); }));
    EXPECT_FALSE(s.shared()->updates()->window());
    EXPECT_TRUE(s.driver->exists("update-check-now"));
}

// ---- Feedback -------------------------------------------------------------

// A PNG that says who made it, where and when.
void writeTaggedScreenshot(const fs::path& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, 40, 30, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    // Stored uncompressed, the comment's words stand in the file as plain bytes, where the test
    // can find them by a simple search.
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("Taken by Someone Private at home");
    png_set_text(png, info, &text, 1);
    png_time when{2026, 12, 17, 8, 30, 0};
    png_set_tIME(png, info, &when);
    // Writes the header with the text and time set above, so both must be set before this call and
    // the pixel rows must follow it.
    png_write_info(png, info);
    // One row is 40 pixels of 3 bytes, 120 bytes in all, and the same row is written for each of
    // the 30 lines.
    std::vector<std::uint8_t> row(40 * 3, 200);
    for (int y = 0; y < 30; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

TEST(FeedbackForms, ABugReportWithAScreenshotReachesTheServiceAsTheChosenFile) {
    tarnhollow::testing::TempDir temp;
    const fs::path shot = temp / "shot.png";
    writeTaggedScreenshot(shot);
    // Makes sure the file really carries the personal text, so that the byte comparison at the end
    // also covers it.
    ASSERT_NE(readAll(shot).find("Someone Private"), std::string::npos);

    LoopbackServer server;
    // An empty 204 counts as success for the sender and takes the sheet to its sent stage.
    server.set("/v1/feedback", {204, ""});
    auto sender = app::LiveFeedback::make(
        app::Bundle({}, {{"TNFeedbackURL", server.url("/")}, {"CFBundleShortVersionString", "1.4"}}));
    ASSERT_TRUE(sender);
    LiveScene s(nullptr, sender);
    s.f.openSheet();
    s.flow().openFeedback(std::nullopt);
    // The person picks the file in the open panel.
    s.mount(v::View(FeedbackView(s.shared())).environment<ImageOpenPanelKey>([shot](ImageChosen chosen) { chosen(shot); }),
            {430, 900});

    s.driver->click("feedback-bug");
    s.redraw();
    s.driver->step(0.6);
    s.driver->focus("feedback-message");
    s.driver->type("The timer froze at 3:00");
    s.driver->click("feedback-attach");
    // The panel answers at once, but the draft may get its screenshot later, so the main loop runs
    // until it is there.
    ASSERT_TRUE(s.until([&] { return s.flow().feedback()->draft->screenshot.has_value(); }));
    EXPECT_TRUE(s.driver->find({.label = "photo"}).has_value());

    s.driver->click("feedback-send");
    ASSERT_TRUE(s.until([&] { return s.flow().feedback()->stage == core::AppFlow::FeedbackSheet::Stage::sent; }));
    EXPECT_EQ(s.label("feedback-thanks"), thanksTitle(core::FeedbackKind::bug));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].has_file("screenshot"));
    const auto received = requests[0].get_file_value("screenshot");
    // The service gets a fixed name, not the `shot.png` the person's file had.
    EXPECT_EQ(received.filename, "screenshot.png");
    // The content is the chosen file unchanged, with its comment and time still inside.
    EXPECT_EQ(received.content, readAll(shot));
    EXPECT_EQ(requests[0].get_file_value("message").content, "The timer froze at 3:00");

    s.driver->click("feedback-done");
    s.redraw();
    // Done closes the sheet, which leaves the flow without any feedback state.
    EXPECT_FALSE(s.flow().feedback());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
