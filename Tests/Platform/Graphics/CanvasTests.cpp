#include "Platform/Graphics/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "Support/FilledPipe.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::graphics {
namespace {

// Channels as bytes, for readable expectations.
struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba at(const Image& image, int x, int y) {
    Color c = image.pixel(x, y);
    auto byte = [](double v) { return int(std::lround(v * 255)); };
    return {byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha)};
}

void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

TEST(Canvas, DrawsInPointsAtTheImageScale) {
    Image image = render({10, 10}, 2, [](Canvas& c) { c.fill(Rect::make(2, 2, 3, 3), Color::rgb8(255, 0, 0)); });
    ASSERT_EQ(image.pixelWidth(), 20);
    EXPECT_EQ(image.size(), (Size{10, 10}));
    EXPECT_EQ(at(image, 4, 4), (Rgba{255, 0, 0, 255}));  // (2,2) pt is pixel (4,4)
    EXPECT_EQ(at(image, 9, 9), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 3, 4).a, 0);
    EXPECT_EQ(at(image, 10, 10).a, 0);
}

TEST(Canvas, SaveRestoreTransformAndClip) {
    Image image = render({20, 20}, 1, [](Canvas& c) {
        c.save();
        c.translate(10, 0);
        c.clip(Rect::make(0, 0, 5, 20));
        EXPECT_EQ(c.transform(), AffineTransform::translation(10, 0));
        c.fill(Rect::make(0, 0, 20, 20), Color::black());
        c.restore();
        EXPECT_TRUE(c.transform().isIdentity());
        c.fill(Rect::make(0, 15, 5, 5), Color::white());
    });
    EXPECT_EQ(at(image, 12, 2).a, 255);
    EXPECT_EQ(at(image, 16, 2).a, 0);  // clipped
    EXPECT_EQ(at(image, 2, 2).a, 0);
    EXPECT_EQ(at(image, 2, 17), (Rgba{255, 255, 255, 255}));  // the clip ended with restore
}

TEST(Canvas, StrokeCentredAndInside) {
    Rect box = Rect::make(4, 4, 12, 12);
    StrokeStyle wide{.lineWidth = 2};
    Image centred = render({20, 20}, 1, [&](Canvas& c) { c.stroke(Path::rect(box), Color::black(), wide); });
    Image inside = render({20, 20}, 1, [&](Canvas& c) { c.strokeInside(Path::rect(box), Color::black(), wide); });
    EXPECT_EQ(at(centred, 3, 10).a, 255);  // half the line lies outside the edge
    EXPECT_EQ(at(centred, 4, 10).a, 255);
    EXPECT_EQ(at(centred, 5, 10).a, 0);
    EXPECT_EQ(at(inside, 3, 10).a, 0);  // all of it inside
    EXPECT_EQ(at(inside, 4, 10).a, 255);
    EXPECT_EQ(at(inside, 5, 10).a, 255);
    EXPECT_EQ(at(inside, 6, 10).a, 0);
}

TEST(Canvas, DashesWithPhase) {
    auto dashed = [](double phase) {
        return render({20, 4}, 1, [&](Canvas& c) {
            Path line;
            line.addLines({{0, 2}, {20, 2}});
            c.stroke(line, Color::black(), {.lineWidth = 2, .dash = {4, 4}, .dashPhase = phase});
        });
    };
    Image plain = dashed(0), shifted = dashed(2);
    EXPECT_EQ(at(plain, 1, 2).a, 255);
    EXPECT_EQ(at(plain, 5, 2).a, 0);
    EXPECT_EQ(at(plain, 9, 2).a, 255);
    EXPECT_EQ(at(shifted, 1, 2).a, 255);  // the pattern moved back by two
    EXPECT_EQ(at(shifted, 3, 2).a, 0);
    EXPECT_EQ(at(shifted, 7, 2).a, 255);
}

