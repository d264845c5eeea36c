#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/KeptPictures.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

// How far apart two pictures are: the largest difference of one channel.
int keptLargestDifference(const graphics::Image& a, const graphics::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 256;
    int worst = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const auto p = a.argb(x, y), q = b.argb(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return worst;
}

// A frosted card as the window's panes draw it: a blurred ground under a
// tint with a wide shadow, and a label over it that changes on its own.
struct KeptCard final : Component {
    foundation::ObservedValue<std::string>* label;
    foundation::ObservedValue<double>* tint;
    bool keep = true;
    bool scaled = false;
    View body() const override {
        const Shape shape = Shape::roundedRectangle(12, CornerStyle::continuous);
        View ground = ZStack({View(Shape::circle().fill(Color(0.9, 0.3, 0.1, 1)))
                                  .frame({.width = 60, .height = 60})
                                  .blur(8, true),
                              Shape::rectangle().fill(Color(1, 1, 1, tint->get()))})
                          .clipShape(shape)
                          .compositingGroup()
                          .shadow(Color(0, 0, 0, 0.3), 14, 0, 8, shape)
                          .keepsPicture(keep);
        View card = View(Text(label->get()).font(Font::system(13)))
                        .frame({.width = 140, .height = 70})
                        .background(ground)
                        .scaleEffect(scaled ? 0.75 : 1);
        return card.frame({.maxWidth = infinity, .maxHeight = infinity})
            .background(Shape::rectangle().fill(Color(0.2, 0.5, 0.8, 1)));
    }
};

struct KeptCardScene {
    foundation::ObservedValue<std::string> label{"First"};
    foundation::ObservedValue<double> tint{0.4};
    View view(bool keep, bool scaled = false) {
        KeptCard card;
        card.label = &label;
        card.tint = &tint;
        card.keep = keep;
        card.scaled = scaled;
        return card;
    }
};

// A kept picture is composited as one picture; the same layer not kept draws
// its shadow and its parts straight onto what lies below, each rounded to
// whole levels on its own: the two agree to within two levels.
constexpr int keptRounding = 2;

TEST(KeptPictures, KeptLayerDrawsWhatTheLayerDrawsAndRendersOnlyWhenItChanges) {
    auto& kept = KeptPictures::shared();
    kept.clear();
    KeptCardScene scene;
    ViewHost host(scene.view(true), {220, 140}, 2);
    ViewHost direct(scene.view(false), {220, 140}, 2);
    EXPECT_LE(keptLargestDifference(host.image(), direct.image()), keptRounding);
    const auto first = kept.stats();
    EXPECT_EQ(first.entries, 1u);

    // The label over the card changes: a partial repaint composites the kept
    // picture again, rendering nothing, and matches a fresh direct drawing.
    scene.label.set("Second");
    const auto damage = host.render();
    ASSERT_FALSE(damage.empty());
    EXPECT_LT(damage[0].width * damage[0].height, 220.0 * 140);
    EXPECT_EQ(kept.stats().renders, first.renders);
    EXPECT_GT(kept.stats().hits, first.hits);
    ViewHost fresh(scene.view(false), {220, 140}, 2);
    EXPECT_LE(keptLargestDifference(host.image(), fresh.image()), keptRounding);
    // Composited in the repaint's rows alone, the picture gives the pixels a
    // whole frame composited from it does.
    ViewHost whole(scene.view(true), {220, 140}, 2);
    EXPECT_EQ(keptLargestDifference(host.image(), whole.image()), 0);

    // What the kept layer holds changes: it is rendered again.
    scene.tint.set(0.8);
    host.render();
    EXPECT_EQ(kept.stats().renders, first.renders + 1);
    ViewHost tinted(scene.view(false), {220, 140}, 2);
    EXPECT_LE(keptLargestDifference(host.image(), tinted.image()), keptRounding);

    // Another scale is another picture.
    ViewHost atOne(scene.view(true), {220, 140}, 1);
    EXPECT_EQ(kept.stats().renders, first.renders + 2);
    kept.clear();
}

TEST(KeptPictures, UnderAScaleTheLayerIsDrawnAsAGroup) {
    auto& kept = KeptPictures::shared();
    kept.clear();
    const auto before = kept.stats().renders;
    KeptCardScene scene;
    ViewHost host(scene.view(true, true), {220, 140}, 2);
    ViewHost direct(scene.view(false, true), {220, 140}, 2);
    EXPECT_EQ(kept.stats().renders, before);
    EXPECT_LE(keptLargestDifference(host.image(), direct.image()), 1);
}

// Several kept layers missed in one frame (a window opened with its panes)
// are drawn side by side on worker threads: each lands where it belongs,
// is kept once, and the next frames composite them without drawing again.
TEST(KeptPictures, KeptLayersMissedTogetherAreEachKeptOnceWhereTheyBelong) {
    auto& kept = KeptPictures::shared();
    kept.clear();
    KeptCardScene a, b, c;
    b.tint.set(0.7);
    c.label.set("Third");
    auto row = [&](bool keep) {
        return HStack(VerticalAlignment::top, 12.0, {a.view(keep), b.view(keep), c.view(keep)});
    };
    const auto before = kept.stats();
    ViewHost host(row(true), {660, 140}, 2);
    EXPECT_EQ(kept.stats().renders, before.renders + 3);
    EXPECT_EQ(kept.stats().entries, 3u);
    ViewHost direct(row(false), {660, 140}, 2);
    EXPECT_LE(keptLargestDifference(host.image(), direct.image()), keptRounding);

    // The same frame again finds all three.
    ViewHost again(row(true), {660, 140}, 2);
    EXPECT_EQ(kept.stats().renders, before.renders + 3);
    EXPECT_EQ(keptLargestDifference(host.image(), again.image()), 0);
    kept.clear();
}

// A card 150 × 80 at (40, 30) over a blue ground, kept or not: in a window
// of 190 × 110 its shadow alone runs off the window's bottom right.
View keptCornerCard(bool keep) {
    const Shape shape = Shape::roundedRectangle(12, CornerStyle::continuous);
    View card = View(Shape::rectangle().fill(Color(1, 1, 1, 0.7)))
                    .clipShape(shape)
                    .compositingGroup()
                    .shadow(Color(0, 0, 0, 0.3), 14, 0, 8, shape)
                    .keepsPicture(keep)
                    .frame({.width = 150, .height = 80})
                    .padding(EdgeInsets{.top = 30, .leading = 40});
    return card.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color(0.2, 0.5, 0.8, 1)));
}

