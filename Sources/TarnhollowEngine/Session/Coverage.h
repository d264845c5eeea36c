#pragma once
// Which displays a session covers, and the backdrop windows that cover them.
//
// While a session runs every display gets one full-screen backdrop window of
// the app. On a display that shows nothing the user may use, the backdrop
// sits above normal windows, the Dock and the menu bar (coverLevel). On a
// display where the target or an always-allowed app has a window, it sits
// just below normal windows (backdropLevel), so those windows stay usable in
// front of it; such displays are "uncovered". Coverage decides which displays
// are uncovered; BackdropManager keeps one backdrop per display in step with
// the displays the desktop reports and tells each backdrop's content about
// its display. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"
#include "TarnhollowEngine/Session/ScreenWindow.h"

namespace tarnhollow::engine {

namespace Coverage {

struct Display {
    DisplayID id = 0;
    Rect bounds;  // global coordinates
    bool operator==(const Display&) const = default;
};

// Above the menu bar and the Dock: the main-menu level plus 2.
std::int64_t coverLevel();
// Just below normal windows: the normal level minus 1.
std::int64_t backdropLevel();

// The displays now attached, primary first.
std::vector<Display> currentDisplays(platform::desktop::Displays& source);
// The same from displays already read (those without a number left out).
std::vector<Display> displaysFrom(const std::vector<platform::desktop::Display>& screens);
// Ids of the displays showing a substantial window (at least 50 by 50, alpha
// above 0, layer 0 or more) of a process for which `allowed` is true.
std::set<DisplayID> uncoveredDisplays(const std::vector<ScreenWindow>& windows, const std::vector<Display>& displays,
                                      const std::function<bool(Pid)>& allowed);
// Ids of the displays showing a substantial window of `pid`, at any level.
std::set<DisplayID> displays(Pid pid, const std::vector<ScreenWindow>& windows, const std::vector<Display>& displays);
// The displays to treat as showing the target.
std::set<DisplayID> targetDisplays(const std::set<DisplayID>& found, bool targetAvailable,
                                   const std::set<DisplayID>& lastSeen, const std::vector<Display>& displays);

// Makes one of the session's own covering windows (a backdrop or a mask): a
// non-activating panel that can become neither key nor main, opaque, so its
// content must be (a backdrop draws over black). It joins
// every space, so switching spaces never leaves it behind and the
// display uncovered until the next pass. Nothing when the desktop refuses.
std::optional<WindowNumber> createCoverWindow(platform::desktop::Desktop& desktop,
                                              const platform::desktop::NewWindow& newWindow);

}  // namespace Coverage

// One backdrop window per display, owned by the session engine.
class BackdropManager {
public:
    // `factory` may be null: plain black backdrops with a message line.
    BackdropManager(std::shared_ptr<platform::desktop::Desktop> desktop,
                    std::shared_ptr<BackdropContentFactory> factory);
    ~BackdropManager();
    BackdropManager(const BackdropManager&) = delete;
    BackdropManager& operator=(const BackdropManager&) = delete;

    // What the pass already read, so a sync asks the desktop nothing again:
    // the displays now attached, and every window on screen. Either left
    // null is asked for.
    struct PassView {
        const std::vector<Coverage::Display>* screens = nullptr;
        const std::set<WindowNumber>* shown = nullptr;
    };

    // Makes the backdrops match the desktop's displays: `displays` is this
    // pass's Coverage::currentDisplays(), `uncovered` the uncovered ids,
    // `targetFrames` the target's window frames in global coordinates.
    void sync(const std::vector<Coverage::Display>& displays, const std::set<DisplayID>& uncovered,
              const std::vector<Rect>& targetFrames, const PassView& view);
    void sync(const std::vector<Coverage::Display>& displays, const std::set<DisplayID>& uncovered,
              const std::vector<Rect>& targetFrames) {
        sync(displays, uncovered, targetFrames, PassView{});
    }
    // Removes every backdrop; the message is kept for when they return.
    void tearDown();

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);

    // For tests and the demo: the backdrop window of each display.
    std::map<DisplayID, WindowNumber> windows() const;
    // The display whose backdrop shows the message line; absent when none.
    std::optional<DisplayID> labelHost() const { return labelHost_; }

private:
    struct Entry {
        WindowNumber window = 0;
        std::shared_ptr<BackdropContent> content;
        std::optional<BackdropDisplayState> state;
        Rect frame;
        std::int64_t level = 0;
    };

    Entry makeEntry(DisplayID id);
    void placeLabel(const std::vector<Coverage::Display>& displays);

    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<BackdropContentFactory> factory_;
    std::map<DisplayID, Entry> entries_;
    std::optional<std::set<DisplayID>> lastCovered_;
    std::optional<DisplayID> labelHost_;
    std::optional<std::string> message_;
};

}  // namespace tarnhollow::engine
