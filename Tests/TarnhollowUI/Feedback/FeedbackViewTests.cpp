// The feedback panel over the real flow with a recording sender: the
// chooser, each kind's form with its own pieces, sending and the thanks,
// the attached screenshot chip; and the chosen file made into the bytes a
// report carries: a PNG or JPEG within the limit as it is, anything else (a
// larger one, a GIF) drawn again as a PNG, or a JPEG when the PNG is too
// large.
#include <gtest/gtest.h>
#include <png.h>
// jpeglib.h needs the standard types first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <random>

#include "Support/FilledPipe.h"
#include "Support/Pictures/PictureFiles.h"
#include "Platform/Graphics/PictureDecoder.h"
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

// Adds the feedback panel to the forms scene. Input goes in through the driver while results are
// read both from the view and from the flow. After an action the tests call redraw() before
// looking at the view again, so that it reflects the flow's new state.
struct FeedbackScene : FormsScene {
    void show() { mount(FeedbackView(shared()), {430, 900}); }
    // The form opens over the start sheet.
    void openOn(std::optional<FeedbackKind> kind) {
        f.openSheet();
        flow().openFeedback(kind);
        redraw();
    }
    // Needs an open form, because it dereferences feedback(). Once Done has closed the form, a
    // test has to look at feedback() itself instead.
    Stage stage() { return flow().feedback()->stage; }
};

TEST(FeedbackView, WithoutAFormTheChooserShowsThreeUnchosenKinds) {
    FeedbackScene s;
    s.show();
    EXPECT_TRUE(s.has(std::string(Copy::feedbackChoose)));
    for (const auto kind : core::allFeedbackKinds) {
        // The identifier is the kind's raw value behind a prefix, so the bug row is
        // "feedback-bug".
        const auto id = "feedback-" + std::string(core::rawValue(kind));
        EXPECT_EQ(s.label(id), kindRowLabel(kind, false)) << id;
    }
    // The loop compares the rows with the same helper the expectation uses, so a wording mistake
    // in the helper would pass there. This literal pins the text itself.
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
        // Opened without a kind, the form starts in the chooser, so the click below is what picks
        // the kind.
        s.openOn(std::nullopt);
        s.show();
        const auto id = "feedback-" + std::string(core::rawValue(c.kind));
        s.driver->click(id);
        s.redraw();
        // Lets the change from chooser to form finish, so pieces on their way out are not still
        // found by the checks below.
        s.driver->step(1);
        ASSERT_EQ(s.stage(), Stage::writing);
        EXPECT_EQ(s.label(id), kindRowLabel(c.kind, true));
        EXPECT_FALSE(s.has(std::string(Copy::feedbackChoose)));
        EXPECT_TRUE(s.has(std::string(core::heading(c.kind))));
        EXPECT_EQ(s.driver->exists("feedback-rating-3"), c.rating) << id;
        EXPECT_EQ(s.driver->exists("feedback-attach"), c.screenshot) << id;
        // Nothing has been written or rated yet, so no kind can be sent at this point.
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
    // A second click on the chosen rating takes it back. The rating was all the draft held, so
    // sending is switched off again with it.
    s.driver->click("feedback-rating-4");
    s.redraw();
    EXPECT_FALSE(s.flow().feedback()->draft->rating);
    EXPECT_FALSE(s.enabled("feedback-send"));
}

