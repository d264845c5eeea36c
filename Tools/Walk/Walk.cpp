// tarnhollow-walk: a short day with the app, played through the desktop's
// input on the app's own simulated desktop, writing a picture of the whole
// desktop at each step into FOLDER:
//
//   tarnhollow-walk --out FOLDER [--app PATH] [--desktop-tool PATH] [APP-ARGUMENTS…]
//
// A newcomer's first launch (the tour, stepped through to its end with its
// own buttons), the start sheet opened from the menu-bar item, Notes picked
// and a one-minute session started, the session menu with the time left,
// the summary when the minute is up, and the desktop given back. The home
// folder is a new one under FOLDER; its preferences hold only a one-minute
// custom length (the sheet's wheel starts at five minutes), so the walk
// lasts about two minutes. Every step waits on what the app publishes to
// the desktop's accessibility, not on fixed pauses, and each picture waits
// for the app's windows to stop sliding and fading (and the tour's cards to
// stop fading inside theirs, and the session's backdrops to fade in and
// draw their pictures inside theirs). The exit status is 0
// when every step passed; a failed step names itself and shows the end of
// the app's log.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LiveApp.h"
#include "TourSteps.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace {

namespace fs = std::filesystem;
namespace core = tarnhollow::core;
using tarnhollow::tools::LiveApp;

volatile sig_atomic_t appToStop = 0;

// Interrupted: the app is asked to quit in order, and the walk ends.
void stopWalk(int) {
    if (appToStop > 0) ::kill(static_cast<pid_t>(appToStop), SIGTERM);
    ::_exit(130);
}

fs::path ownFolder() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

struct WalkFailed {
    std::string step;
};

// A fade takes a fraction of a second; a picture waits at most a few for one.
constexpr auto settleInterval = std::chrono::milliseconds(200);
constexpr auto settleLimit = std::chrono::seconds(8);

class Walk {
public:
    Walk(LiveApp& app, fs::path out) : app_(app), out_(std::move(out)) {}

