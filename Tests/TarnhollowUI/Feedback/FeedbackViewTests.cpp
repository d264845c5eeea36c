// The feedback panel over the real flow with a recording sender: the
// chooser, each kind's form with its own pieces, sending and the thanks,
// the attached screenshot chip; and the screenshot file made into a plain
// PNG whatever the chosen file carried.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <random>

#include "Support/FilledPipe.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Feedback/FeedbackView.h"
#include "TarnhollowUI/Components/ImageOpenPanel.h"
#include "TarnhollowUI/Feedback/ScreenshotFile.h"
#include "TarnhollowUI/Update/FormsViewFixture.h"
#include "TarnhollowUI/Window/WindowFormView.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace Copy = core::Copy;
using core::FeedbackKind;
using Stage = core::AppFlow::FeedbackSheet::Stage;

struct FeedbackScene : FormsScene {
    void show() { mount(FeedbackView(shared()), {430, 900}); }
    // The form opens over the start sheet.
    void openOn(std::optional<FeedbackKind> kind) {
        f.openSheet();
        flow().openFeedback(kind);
        redraw();
    }
    Stage stage() { return flow().feedback()->stage; }
};

TEST(FeedbackView, WithoutAFormTheChooserShowsThreeUnchosenKinds) {
    FeedbackScene s;
    s.show();
    EXPECT_TRUE(s.has(std::string(Copy::feedbackChoose)));
    for (const auto kind : core::allFeedbackKinds) {
        const auto id = "feedback-" + std::string(core::rawValue(kind));
        EXPECT_EQ(s.label(id), kindRowLabel(kind, false)) << id;
    }
    EXPECT_EQ(kindRowLabel(FeedbackKind::bug, false), "Bug: Something isn't working");
    EXPECT_FALSE(s.driver->exists("feedback-send"));
}

TEST(FeedbackView, EachKindShowsItsOwnPieces) {
    struct Case {
        FeedbackKind kind;
        bool rating, screenshot;
    };
    for (const auto& c : std::vector<Case>{{FeedbackKind::feedback, true, false},
                                           {FeedbackKind::feature, false, false},
                                           {FeedbackKind::bug, false, true}}) {
        FeedbackScene s;
        s.openOn(std::nullopt);
        s.show();
        const auto id = "feedback-" + std::string(core::rawValue(c.kind));
        s.driver->click(id);
        s.redraw();
        s.driver->step(1);
        ASSERT_EQ(s.stage(), Stage::writing);
        EXPECT_EQ(s.label(id), kindRowLabel(c.kind, true));
        EXPECT_FALSE(s.has(std::string(Copy::feedbackChoose)));
        EXPECT_TRUE(s.has(std::string(core::heading(c.kind))));
        EXPECT_EQ(s.driver->exists("feedback-rating-3"), c.rating) << id;
        EXPECT_EQ(s.driver->exists("feedback-attach"), c.screenshot) << id;
        EXPECT_FALSE(s.enabled("feedback-send"));
        // The chosen row leads back to the chooser.
        s.driver->click(id);
        s.redraw();
        s.driver->step(1);
        EXPECT_EQ(s.stage(), Stage::choosing);
        EXPECT_TRUE(s.driver->exists("feedback-feature"));
    }
}

TEST(FeedbackView, ARatingAloneMakesFeedbackSendable) {
    FeedbackScene s;
    s.openOn(FeedbackKind::feedback);
    s.show();
    s.driver->click("feedback-rating-4");
    s.redraw();
    EXPECT_EQ(s.flow().feedback()->draft->rating, 4);
    EXPECT_TRUE(s.has("Good"));
    EXPECT_TRUE(s.enabled("feedback-send"));
    s.driver->click("feedback-rating-4");
    s.redraw();
    EXPECT_FALSE(s.flow().feedback()->draft->rating);
    EXPECT_FALSE(s.enabled("feedback-send"));
}

