#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TarnhollowCore/Domain/Backdrop.h"

using namespace tarnhollow::core;
using Rect = BackdropPlacement::Rect;
using Size = BackdropPlacement::Size;

namespace {

TEST(BackdropKind, RawValuesAndTaskLists) {
    EXPECT_FALSE(backdropKindFromRawValue("chronoglass"));
    EXPECT_EQ(backdropKindFromRawValue("chronoGlass"), BackdropKind::chronoGlass);
    EXPECT_EQ(backdropKindFromRawValue("own"), BackdropKind::own);
    for (auto kind : allBackdropKinds) EXPECT_EQ(backdropKindFromRawValue(rawValue(kind)), kind);
    std::vector<BackdropKind> listing;
    for (auto kind : allBackdropKinds) {
        if (listsTasks(kind)) listing.push_back(kind);
    }
    EXPECT_EQ(listing, (std::vector{BackdropKind::liquid, BackdropKind::chrono, BackdropKind::chronoGlass}));
    EXPECT_EQ(label(BackdropKind::chronoGlass), "Chronograph + glass");
    EXPECT_EQ(standardBackdropKind, BackdropKind::liquid);
    EXPECT_EQ(nlohmann::json(BackdropKind::chronoGlass), "chronoGlass");
    EXPECT_ANY_THROW(nlohmann::json("Quote").get<BackdropKind>());
}

TEST(Quote, IndexArithmetic) {
    struct Case {
        long long index;
        int normalized;
        int next;
    };
    for (const auto& c : std::vector<Case>{{0, 0, 1}, {2, 2, 0}, {-1, 2, 0}, {-3, 0, 1}, {4, 1, 2}, {-4, 2, 0}}) {
        EXPECT_EQ(Quote::normalized(c.index), c.normalized) << c.index;
        EXPECT_EQ(Quote::next(c.index), c.next) << c.index;
    }
    EXPECT_EQ(Quote::at(-1).text, "Simplicity, simplicity, simplicity!");
    EXPECT_EQ(Quote::at(LLONG_MIN), Quote::all()[static_cast<std::size_t>(Quote::normalized(LLONG_MIN))]);
    for (const auto& quote : Quote::all()) EXPECT_FALSE(quote.author.empty());
}

void expectPlacement(const std::optional<BackdropPlacement::Placement>& placed, Rect rect, double scale) {
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->rect.x, rect.x, 0.01);
    EXPECT_NEAR(placed->rect.y, rect.y, 0.01);
    EXPECT_NEAR(placed->rect.width, rect.width, 0.01);
    EXPECT_NEAR(placed->rect.height, rect.height, 0.01);
    EXPECT_NEAR(placed->scale, scale, 0.0001);
}

TEST(BackdropPlacement, CentresWhenNoTargetShows) {
    expectPlacement(BackdropPlacement::place({1440, 900}, {1440, 900}, {}, 24, 0.18), {0, 0, 1440, 900}, 1);
    expectPlacement(BackdropPlacement::place({1440, 900}, {720, 900}, {}, 24, 0.18), {0, 225, 720, 450}, 0.5);
    // Wholly outside, or touching only at an edge, counts as no target.
    expectPlacement(
        BackdropPlacement::place({600, 400}, {1440, 900}, {{1500, 0, 300, 300}, {0, 900, 100, 100}}, 24, 0.18),
        {420, 250, 600, 400}, 1);
}

TEST(BackdropPlacement, PicksTheBandWithTheLargestScale) {
    // A window down the left: only the right band is left.
    expectPlacement(BackdropPlacement::place({600, 400}, {1440, 900}, {{0, 28, 800, 772}}, 24, 0.18),
                    {824, 226.67, 592, 394.67}, 592.0 / 600);
    // A window in the middle: left and right tie, the left wins.
    expectPlacement(BackdropPlacement::place({600, 400}, {1440, 900}, {{400, 300, 640, 300}}, 24, 0.18),
                    {24, 306.67, 352, 234.67}, 352.0 / 600);
    // Two windows: their bounding box counts, so the band below wins.
    expectPlacement(
        BackdropPlacement::place({400, 100}, {1440, 900}, {{0, 0, 300, 300}, {1140, 0, 300, 300}}, 24, 0.18),
        {520, 510, 400, 100}, 1);
    // A target that pokes outside the display is cut to it first.
    expectPlacement(BackdropPlacement::place({600, 400}, {1440, 900}, {{-500, 28, 1300, 772}}, 24, 0.18),
                    {824, 226.67, 592, 394.67}, 592.0 / 600);
}

TEST(BackdropPlacement, NothingFits) {
    EXPECT_FALSE(BackdropPlacement::place({600, 400}, {1440, 900}, {{0, 0, 1440, 900}}, 24, 0.18));
    EXPECT_FALSE(BackdropPlacement::place({0, 400}, {1440, 900}, {}, 24, 0.18));
    EXPECT_FALSE(BackdropPlacement::place({600, 400}, {1440, 0}, {}, 24, 0.18));
    EXPECT_FALSE(BackdropPlacement::place({600, std::nan("")}, {1440, 900}, {}, 24, 0.18));
    // A band exists but would need the content smaller than the minimum scale.
    EXPECT_FALSE(BackdropPlacement::place({6000, 4000}, {1440, 900}, {{0, 28, 800, 772}}, 24, 0.18));
    // A window over the whole display leaves the band below it 80 points
    // short; that band is dropped, not mirrored over the window.
    EXPECT_FALSE(BackdropPlacement::place({400, 10}, {1440, 900}, {{0, 0, 1440, 900}}, 24, 0.18));
}

}  // namespace