    // A picture of the primary display, or of `display`, once the app's
    // windows are at rest: none of them sliding or fading over two reads a
    // moment apart (a surface still fading in, or the last one still fading
    // out, differs between them), and the pixels of the windows whose root
    // `still` names (an identifier, or a prefix ending in "*") the same over
    // two takes: a card cross-fading into the one before it inside its
    // window moves no window. The main window keeps drawing (its sparkle), so
    // the whole picture is never compared. A picture that never settles
    // fails its step.
    void picture(const std::string& name, const std::string& still = {},
                 std::optional<int> display = std::nullopt) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++pictures_);
        const fs::path file = out_ / (std::string(number) + "-" + name + ".png");
        std::string earlier = restState(still);
        bool settled = false;
        const auto deadline = std::chrono::steady_clock::now() + settleLimit;
        while (!settled && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(settleInterval);
            std::string now = restState(still);
            settled = now == earlier;
            earlier = std::move(now);
        }
        expect(settled, "the picture of " + name + " settling");
        const bool written = display
                                 ? app_.ctl({"screenshot", "--display", std::to_string(*display), file.string()})
                                 : app_.screenshot(file);
        if (!written) throw WalkFailed{"a picture of " + name};
        std::cout << "  " << file.filename().string() << std::endl;
    }
    std::string restState(const std::string& still) {
        std::string state = app_.windowsAtRest();
        if (still.empty()) return state;
        for (auto window : app_.windowsShowing(still)) state += app_.windowPicture(window);
        return state;
    }
    void expect(bool holds, const std::string& what) {
        if (!holds) throw WalkFailed{what};
    }

    std::string showingStep(core::TourStep step) { return tarnhollow::tools::surfaceShowingTourStep(app_, step); }
    std::optional<core::TourStep> currentStep() { return tarnhollow::tools::tourStepShown(app_); }

    void tour() {
        std::cout << "First launch: the tour" << std::endl;
        expect(app_.waitUntil([&] { return !showingStep(core::TourStep::welcome).empty(); }, 60),
               "the tour opening at first launch");
        for (int steps = 0; steps < 2 * static_cast<int>(core::allTourSteps.size()); ++steps) {
            const auto step = currentStep();
            if (!step) break;
            const std::string name(core::caseName(*step));
            picture("tour-" + name, "surface-tour*");
            const std::string surface = showingStep(*step);
            // The usage-count question is answered; every other card goes on.
            const std::string button = *step == core::TourStep::consent ? "consent-no" : "tour-next";
            expect(app_.press(button, [&] { return showingStep(*step).empty(); }, 8, surface),
                   "the tour moving on from " + name);
            if (*step == core::TourStep::ready) break;
            // The next card comes in as this one goes.
            expect(app_.waitUntil([&] { return currentStep().has_value(); }, 15), "the tour's step after " + name);
        }
        expect(app_.waitUntil([&] { return !currentStep(); }, 15), "the tour leaving the screen");
        picture("after-the-tour");
    }

    void session() {
        std::cout << "A one-minute session from the start sheet" << std::endl;
        const std::string icon = "tarnhollow-status-item";
        expect(app_.waitFor(icon), "the menu-bar item");
        // The main window, open since the first launch, has rows of its own.
        const std::string sheet = "surface-sheet";
        auto onSheet = [&](const std::string& id, const std::string& text = {}) {
            return app_.element(id, text, sheet).has_value();
        };
        // The tour ends on the sheet; otherwise the item opens it.
        expect(app_.press(icon, [&] { return onSheet("start-sheet"); }, 30, {}, 1),
               "the start sheet opening from the item");
        const std::string notes = "target-a:com.example.notes";
        expect(app_.waitUntil([&] { return onSheet("app-search"); }), "the sheet's search field");
        picture("start-sheet");
        // Browser windows come first in the list and can push Notes below
        // its fold: its name typed into the search leaves it in reach.
        auto search = app_.waitSteady("app-search", 10, sheet);
        expect(search && app_.clickAt(search->centre()), "the search field clicked");
        app_.type("notes");
        expect(app_.waitUntil([&] { return onSheet(notes, "Notes"); }), "Notes found by the search");
        // Return picks the search's first match, as the sheet's hint says.
        app_.key(36);
        expect(app_.waitUntil([&] { return onSheet("pick-a:com.example.notes"); }, 10) ||
                   app_.press(notes, [&] { return onSheet("pick-a:com.example.notes"); }, 8, sheet, 1),
               "Notes picked");
        expect(app_.waitUntil([&] {
            auto start = app_.element("start", "Start focus", sheet);
            return start && start->enabled();
        }),
               "the start button enabled");
        picture("notes-picked");
        expect(app_.press("start", [&] { return app_.hidden("com.example.mail"); }, 30, sheet),
               "the session starting");
        const int displays = static_cast<int>(app_.desktop().displays().size());
        expect(app_.waitUntil([&] { return app_.displaysCovered() == displays && !app_.shows("start-sheet"); }, 20),
               "backdrops over every display and the sheet gone");
        // A backdrop fades in and draws its picture inside its window, where
        // no window moves: the picture waits for its published elements and
        // then for its pixels to hold still.
        expect(app_.waitUntil([&] { return static_cast<int>(app_.windowsShowing("session-backdrop").size()) == displays; },
                              20),
               "the backdrops' pictures drawn");
        picture("session", "session-backdrop");
        const auto all = app_.desktop().displays();
        if (all.size() > 1) picture("session-second-display", {}, static_cast<int>(all[1].id));

        expect(app_.press(icon, [&] { return app_.shows("menu-time-left", " left"); }), "the session menu opening");
        app_.waitSteady("menu-time-left");
        picture("session-menu");
        // Escape closes the menu; the item closes it too.
        app_.key(53);
        if (!app_.waitUntil([&] { return !app_.shows("menu-time-left"); }, 5)) {
            app_.press(icon, [&] { return !app_.shows("menu-time-left"); });
        }
        expect(!app_.shows("menu-time-left"), "the session menu closing");

        std::cout << "The minute runs out" << std::endl;
        expect(app_.waitFor("summary", {}, 150), "the summary when the session is over");
        expect(app_.waitUntil([&] { return !app_.hidden("com.example.mail"); }, 20), "Mail given back");
        // The card has settled once its button holds still.
        app_.waitSteady("summary-done");
        picture("summary");
        expect(app_.press("summary-done", [&] { return !app_.shows("summary"); }), "the summary closing");
        expect(app_.waitUntil([&] { return app_.displaysCovered() == 0; }, 20), "the backdrops gone");
        picture("desktop-back");
    }

