#include "Platform/Graphics/PixelPainter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Platform/Graphics/Canvas.h"

namespace tarnhollow::platform::graphics {
namespace {

// A picture with something in every pixel: a gradient, partly translucent.
Image background(int w, int h) {
    return render({double(w), double(h)}, 1, [&](Canvas& c) {
        c.fill(Rect::make(0, 0, w, h),
               LinearGradient{Gradient::evenly({Color::rgb(0.1, 0.3, 0.8), Color::rgb(0.9, 0.8, 0.2, 0.6)}),
                              {0, 0},
                              {double(w), double(h)}});
    });
}

bool sameBytes(const Image& a, const Image& b) {
    return a.pixelWidth() == b.pixelWidth() && a.pixelHeight() == b.pixelHeight() &&
           std::memcmp(a.data(), b.data(), std::size_t(a.stride()) * std::size_t(a.pixelHeight())) == 0;
}

TEST(PixelPainter, FillsLeaveTheBytesACanvasFillLeaves) {
    const std::array colors{Color::rgb(0.78, 0.93, 0.85), Color::hex(0xECECEC), Color::black(0.2),
                            Color::rgb(0.5, 0.1, 0.9, 0.35), Color::white(1, 0.999)};
    for (const Color& color : colors) {
        Image painted = background(40, 30), drawn = painted.copy();
        {
            PixelPainter painter(painted.data(), 40, 30, painted.stride());
            painter.fill({5, 4, 20, 10}, color);
        }
        cairo_surface_mark_dirty(painted.cairoSurface());
        Canvas canvas(drawn);
        canvas.fill(Rect::make(5, 4, 20, 10), color);
        EXPECT_TRUE(sameBytes(painted, drawn)) << color.hexString();
    }
}

TEST(PixelPainter, CopiesPiecesAndStretchesToTheNearestPixel) {
    // A source whose columns differ: copied as is, then one column
    // stretched across a wider destination.
    Image source = render({4, 2}, 1, [](Canvas& c) {
        const std::array columns{Color::hex(0xFF0000), Color::hex(0x00FF00), Color::hex(0x0000FF), Color::black(0.5)};
        for (int x = 0; x < 4; ++x) c.fill(Rect::make(x, 0, 1, 2), columns[std::size_t(x)]);
    });
    Image target = Image::create(20, 4);
    PixelPainter painter(target.data(), 20, 4, target.stride());
    painter.drawImage(source, {0, 0, 4, 2}, {0, 0, 4, 2});
    painter.drawImage(source, {1, 0, 1, 2}, {4, 2, 16, 2});
    cairo_surface_mark_dirty(target.cairoSurface());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.argb(x, 1), source.argb(x, 1)) << x;
    for (int x = 4; x < 20; ++x) EXPECT_EQ(target.argb(x, 3), source.argb(1, 0)) << x;
    EXPECT_EQ(target.argb(10, 0), 0u);  // nothing above the stretched strip
}

TEST(PixelPainter, DrawsOnlyWithinItsPixelsAndItsClip) {
    // Pieces reaching past the pixels, with and without a clip: nothing is
    // written outside (the rows around the painter's are watched), and a
    // clip keeps drawing to its parts; an empty one to none.
    Image whole = Image::create(30, 30);
    const int stride = whole.stride();
    PixelPainter painter(whole.data() + 10 * stride, 30, 10, stride);  // rows 10 to 19
    Image piece = render({8, 8}, 1, [](Canvas& c) { c.clear(Color::white()); });
    painter.fill({-100, -100, 1000, 1000}, Color::hex(0x0000FF));
    painter.drawImage(piece, {0, 0, 8, 8}, {26, -4, 8, 20});
    const std::array<PixelRect, 2> parts{PixelRect{0, 0, 3, 3}, PixelRect{28, 8, 50, 50}};
    painter.setClip(PixelRegion(parts));
    painter.fill({-5, -5, 40, 40}, Color::hex(0xFF0000));
    painter.setClip(PixelRegion{});
    painter.fill({0, 0, 30, 10}, Color::hex(0x00FF00));
    painter.drawImage(piece, {0, 0, 8, 8}, {0, 0, 8, 8});
    cairo_surface_mark_dirty(whole.cairoSurface());
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(whole.argb(x, 9), 0u) << x;
        EXPECT_EQ(whole.argb(x, 20), 0u) << x;
    }
    EXPECT_EQ(whole.argb(1, 11), 0xFFFF0000u);   // within the clip
    EXPECT_EQ(whole.argb(29, 19), 0xFFFF0000u);  // the clip's part cut at the pixels' edge
    EXPECT_EQ(whole.argb(10, 15), 0xFF0000FFu);  // outside it: the fill before, no later drawing
    EXPECT_EQ(whole.argb(27, 12), 0xFFFFFFFFu);  // the piece before the clip
}