TEST(FeedbackView, WritingSendingAndThanks) {
    FeedbackScene s;
    s.openOn(FeedbackKind::feature);
    s.show();
    // Typed text goes to the focused element, so each field is focused before its text is typed.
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
    // A result of 0 means the label begins with these words; whatever follows them is left open.
    EXPECT_EQ(s.label("feedback-send").find("Send request"), 0u);

    s.driver->click("feedback-send");
    s.redraw();
    // The recording sender holds its answer back until answers.open() is called, so the sending
    // stage can be looked at here for as long as the test needs.
    ASSERT_EQ(s.stage(), Stage::sending);
    ASSERT_EQ(s.f.feedback->sent.size(), 1u);
    EXPECT_EQ(s.f.feedback->sent.front().first.email, "kit@example.net");
    EXPECT_TRUE(s.has(std::string(Copy::sending)));
    EXPECT_FALSE(s.enabled("feedback-send"));

    // An empty value is the success answer; the failing test below hands over an unexpected error
    // in the same place.
    s.f.feedback->answers.open({});
    s.redraw();
    s.driver->step(1);
    ASSERT_EQ(s.stage(), Stage::sent);
    EXPECT_EQ(s.label("feedback-thanks"), "Thanks for the idea.");
    EXPECT_TRUE(s.has("We'll reply to kit@example.net."));
    s.driver->click("feedback-done");
    s.redraw();
    // Done closes the form altogether, so the flow has no feedback left, not one back in its first
    // stage.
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
    // A failure returns to the writing stage and not to the chooser. The message is still in the
    // draft, which is why Send is enabled again without typing.
    ASSERT_EQ(s.stage(), Stage::writing);
    // Compared with the flow's own error text, so this checks that the view passes it on, not how
    // it is worded.
    EXPECT_EQ(s.label("feedback-error"), *s.flow().feedback()->error);
    EXPECT_TRUE(s.enabled("feedback-send"));
}

TEST(FeedbackView, ThanksTitlesByKind) {
    EXPECT_EQ(thanksTitle(FeedbackKind::feedback), "Thanks for the feedback.");
    EXPECT_EQ(thanksTitle(FeedbackKind::feature), "Thanks for the idea.");
    EXPECT_EQ(thanksTitle(FeedbackKind::bug), "Thanks, we\u2019re on it.");
}

// ---- Screenshots --------------------------------------------------------

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    // Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector
    // and no error, so callers that depend on the content check for that.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG of `side` pixels (`height` high when given) carrying a text chunk, a
