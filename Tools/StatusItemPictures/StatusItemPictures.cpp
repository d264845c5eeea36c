// tarnhollow-status-item-pictures FOLDER [--dark]: the menu-bar item in each
// state, as the desktop composes it, one PNG each (status-item-NAME.png).
#include <cstdio>
#include <string>
#include <vector>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Graphics/Canvas.h"
#include "TarnhollowUI/Panels/StatusItem.h"
#include "Platform/Dispatch/Queue.h"

using namespace tarnhollow;
namespace desktop = platform::desktop;
namespace graphics = platform::graphics;
using core::StatusIcon;

// Builds a new in-process desktop for each state, paints one status item on it, composes the whole
// display and keeps just the strip with the item. The first failure ends the run with status 1,
// and pictures already written stay in the folder.
int main(int argc, char** argv) {
    // Background queues end before static objects go.
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarnhollow-status-item-pictures FOLDER [--dark]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The flag counts only as the second argument; other words there are ignored and give the
    // light pictures.
    const bool dark = argc > 2 && std::string(argv[2]) == "--dark";
    struct State {
        const char* name;
        StatusIcon icon;
    };
    const std::vector<State> states = {
        {"idle", StatusIcon::idle(false)},
        {"idle-pressed", StatusIcon::idle(true)},
        {"session", StatusIcon::session(0.3, "17:24", false)},
        {"session-pressed", StatusIcon::session(0.75, "6:15", true)},
        {"attention", StatusIcon::attention("12:02", false)},
        {"break", StatusIcon::onBreak("Break 4:59")},
        {"reserved", StatusIcon::reserved("Writing in 9 min", false)},
    };
    const double scale = 2;
    const graphics::Size crop{260, 24};
    for (const auto& state : states) {
        // A desktop of its own keeps the item of an earlier state from sharing the menu bar with
        // this one.
        auto desk = desktopsim::makeInProcessDesktop();
        desk->registerSelf({.bundleID = "io.velmorra.tarnhollow",
                            .name = "Tarnhollow",
                            .policy = desktop::ActivationPolicy::accessory});
        if (dark) desk->changeSettings({.appearance = desktop::Appearance::dark});
        auto item = desk->addStatusItem(30);
        if (!item) return 1;
        ui::StatusItemController::Drawn drawn;
        ui::StatusItemController::paint(*desk, *item, state.icon, drawn);
        auto screen = desk->composeDisplay(1, scale);
        if (!screen) {
            std::fprintf(stderr, "can't compose: %s\n", screen.error().message.c_str());
            return 1;
        }
        graphics::Image picture = graphics::render(crop, scale, [&](graphics::Canvas& canvas) {
            // The crop shows the right end of the menu bar: the display, taken as 1920 by 1080, is
            // drawn from x = 260 - 1920 = -1660, so its last 260 points land in the picture. Both
            // images use the same scale, so no interpolation is needed.
            canvas.drawImage(*screen, graphics::Rect::make(crop.width - 1920, 0, 1920, 1080),
                             graphics::Interpolation::none);
        });
        const std::string path = folder + "/status-item-" + state.name + (dark ? "-dark" : "") + ".png";
        if (auto written = picture.writePNG(path); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
    }
    return 0;
}
