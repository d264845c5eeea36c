// A damaged rectangle drawn again frame after frame starts from the pixels
// kept beneath the drawing that changes there, and those frames give the
// pixels the whole list drawn at once gives, whatever else changes: what
// lies beneath, the layers around the drawing, what lies outside.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "ViewsFixture.h"

namespace tarnhollow::platform::views {
namespace {

// One frame of a track as the difficulty slider draws it: specks at the
// frame's time under the track's capsule clip, over a gradient, a picture
// kept between frames and the window's ground, with a translucent knob over
// them.
struct TrackFrame {
    double time = 0;
    Color ground = Color(0.2, 0.3, 0.5, 1);
    Color trackStart = Color(0.9, 0.4, 0.2, 1);  // the gradient's first colour
    double fade = 1;                              // a layer around the specks, below 1
    bool clipped = true;                          // the specks within the capsule's clip
    double aside = 0;                             // moves a drawing that lies outside the track
};

const Rect underlayTrack{10, 16, 100, 28};

DisplayList underlayTrackList(const TrackFrame& f) {
    DisplayList list;
    Painter p(list);
    const PathData window = Shape::rectangle().path({0, 0, 160, 80});
    p.fill(window, f.ground, window.bounds());
    LayerEffects kept;
    kept.kept = true;
    const PathData card = Shape::roundedRectangle(10).path({4, 4, 140, 60});
    p.pushLayer(kept, card.bounds());
    p.fill(card, Color(1, 1, 1, 0.6), card.bounds());
    p.popLayer();
    const PathData elsewhere = Shape::circle().path({120 + f.aside, 66, 10, 10});
    p.fill(elsewhere, Color(0, 0, 0, 0.5), elsewhere.bounds());
    const PathData capsule = Shape::capsule().path(underlayTrack);
    LayerEffects clip;
    clip.clip = capsule;
    p.pushLayer(clip, underlayTrack);
    p.fill(capsule, LinearGradient{stopsOf({f.trackStart, Color(0.3, 0.1, 0.8, 1)}), UnitPoint::leading(),
                                   UnitPoint::trailing()},
           underlayTrack);
    if (!f.clipped) p.popLayer();
    LayerEffects fade;
    fade.opacity = f.fade;
    if (f.fade < 1) p.pushLayer(fade, underlayTrack);
    const double t = f.time;
    p.canvas(
        underlayTrack,
        [t](CanvasContext& c, const Rect& r) {
            for (int i = 0; i < 6; ++i) {
                PathData speck;
                speck.addEllipse({std::fmod(t * 30 + i * 17, r.width - 3), 3.0 + (i * 7) % 20, 3, 3});
                c.fill(speck, Color::white(0.3 + 0.1 * i));
            }
        },
        static_cast<std::uint64_t>(std::llround(t * 1000)) + 1);
    if (f.fade < 1) p.popLayer();
    if (f.clipped) p.popLayer();
    const PathData knob = Shape::capsule().path({20, 14, 32, 32});
    p.fill(knob, Color(1, 1, 1, 0.5), knob.bounds());
    return list;
}

// The track's pixels of `picture`, in rows.
std::vector<std::uint32_t> underlayTrackPixels(const graphics::Image& picture) {
    std::vector<std::uint32_t> out;
    const double s = picture.scale();
    for (int y = int(underlayTrack.y * s); y < int(underlayTrack.maxY() * s); ++y)
        for (int x = int(underlayTrack.x * s); x < int(underlayTrack.maxX() * s); ++x) out.push_back(picture.argb(x, y));
    return out;
}

TEST(Underlay, FramesStartedFromItsPixelsShowWhatTheWholeListShows) {
    struct Case {
        const char* name;
        std::function<void(TrackFrame&, int frame)> change;  // beside the time
        bool reuses;                                           // some frame starts from its pixels
    };
    const Case cases[] = {
        {"only the specks move", [](TrackFrame&, int) {}, true},
        {"the gradient beneath changes now and then",
         [](TrackFrame& f, int frame) {
             if (frame % 4 == 3) f.trackStart = Color(0.1, 0.8, 0.3, 1);
         },
         true},
        {"the ground beneath everything changes now and then",
         [](TrackFrame& f, int frame) {
             if (frame == 5 || frame == 6) f.ground = Color(0.6, 0.6, 0.1, 1);
         },
         true},
        {"a layer fades the specks", [](TrackFrame& f, int frame) { f.fade = 0.4 + 0.05 * frame; }, true},
        {"the specks leave the clip and come back",
         [](TrackFrame& f, int frame) { f.clipped = frame < 4 || frame > 6; }, true},
        {"a drawing outside the track moves", [](TrackFrame& f, int frame) { f.aside = -frame; }, true},
        {"the ground changes with every frame",
         [](TrackFrame& f, int frame) { f.ground = Color(0.1 * (frame % 8), 0.3, 0.5, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = graphics::Image::create(graphics::Size{160, 80}, 2);
        {
            graphics::Canvas canvas(shown);
            TrackFrame f;
            c.change(f, 0);
            renderDisplayList(underlayTrackList(f), canvas);
        }
        Underlay underlay;
        for (int frame = 1; frame <= 12; ++frame) {
            SCOPED_TRACE(frame);
            TrackFrame f;
            f.time = 0.05 * frame;
            c.change(f, frame);
            const DisplayList list = underlayTrackList(f);
            {
                graphics::Canvas canvas(shown);
                canvas.save();
                canvas.clip(graphics::Rect::make(underlayTrack.x, underlayTrack.y, underlayTrack.width,
                                                 underlayTrack.height),
                            false);
                renderDisplayListAfresh(list, canvas, underlayTrack, underlay);
                canvas.restore();
            }
            auto whole = graphics::Image::create(graphics::Size{160, 80}, 2);
            {
                graphics::Canvas canvas(whole);
                renderDisplayList(list, canvas);
            }
            ASSERT_EQ(underlayTrackPixels(shown), underlayTrackPixels(whole));
        }
        EXPECT_EQ(underlay.reused() > 0, c.reuses);
    }
}

// Through a host: a window whose specks run over a gradient track on a card,
// under a shadowed badge, shows, frame after frame, what its whole list drawn at once
// shows, while a change beneath (the track's colour) comes and goes; the
// frames in between start from the pixels beneath the specks.
struct UnderlayWindow final : ComponentOf<UnderlayWindow> {
    const foundation::ObservedValue<bool>* warm = nullptr;
    View body() const override {
        const Color start = warm->get() ? Color(0.9, 0.4, 0.2, 1) : Color(0.2, 0.4, 0.9, 1);
        View track = ZStack({Shape::capsule().fill(LinearGradient{stopsOf({start, Color(0.5, 0.1, 0.7, 1)}),
                                                                 UnitPoint::leading(), UnitPoint::trailing()}),
                             testing::speckTimeline().clipShape(Shape::capsule())})
                         .frame({.width = 120, .height = 20});
        View card = VStack({Text("Level"), std::move(track)})
                        .padding(10)
                        .background(Shape::roundedRectangle(8).fill(Color::white(0.8)));
        View badge = Shape::roundedRectangle(4)
                         .fill(Color::white())
                         .frame({.width = 40, .height = 16})
                         .shadow(Color::black(0.3), 6, 0, 2, Shape::roundedRectangle(4));
        return VStack({HStack({Text("Title"), std::move(badge)}), std::move(card)})
            .padding(12)
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .background(Shape::rectangle().fill(Color(0.85, 0.9, 0.95, 1)));
    }
};

TEST(Underlay, AHostShowsWhatItsWholeListShowsAsSpecksRunOverAChangingTrack) {
    foundation::ObservedValue<bool> warm(false);
    UnderlayWindow window;
    window.warm = &warm;
    ViewDriver d(window, {240, 140});
    d.step(0.5);
    auto& host = d.host();
    for (int frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 6 || frame == 11) warm.set(!warm.get());
        d.step(0.05);
        testing::expectShowsTheWholeList(host, {240, 140});
    }
    EXPECT_GE(host.underlay().reused(), 8u);
    // Unseen, the window lets go of the pixels and the pictures they hold.
    host.setWindowVisible(false);
    EXPECT_FALSE(host.underlay().holds());
}

}  // namespace
}  // namespace tarnhollow::platform::views