// time and a place note, and `padding` more characters of text; `noise`
// fills it with random pixels so it does not compress.
std::filesystem::path writeTaggedPNG(const std::filesystem::path& file, int side, bool noise, std::size_t padding = 0,
                                     int height = 0) {
    // A height of 0 means a square picture.
    const int rowsHigh = height > 0 ? height : side;
    const std::string pad(padding, 'p');
    FILE* out = std::fopen(file.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, side, rowsHigh, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text texts[3] = {};
    // The png_text fields are plain char pointers, hence the casts; the strings are only read.
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<char*>("Author");
    texts[0].text = const_cast<char*>("Someone Private");
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<char*>("Location");
    texts[1].text = const_cast<char*>("52.52,13.40");
    texts[2].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[2].key = const_cast<char*>("Padding");
    texts[2].text = const_cast<char*>(pad.c_str());
    // Without padding the third entry is left out entirely, so the file has no such chunk, not an
    // empty one. Text and time are set before png_write_info, which puts them ahead of the pixels.
    png_set_text(png, info, texts, padding > 0 ? 3 : 2);
    png_time when{2026, 12, 17, 8, 30, 0};
    png_set_tIME(png, info, &when);
    png_write_info(png, info);
    // A fixed seed gives the same pixels on each run, so the file sizes that the tests compare
    // with limits do not change from run to run.
    std::mt19937 random(7);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < rowsHigh; ++y) {
        for (int x = 0; x < side; ++x) {
            auto* px = &row[static_cast<std::size_t>(x) * 4];
            // Without noise, red grows from left to right and blue from top to bottom: at a side
            // of 64, column 32 gets 32 * 255 / 64 = 127. Such smooth rows compress well.
            px[0] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x * 255 / side);
            px[1] = noise ? static_cast<std::uint8_t>(random()) : 90;
            px[2] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(y * 255 / side);
            // Every pixel is opaque, so a JPEG, which has no alpha, can still show the same
            // picture.
            px[3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return file;
}

// The tagged PNG padded with text to exactly `bytes` bytes: each character
// of padding adds one byte to the file.
std::filesystem::path writePNGOfExactly(const std::filesystem::path& file, std::uintmax_t bytes) {
    // Measures the file with one character of padding, then adds the difference. If that file has
    // 500 bytes and 2000 are wanted, the padding becomes 1 + 2000 - 500 = 1501. Measuring with no
    // padding would be wrong, since the whole text chunk would then be missing and its fixed bytes
    // uncounted. The wanted size must not be below the measured one, as the subtraction is
    // unsigned.
    const auto once = std::filesystem::file_size(writeTaggedPNG(file, 32, false, 1));
    return writeTaggedPNG(file, 32, false, static_cast<std::size_t>(1 + bytes - once));
}

// A JPEG saying it is turned a quarter (orientation 6) and who took it;
// `noise` fills it with random pixels at quality 98 so it does not compress.
std::filesystem::path writeTaggedJPEG(const std::filesystem::path& file, int width = 40, int height = 24,
                                      bool noise = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* out = std::fopen(file.c_str(), "wb");
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which would set the quality back to its default.
    if (noise) jpeg_set_quality(&info, 98, TRUE);
    jpeg_start_compress(&info, TRUE);
    static constexpr unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                             0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    // libjpeg takes extra markers only between jpeg_start_compress and the first scanline, so both
    // are written here.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    const std::string comment = "Taken by Someone Private";
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                      static_cast<unsigned>(comment.size()));
    // Without noise this one grey row is written again for each line; with noise it is refilled
    // before each.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3, 120);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        if (noise) std::ranges::generate(row, [&] { return static_cast<std::uint8_t>(random()); });
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out what is still buffered, so it has to come before the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return file;
}

// A GIF of `width` by `height` in four colours (red, green, blue, white by
// quadrant), rows interlaced when asked, then a second image all white. Its
// LZW codes stay three bits wide: a clear code before every two pixels.
std::filesystem::path writeGIF(const std::filesystem::path& file, int width, int height, bool interlaced) {
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    // GIF numbers take two bytes, the low one first: 300 becomes 0x2C, 0x01.
    const auto word = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    word(width);
    word(height);
    out.insert(out.end(), {0x81, 0, 0});  // a global table of 4 colours
    out.insert(out.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    const auto image = [&](const std::function<int(int, int)>& index, bool interlace) {
        out.push_back(0x2C);
        word(0);
        word(0);
        word(width);
        word(height);
        out.push_back(interlace ? 0x40 : 0);
        out.push_back(2);  // minimum code size
        std::vector<int> rows;
        if (interlace) {
            // The four passes of an interlaced GIF, each a first row and a step. At a height of 30
            // they store rows 0, 8, 16, 24, then 4, 12, 20, 28, then 2, 6 and so on to 26, and
            // last the odd rows, which makes each row come exactly once.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < height; y += step) rows.push_back(y);
        } else {
            for (int y = 0; y < height; ++y) rows.push_back(y);
        }
        std::vector<std::uint8_t> data;
        std::uint32_t bits = 0;
        int held = 0;
        // Packs three-bit codes from the low end of each byte. Codes 4, 1, 1 add up to 4 + 8 + 64
        // = 76; nine bits are then held, so the byte 76 goes out and one bit waits for the next
        // code.
        const auto code = [&](int c) {
            bits |= static_cast<std::uint32_t>(c) << held;
            held += 3;
            while (held >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bits >>= 8;
                held -= 8;
            }
        };
        int run = 0;
        for (int y : rows) {
            for (int x = 0; x < width; ++x) {
                // Code 4 is the clear code for a minimum code size of 2. It resets the decoder's
                // table before the table grows enough to need four-bit codes. The count runs on
                // across rows, so an odd width keeps the pairs intact.
                if (run++ % 2 == 0) code(4);
                // Asks for the colour of the real row, so interlacing changes the order of storage
                // but not the picture.
                code(index(x, y));
            }
        }
        // Code 5 ends the image; the bits still held then go out as a last, partly filled byte.
        code(5);
        if (held > 0) data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        // A block's length is a single byte, so the data is cut into pieces of at most 255. A 40
        // by 30 image has 1801 codes, or 676 bytes, and gives blocks of 255, 255 and 166; the zero
        // after the loop ends the list.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    };
    image([&](int x, int y) { return (x < width / 2 ? 0 : 1) + (y < height / 2 ? 0 : 2); }, interlaced);
    // Being all white, this second image gives a decoder away if it picks the wrong one: the red,
    // green and blue corners would be gone.
    image([](int, int) { return 3; }, false);
    out.push_back(0x3B);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::ssize(out));
    return file;
}

bool isJPEG(const std::vector<std::uint8_t>& bytes) {
    // Looks at the opening bytes only. That is enough to tell a JPEG from a PNG but does not show
    // that the picture can be decoded.
    return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

struct ScreenshotFiles : ::testing::Test {
    // The process id and the test's name keep test processes running at the same time out of each
    // other's folders.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tarnhollow-shots-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(ScreenshotFiles, APNGOrJPEGWithinTheLimitTravelsByteForByte) {
    const auto limit = core::FeedbackDraft::screenshotLimit;
    for (const auto& file : {writeTaggedPNG(folder / "tagged.png", 64, false), writePNGOfExactly(folder / "full.png", limit),
                             writeTaggedJPEG(folder / "turned.jpg")}) {
        const auto original = readBytes(file);
        ASSERT_FALSE(original.empty()) << file;
        EXPECT_EQ(ScreenshotFile::data(file), original) << file;
    }
    // The limit itself still counts as within. This makes sure the padded file really has that
    // size, without which the case above would not test the boundary.
    EXPECT_EQ(std::filesystem::file_size(folder / "full.png"), limit);
}

TEST_F(ScreenshotFiles, AnyOtherPictureIsDrawnAgainAsAPNGOrAJPEGThatFits) {
    const auto limit = core::FeedbackDraft::screenshotLimit;
    struct Case {
        std::string name;
        std::filesystem::path file;
        bool jpeg;
        int width, height;
    };
    // The wide picture is scaled to 6144 across, and its height follows: 260 * 6144 / 7000 is
    // about 228.2, so 228. The turned JPEG is stored as 2400 by 1560 and comes out with its sides
    // swapped, because redrawing applies the orientation.
    const std::vector<Case> cases{
        {"one byte over the limit", writePNGOfExactly(folder / "over.png", limit + 1), false, 32, 32},
        {"wider than 6144 pixels", writeTaggedPNG(folder / "wide.png", 7000, true, 0, 260), false, 6144, 228},
        {"a photo whose PNG is too large", writeTaggedPNG(folder / "noise.png", 1300, true), true, 1300, 1300},
        {"a large JPEG turned a quarter", writeTaggedJPEG(folder / "turned.jpg", 2400, 1560, true), true, 1560, 2400},
    };
    for (const auto& c : cases) {
        const auto original = readBytes(c.file);
        // A file within the limit would be passed through untouched, and the case would then show
        // nothing about redrawing.
        ASSERT_GT(original.size(), limit) << c.name;
        const auto bytes = ScreenshotFile::data(c.file);
        ASSERT_TRUE(core::FeedbackDraft::isAcceptedImage(bytes)) << c.name;
        EXPECT_EQ(isJPEG(bytes), c.jpeg) << c.name;
        // Both writers put this name into their metadata, so searching the raw bytes shows that
        // redrawing dropped it.
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.find("Someone Private"), std::string::npos) << c.name;
        auto picture = ScreenshotFile::picture(bytes);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->pixelWidth(), c.width) << c.name;
        EXPECT_EQ(picture->pixelHeight(), c.height) << c.name;
    }
    // The photo went as the first quality tried.
    auto photo = platform::graphics::PictureDecoder::decodeFile(folder / "noise.png", ScreenshotFile::longestSide);
    ASSERT_TRUE(photo);
    EXPECT_EQ(ScreenshotFile::data(folder / "noise.png"), ScreenshotFile::jpeg(*photo, 0.85));
}

TEST_F(ScreenshotFiles, AGIFGoesAsAPNGOfItsFirstImage) {
    for (const bool interlaced : {false, true}) {
        const auto bytes = ScreenshotFile::data(writeGIF(folder / "moving.gif", 40, 30, interlaced));
        ASSERT_TRUE(core::FeedbackDraft::isAcceptedImage(bytes)) << interlaced;
        EXPECT_FALSE(isJPEG(bytes));
        auto picture = ScreenshotFile::picture(bytes);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelWidth(), 40);
        ASSERT_EQ(picture->pixelHeight(), 30);
        const struct {
            int x, y;
            std::uint32_t argb;
        } corners[] = {{0, 0, 0xFFFF0000}, {39, 0, 0xFF00FF00}, {0, 29, 0xFF0000FF}, {39, 29, 0xFFFFFFFF}};
        // Corners are read in the order red, green, blue, white. With rows left in stored order,
        // or the second image taken, they would not all match.
        for (const auto& c : corners) EXPECT_EQ(picture->argb(c.x, c.y), c.argb) << c.x << "," << c.y << " " << interlaced;
    }
    // A GIF cut short of its image gives nothing.
    auto whole = readBytes(writeGIF(folder / "cut.gif", 40, 30, false));
    // Twenty bytes end inside the colour table, which follows 13 bytes of header and is 12 long,
    // so no image has begun yet.
    whole.resize(20);
    std::ofstream(folder / "cut.gif", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::ssize(whole));
    EXPECT_TRUE(ScreenshotFile::data(folder / "cut.gif").empty());
    // Damaged bytes anywhere are read safely: a picture or nothing.
    const auto good = readBytes(writeGIF(folder / "good.gif", 24, 16, true));
    // The fixed seed makes a failing round happen again with the same bytes.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Up to four bytes change per round, fewer when the same position is drawn twice or a byte
        // gets its old value.
        for (int n = 0; n < 4; ++n) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const auto made = ScreenshotFile::data(
            [&] {
                std::ofstream(folder / "bad.gif", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
                return folder / "bad.gif";
            }());
        EXPECT_TRUE(made.empty() || core::FeedbackDraft::isAcceptedImage(made)) << round;
    }
}