// The window grows and shrinks around the card (a live resize). Drawn first
// cut at the window's edges, then once more whole when the window grows
// (it has shown it stays), and kept from then on, drawn into each size as
// a fresh drawing of it would be.
TEST(KeptPictures, APictureWhoseShadowRunsOffTheWindowIsKeptAsTheWindowResizes) {
    auto& kept = KeptPictures::shared();
    kept.clear();
    ViewHost host(keptCornerCard(true), {190, 110}, 2);
    const auto first = kept.stats();
    for (Size size : {Size{200, 116}, Size{196, 112}, Size{190, 110}}) {
        host.setSize(size);
        host.render();
        ViewHost direct(keptCornerCard(false), size, 2);
        EXPECT_LE(keptLargestDifference(host.image(), direct.image()), keptRounding) << size.width;
    }
    EXPECT_EQ(kept.stats().renders, first.renders + 1);
    kept.clear();
}

// A layer drawn for the first time (a pane growing with the window, new on
// every frame of a live resize) keeps a picture cut at the window's edges,
// without the rows of its shadow past them; one kept before is drawn
// whole. Both give the window the very same pixels.
TEST(KeptPictures, ALayerDrawnForTheFirstTimeIsCutAtTheWindowsEdges) {
    auto& kept = KeptPictures::shared();
    kept.clear();
    ViewHost cut(keptCornerCard(true), {190, 110}, 2);
    ASSERT_EQ(kept.stats().entries, 1u);
    const auto cutBytes = kept.stats().bytes;
    kept.clear();
    ViewHost roomy(keptCornerCard(true), {240, 160}, 2);  // the whole shadow shows
    ViewHost whole(keptCornerCard(true), {190, 110}, 2);
    ASSERT_EQ(kept.stats().entries, 1u);
    EXPECT_LT(cutBytes, kept.stats().bytes);
    EXPECT_EQ(keptLargestDifference(cut.image(), whole.image()), 0);
    kept.clear();
}

