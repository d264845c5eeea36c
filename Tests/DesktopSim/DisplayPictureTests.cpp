// A display's desktop picture: named by the scenario (relative to its folder
// or absolute), taken only when it is a regular PNG or JPEG file within the
// size limit, kept by the model while the display lasts, drawn as the
// display's wallpaper filling it with its proportions kept, and told to apps
// that ask (a path, or none).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "DesktopSim/Compositor.h"
#include "DesktopSim/InProcessDesktop.h"
#include "DesktopSim/DisplayPicture.h"
#include "DesktopSim/RequestHandler.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Graphics/Canvas.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"

namespace tarnhollow::desktopsim {
namespace {

using desktop::Rect;
using graphics::Color;

// A picture of vertical stripes, one colour each, equally wide.
void writeStripes(const std::filesystem::path& file, int width, int height, const std::vector<Color>& colours) {
    graphics::Image image = graphics::Image::create(width, height);
    graphics::Canvas canvas(image);
    const double band = double(width) / double(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        canvas.fill(graphics::Rect::make(band * double(i), 0, band, height), colours[i]);
    }
    ASSERT_TRUE(image.writePNG(file.string()));
}

std::string displayWithPicture(const std::string& picture) {
    return "{\"displays\": [\n {\"id\": 1, \"bounds\": {\"x\": 0, \"y\": 0, \"width\": 800, \"height\": 600}},\n"
           " {\"id\": 2, \"bounds\": {\"x\": 800, \"y\": 0, \"width\": 800, \"height\": 600},\n  \"picture\": " +
           picture + "}]}";
}

bool nearColour(const Color& a, const Color& b) {
    return std::abs(a.red - b.red) < 0.03 && std::abs(a.green - b.green) < 0.03 && std::abs(a.blue - b.blue) < 0.03;
}

class DisplayPictureTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    double now = 10;
    PlaceholderHost host;
    DesktopModel model{host, [this] { return now; }, ModelSink{}};
};

TEST_F(DisplayPictureTest, OnlyARegularPictureFileWithinTheLimitIsTaken) {
    writeStripes(folder / "dusk.png", 20, 10, {Color::rgb(1.0, 0, 0)});
    std::filesystem::create_directory(folder / "pictures");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    std::ofstream(folder / "notes.png") << "not a picture at all, only words";
    {
        // Sparse: its size is over the limit without the disk holding it.
        const int fd = ::open((folder / "huge.png").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(DisplayPicture::maximumBytes) + 1), 0);
        ::close(fd);
    }
    struct Case {
        const char* what;
        std::string picture;  // as the scenario writes it
        std::string refusal;  // part of the reason; empty when taken
    };
    const Case cases[] = {
        {"relative to the scenario's folder", "\"dusk.png\"", ""},
        {"absolute", "\"" + (folder / "dusk.png").string() + "\"", ""},
        {"missing", "\"gone.png\"", "No such file"},
        {"a folder", "\"pictures\"", "is not a regular file"},
        {"a pipe (refused without waiting for a writer)", "\"pipe.png\"", "is not a regular file"},
        {"words in a picture's name", "\"notes.png\"", "not a PNG, JPEG, GIF, TIFF, WebP, BMP or HEIC picture"},
        {"over the size limit", "\"huge.png\"", "larger than 64 MB"},
        {"not a text", "7", "display 2: \"picture\" must be a text"},
    };
    for (const auto& c : cases) {
        auto checked = checkScenario(displayWithPicture(c.picture), folder.path());
        if (c.refusal.empty()) {
            ASSERT_TRUE(checked.has_value()) << c.what << ": " << checked.error().reason;
            ASSERT_TRUE(applyScenario(model, *checked)) << c.what;
            EXPECT_EQ(model.displayPicture(2), folder / "dusk.png") << c.what;
            EXPECT_EQ(model.displayPicture(1), std::nullopt) << c.what;
        } else {
            ASSERT_FALSE(checked.has_value()) << c.what;
            EXPECT_EQ(checked.error().line, 3) << c.what;
            EXPECT_NE(checked.error().reason.find(c.refusal), std::string::npos) << c.what << ": " << checked.error().reason;
        }
    }
}

TEST_F(DisplayPictureTest, AScenarioFileTakesRelativePicturesFromItsOwnFolder) {
    std::filesystem::create_directory(folder / "desk");
    writeStripes(folder / "desk" / "dusk.png", 20, 10, {Color::rgb(1.0, 0, 0)});
    std::ofstream(folder / "desk" / "scenario.json") << displayWithPicture("\"dusk.png\"");
    auto checked = checkScenarioFile(folder / "desk" / "scenario.json");
    ASSERT_TRUE(checked.has_value()) << checked.error().reason;
    auto loaded = loadScenario(folder / "desk" / "scenario.json");
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(applyScenario(model, *loaded));
    EXPECT_EQ(model.displayPicture(2), folder / "desk" / "dusk.png");
}