TEST_F(ScreenshotFiles, TIFFWebPBMPAndHEICGoAsAPNGThatFits) {
    namespace pictures = testing::pictures;
    // In the order top left, top right, bottom left, bottom right. The corners sampled below
    // follow the same order, so one index serves both.
    constexpr std::uint32_t quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const auto small = pictures::RGBA::quarters(40, 30, quarters);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int width, height, tolerance;
    };
    std::vector<Case> cases{
        {"scan.tiff", pictures::tiff(small), 40, 30, 0},
        {"wide.tif", pictures::tiff(pictures::RGBA::quarters(7000, 20, quarters)), 6144, 18, 0},
        {"clip.webp", pictures::webp(small), 40, 30, 0},
        {"paint.bmp", pictures::bmp(small), 40, 30, 0},
    };
    // When no HEIC bytes could be made the case is left out, and the test does not fail for it.
    // Its colours may be off by 24 per channel, where the other formats have to match exactly.
    if (auto heic = pictures::heic(small); !heic.empty()) cases.push_back({"photo.heic", std::move(heic), 40, 30, 24});
    for (const auto& c : cases) {
        const auto bytes = ScreenshotFile::data(pictures::write(folder / c.name, c.bytes));
        ASSERT_TRUE(core::FeedbackDraft::isAcceptedImage(bytes)) << c.name;
        EXPECT_FALSE(isJPEG(bytes)) << c.name;
        auto picture = ScreenshotFile::picture(bytes);
        ASSERT_TRUE(picture) << c.name;
        ASSERT_EQ(picture->pixelWidth(), c.width) << c.name;
        ASSERT_EQ(picture->pixelHeight(), c.height) << c.name;
        const int w = c.width, h = c.height;
        // One pixel in from each edge, well inside its quarter, so that neither the picture's
        // border nor the seam between quarters affects the colour.
        const int corners[4][2] = {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}};
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t got = picture->argb(corners[q][0], corners[q][1]);
            // Compares one byte at a time, blue first and alpha last, since a tolerance on the
            // whole number would mean nothing for the single channels.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((quarters[q] >> shift) & 0xFF), c.tolerance)
                    << c.name << " quarter " << q;
        }
    }
}