private:
    LiveApp& app_;
    fs::path out_;
    int pictures_ = 0;
};

// A newcomer's preferences: the tour not yet seen, and a one-minute custom
// length chosen for the session.
bool writeNewcomerPreferences(const fs::path& home) {
    core::Preferences preferences;
    preferences.tourSeen = false;
    preferences.hasFinishedASession = false;
    preferences.durationIndex = 3;
    preferences.customMinutes = "1";
    auto encoded = preferences.encode();
    if (!encoded) return false;
    const fs::path folder = home / ".config" / "Tarnhollow";
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / "preferences.json");
    out << encoded->dump(2) << '\n';
    return bool(out);
}

constexpr const char* usageText =
    "usage: tarnhollow-walk --out FOLDER [--app PATH] [--desktop-tool PATH] [--scenario FILE]\n"
    "  Walks a newcomer's short day with the app on a desktop of its own, through the desktop's\n"
    "  input (the tour, a one-minute session started from the start sheet, its summary), and\n"
    "  writes a picture of the desktop at each step into FOLDER. --app and --desktop-tool name\n"
    "  other executables than the built bundle's; --scenario FILE goes to the app.\n";

int usage() {
    std::cerr << usageText;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = ownFolder();
    tarnhollow::tools::LiveAppOptions options{
        .app = self / ".." / ".." / "Tarnhollow.app" / "bin" / "tarnhollow",
        .desktopTool = self / ".." / ".." / "Tarnhollow.app" / "bin" / "tarnhollow-desktop",
    };
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::cout << usageText;
            return 0;
        }
        if ((word == "--out" || word == "--app" || word == "--desktop-tool") && i + 1 < argc) {
            const fs::path value = fs::absolute(argv[++i]);
            (word == "--out" ? out : word == "--app" ? options.app : options.desktopTool) = value;
        } else if (word == "--scenario" && i + 1 < argc) {
            // The one option of the app's that a walk can take.
            options.arguments.push_back(word);
            options.arguments.push_back(argv[++i]);
        } else {
            std::cerr << "tarnhollow-walk: " << (word.starts_with('-') ? "unknown option " : "unexpected argument ")
                      << word << '\n';
            return usage();
        }
    }
    if (out.empty()) return usage();
    std::error_code error;
    fs::create_directories(out, error);
    if (error) {
        std::cerr << "tarnhollow-walk: can't make " << out << ": " << error.message() << '\n';
        return 1;
    }
    options.home = out / "home";
    options.log = out / "app.log";
    fs::remove_all(options.home, error);
    if (!writeNewcomerPreferences(options.home)) {
        std::cerr << "tarnhollow-walk: can't write the preferences under " << options.home << '\n';
        return 1;
    }
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) ::signal(signo, stopWalk);

    auto launched = LiveApp::launch(options);
    if (!launched) {
        std::cerr << "tarnhollow-walk: " << launched.error() << '\n';
        return 1;
    }
    LiveApp& app = **launched;
    appToStop = app.pid();
    int status = 0;
    try {
        Walk walk(app, out);
        walk.tour();
        walk.session();
    } catch (const WalkFailed& failed) {
        // What the desktop showed when the step did not happen.
        app.screenshot(out / "failed.png");
        std::cerr << "tarnhollow-walk: this step failed: " << failed.step << "\nThe end of the app's log:\n"
                  << app.logTail() << std::flush;
        status = 1;
    }
    appToStop = 0;
    const int quit = app.quit();
    if (status == 0 && quit != 0) {
        std::cerr << "tarnhollow-walk: the app quit with status " << quit << '\n';
        status = 1;
    }
    std::cout << (status == 0 ? "The walk passed; its pictures are in " : "The walk stopped; its pictures are in ")
              << out.string() << std::endl;
    return status;
}