// A frosted pane's content as the window keeps it: a wide shadow cast by its
// shape, its blurred art kept small and scaled up under its rounded clip, a
// tint over it; or a glow alone.
std::vector<DrawOp> paneContent(const Rect& pane, const graphics::Image& art, bool glow) {
    DisplayList list;
    Painter p(list);
    const PathData shape = Shape::roundedRectangle(18, CornerStyle::continuous).path(pane);
    if (glow) {
        p.fill(Shape::ellipse().path(pane),
               RadialGradient{{{Color(1, 0.8, 0.3, 0.6), 0}, {Color(1, 0.8, 0.3, 0), 1}}, UnitPoint::center(), 0,
                              pane.height / 2},
               pane);
        return list.ops;
    }
    LayerEffects shadow;
    shadow.shadow = ShadowEffect{.color = Color(0, 0, 0, 0.3), .radius = 20, .y = 6, .caster = shape, .covered = true};
    p.pushLayer(shadow, pane);
    LayerEffects clip;
    clip.clip = shape;
    p.pushLayer(clip, pane);
    p.image(art, pane, std::nullopt, ImageQuality::smooth);
    p.fill(Shape::rectangle().path(pane), LinearGradient{{{Color(1, 1, 1, 0.45), 0}, {Color(1, 1, 1, 0.15), 1}}},
           pane);
    p.popLayer();
    p.popLayer();
    return list.ops;
}

// Art kept small: every pixel its own opaque colour, so that any difference
// in how it is resampled shows.
graphics::Image smallArt(int width, int height) {
    graphics::Image art = graphics::Image::create(width, height, 1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(art.data() + std::ptrdiff_t(y) * art.stride());
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | std::uint32_t((x * 37 + y * 11) % 256) << 16 |
                     std::uint32_t((x * 5 + y * 53) % 256) << 8 | std::uint32_t((x * y * 7) % 256);
    }
    art.markDirty();
    return art;
}

// A kept picture drawn in bands of rows side by side has the very pixels of
// one drawn whole: panes whose scaled art lies on whole pixels or not, at
// either scale, cut by the picture's edge, and a glow.
TEST(KeptPictures, APictureDrawnInBandsHasThePixelsOfOneDrawnWhole) {
    const graphics::Image art = smallArt(23, 41);
    struct Case {
        const char* what;
        Rect pane;
        double scale;
        PixelArea area;
        bool glow = false;
    };
    const Case cases[] = {
        {"a narrow pane", {16, 16, 216, 788}, 2, {0, 0, 604, 1748}},
        {"a wide pane of an odd height", {248, 16, 632, 789.5}, 2, {356, 0, 1536, 1747}},
        {"a pane off whole pixels", {10.25, 7.75, 301, 433}, 2, {0, 0, 700, 960}},
        {"at one pixel a point", {30, 20, 157, 301}, 1, {0, 0, 230, 380}},
        {"cut at the picture's top", {40, 12, 300, 500}, 2, {20, 60, 700, 1000}},
        {"a glow", {892, 16, 372, 788}, 2, {1782, 30, 748, 1580}, true},
    };
    for (const auto& c : cases) {
        const auto content = paneContent(c.pane, art, c.glow);
        const graphics::Image whole = drawLayerPicture(content, c.area, c.scale, 1);
        ASSERT_FALSE(whole.isEmpty()) << c.what;
        for (int bands : {2, 3, 4}) {
            const graphics::Image banded = drawLayerPicture(content, c.area, c.scale, bands);
            EXPECT_EQ(keptLargestDifference(whole, banded), 0) << c.what << ", " << bands << " bands";
        }
    }
}