TEST(Canvas, AntialiasingOffSnapsEdges) {
    Path half = Path::rect(Rect::make(0.5, 0, 4, 4));
    Image smooth = render({6, 4}, 1, [&](Canvas& c) { c.fill(half, Color::black()); });
    Image sharp = render({6, 4}, 1, [&](Canvas& c) { c.fill(half, Color::black(), FillRule::nonZero, false); });
    EXPECT_EQ(at(smooth, 0, 1).a, 128);
    EXPECT_TRUE(at(sharp, 0, 1).a == 0 || at(sharp, 0, 1).a == 255);
}

TEST(Canvas, GradientsRunBetweenTheirPoints) {
    Gradient blackToWhite = Gradient::evenly({Color::black(), Color::white()});
    Image linear = render({100, 10}, 1, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, 100, 10), LinearGradient{blackToWhite, {20, 0}, {80, 0}});
    });
    EXPECT_EQ(at(linear, 10, 5).r, 0);  // padded before the start
    EXPECT_NEAR(at(linear, 50, 5).r, 128, 3);
    EXPECT_EQ(at(linear, 90, 5).r, 255);

    Image radial = render({100, 100}, 1, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, 100, 100), RadialGradient{blackToWhite, {50, 50}, 0, 40});
    });
    EXPECT_LE(at(radial, 50, 50).r, 6);
    EXPECT_NEAR(at(radial, 70, 50).r, 128, 4);
    EXPECT_EQ(at(radial, 95, 50).r, 255);

    // Elliptical: halfway to the edge in each axis is the same colour,
    // although the frame is twice as wide as tall.
    Image elliptical = render({200, 100}, 1, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, 200, 100), EllipticalGradient{blackToWhite, Rect::make(0, 0, 200, 100)});
    });
    EXPECT_NEAR(at(elliptical, 150, 50).r, at(elliptical, 100, 75).r, 3);
    EXPECT_NEAR(at(elliptical, 150, 50).r, 128, 4);
}