TEST_F(DisplayPictureTest, APictureGoesWithItsDisplay) {
    ASSERT_TRUE(model.setDisplays({desktop::Display{1, Rect{0, 0, 800, 600}}, desktop::Display{2, Rect{800, 0, 800, 600}},
                                   desktop::Display{3, Rect{1600, 0, 800, 600}}}));
    EXPECT_FALSE(model.setDisplayPicture(9, folder / "a.png"));
    ASSERT_TRUE(model.setDisplayPicture(2, folder / "a.png"));
    ASSERT_TRUE(model.setDisplayPicture(3, folder / "b.png"));
    ASSERT_TRUE(model.removeDisplay(2));
    ASSERT_TRUE(model.addDisplay(Rect{800, 600, 800, 600}).has_value());
    for (const auto& display : model.displays()) {
        if (display.id != 3) {
            EXPECT_EQ(model.displayPicture(display.id), std::nullopt) << display.id;
        }
    }
    EXPECT_EQ(model.displayPicture(3), folder / "b.png");
    ASSERT_TRUE(model.setDisplays({desktop::Display{1, Rect{0, 0, 800, 600}}}));
    EXPECT_EQ(model.displayPicture(3), std::nullopt);
}

TEST_F(DisplayPictureTest, ThePictureFillsItsDisplayWithItsProportionsKept) {
    const Color red = Color::rgb(1.0, 0, 0), green = Color::rgb(0, 1.0, 0), blue = Color::rgb(0, 0, 1.0);
    // 2:1 on a 4:3 display: scaled to the display's height, its sides cut.
    // Red, green and blue quarters, half and quarter would fall at 0–200,
    // 200–600 and 600–800 if stretched; filled they fall at −200–100,
    // 100–700 and 700–1000.
    writeStripes(folder / "stripes.png", 200, 100, {red, green, green, blue});
    ASSERT_TRUE(model.setDisplays({desktop::Display{1, Rect{0, 0, 800, 600}}}));
    Compositor compositor{model};
    auto plain = compositor.composeDisplay(1, 1);
    ASSERT_TRUE(plain);
    const Color gradient = plain->pixel(150, 300);

    ASSERT_TRUE(model.setDisplayPicture(1, folder / "stripes.png"));
    auto shown = compositor.updateDisplay(1, 1);
    ASSERT_TRUE(shown);
    struct Sample {
        int x, y;
        Color colour;
    };
    for (const Sample& s : {Sample{50, 300, red}, Sample{150, 300, green}, Sample{650, 590, green},
                            Sample{750, 300, blue}, Sample{400, 40, green}}) {
        const Color at = shown->pixel(s.x, s.y);
        EXPECT_TRUE(nearColour(at, s.colour)) << s.x << "," << s.y << ": " << at.red << " " << at.green << " " << at.blue;
    }

    // Taken away, the plain wallpaper comes back.
    ASSERT_TRUE(model.setDisplayPicture(1, std::nullopt));
    auto again = compositor.updateDisplay(1, 1);
    ASSERT_TRUE(again);
    EXPECT_TRUE(nearColour(again->pixel(150, 300), gradient));
}

// The picture is read when a display is drawn, long after the scenario was
// checked: what the name stands for then is taken only if it is still a
// regular picture file, and a pipe put in its place is never read from (a
// plain read would wait for ever on an empty one and hang the desktop).
TEST_F(DisplayPictureTest, APictureSwappedForAPipeIsNeverReadFrom) {
    ASSERT_TRUE(model.setDisplays({desktop::Display{1, Rect{0, 0, 800, 600}}}));
    Compositor compositor{model};
    auto plain = compositor.composeDisplay(1, 1);
    ASSERT_TRUE(plain);
    testing::FilledPipe pipe(folder / "dusk.png", std::string(64, 'x'));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(model.setDisplayPicture(1, folder / "dusk.png"));
    auto shown = compositor.updateDisplay(1, 1);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(pipe.untouched());
    EXPECT_TRUE(nearColour(shown->pixel(150, 300), plain->pixel(150, 300))) << "the plain wallpaper stays";
}

TEST_F(DisplayPictureTest, AppsAreToldThePathOrNone) {
    writeStripes(folder / "dusk.png", 20, 10, {Color::rgb(1.0, 0, 0)});
    auto checked = checkScenario(displayWithPicture("\"dusk.png\""), folder.path());
    ASSERT_TRUE(checked.has_value());
    ASSERT_TRUE(applyScenario(model, *checked));
    RequestHandler handler{model};
    RequestContext caller{::getpid(), 1, false};
    auto ask = [&](desktop::DisplayID display) {
        return nlohmann::json::parse(
            handler.handle(nlohmann::json{{"id", 1}, {"op", "desktopPicture"}, {"display", display}}, caller));
    };
    EXPECT_EQ(ask(2)["result"], (folder / "dusk.png").string());
    EXPECT_TRUE(ask(1)["result"].is_null());
    EXPECT_TRUE(ask(7)["result"].is_null());

    auto desk = makeInProcessDesktop();
    ASSERT_TRUE(desk->load(*checked));
    EXPECT_EQ(desk->desktopPicture(2), folder / "dusk.png");
    EXPECT_EQ(desk->desktopPicture(1), std::nullopt);
}

}  // namespace
}  // namespace tarnhollow::desktopsim
