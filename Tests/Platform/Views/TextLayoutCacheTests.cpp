#include <gtest/gtest.h>

#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

bool samePixels(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.argb(x, y) != b.argb(x, y)) return false;
    return true;
}

TEST(TextLayoutCache, TextIsLaidOutOnceForMeasuringAndDrawing) {
    auto& cache = TextLayoutCache::shared();
    cache.clear();
    auto before = cache.stats();
    ViewHost first(View(Text("Laid out once")).font(Font::system(15)), {240, 60}, 2);
    EXPECT_EQ(cache.stats().layouts - before.layouts, 1u);
    EXPECT_GE(cache.stats().hits - before.hits, 1u);

    // A host built again draws the same picture from the kept layouts.
    auto kept = cache.stats();
    ViewHost second(View(Text("Laid out once")).font(Font::system(15)), {240, 60}, 2);
    EXPECT_EQ(cache.stats().layouts, kept.layouts);
    EXPECT_TRUE(samePixels(first.image(), second.image()));
    cache.clear();
    ViewHost fresh(View(Text("Laid out once")).font(Font::system(15)), {240, 60}, 2);
    EXPECT_TRUE(samePixels(first.image(), fresh.image()));
}

TEST(TextLayoutCache, WhatChangesTheLayoutIsAnotherEntry) {
    TextLayoutCache cache;
    TextRequest plain{{{"Focus", Font::system(13)}}};
    cache.layout(plain, std::nullopt);
    auto coloured = plain;
    coloured.runs[0].color = Color{1, 0, 0, 1};
    auto limited = plain;
    limited.lineLimit = 1;
    auto bold = plain;
    bold.runs[0].font = Font::system(13, FontWeight::bold);
    for (const auto& [request, width] :
         {std::pair{coloured, std::optional<double>()}, {limited, {}}, {bold, {}}, {plain, std::optional<double>(20)}})
        cache.layout(request, width);
    EXPECT_EQ(cache.stats().layouts, 5u);
    // The request's own width is not the one laid out at.
    auto measuredAt = plain;
    measuredAt.width = 80;
    cache.layout(measuredAt, std::nullopt);
    EXPECT_EQ(cache.stats().layouts, 5u);
    EXPECT_EQ(cache.stats().hits, 1u);
}

TEST(TextLayoutCache, DropsLeastRecentlyUsedPastItsLimit) {
    TextLayoutCache cache(2);
    auto text = [](const char* s) { return TextRequest{{{s, Font::system(13)}}}; };
    auto a = cache.layout(text("a"), std::nullopt);
    cache.layout(text("b"), std::nullopt);
    EXPECT_EQ(cache.layout(text("a"), std::nullopt).text(), a.text());  // now the newest
    cache.layout(text("c"), std::nullopt);                              // pushes out b
    EXPECT_EQ(cache.stats().entries, 2u);
    EXPECT_EQ(cache.stats().layouts, 3u);
    cache.layout(text("a"), std::nullopt);
    EXPECT_EQ(cache.stats().layouts, 3u);
    cache.layout(text("b"), std::nullopt);
    EXPECT_EQ(cache.stats().layouts, 4u);
}

// A countdown's texts, one a second, are forgotten a minute after they were
// last asked for once the cache holds more than it keeps; texts asked for
// again stay, and nothing goes while the cache is small.
TEST(TextLayoutCache, ForgetsLayoutsUnusedForAMinuteBeyondWhatItKeeps) {
    dispatch::Nanos now = 0;
    TextLayoutCache cache({.limit = 100, .kept = 4, .unusedFor = 60, .now = [&] { return now; }});
    auto text = [](const std::string& s) { return TextRequest{{{s, Font::system(13)}}}; };
    cache.layout(text("Notes"), std::nullopt);
    for (int second = 0; second < 300; ++second) {
        now = dispatch::secondsToNanos(second);
        cache.layout(text(std::to_string(second)), std::nullopt);
        if (second % 30 == 0) cache.layout(text("Notes"), std::nullopt);
    }
    // The texts of the last minute and the one asked for every half minute.
    EXPECT_EQ(cache.stats().entries, 62u);
    const auto laidOut = cache.stats().layouts;
    cache.layout(text("Notes"), std::nullopt);
    cache.layout(text("250"), std::nullopt);
    EXPECT_EQ(cache.stats().layouts, laidOut);
    cache.layout(text("200"), std::nullopt);
    EXPECT_EQ(cache.stats().layouts, laidOut + 1);

    TextLayoutCache small({.limit = 100, .kept = 4, .unusedFor = 60, .now = [&] { return now; }});
    for (const char* s : {"a", "b", "c", "d"}) small.layout(text(s), std::nullopt);
    now += dispatch::secondsToNanos(3600);
    small.layout(text("e"), std::nullopt);
    EXPECT_EQ(small.stats().entries, 4u) << "one beyond what it keeps, the oldest forgotten";
}

}  // namespace
}  // namespace tarnhollow::platform::views
