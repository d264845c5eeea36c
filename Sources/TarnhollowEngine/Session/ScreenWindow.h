#pragma once
// The window list as the session engine sees it, and how a supervised
// browser's session windows are tied to window-server numbers from pass to
// pass. Browsers name their windows by their own ids; the window server only
// by number. Everything here is a value or a static operation, used on the
// main thread; the window list is read once per pass and passed down.
//
// Rectangles are in the window server's global coordinates (points, origin at
// the top-left of the primary display, y downwards).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

// Where one session window is, as one binding update found it.
struct SessionMatch {
    enum class Kind { safari, bound, geometry, none, gone };
    Kind kind = Kind::none;
    std::set<WindowNumber> others;  // safari: the browser's other windows
    WindowNumber number = 0;        // bound
    Rect frame;                     // geometry

    static SessionMatch safari(std::set<WindowNumber> others) { return {Kind::safari, std::move(others), 0, {}}; }
    static SessionMatch bound(WindowNumber number) { return {Kind::bound, {}, number, {}}; }
    static SessionMatch geometry(Rect frame) { return {Kind::geometry, {}, 0, frame}; }
    static SessionMatch none() { return {}; }
    static SessionMatch gone() { return {Kind::gone, {}, 0, {}}; }
    bool operator==(const SessionMatch&) const = default;
};

// One on-screen window as the window server lists it.
struct ScreenWindow {
    Pid pid = 0;
    std::int64_t layer = 0;  // 0 is the normal level
    Rect bounds;
    double alpha = 1.0;
    WindowNumber number = 0;
    // Set by markingForeign() for windows of a supervised browser that are
    // not its session windows.
    bool foreign = false;
    bool operator==(const ScreenWindow&) const = default;

    // Big enough to be a window the user works in (50 by 50 points at
    // least), and drawn at all; on any layer.
    bool substantial() const { return bounds.width >= 50 && bounds.height >= 50 && alpha > 0; }

    // The on-screen windows, front-most first (desktop elements left out).
    static std::vector<ScreenWindow> current(platform::desktop::WindowServer& server);
    // The list options current() reads with, and its rows as screen windows.
    static platform::desktop::WindowListOptions listOptions();
    static std::vector<ScreenWindow> fromList(const std::vector<platform::desktop::WindowInfo>& list);
    // Whether the window server still knows the window, on screen or not.
    static bool exists(platform::desktop::WindowServer& server, WindowNumber number);
    // Numbers of the strip windows of `pid` attached above or below `rect`.
    static std::set<WindowNumber> parts(const Rect& rect, const std::vector<ScreenWindow>& windows, Pid pid);
    // The same windows, same order, with `foreign` set on each window of a
    // process in `matches` that none of its matches claims.
    static std::vector<ScreenWindow> markingForeign(const std::vector<ScreenWindow>& windows,
                                                    const std::map<Pid, std::vector<SessionMatch>>& matches);
};

// What the engine remembers of one session window between passes.
struct SessionWindowBinding {
    std::string key;                     // "" when fresh
    std::optional<WindowNumber> number;  // the window-server number it is bound to
    // The browser's window ids were seen to equal window-server numbers; never
    // goes back to false.
    bool safariNumbersConfirmed = false;
    bool operator==(const SessionWindowBinding&) const = default;

    // Advances the binding by one pass and says where the session window is.
    // `window` absent: no session window. `targetWindows`: the windows of the
    // browser process, in list order.
    SessionMatch update(const std::optional<SessionWindow>& window, const std::vector<ScreenWindow>& targetWindows,
                        const std::function<bool(WindowNumber)>& exists);
};

}  // namespace tarnhollow::engine
