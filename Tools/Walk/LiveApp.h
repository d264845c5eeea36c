// The app as a person meets it, from outside its process: `tarnhollow`
// started with a home folder of its own on a simulated desktop of its own
// (the app starts it, from the starter desktop or a scenario given in its
// arguments), worked only through that desktop's input and read back through
// the accessibility trees the app publishes for its windows and surfaces.
// The walk and the speed benchmark drive it.
//
// The driver registers itself on the desktop as an accessory app and trusts
// itself for Accessibility through the desktop's control tool, as a person
// grants an assistive tool; reads poll the published trees, which the app
// refreshes at most ten times a second.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::tools {

struct LiveAppOptions {
    std::filesystem::path app;          // the `tarnhollow` executable
    std::filesystem::path desktopTool;  // `tarnhollow-desktop`, for its control verbs
    std::filesystem::path home;         // HOME and every XDG folder of the app live here
    std::vector<std::string> arguments;  // after the program's name
    std::filesystem::path log;           // the app's standard output and error
    // The processor cores the app runs on (and with it the desktop it
    // starts, and that desktop's apps), as `taskset -c` takes them
    // ("10-11", "3,5"); any core when empty.
    std::string cores;
};

// One element the app publishes, with the frame of its window on the desktop.
struct LiveElement {
    std::string window;  // the identifier of the window's root
    platform::desktop::Rect windowFrame;
    nlohmann::json node;
    // Its frame on the desktop; the whole window when it has none.
    platform::desktop::Rect frame() const;
    platform::desktop::Point centre() const;
    // Every label and value under it, joined by "|".
    std::string texts() const;
    bool enabled() const { return node.value("enabled", true); }
};

class LiveApp {
public:
    // Launches the app and waits up to `seconds` for its desktop to serve.
    static std::expected<std::unique_ptr<LiveApp>, std::string> launch(const LiveAppOptions& options,
                                                                       double seconds = 60);
    ~LiveApp();
    LiveApp(const LiveApp&) = delete;
    LiveApp& operator=(const LiveApp&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& socket() const { return socket_; }
    platform::desktop::Desktop& desktop() { return *desk_; }
    bool running();

    // The element `id` in any window the app shows and publishes (an `id` ending in "*"
    // matches every identifier it begins), holding `text` when given; `window`
    // limits the search to the window whose root has that identifier.
    std::optional<LiveElement> element(const std::string& id, const std::string& text = {},
                                       const std::string& window = {});
    bool shows(const std::string& id, const std::string& text = {}) { return element(id, text).has_value(); }
    // Whether element `id` is published in one of the windows `showing`
    // lists (the app's windows on screen, as a poll just read them): a
    // poll that has the window list asks for no second one.
    bool showsAmong(const std::string& id, const std::set<platform::desktop::WindowNumber>& showing);
    // Polls every 50 ms until `condition` holds, at most `seconds`.
    bool waitUntil(const std::function<bool()>& condition, double seconds = 30);
    bool waitFor(const std::string& id, const std::string& text = {}, double seconds = 30) {
        return waitUntil([&] { return shows(id, text); }, seconds);
    }
    // Waits until element `id` has kept one frame over three reads (its
    // surface has stopped sliding in), at most `seconds`.
    std::optional<LiveElement> waitSteady(const std::string& id, double seconds = 10, const std::string& window = {});
    // Clicks element `id` once it is steady and again, up to three times, until
    // `done` holds: a press the busy machine drew too late to take is made
    // again, as a person would. Nothing is clicked while `done` holds already.
    // A control that toggles is pressed at most once (`attempts` 1).
    bool press(const std::string& id, const std::function<bool()>& done, double seconds = 8,
               const std::string& window = {}, int attempts = 3);

    // Presses element `id` through the desktop's accessibility, as an
    // assistive tool does, until `done` holds (up to three times).
    bool axPress(const std::string& id, const std::function<bool()>& done, double seconds = 8);
    bool clickAt(platform::desktop::Point at);
    bool key(std::uint16_t code, std::uint64_t modifiers = 0);
    bool type(const std::string& text);

    // Whether the app with `bundleID` runs hidden now.
    bool hidden(const std::string& bundleID);
    // The bundle identifiers of every app that runs hidden now, from one
    // read of the running apps: a check over many apps asks once.
    std::set<std::string> hiddenApps();
    // The app's windows on screen that cover a whole display each, counted
    // once per display: backdrops up over every display when it equals the
    // number of displays.
    int displaysCovered();
    // Where the app's windows on screen lie and how opaque they are, as one
    // text: the same over two reads once no window slides or fades.
    std::string windowsAtRest();
    // The frame of the app's window whose root has identifier `window`.
    std::optional<platform::desktop::Rect> windowFrame(const std::string& window);
    // The numbers of the app's windows on screen whose root has identifier
    // `window` (ending in "*": every identifier it begins).
    std::vector<platform::desktop::WindowNumber> windowsShowing(const std::string& window);
    // The pixels of window `number` alone, as PNG bytes: the same over two
    // takes once nothing in it moves or fades. Empty when it can't be taken.
    std::string windowPicture(platform::desktop::WindowNumber number);

    // `tarnhollow-desktop ctl` on the app's desktop; false when it fails.
    bool ctl(const std::vector<std::string>& words);
    bool screenshot(const std::filesystem::path& file) { return ctl({"screenshot", file.string()}); }

    // SIGTERM and a wait of up to `seconds`, then SIGKILL; the exit status.
    int quit(double seconds = 30);
    // The last lines of the app's log.
    std::string logTail(int lines = 30) const;

private:
    LiveApp() = default;
    // The trees of the app's windows that show now, each with its window's
    // entry (number, frame, tree) as the desktop publishes it.
    std::vector<nlohmann::json> showingTrees();
    std::vector<nlohmann::json> treesOf(const std::set<platform::desktop::WindowNumber>& showing);
    LiveAppOptions options_;
    pid_t pid_ = -1;
    std::filesystem::path socket_;
    std::shared_ptr<platform::desktop::Desktop> desk_;
};

}  // namespace tarnhollow::tools