TEST(FeedbackView, WritingSendingAndThanks) {
    FeedbackScene s;
    s.openOn(FeedbackKind::feature);
    s.show();
    s.driver->focus("feedback-message");
    s.driver->type("Dark stripes");
    s.redraw();
    EXPECT_EQ(s.flow().feedback()->draft->message, "Dark stripes");
    s.driver->click("feedback-reply");
    s.redraw();
    s.driver->step(1);
    EXPECT_EQ(s.driver->element("feedback-reply").value, "on");
    s.driver->focus("feedback-email");
    s.driver->type("kit@example.net");
    s.driver->click("feedback-diagnostics");
    s.redraw();
    EXPECT_TRUE(s.flow().feedback()->draft->includeDiagnostics);
    EXPECT_EQ(s.label("feedback-send").find("Send request"), 0u);

    s.driver->click("feedback-send");
    s.redraw();
    ASSERT_EQ(s.stage(), Stage::sending);
    ASSERT_EQ(s.f.feedback->sent.size(), 1u);
    EXPECT_EQ(s.f.feedback->sent.front().first.email, "kit@example.net");
    EXPECT_TRUE(s.has(std::string(Copy::sending)));
    EXPECT_FALSE(s.enabled("feedback-send"));

    s.f.feedback->answers.open({});
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), Stage::sent);
    EXPECT_EQ(s.label("feedback-thanks"), "Thanks for the idea.");
    EXPECT_TRUE(s.has("We'll reply to kit@example.net."));
    s.driver->click("feedback-done");
    s.redraw();
    EXPECT_FALSE(s.flow().feedback());
}

TEST(FeedbackView, AFailedSendShowsItsErrorAndAllowsAnotherTry) {
    FeedbackScene s;
    s.openOn(FeedbackKind::bug);
    s.show();
    s.driver->focus("feedback-message");
    s.driver->type("Crashes");
    s.redraw();
    s.driver->step(0.3);
    s.driver->click("feedback-send");
    s.redraw();
    s.f.feedback->answers.open(std::unexpected(core::FeedbackError::offline()));
    s.redraw();
    ASSERT_EQ(s.stage(), Stage::writing);
    EXPECT_EQ(s.label("feedback-error"), *s.flow().feedback()->error);
    EXPECT_TRUE(s.enabled("feedback-send"));
}

TEST(FeedbackView, ThanksTitlesByKind) {
    EXPECT_EQ(thanksTitle(FeedbackKind::feedback), "Thanks for the feedback.");
    EXPECT_EQ(thanksTitle(FeedbackKind::feature), "Thanks for the idea.");
    EXPECT_EQ(thanksTitle(FeedbackKind::bug), "Thanks, we\u2019re on it.");
}

// ---- Screenshots --------------------------------------------------------

struct PNGChunk {
    std::string type;
};

std::vector<std::string> chunkTypes(const std::vector<std::uint8_t>& png) {
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                     (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + length;
    }
    return types;
}

// A PNG of `side` pixels carrying a text chunk, a time and a place note;
// `noise` fills it with random pixels so it does not compress.
std::filesystem::path writeTaggedPNG(const std::filesystem::path& file, int side, bool noise) {
    FILE* out = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<char*>("Author");
    texts[0].text = const_cast<char*>("Someone Private");
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<char*>("Location");
    texts[1].text = const_cast<char*>("52.52,13.40");
    png_set_text(png, info, texts, 2);
    png_time when{2026, 12, 17, 8, 30, 0};
    png_set_tIME(png, info, &when);
    png_write_info(png, info);
    std::mt19937 random(7);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            auto* px = &row[static_cast<std::size_t>(x) * 4];
            px[0] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x * 255 / side);
            px[1] = noise ? static_cast<std::uint8_t>(random()) : 90;
            px[2] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(y * 255 / side);
            px[3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return file;
}