TEST_F(ScreenshotFiles, ARedrawnPictureStandsAsItsOrientationTagSays) {
    EXPECT_EQ(ScreenshotFile::orientation(readBytes(writeTaggedJPEG(folder / "turned.jpg"))), 6);
    auto cut = readBytes(folder / "turned.jpg");
    // Thirty bytes stop short of the orientation value. With no tag to read the answer is 1,
    // upright, as it is for the PNG below.
    cut.resize(30);
    EXPECT_EQ(ScreenshotFile::orientation(cut), 1);
    EXPECT_EQ(ScreenshotFile::orientation(readBytes(writeTaggedPNG(folder / "flat.png", 8, false))), 1);

    // Three by two, each pixel its own blue level: 0 1 2 / 3 4 5.
    auto picture = platform::graphics::Image::create(3, 2);
    // Rows lie stride() bytes apart, which may be more than three pixels take, so each row's start
    // is worked out from it. Pixel 4 goes to row 1, column 1.
    for (int i = 0; i < 6; ++i)
        reinterpret_cast<std::uint32_t*>(picture.data() + (i / 3) * picture.stride())[i % 3] = 0xFF000000u | std::uint32_t(i);
    picture.markDirty();
    // Orientations 5 to 8 swap the sides, so three by two becomes two by three. Orientation 6 is a
    // quarter turn clockwise: the left column read upwards, 3 then 0, becomes the top row.
    const struct {
        int orientation;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {1, {{0, 1, 2}, {3, 4, 5}}}, {2, {{2, 1, 0}, {5, 4, 3}}},   {3, {{5, 4, 3}, {2, 1, 0}}},
        {4, {{3, 4, 5}, {0, 1, 2}}}, {5, {{0, 3}, {1, 4}, {2, 5}}}, {6, {{3, 0}, {4, 1}, {5, 2}}},
        {7, {{5, 2}, {4, 1}, {3, 0}}}, {8, {{2, 5}, {1, 4}, {0, 3}}},
    };
    for (const auto& c : cases) {
        const auto turned = ScreenshotFile::upright(picture, c.orientation);
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(turned.pixelHeight()));
        for (int y = 0; y < turned.pixelHeight(); ++y)
            for (int x = 0; x < turned.pixelWidth(); ++x) rows[std::size_t(y)].push_back(int(turned.argb(x, y) & 0xFF));
        EXPECT_EQ(rows, c.rows) << c.orientation;
    }
}

