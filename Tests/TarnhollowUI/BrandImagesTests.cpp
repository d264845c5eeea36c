/*
 * Checks that brand pictures load from a folder by style, with absent ones left out, and that the
 * application icon falls back to the small icon when the folder given has no picture for the
 * style. A mascot scaled ahead of time is compared byte for byte with the full picture drawn into
 * the same place. These tests read the real bundle, while the applier's test passes in its own
 * lookup and setter and needs no picture files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "Platform/Graphics/Canvas.h"
#include "TarnhollowUI/Components/BrandImages.h"

namespace core = tarnhollow::core;
using namespace tarnhollow::ui;
using core::AppIconStyle;

namespace {

TEST(BrandImages, LoadsEveryStyleAndSkipsMissingPictures) {
    EXPECT_EQ(BrandImages::icons().size(), 6u);
    EXPECT_EQ(BrandImages::mascots().size(), 6u);
    EXPECT_TRUE(BrandImages::googleG());
    // A folder without the teal mascot holds five.
    auto dir = std::filesystem::temp_directory_path() / ("brand-" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test processes running at the same time out of
    // each other's files.
    std::filesystem::create_directories(dir / "Branding" / "Mascots");
    for (auto style : core::allAppIconStyles)
        if (style != AppIconStyle::teal)
            std::filesystem::copy_file(
                BrandImages::bundle() / "Branding" / "Mascots" / (std::string(core::rawValue(style)) + ".png"),
                dir / "Branding" / "Mascots" / (std::string(core::rawValue(style)) + ".png"));
    auto some = BrandImages::load(dir, "Mascots");
    EXPECT_EQ(some.size(), 5u);
    EXPECT_FALSE(some.contains(AppIconStyle::teal));
    // The application icon: none for frost, the named picture, else the small icon.
    EXPECT_FALSE(BrandImages::applicationIcon(AppIconStyle::frost, dir));
    // The folder holds mascots but no application icons, so strawberry falls back. Equal surfaces
    // below show that the fallback shares the loaded small icon's pixels.
    auto fallback = BrandImages::applicationIcon(AppIconStyle::strawberry, dir);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->cairoSurface(), BrandImages::icons().at(AppIconStyle::strawberry).cairoSurface());
    auto named =
        BrandImages::applicationIcon(AppIconStyle::strawberry, BrandImages::bundle().parent_path() / "AppIcons");
    ASSERT_TRUE(named);
    EXPECT_GT(named->pixelWidth(), fallback->pixelWidth());
    std::filesystem::remove_all(dir);
}

// The mascot scaled ahead, drawn one to one where the sheet's header puts
// it, gives the pixels the whole picture drawn there with the sharpest
// filter gives, over a ground that shows any difference in compositing.
TEST(BrandImages, AMascotScaledAheadDrawsWhatTheWholePictureDraws) {
    namespace g = tarnhollow::platform::graphics;
    const auto style = AppIconStyle::strawberry;
    const auto scaled = BrandImages::mascotAt(style, 30, 2);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->pixelWidth(), 60);
    EXPECT_EQ(BrandImages::mascotAt(style, 30, 2)->cairoSurface(), scaled->cairoSurface()) << "made once";
    auto drawn = [](const g::Image& picture) {
        auto image = g::Image::create(50, 60, 2);
        g::Canvas canvas(image);
        canvas.fill(g::Rect::make(0, 0, 50, 60), g::Color::rgb8(40, 120, 230).opacity(0.6));
        // At scale 2 the top edge, 18.5, lands on pixel 37, so the 60-pixel mascot needs no
        // resampling. An offset off the half-point grid would blur it and break the byte
        // comparison.
        canvas.drawImage(picture, g::Rect::make(12, 18.5, 30, 30), g::Interpolation::high);
        return image;
    };
    const auto whole = drawn(BrandImages::mascots().at(style));
    const auto ahead = drawn(*scaled);
    // One byte count serves both buffers below, so their rows must be equally long.
    ASSERT_EQ(whole.stride(), ahead.stride());
    const auto bytes = static_cast<std::size_t>(whole.stride()) * static_cast<std::size_t>(whole.pixelHeight());
    EXPECT_EQ(std::memcmp(whole.data(), ahead.data(), bytes), 0);
}

TEST(BrandImages, ApplierSetsOnlyOnAChangeOfStyle) {
    std::vector<std::string> set;
    AppIconApplier applier(
        [](AppIconStyle s) -> std::optional<BrandImages::Picture> {
            if (s == AppIconStyle::frost) return std::nullopt;
            return BrandImages::Picture::create(1, 1);
        },
        [&](const std::optional<BrandImages::Picture>& p) { set.push_back(p ? "picture" : "none"); });
    applier.apply(AppIconStyle::frost);
    applier.apply(AppIconStyle::teal);
    applier.apply(AppIconStyle::teal);
    applier.apply(AppIconStyle::lavender);
    applier.apply(AppIconStyle::frost);
    // Five calls give four entries: the repeated teal is dropped, but the very first frost still
    // sets "none", since no style was applied before it.
    EXPECT_EQ(set, (std::vector<std::string>{"none", "picture", "picture", "none"}));
}

}  // namespace