struct ScreenshotFiles : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarnhollow-shots-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(ScreenshotFiles, WhatIsSentIsAPlainPNGOfTheSamePicture) {
    const auto file = writeTaggedPNG(folder / "shot.png", 64, false);
    const auto bytes = ScreenshotFile::data(file);
    ASSERT_TRUE(core::FeedbackDraft::isAcceptedImage(bytes));
    for (const auto& type : chunkTypes(bytes)) EXPECT_TRUE(type == "IHDR" || type == "IDAT" || type == "IEND") << type;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Someone Private"), std::string::npos);
    auto picture = ScreenshotFile::picture(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 64);
    const auto corner = picture->pixel(63, 0);
    EXPECT_NEAR(corner.red, 251.0 / 255, 0.01);
    EXPECT_NEAR(corner.green, 90.0 / 255, 0.01);
}

TEST_F(ScreenshotFiles, UnreadableFilesGiveNothingAndLargeOnesAreMadeToFit) {
    std::ofstream(folder / "not.png") << "not a picture";
    EXPECT_TRUE(ScreenshotFile::data(folder / "not.png").empty());
    EXPECT_TRUE(ScreenshotFile::data(folder / "missing.png").empty());
    // A pipe named like a picture is refused before a byte is read from it.
    tarnhollow::testing::FilledPipe pipe(folder / "pipe.png", std::string(64, 'x'));
    ASSERT_TRUE(pipe.made());
    EXPECT_TRUE(ScreenshotFile::data(folder / "pipe.png").empty());
    EXPECT_TRUE(pipe.untouched());

    const auto big = writeTaggedPNG(folder / "noise.png", 1300, true);
    ASSERT_GT(std::filesystem::file_size(big), core::FeedbackDraft::screenshotLimit);
    const auto bytes = ScreenshotFile::data(big);
    ASSERT_TRUE(core::FeedbackDraft::isAcceptedImage(bytes));
    auto picture = ScreenshotFile::picture(bytes);
    ASSERT_TRUE(picture);
    EXPECT_LT(picture->pixelWidth(), 1300);
}

TEST_F(ScreenshotFiles, TheChipShowsTheAttachedPictureAndRemovesIt) {
    FeedbackScene s;
    s.openOn(FeedbackKind::bug);
    // The attach button asks the open panel; a cancel answers nothing.
    int asked = 0;
    s.mount(FeedbackView(s.shared()).environment<ImageOpenPanelKey>([&asked](const ImageChosen&) { ++asked; }),
            {430, 900});
    s.driver->click("feedback-attach");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.flow().feedback()->draft->screenshot);

    const auto bytes = ScreenshotFile::data(writeTaggedPNG(folder / "shot.png", 48, false));
    s.flow().attachScreenshot(bytes, s.flow().beginScreenshotLoad());
    s.redraw();
    EXPECT_TRUE(s.has(std::string(Copy::screenshotAttached)));
    EXPECT_TRUE(s.driver->exists("feedback-screenshot-preview"));
    EXPECT_FALSE(s.driver->exists("feedback-attach"));
    s.driver->click(v::ElementQuery{.label = "Remove screenshot"});
    s.redraw();
    EXPECT_FALSE(s.flow().feedback()->draft->screenshot);
    EXPECT_TRUE(s.driver->exists("feedback-attach"));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest

namespace tarnhollow::ui::uitest {
namespace {

TEST(WindowForms, TheMainWindowsFormPageHoldsTheFeedbackPanelBare) {
    FeedbackScene s;
    s.flow().openWindow(core::WindowPage::feedback);
    s.redraw();
    s.mount(WindowFormView(s.shared()), {900, 900});
    ASSERT_TRUE(s.driver->exists("window-page-feedback"));
    // The rows take the panel's width less its insets: wider than the
    // floating panel's 430 points, never over 560.
    const double row = s.driver->frame("feedback-bug").width;
    EXPECT_LE(row, 560 - 28);
    EXPECT_GT(row, 430 - 28);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