// A window's worth of drawing: a plain ground, two frosted panes kept as
// pictures (scaled art under a tint, a wide shadow), rows of text and
// symbols, a gradient strip, a faded and a blurred badge, a canvas view and
// an outline that run the whole height, and a picture scaled down. With
// `gradients`, as a sheet is drawn: the ground a linear gradient, a radial
// one over it and the window's edge stroked with a gradient, all of the
// whole height, within the window's rounded clip.
struct BandedWindow final : Component {
    graphics::Image art;
    bool gradients = false;
    View body() const override {
        const Shape shape = Shape::roundedRectangle(16, CornerStyle::continuous);
        auto pane = [&](double tint, double width) {
            View ground = ZStack({View(RasterImage(art).resizable()).blur(6, true),
                                  Shape::rectangle().fill(LinearGradient{
                                      {{Color(1, 1, 1, tint), 0}, {Color(1, 1, 1, tint / 3), 1}}})})
                              .clipShape(shape)
                              .compositingGroup()
                              .shadow(Color(0, 0, 0, 0.3), 18, 0, 6, shape)
                              .keepsPicture();
            std::vector<View> rows;
            for (int i = 0; i < 9; ++i)
                rows.push_back(HStack({View(Symbol("star.fill")), Text("Row " + std::to_string(i) + " of the pane"),
                                       Spacer()}));
            return View(VStack(rows).padding(14)).frame({.width = width, .maxHeight = infinity}).background(ground);
        };
        View stripes = Canvas([](CanvasContext& c, const Rect& r) {
            for (double x = 0; x < r.width; x += 9) {
                PathData d;
                d.addRect({x, 0, 3, r.height});
                c.fill(d, Color(0.1, 0.2, 0.3, 0.25));
            }
        });
        View middle = VStack({Text("A heading over the strip").font(Font::system(22)),
                              View(Shape::rectangle().fill(LinearGradient{
                                       {{Color(0.9, 0.4, 0.1, 1), 0}, {Color(0.2, 0.3, 0.9, 1), 1}}}))
                                  .frame({.height = 40}),
                              View(Text("Faded")).padding(6).background(Shape::capsule().fill(Color(0, 0, 0, 0.5)))
                                  .opacity(0.6),
                              View(Text("Soft")).padding(6).blur(2),
                              View(RasterImage(art).resizable()).frame({.width = 60, .height = 150}),
                              Spacer()})
                          .padding(12)
                          .frame({.maxWidth = infinity, .maxHeight = infinity})
                          .background(stripes)
                          .overlay(shape.stroke(Color(0.2, 0.2, 0.2, 0.8), 1.5));
        View content = HStack(VerticalAlignment::center, 12.0, {pane(0.45, 200), middle, pane(0.3, 180)}).padding(16);
        if (!gradients) return content.background(Shape::rectangle().fill(Color(0.93, 0.92, 0.9, 1)));
        const Shape edge = Shape::roundedRectangle(18, CornerStyle::continuous);
        return content
            .background(ZStack({Shape::rectangle().fill(LinearGradient{
                                     {{Color(0.95, 0.93, 0.9, 1), 0}, {Color(0.8, 0.85, 0.95, 1), 1}}}),
                                 Shape::rectangle().fill(RadialGradient{
                                     {{Color(1, 1, 1, 0.5), 0}, {Color(1, 1, 1, 0), 1}}, UnitPoint::top(), 0, 500})}))
            .overlay(edge.stroke(LinearGradient{{{Color(1, 1, 1, 0.9), 0}, {Color(1, 1, 1, 0.1), 1}}}, 1))
            .clipShape(edge);
    }
};

// A large frame is drawn in bands of rows side by side: the same pixels as
// the one thread drawing it all gives.
TEST(FrameBands, AFrameDrawnInBandsHasThePixelsOfOneThreadDrawingItAll) {
    KeptPictures::shared().clear();
    BandedWindow window;
    window.art = smallArt(23, 41);
    struct Case {
        bool gradients;
        Size size;
    };
    for (const Case c : {Case{false, {700, 420}}, Case{false, {731.5, 433}}, Case{true, {700, 420}},
                         Case{true, {731.5, 433}}}) {
        window.gradients = c.gradients;
        const Size size = c.size;
        SCOPED_TRACE(c.gradients ? "gradients of the whole height" : "a plain ground");
        ViewHost host(window, size, 2);
        graphics::Image whole = graphics::Image::create(size, 2);
        graphics::Canvas canvas(whole);
        renderDisplayListOnOneThread(host.displayList(), canvas);
        EXPECT_EQ(keptLargestDifference(host.image(), whole), 0) << size.width;

        // A canvas whose own clip narrows the frame: nothing is drawn
        // beyond that clip.
        graphics::Image banded = graphics::Image::create(size, 2), alone = graphics::Image::create(size, 2);
        for (auto* image : {&banded, &alone}) {
            graphics::Canvas clipped(*image);
            clipped.clip(graphics::Path::roundedRect(graphics::Rect::make(40, 30, 300, 200), 24));
            if (image == &banded)
                renderDisplayList(host.displayList(), clipped);
            else
                renderDisplayListOnOneThread(host.displayList(), clipped);
        }
        EXPECT_EQ(keptLargestDifference(banded, alone), 0) << size.width << ", clipped";
    }
    KeptPictures::shared().clear();
}

