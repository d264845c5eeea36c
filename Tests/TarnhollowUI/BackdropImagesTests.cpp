// The kept copies of the user's own backdrop picture: fresh names, pictures
// only, and pruning that touches nothing but older copies.

#include <fstream>
#include <iterator>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Image.h"
#include "Support/Pictures/PictureFiles.h"
#include "Support/TempDir.h"
#include "TarnhollowUI/Backdrops/BackdropImages.h"
#include "TarnhollowUI/Backdrops/ImageStore.h"

namespace tarnhollow::ui {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// Gives each test a temporary directory for its sources and a separate target folder, which does
// not exist until an import creates it.
class BackdropImagesTest : public ::testing::Test {
protected:
    // Writes PNG data whatever the name says, so a file called "scan" is a readable picture
    // without an extension.
    fs::path picture(const std::string& name) {
        const fs::path file = temp / name;
        auto image = platform::graphics::Image::create(4, 3);
        EXPECT_TRUE(image.writePNG(file.string()));
        return file;
    }
    fs::path text(const std::string& name, const std::string& contents) {
        const fs::path file = temp / name;
        std::ofstream(file) << contents;
        return file;
    }
    std::vector<std::string> stored() const {
        std::vector<std::string> names;
        // Iterating a folder that is not there would throw, and after failed imports it may never
        // have been created.
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    testing::TempDir temp;
    // Built from temp, so it must be declared after it: members are initialised in declaration
    // order.
    fs::path folder = temp / "support/Tarnhollow";
};

TEST_F(BackdropImagesTest, CopiesGetFreshNamesWithTheLowerCasedExtension) {
    const auto source = picture("Photo.PNG");
    auto first = BackdropImages::importCopy(source, folder);
    auto second = BackdropImages::importCopy(source, folder);
    ASSERT_TRUE(first && second) << "the folder and its parents are created";
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(std::regex_match(fs::path(*first).filename().string(), std::regex("backdrop-[0-9A-F]{8}\\.png")))
        << *first;
    EXPECT_EQ(fs::path(*first).parent_path(), folder);

    // With no extension to carry over, the copy still has to get one.
    auto bare = BackdropImages::importCopy(picture("scan"), folder);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->ends_with(".png"));
}

TEST_F(BackdropImagesTest, AWebPTIFFBMPOrHEICIsKeptAndDrawsFromItsCopy) {
    namespace pictures = testing::pictures;
    // Opaque red, green, blue and white as ARGB, so a swapped channel or a flipped picture shows
    // up as a wrong quarter.
    constexpr std::uint32_t quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const auto plain = pictures::RGBA::quarters(64, 48, quarters);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sources{
        {"Meadow.WEBP", pictures::webp(plain)}, {"scan.tiff", pictures::tiff(plain)}, {"paint.bmp", pictures::bmp(plain)}};
    // An empty result means no HEIC sample could be made here; that format is then left out
    // instead of failing the test.
    if (auto heic = pictures::heic(plain); !heic.empty()) sources.emplace_back("phone.heic", std::move(heic));
    for (const auto& [name, bytes] : sources) {
        auto copy = BackdropImages::importCopy(pictures::write(temp / name, bytes), folder);
        ASSERT_TRUE(copy) << name << ": " << copy.error().message;
        EXPECT_EQ(fs::path(*copy).extension(), platform::foundation::text::lowercased(fs::path(name).extension().string()));
        EXPECT_EQ(pictures::read(*copy), bytes) << name << ": kept as chosen";
        // What the backdrop draws is decoded from the kept copy.
        const auto drawn = ImageStore::thumbnail(*copy, 32);
        ASSERT_TRUE(drawn) << name;
        // The limit of 32 applies to the longer side: 64×48 is halved to 32×24 and keeps its
        // proportions.
        EXPECT_EQ(drawn->pixelWidth(), 32);
        EXPECT_EQ(drawn->pixelHeight(), 24);
        const int tolerance = name.ends_with(".heic") ? 24 : 0;  // the one lossy format
        // One point per quarter, near the outer corners and well away from the seams at x 16 and y
        // 12, where scaling may blend colours.
        const int points[4][2] = {{2, 2}, {29, 2}, {2, 21}, {29, 21}};
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t got = drawn->argb(points[q][0], points[q][1]);
            // Compares the four bytes one by one, alpha included, so the tolerance applies to each
            // channel.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((got >> shift) & 0xFF), int((quarters[q] >> shift) & 0xFF), tolerance)
                    << name << " quarter " << q;
        }
    }
}

TEST_F(BackdropImagesTest, WhatIsNotAReadablePictureLeavesNothingBehind) {
    auto whole = picture("whole.png");
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The half-length PNG still begins like a real one, so recognising the start of the file is
    // not enough to accept it.
    for (const auto& source :
         {text("notes.txt", "hello"), text("empty.png", ""), text("cut.png", bytes.substr(0, bytes.size() / 2))}) {
        auto copy = BackdropImages::importCopy(source, folder);
        ASSERT_FALSE(copy) << source;
        EXPECT_EQ(copy.error().message, source.filename().string() + " isn't a picture Tarnhollow can read");
    }
    // A refused source must leave no partial copy in the folder.
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(BackdropImages::importCopy(temp / "missing.png", folder)) << "a missing source";
}

TEST_F(BackdropImagesTest, KeepOnlyPrunesOlderCopiesAndNothingElse) {
    const auto source = picture("a.png");
    auto older = BackdropImages::importCopy(source, folder);
    auto current = BackdropImages::importCopy(source, folder);
    ASSERT_TRUE(older && current);
    // A file with a foreign name in the same folder, which pruning has to leave alone.
    std::ofstream(folder / "notes.txt") << "mine";

    BackdropImages::keepOnly(*current, folder);
    EXPECT_THAT(stored(), UnorderedElementsAre(fs::path(*current).filename().string(), "notes.txt"));
    // A path that matches no stored copy protects none of them, so the last backdrop goes too and
    // notes.txt alone remains.
    BackdropImages::keepOnly("/elsewhere/nothing.png", folder);
    EXPECT_THAT(stored(), UnorderedElementsAre("notes.txt"));
    BackdropImages::keepOnly(*current, temp / "absent");  // nothing to list, nothing happens
}

}  // namespace
}  // namespace tarnhollow::ui
