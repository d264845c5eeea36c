// Renders the backdrops to PNG files: every kind at 1440 × 900, laid out full
// and beside a 720 × 900 window on the left; the chronograph at 0, 0.5 and
// 1; the liquid cover with and without tasks. The live glass is drawn as
// still frames (the glass device when there is one); with --no-glass the
// covers paint their own glass.
//
//   tarnhollow-backdrop-gallery [--no-glass] [OUTPUT-FOLDER]

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform/Graphics/Canvas.h"

#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/LiquidGlass.h"
#include "Platform/Dispatch/Queue.h"

using namespace tarnhollow;
using namespace tarnhollow::ui;
using namespace tarnhollow::platform::views;

namespace {

// A stand-in desktop picture: dusk over a ridge.
std::filesystem::path samplePicture() {
    namespace g = tarnhollow::platform::graphics;
    // The name is fixed, so each call draws the picture again over the same file. Both the
    // wallpaper and the own kind's picture come from here.
    const auto path = std::filesystem::temp_directory_path() / "tarnhollow-backdrop-gallery-picture.png";
    auto picture = g::render({1600, 1000}, 1, [](g::Canvas& c) {
        c.fill(g::Rect::make(0, 0, 1600, 1000),
               g::LinearGradient::in(g::Rect::make(0, 0, 1600, 1000),
                                     g::Gradient{{{g::Color::rgb8(40, 60, 120), 0}, {g::Color::rgb8(230, 140, 90), 1}}},
                                     g::UnitPoint::top(), g::UnitPoint::bottom()));
        g::Path ridge;
        // The outline starts and ends on the bottom edge, so the fill covers all the ground below
        // the ridge line; y grows downwards.
        ridge.moveTo({0, 1000});
        ridge.lineTo({0, 700});
        ridge.lineTo({500, 520});
        ridge.lineTo({900, 680});
        ridge.lineTo({1300, 480});
        ridge.lineTo({1600, 640});
        ridge.lineTo({1600, 1000});
        ridge.closeSubpath();
        c.fill(ridge, g::Color::rgb8(30, 24, 40));
    });
    (void)picture.writePNG(path.string());
    return path;
}

// The fraction is the share of a 45-minute session already gone; the remaining time and its text
// are worked out from it, while the end time stays the same text.
core::BackdropProps sampleProps(core::BackdropKind kind, double fraction, bool tasks) {
    core::BackdropProps props;
    props.kind = kind;
    props.remaining = 45 * 60 * (1 - fraction);
    // Minutes stand as they are and seconds get a leading zero below ten: a fraction of 0.5 leaves
    // 1350 seconds, shown as 22:30, and a fraction of 1 shows 0:00.
    const int minutes = int(props.remaining) / 60, seconds = int(props.remaining) % 60;
    props.time = std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
    props.until = "10:45";
    props.fraction = fraction;
    props.quote = core::Quote::at(0);
    props.intent = "Finish the chapter on tidal locking";
    props.text = kind == core::BackdropKind::own ? "One page at a time." : "";
    if (kind == core::BackdropKind::own) props.imagePath = samplePicture().string();
    if (tasks) {
        props.tasks = {{"Outline the argument", true},
                       {"Draft the section on orbital resonance and its history", false},
                       {"Check the figures", false}};
    }
    return props;
}

// Draws one backdrop off screen and tells whether its file was written; a failure is printed but
// left to the caller to count.
bool writeBackdrop(const std::string& path, const core::BackdropProps& props, bool beside) {
    EnvironmentValues environment;
    environment.displayScale = 1;
    environment.set<FreezeGlassKey>(true);
    // The rectangle kept clear here has to match the 720 × 900 panel laid over the backdrop below,
    // or the two would drift apart.
    const BackdropLayout layout = beside ? BackdropLayout::beside({Rect::make(0, 0, 720, 900)}) : BackdropLayout::full();
    View view = BackdropView({.props = props, .layout = layout, .wallpaper = samplePicture()});
    if (beside) {
        // The target window the backdrop keeps clear of.
        view = ZStack(Alignment::topLeading(),
                      {view, Shape::roundedRectangle(10)
                                 .fill(Color::rgb8(236, 236, 240))
                                 .overlay(Text("target window").font(Font::system(28)).foreground(Color::rgb8(90, 90, 96)))
                                 .frame({.width = 720, .height = 900})});
    }
    ViewDriver driver(view, {1440, 900}, environment, 1);
    // Pictures arrive from the image store's background decode.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds with 25 ms between them give the decode at least half a second. Settling
        // inside the loop lets pictures that have arrived take their place, which can ask for
        // further work.
        driver.settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Takes in whatever arrived during the last sleep, before the picture is written.
    driver.settle();
    const bool ok = driver.writePNG(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    std::string folder = ".";
    bool glass = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-glass") == 0) {
            glass = false;
        } else {
            folder = argv[i];
        }
    }
    // Has to come before the first view is made, as every picture below is drawn with the renderer
    // set here.
    if (!glass) GlassRenderer::setShared(nullptr);
    // Keeps the painted pictures beside those of a run with glass instead of over them.
    const std::string suffix = glass ? "" : "-painted";
    bool ok = true;
    for (auto kind : core::allBackdropKinds) {
        const std::string name = std::string(core::rawValue(kind));
        const bool tasks = core::listsTasks(kind);
        // The &= evaluates its right side even when ok is already false, so one failed picture
        // doesn't keep the rest from being drawn.
        ok &= writeBackdrop(folder + "/backdrop-" + name + suffix + ".png", sampleProps(kind, 0.3, tasks), false);
        ok &= writeBackdrop(folder + "/backdrop-" + name + "-beside" + suffix + ".png", sampleProps(kind, 0.3, tasks),
                            true);
    }
    for (double fraction : {0.0, 0.5, 1.0}) {
        // Comparing doubles for equality holds here because the values are the loop's own literals
        // and nothing is computed on them. The middle one gives backdrop-chrono-at-0.5.png.
        const std::string at = fraction == 0 ? "0" : fraction == 1 ? "1" : "0.5";
        ok &= writeBackdrop(folder + "/backdrop-chrono-at-" + at + suffix + ".png",
                            sampleProps(core::BackdropKind::chrono, fraction, true), false);
    }
    ok &= writeBackdrop(folder + "/backdrop-liquid-no-tasks" + suffix + ".png",
                        sampleProps(core::BackdropKind::liquid, 0.3, false), false);
    return ok ? 0 : 1;
}