// Outlines around a large space, stroked in strips around it on a frame's
// whole pixels: every pixel as one stroke of the whole outline gives, over
// a picture scaled up, for a plain colour and for
// gradients running straight down, thin and thick, at sizes on and off
// whole pixels; a gradient running across is stroked whole.
TEST(FrameBands, AnOutlineStrokedInStripsHasThePixelsOfOneStroke) {
    const auto toPath = [](const PathData& data) {
        graphics::Path path;
        std::size_t at = 0;
        for (const auto verb : data.verbs) {
            switch (verb) {
                case PathData::Verb::move: path.moveTo(data.points[at++]); break;
                case PathData::Verb::line: path.lineTo(data.points[at++]); break;
                case PathData::Verb::quad:
                    path.quadTo(data.points[at], data.points[at + 1]);
                    at += 2;
                    break;
                case PathData::Verb::cubic:
                    path.cubicTo(data.points[at], data.points[at + 1], data.points[at + 2]);
                    at += 3;
                    break;
                case PathData::Verb::close: path.closeSubpath(); break;
            }
        }
        return path;
    };
    const graphics::Image ground = smallArt(23, 41);
    struct Case {
        Rect outline;
        Paint paint;
        double width;
    };
    const LinearGradient down{{{Color(1, 1, 1, 0.9), 0}, {Color(1, 1, 1, 0.3), 1}}};
    const LinearGradient highlight{
        {{Color(1, 1, 1, 0.7), 0}, {Color(1, 1, 1, 0), 1}}, UnitPoint{0.5, 0}, UnitPoint{0.5, 0.08}};
    const LinearGradient across{
        {{Color(0, 0, 0, 0.6), 0}, {Color(0, 0, 0, 0.1), 1}}, UnitPoint::leading(), UnitPoint::trailing()};
    for (const Case& c : {Case{{0.5, 0.5, 359, 599}, Color(0, 0, 0, 0.18), 0.5},
                          Case{{0.25, 0.75, 360.5, 597.25}, Color(0.1, 0.2, 0.3, 0.5), 1},
                          Case{{0.5, 0.5, 359, 599}, down, 1}, Case{{0.5, 0.5, 359, 599}, highlight, 1},
                          Case{{10.3, 20.1, 330, 540.7}, down, 3}, Case{{0.5, 0.5, 359, 599}, across, 1}}) {
        SCOPED_TRACE(c.outline.width);
        SCOPED_TRACE(c.width);
        DrawOp stroke;
        stroke.kind = DrawOp::Kind::stroke;
        stroke.path = roundedRectPath(c.outline, {16, 16, 16, 16}, CornerStyle::continuous);
        stroke.paint = c.paint;
        stroke.paintRect = c.outline;
        stroke.stroke.lineWidth = c.width;
        stroke.bounds = c.outline.insetBy(-3 * c.width - 1, -3 * c.width - 1);
        DisplayList list;
        list.ops.push_back(stroke);
        const Size size{361, 601};
        graphics::Image striped = graphics::Image::create(size, 2), whole = graphics::Image::create(size, 2);
        for (auto* image : {&striped, &whole}) {
            graphics::Canvas canvas(*image);
            canvas.drawImage(ground, graphics::Rect::make(0, 0, size.width, size.height),
                             graphics::Interpolation::none);
        }
        {
            graphics::Canvas canvas(striped);
            renderDisplayListOnOneThread(list, canvas);
        }
        {
            graphics::Canvas canvas(whole);
            const auto* linear = std::get_if<LinearGradient>(&c.paint);
            graphics::Gradient stops;
            if (linear)
                for (const auto& stop : linear->stops) stops.stops.push_back({stop.color, stop.location});
            const graphics::Paint paint =
                linear ? graphics::Paint(graphics::LinearGradient::in(c.outline, stops, linear->start, linear->end))
                       : graphics::Paint(std::get<Color>(c.paint));
            graphics::StrokeStyle style;
            style.lineWidth = c.width;
            canvas.stroke(toPath(stroke.path), paint, style);
        }
        EXPECT_EQ(keptLargestDifference(striped, whole), 0);
    }
}