TEST_F(ScreenshotFiles, TheFirstEncodingThatFitsIsKept) {
    auto photo = platform::graphics::PictureDecoder::decodeFile(writeTaggedPNG(folder / "noise.png", 300, true),
                                                                 ScreenshotFile::longestSide);
    ASSERT_TRUE(photo);
    const auto png = ScreenshotFile::plainPNG(*photo);
    const auto high = ScreenshotFile::jpeg(*photo, 0.85), middle = ScreenshotFile::jpeg(*photo, 0.7),
               low = ScreenshotFile::jpeg(*photo, 0.5);
    // The limits below are each picked to fall between two neighbouring sizes, so the sizes must
    // strictly shrink from the PNG down to the lowest quality, or the table would not single out
    // one result.
    ASSERT_GT(png.size(), high.size());
    ASSERT_GT(high.size(), middle.size());
    ASSERT_GT(middle.size(), low.size());
    struct Case {
        std::size_t limit;
        const std::vector<std::uint8_t>* expected;
    };
    const std::vector<std::uint8_t> none;
    // A size equal to the limit fits. One byte less moves on to the next encoding, from PNG to the
    // JPEGs at 0.85, 0.7 and 0.5, and below the smallest of them the result is empty.
    for (const auto& c : std::vector<Case>{{png.size(), &png},
                                           {png.size() - 1, &high},
                                           {high.size(), &high},
                                           {high.size() - 1, &middle},
                                           {middle.size() - 1, &low},
                                           {low.size(), &low},
                                           {low.size() - 1, &none}}) {
        EXPECT_EQ(ScreenshotFile::encodeToFit(*photo, c.limit), *c.expected) << c.limit;
    }
}