TEST(PixelPainter, CopiesLeaveTheBytesACanvasDrawingOfThePictureLeaves) {
    // A picture with runs of clear, opaque and translucent pixels (each
    // channel within its alpha, premultiplied), copied unstretched over a
    // partly translucent background at places that leave rows of every
    // length past whole eights: against drawing that piece of it with a
    // canvas, pixel for pixel.
    Image source = Image::create(37, 23);
    for (int y = 0; y < 23; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(source.data() + std::size_t(y) * std::size_t(source.stride()));
        for (int x = 0; x < 37; ++x) {
            const int run = (x / 8 + y) % 3;
            const std::uint32_t alpha = run == 0 ? 0 : run == 1 ? 255 : std::uint32_t(x * 11 + y * 29) % 256;
            const std::uint32_t r = alpha * 3 / 4, g = alpha / 3, b = alpha * std::uint32_t(x % 5) / 4;
            row[x] = alpha << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(source.cairoSurface());
    const PixelRegion clip(std::array{PixelRect{0, 0, 25, 40}, PixelRect{20, 14, 40, 9}});
    struct Piece {
        PixelRect from, to;
    };
    for (const Piece& piece : {Piece{{0, 0, 37, 23}, {3, 2, 37, 23}}, Piece{{5, 3, 30, 19}, {-4, 15, 30, 19}},
                               Piece{{2, 1, 33, 20}, {10, -6, 33, 20}}, Piece{{1, 0, 5, 23}, {7, 1, 5, 23}}}) {
        Image copied = background(40, 30), drawn = copied.copy();
        {
            PixelPainter painter(copied.data(), 40, 30, copied.stride());
            painter.setClip(clip);
            painter.drawImage(source, piece.from, piece.to);
        }
        cairo_surface_mark_dirty(copied.cairoSurface());
        Canvas canvas(drawn);
        for (const PixelRect& part : clip.rects()) {
            canvas.save();
            canvas.clip(Rect::make(part.x, part.y, part.width, part.height));
            canvas.drawImage(source, Rect::make(piece.to.x, piece.to.y, piece.to.width, piece.to.height),
                             Interpolation::none,
                             Rect::make(piece.from.x, piece.from.y, piece.from.width, piece.from.height));
            canvas.restore();
        }
        EXPECT_TRUE(sameBytes(copied, drawn)) << "to " << piece.to.x << "," << piece.to.y;
    }
}

// A black picture whose alpha runs through every value, in rows that
// differ, with clear runs among them, as a drop shadow's does.
Image blackShade(int w, int h) {
    Image image = Image::create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.data() + std::size_t(y) * std::size_t(image.stride()));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t alpha = (x / 5 + y) % 3 == 0 ? 0 : std::uint32_t(x * 7 + y * 13) % 256;
            row[x] = alpha << 24;
        }
    }
    cairo_surface_mark_dirty(image.cairoSurface());
    return image;
}

TEST(PixelPainter, ShadingAndPixelFillsLeaveTheBytesCompositingThePictureLeaves) {
    // Over a partly translucent background, within a clip of two parts and
    // reaching past the pixels' edges: shading through a black picture's
    // mask against compositing the picture, and filling with a pixel
    // against stretching a picture of that pixel.
    const Image shade = blackShade(37, 23);
    const auto mask = AlphaMask::ofBlack(shade);
    ASSERT_TRUE(mask);
    const PixelRegion clip(std::array{PixelRect{0, 0, 25, 40}, PixelRect{20, 14, 40, 9}});
    struct Piece {
        PixelRect from, to;
    };
    for (const Piece& piece : {Piece{{0, 0, 37, 23}, {3, 2, 37, 23}}, Piece{{5, 3, 30, 19}, {-4, 15, 30, 19}},
                               Piece{{2, 1, 33, 20}, {10, -6, 33, 20}}}) {
        Image shaded = background(40, 30), composited = shaded.copy();
        {
            PixelPainter painter(shaded.data(), 40, 30, shaded.stride());
            painter.setClip(clip);
            painter.shade(*mask, piece.from, piece.to);
        }
        {
            PixelPainter painter(composited.data(), 40, 30, composited.stride());
            painter.setClip(clip);
            painter.drawImage(shade, piece.from, piece.to);
        }
        cairo_surface_mark_dirty(shaded.cairoSurface());
        cairo_surface_mark_dirty(composited.cairoSurface());
        EXPECT_TRUE(sameBytes(shaded, composited)) << "to " << piece.to.x << "," << piece.to.y;
    }
    for (std::uint32_t pixel : {0xFFECECECu, 0x33000000u, 0x80402010u, 0x00000000u}) {
        Image single = Image::create(1, 1);
        std::memcpy(single.data(), &pixel, 4);
        cairo_surface_mark_dirty(single.cairoSurface());
        Image filled = background(40, 30), stretched = filled.copy();
        {
            PixelPainter painter(filled.data(), 40, 30, filled.stride());
            painter.setClip(clip);
            painter.fill({2, 3, 30, 20}, pixel);
        }
        {
            PixelPainter painter(stretched.data(), 40, 30, stretched.stride());
            painter.setClip(clip);
            painter.drawImage(single, {0, 0, 1, 1}, {2, 3, 30, 20});
        }
        cairo_surface_mark_dirty(filled.cairoSurface());
        cairo_surface_mark_dirty(stretched.cairoSurface());
        EXPECT_TRUE(sameBytes(filled, stretched)) << std::hex << pixel;
    }
    // Only a black picture has a mask.
    EXPECT_FALSE(AlphaMask::ofBlack(background(8, 8)));
}

}  // namespace
}  // namespace tarnhollow::platform::graphics