// A window as the main window draws it: a picture of its whole size drawn
// one to one as its ground, under its rounded clip, and frosted panes over
// it whose opaque art covers the shape casting their shadows. The ground
// beneath those panes is left out, and the frame has the pixels of one
// whose panes say nothing of covering their shapes, at sizes on and off
// whole pixels, drawn whole and repainted in part.
struct CoveredPanesWindow final : Component {
    graphics::Image art;
    bool covered = true;
    bool opaqueGround = false;  // its ground promised opaque, as the main window's is
    View body() const override {
        const Shape shape = Shape::roundedRectangle(16, CornerStyle::continuous);
        const bool says = covered;
        const graphics::Image pattern = art;
        auto pane = [&](double tint, double width) {
            View ground = ZStack({View(RasterImage(art).resizable().interpolation(ImageQuality::smooth)),
                                  Shape::rectangle().fill(LinearGradient{
                                      {{Color(1, 1, 1, tint), 0}, {Color(1, 1, 1, tint / 3), 1}}})})
                              .clipShape(shape)
                              .compositingGroup()
                              .shadow(Color(0, 0, 0, 0.3), 18, 0, 6, shape, says)
                              .keepsPicture();
            return View(VStack({Text("A pane's text"), Spacer()}).padding(14))
                .frame({.width = width, .maxHeight = infinity})
                .background(ground);
        };
        View ground = GeometryReader([pattern, opaque = opaqueGround](const GeometryProxy& proxy) -> View {
            // The ground's picture made for the window's size in pixels.
            const auto [w, h] = graphics::Image::pixelsFor({proxy.size.width, proxy.size.height}, 2);
            auto paint = [pattern, w, h] {
                graphics::Image picture = graphics::Image::create(w, h, 2);
                graphics::Canvas canvas(picture);
                canvas.fill(graphics::Rect::make(0, 0, w / 2.0, h / 2.0), Color(0.9, 0.92, 0.95, 1));
                canvas.drawImage(pattern, graphics::Rect::make(0, 0, w / 2.0, h / 2.0), graphics::Interpolation::none);
                return picture;
            };
            if (opaque) return RasterImage(std::make_shared<const graphics::DeferredImage>(w, h, 2, paint, true)).resizable();
            return RasterImage(paint()).resizable();
        });
        return ZStack({ground, View(HStack(VerticalAlignment::center, 12.0, {pane(0.45, 200), pane(0.3, 300)}))
                                   .padding(16)})
            .clipShape(Shape::roundedRectangle(18, CornerStyle::continuous));
    }
};

TEST(FrameBands, APictureUnderOpaquePanesIsLeftOutThere) {
    KeptPictures::shared().clear();
    CoveredPanesWindow window;
    window.art = smallArt(23, 41);
    for (const Size size : {Size{700, 420}, Size{731.5, 433}}) {
        window.covered = true;
        ViewHost host(window, size, 2);
        window.covered = false;
        ViewHost plain(window, size, 2);
        EXPECT_EQ(keptLargestDifference(host.image(), plain.image()), 0) << size.width;

        // A repaint of a few rows across a pane and what lies around it.
        graphics::Image part = host.image().copy(), plainPart = plain.image().copy();
        for (auto [image, ops] : {std::pair{&part, &host.displayList()}, std::pair{&plainPart, &plain.displayList()}}) {
            graphics::Canvas canvas(*image);
            const Rect rows{0, 100, size.width, 40};
            canvas.clip(graphics::Rect::make(rows.x, rows.y, rows.width, rows.height), false);
            canvas.clear();
            renderDisplayListOnOneThread(*ops, canvas, rows);
        }
        EXPECT_EQ(keptLargestDifference(part, plainPart), 0) << size.width << ", rows repainted";
        EXPECT_EQ(keptLargestDifference(part, host.image()), 0) << size.width << ", rows repainted";
    }
    KeptPictures::shared().clear();
}

// A window whose ground is promised opaque takes a new picture as its buffer
// comes on each resize and clears only what the ground leaves uncovered
// (its rounded corners): the frame is the one a window drawn afresh at that
// size shows, though the buffer held other pixels.
TEST(FrameBands, AWindowOverAnOpaqueGroundClearsOnlyItsCornersWhenResized) {
    KeptPictures::shared().clear();
    CoveredPanesWindow window;
    window.art = smallArt(23, 41);
    window.opaqueGround = true;
    ViewHost host(window, {700, 420}, 2);
    for (const Size size : {Size{704, 422}, Size{708, 424}}) {
        {
            // A picture of the new size gone, its buffer left as it was.
            const auto [w, h] = graphics::Image::pixelsFor({size.width, size.height}, 2);
            graphics::Image junk = graphics::Image::createToCover(w, h, 2);
            graphics::Canvas(junk).fill(graphics::Rect::make(0, 0, size.width, size.height), Color(1, 0, 0, 1));
        }
        host.setSize(size);
        host.render();
        ViewHost fresh(window, size, 2);
        EXPECT_EQ(host.image().argb(0, 0), 0u) << size.width;
        EXPECT_EQ(keptLargestDifference(host.image(), fresh.image()), 0) << size.width;
    }
    KeptPictures::shared().clear();
}

