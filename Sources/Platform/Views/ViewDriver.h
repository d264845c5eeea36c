// The in-process test driver: mounts a view in a host at a size, finds
// elements by accessibility identifier, moves the pointer, clicks, types,
// steps the manual clock and reads frames, the accessibility tree and
// pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/Accessibility.h"
#include "Platform/Views/ViewHost.h"

namespace tarnhollow::platform::views {

class ViewDriver {
public:
    explicit ViewDriver(View view, Size size = {400, 300}, EnvironmentValues environment = {}, double scale = 2);

    ViewHost& host() { return *host_; }
    dispatch::ManualClock& clock() { return clock_; }

    // Runs what is due without moving time (the coalesced update and paint).
    void settle();
    // Moves time on, frame by frame (animations advance).
    void step(double seconds);

    AccessibilityNode tree();
    std::string dump() { return tree().dump(); }
    // The element with the identifier (throws when none).
    AccessibilityNode element(const std::string& identifier);
    bool exists(const std::string& identifier);
    Rect frame(const std::string& identifier) { return element(identifier).frame; }

    void hover(Point p);
    void hover(const std::string& identifier);
    void leave();
    // A click of `count` presses arrives as the platform sends a double or
    // triple click: one press and release per count, the nth counting n.
    void click(Point p, int count = 1, unsigned modifiers = modNone);
    void click(const std::string& identifier);
    void mouseDown(Point p, int count = 1, unsigned modifiers = modNone);
    void mouseUp(Point p);
    // Presses at `from`, moves to `to` in `steps` even steps (each one
    // settled, so views update between them) and releases there.
    void drag(Point from, Point to, int steps = 10);
    // The accessibility default action (not the pointer path).
    void press(const std::string& identifier);
    void focus(const std::string& identifier);
    void type(const std::string& text);
    bool key(Key key, unsigned modifiers = modNone);
    bool command(const std::string& name);
    void scroll(Point at, Point delta, bool precise = true);
    void scroll(Point at, const ScrollEvent& event);
    // A trackpad gesture: the fingers move by `deltas`, one event a frame
    // (began, changed …), then lift (ended). A flick (`momentum`) then goes
    // on by itself as the platform does: momentum events a frame apart,
    // starting from the last delta and slowing by a constant factor until
    // under half a point, then a momentum end.
    void scrollGesture(Point at, const std::vector<Point>& deltas, bool momentum = true);

    void setClipboard(std::string text) { clipboard_ = std::move(text); }
    const std::string& clipboard() const { return clipboard_; }
    // Renders the current frame to a PNG file.
    bool writePNG(const std::string& path);

private:
    dispatch::ManualClock clock_;
    std::unique_ptr<ViewHost> host_;
    std::string clipboard_;
};

}  // namespace tarnhollow::platform::views