TEST_F(ScreenshotFiles, UnreadableFilesGiveNothing) {
    std::ofstream(folder / "not.png") << "not a picture";
    EXPECT_TRUE(ScreenshotFile::data(folder / "not.png").empty());
    EXPECT_TRUE(ScreenshotFile::data(folder / "missing.png").empty());
    // A pipe named like a picture is refused before a byte is read from it.
    tarnhollow::testing::FilledPipe pipe(folder / "pipe.png", std::string(64, 'x'));
    // Without a pipe the next check would pass just because the file is missing.
    ASSERT_TRUE(pipe.made());
    EXPECT_TRUE(ScreenshotFile::data(folder / "pipe.png").empty());
    EXPECT_TRUE(pipe.untouched());
}

TEST_F(ScreenshotFiles, TheChipShowsThePhotoSymbolAndRemovesTheScreenshot) {
    FeedbackScene s;
    s.openOn(FeedbackKind::bug);
    // The attach button asks the open panel; a cancel answers nothing.
    int asked = 0;
    // Takes the place of the real open panel and never calls the callback it is given, which is
    // what a cancel looks like to the view.
    s.mount(FeedbackView(s.shared()).environment<ImageOpenPanelKey>([&asked](const ImageChosen&) { ++asked; }),
            {430, 900});
    s.driver->click("feedback-attach");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.flow().feedback()->draft->screenshot);

    const auto bytes = ScreenshotFile::data(writeTaggedPNG(folder / "shot.png", 48, false));
    s.flow().attachScreenshot(bytes, s.flow().beginScreenshotLoad());
    s.redraw();
    EXPECT_TRUE(s.has(std::string(Copy::screenshotAttached)));
    // A symbol, not a small copy of the picture.
    EXPECT_TRUE(s.driver->find({.label = "photo", .traits = v::traitImage}).has_value());
    EXPECT_FALSE(s.driver->find({.label = "Screenshot to be sent"}).has_value());
    // With a screenshot attached the chip stands where the attach button was; removing it below
    // brings the button back.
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
    // Mounted at 900 wide, far more than the panel may use, so the row's width shows the panel's
    // own cap and not the window's edge.
    s.mount(WindowFormView(s.shared()), {900, 900});
    ASSERT_TRUE(s.driver->exists("window-page-feedback"));
    // The rows take the panel's width less its insets: wider than the
    // floating panel's 430 points, never over 560.
    const double row = s.driver->frame("feedback-bug").width;
    // With insets of 28 in all, the row must be wider than 402 and at most 532.
    EXPECT_LE(row, 560 - 28);
    EXPECT_GT(row, 430 - 28);
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