// A glow (a radial gradient ending clear) over a tall shape, kept: its fill
// reaches only the rows its circle does, and its picture, which holds only
// those, draws the pixels the fill drawn straight onto the window does.
TEST(KeptPictures, AGlowsPictureHoldsOnlyWhatItsCircleReaches) {
    KeptPictures::shared().clear();
    for (const double height : {300.0, 301.0, 317.5}) {
        const Color tint(0.2, 0.4, 0.9, 0.3);
        const double radius = 0.7 * height;
        View glow = View(Shape::rectangle().fill(
                             RadialGradient{{{tint, 0}, {tint.opacity(0), 1}}, UnitPoint::bottom(), 0, radius}))
                        .keepsPicture()
                        .frame({.width = 200, .height = height})
                        .padding(16);
        ViewHost host(glow, {232, height + 32}, 2);
        const auto& ops = host.displayList().ops;
        const auto fill = std::find_if(ops.begin(), ops.end(), [](const DrawOp& op) { return op.kind == DrawOp::Kind::fill; });
        ASSERT_NE(fill, ops.end());
        const double reachTop = 16 + height - radius;
        EXPECT_LE(fill->bounds.minY(), reachTop - 4) << height;
        EXPECT_GT(fill->bounds.minY(), reachTop - 6) << height;
        EXPECT_EQ(std::fmod(fill->bounds.minY() - 16, 2.0), 0) << height;
        EXPECT_EQ(fill->bounds.maxY(), 16 + height) << height;

        graphics::Image direct = graphics::Image::create(graphics::Size{232, height + 32}, 2);
        graphics::Canvas canvas(direct);
        graphics::Gradient stops;
        stops.stops = {{tint, 0}, {tint.opacity(0), 1}};
        canvas.fill(graphics::Rect::make(16, 16, 200, height),
                    graphics::RadialGradient{stops, {116, 16 + height}, 0, radius});
        EXPECT_EQ(keptLargestDifference(host.image(), direct), 0) << height;
    }
    KeptPictures::shared().clear();
}

TEST(KeptPictures, KeptByOperationsAreaAndScaleWithinTheirBudget) {
    DrawOp red;
    red.kind = DrawOp::Kind::fill;
    red.paint = Color(1, 0, 0, 1);
    red.bounds = {0, 0, 10, 10};
    DrawOp blue = red;
    blue.paint = Color(0, 0, 1, 1);
    const std::vector<DrawOp> reds{red}, blues{blue};
    const PixelArea area{0, 0, 20, 20};
    int draws = 0;
    auto draw = [&](graphics::Canvas&) { ++draws; };

    KeptPictures pictures(std::size_t{20} * 20 * 4 * 2);  // two such pictures
    struct Ask {
        const char* what;
        const std::vector<DrawOp>& ops;
        PixelArea area;
        double scale;
        bool drawn;
    };
    const Ask asks[] = {
        {"first", reds, area, 2, true},
        {"the same", reds, area, 2, false},
        {"another operation", blues, area, 2, true},
        {"another area", reds, {2, 0, 20, 20}, 2, true},  // the first two are kept; "first" goes
        {"the first again", reds, area, 2, true},
        {"another scale", blues, area, 1, true},
    };
    for (const auto& ask : asks) {
        const int before = draws;
        const auto picture = pictures.picture(ask.ops, ask.area, ask.scale, draw);
        EXPECT_EQ(draws > before, ask.drawn) << ask.what;
        EXPECT_EQ(picture.pixelWidth(), ask.area.width) << ask.what;
    }
    EXPECT_EQ(pictures.stats().entries, 2u);

    // One larger than the whole budget is drawn and not kept.
    const int before = draws;
    pictures.picture(reds, {0, 0, 100, 100}, 2, draw);
    pictures.picture(reds, {0, 0, 100, 100}, 2, draw);
    EXPECT_EQ(draws, before + 2);
}

}  // namespace
}  // namespace tarnhollow::platform::views