// Over a large area a radial gradient is made at half the pixels and scaled
// up, and one ending clear is cut to its circle: each pixel still shows the
// gradient's colour at its distance from the centre, and beyond the circle
// what lay below.
TEST(Canvas, LargeRadialGradientsKeepTheirColours) {
    const Point centre{150, 120};
    const double radius = 250;
    struct Case {
        const char* name;
        Gradient gradient;
        double (*expected)(double t);  // red, 0…255, at t along the gradient, over mid grey
    };
    for (const Case& k : {Case{"black to white", Gradient::evenly({Color::black(), Color::white()}),
                               [](double t) { return 255 * t; }},
                          Case{"white to clear", Gradient{{{Color::white(), 0}, {Color::white(1, 0), 1}}},
                               [](double t) { return 128 + (255 - 128) * (1 - t); }}}) {
        Image image = render({400, 300}, 2, [&](Canvas& c) {
            c.fill(Rect::make(0, 0, 400, 300), Color::rgb8(128, 128, 128));
            c.fill(Rect::make(0, 0, 400, 300), RadialGradient{k.gradient, centre, 0, radius});
        });
        int worst = 0;
        for (int y = 1; y < image.pixelHeight(); y += 13) {
            for (int x = 1; x < image.pixelWidth(); x += 13) {
                double d = std::hypot((x + 0.5) / 2 - centre.x, (y + 0.5) / 2 - centre.y);
                double t = std::clamp(d / radius, 0.0, 1.0);
                worst = std::max(worst, int(std::lround(std::abs(at(image, x, y).r - k.expected(t)))));
            }
        }
        EXPECT_LE(worst, 2) << k.name;
    }

    // Repainted in parts (as damage is), the same bytes as drawn whole.
    const RadialGradient gradient{Gradient::evenly({Color::black(), Color::white()}), centre, 0, radius};
    Image whole = render({400, 300}, 2, [&](Canvas& c) { c.fill(Rect::make(0, 0, 400, 300), gradient); });
    Image parts = render({400, 300}, 2, [&](Canvas& c) {
        for (double x : {0.0, 133.5, 267.0}) {
            c.save();
            c.clip(Rect::make(x, 0, 133.5, 300), false);
            c.fill(Rect::make(0, 0, 400, 300), gradient);
            c.restore();
        }
    });
    int differing = 0;
    for (int y = 0; y < whole.pixelHeight(); ++y)
        for (int x = 0; x < whole.pixelWidth(); ++x) differing += whole.argb(x, y) != parts.argb(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(Canvas, LayerOpacityAppliesOnceToTheGroup) {
    Image image = render({10, 10}, 1, [](Canvas& c) {
        c.beginLayer({.opacity = 0.5});
        c.fill(Rect::make(0, 0, 10, 10), Color::black());
        c.fill(Rect::make(0, 0, 5, 10), Color::black());  // overlap stays at 50 %, not 75 %
        c.endLayer();
    });
    EXPECT_EQ(at(image, 2, 5).a, 128);
    EXPECT_EQ(at(image, 7, 5).a, 128);
}

TEST(Canvas, MaskMultipliesByItsAlpha) {
    Image image = render({100, 10}, 1, [](Canvas& c) {
        c.beginLayer();
        c.fill(Rect::make(0, 0, 100, 10), Color::black());
        c.beginMask();
        c.fill(Rect::make(0, 0, 100, 10),
               LinearGradient{Gradient::evenly({Color::clear(), Color::black()}), {0, 0}, {100, 0}});
        c.endLayer();
    });
    EXPECT_LE(at(image, 0, 5).a, 2);
    EXPECT_NEAR(at(image, 50, 5).a, 128, 3);
    EXPECT_GE(at(image, 99, 5).a, 252);
    EXPECT_EQ(image.pixel(50, 5).red, 0);
}

// Masked at full opacity straight onto the target: the pixels a masked
// layer drawn into clear pixels of its own, then laid over the target, gives.
TEST(Canvas, AMaskedLayerOverATargetIsItsMaskedPictureLaidOver) {
    auto masked = [](Canvas& c) {
        c.beginLayer();
        c.stroke(Path::roundedRect(Rect::make(3.5, 2.25, 40, 30), 8), Color::rgb8(250, 250, 255, 0.7),
                 StrokeStyle{.lineWidth = 1.5});
        c.fill(Rect::make(10, 10, 20, 12), Color::rgb8(30, 200, 90, 0.8));
        c.beginMask();
        c.fill(Rect::make(0, 0, 48, 36),
               LinearGradient{Gradient::evenly({Color::black(), Color::black(0.6)}), {0, 0}, {0, 36}});
        c.endLayer();
    };
    auto ground = [](Canvas& c) {
        c.fill(Rect::make(0, 0, 48, 36),
               LinearGradient{Gradient::evenly({Color::rgb8(200, 40, 40, 0.5), Color::rgb8(20, 60, 220)}), {0, 0},
                              {48, 36}});
    };
    const Image straight = render({48, 36}, 2, [&](Canvas& c) {
        ground(c);
        masked(c);
    });
    const Image alone = render({48, 36}, 2, masked);
    const Image laid = render({48, 36}, 2, [&](Canvas& c) {
        ground(c);
        c.drawPixels(alone, 0, 0);
    });
    for (int y = 0; y < straight.pixelHeight(); ++y)
        for (int x = 0; x < straight.pixelWidth(); ++x) ASSERT_EQ(at(straight, x, y), at(laid, x, y)) << x << "," << y;
}

TEST(Canvas, ImagesScaleCropAndRoundTripThroughPNG) {
    // A 2×2 picture: red, green / blue, white.
    Image source = render({2, 2}, 1, [](Canvas& c) {
        c.fill(Rect::make(0, 0, 1, 1), Color::rgb(1.0, 0, 0));
        c.fill(Rect::make(1, 0, 1, 1), Color::rgb(0.0, 1, 0));
        c.fill(Rect::make(0, 1, 1, 1), Color::rgb(0.0, 0, 1));
        c.fill(Rect::make(1, 1, 1, 1), Color::white());
    });
    tarnhollow::testing::TempDir dir;
    std::string file = (dir.path() / "source.png").string();
    ASSERT_TRUE(source.writePNG(file));
    auto loaded = Image::loadPNG(file);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(at(*loaded, 1, 0), (Rgba{0, 255, 0, 255}));

    Image drawn =
        render({20, 20}, 1, [&](Canvas& c) { c.drawImage(*loaded, Rect::make(0, 0, 20, 20), Interpolation::none); });
    EXPECT_EQ(at(drawn, 5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(drawn, 15, 15), (Rgba{255, 255, 255, 255}));
    Image cropped = render({20, 20}, 1, [&](Canvas& c) {
        c.drawImage(*loaded, Rect::make(0, 0, 20, 20), Interpolation::none, Rect::make(1, 1, 1, 1));
    });
    EXPECT_EQ(at(cropped, 2, 2), (Rgba{255, 255, 255, 255}));

    EXPECT_FALSE(Image::loadPNG((dir.path() / "missing.png").string()));
    tarnhollow::testing::FilledPipe pipe(dir.path() / "pipe.png", std::string(64, 'x'));
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(Image::loadPNG((dir.path() / "pipe.png").string()));
    EXPECT_TRUE(pipe.untouched()) << "a pipe is refused before it is read";
    const std::uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(Image::decodePNG(junk));
    EXPECT_FALSE(Image().writePNG(file));
}

TEST(Canvas, DegenerateInputDrawsNothingAndKeepsWorking) {
    Image image = render({10, 10}, 1, [](Canvas& c) {
        c.save();
        c.scaleBy(0, 0);  // a collapsed transform must not end all later drawing
        c.fill(Rect::make(0, 0, 10, 10), Color::black());
        c.restore();
        c.stroke(Path::rect(Rect::make(0, 0, 10, 10)), Color::black(), {.lineWidth = 0});
        c.endLayer();  // unbalanced: ignored
        c.drawImage(Image(), Rect::make(0, 0, 5, 5));
        c.fill(Rect::make(5, 5, 5, 5), Color::black());
    });
    EXPECT_EQ(at(image, 2, 2).a, 0);
    EXPECT_EQ(at(image, 7, 7).a, 255);
    EXPECT_TRUE(Image::create(0, 5).isEmpty());
}

}  // namespace
TEST(Canvas, PixelCoverTellsWholePixelsInsideAPath) {
    // A capsule 100 × 20 points at 2× (200 × 40 pixels), moved by a quarter
    // point: its straight middle covers whole pixels; its ends and edges
    // pass through some.
    Image image = Image::create({120, 40}, 2);
    Canvas canvas(image);
    canvas.translate(10.25, 5);
    const PixelCover cover(canvas, Path::capsule(Rect::make(0, 0, 100, 20)));
    struct Case {
        Rect area;
        bool covered;
    };
    const Case cases[] = {
        {Rect::make(40, 5, 3, 3), true},        // well inside
        {Rect::make(40, 0.6, 3, 3), true},      // rounded out to pixels 1 px below the top edge
        {Rect::make(40, 0.2, 3, 3), false},     // its pixel row holds the edge
        {Rect::make(0.5, 1, 2, 2), false},      // by the capsule's rounded end
        {Rect::make(98.5, 1, 1.4, 1.4), false}, // by the other
        {Rect::make(-30, 5, 3, 3), false},      // outside
        {Rect::make(50, 30, 3, 3), false},      // outside, below
        {Rect::make(40, 5, 0, 3), false},       // nothing
    };
    for (const auto& c : cases) EXPECT_EQ(cover.covers(canvas, c.area), c.covered) << c.area.x << "," << c.area.y;
    // The same rectangle under another transform lies elsewhere.
    canvas.translate(0, 14);
    EXPECT_FALSE(cover.covers(canvas, Rect::make(40, 5, 3, 3)));
}

// Whether two pictures hold the same bytes, row by row.
bool sameBlendBytes(const Image& a, const Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        if (!std::equal(a.data() + std::ptrdiff_t(y) * a.stride(), a.data() + std::ptrdiff_t(y) * a.stride() + a.pixelWidth() * 4,
                        b.data() + std::ptrdiff_t(y) * b.stride()))
            return false;
    return true;
}

// Each band on a thread of its own.
void blendSideBySide(std::size_t count, const std::function<void(std::size_t)>& body) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(body, i);
    for (auto& t : threads) t.join();
}

// Composited in bands on threads, a picture's part gives the bytes drawing
// it through cairo gives, under a clip of whole pixels too; a clip of
// another shape leaves it to cairo.
TEST(Canvas, BlendedPixelsAreTheDrawnOnes) {
    Image picture = Image::create(180, 150, 2);
    {
        Canvas c(picture);
        c.fill(Path::ellipse(Rect::make(4, 6, 80, 60)), LinearGradient::in(Rect::make(0, 0, 90, 75),
                                                                             {{{Color::hex(0x3867E8, 0.7), 0},
                                                                               {Color::hex(0xF2B63A, 0.3), 1}}},
                                                                             {0, 0}, {1, 1}));
    }
    const auto ground = [](Image& target) {
        Canvas c(target);
        c.fill(Rect::make(0, 0, 150, 120), Color::hex(0xE2E7EF));
        c.fill(Rect::make(20, 10, 60, 90), Color::hex(0x2E9E6A, 0.5));
    };
    const Canvas::PixelPart part{6, 9, 160, 131};
    for (bool clipped : {false, true}) {
        Image drawn = Image::create(Size{150, 120}, 2), blended = Image::create(Size{150, 120}, 2);
        ground(drawn);
        ground(blended);
        {
            Canvas c(drawn);
            if (clipped) c.clip(Rect::make(10, 12, 100, 70), false);
            c.drawPixels(picture, 33, 17, part);
        }
        {
            Canvas c(blended);
            if (clipped) c.clip(Rect::make(10, 12, 100, 70), false);
            ASSERT_TRUE(c.blendPixels(picture, 33, 17, part, 3, blendSideBySide));
        }
        EXPECT_TRUE(sameBlendBytes(drawn, blended)) << (clipped ? "clipped" : "whole");
    }
    Image target = Image::create(Size{150, 120}, 2);
    Canvas c(target);
    c.clip(Path::ellipse(Rect::make(0, 0, 150, 120)));
    EXPECT_FALSE(c.blendPixels(picture, 0, 0, part, 3, blendSideBySide));
}

// Large images take the buffers of large images gone, which are cleared
// on a thread of their own or where they are taken, whichever comes first:
// every new image is clear either way, also where a larger image gone
// had drawn beyond what the last one of the buffer did.
TEST(Canvas, LargeImagesAreClearWhereverTheirPixelsCameFrom) {
    const auto clear = [](const Image& image) {
        for (int y = 0; y < image.pixelHeight(); ++y) {
            const auto* row = image.data() + std::ptrdiff_t(y) * image.stride();
            if (std::any_of(row, row + image.pixelWidth() * 4, [](std::uint8_t b) { return b != 0; })) return false;
        }
        return true;
    };
    const auto painted = [](int width, int height) {
        Image image = Image::create(width, height);
        Canvas(image).fill(Rect::make(0, 0, width, height), Color::hex(0x3867E8));
        return image;
    };
    // Sizes no other test makes, so the buffers are these tests' own.
    for (int turn = 0; turn < 3; ++turn) {
        painted(613, 487);
        EXPECT_TRUE(clear(Image::create(613, 487))) << "the same size, turn " << turn;
        painted(613, 487);
        Image smaller = Image::create(613, 451);  // the same buffer, not drawn
        EXPECT_TRUE(clear(smaller)) << "a smaller size, turn " << turn;
        smaller = Image();
        EXPECT_TRUE(clear(Image::create(613, 487))) << "the larger size again, turn " << turn;
        // One made to be covered takes a buffer as it comes; what it paints
        // is cleared for the next image all the same.
        {
            Image covered = Image::createToCover(613, 487);
            ASSERT_EQ(covered.pixelWidth(), 613);
            Canvas(covered).fill(Rect::make(0, 0, 613, 487), Color::hex(0xF2B63A));
        }
        EXPECT_TRUE(clear(Image::create(613, 487))) << "after one made to be covered, turn " << turn;
    }
}

}  // namespace tarnhollow::platform::graphics
