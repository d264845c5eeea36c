// The in-process test driver: mounts a view in a host at a size, finds
// elements by accessibility identifier, label, trait or predicate, moves the
// pointer, clicks, types, steps the manual clock and reads frames, the
// accessibility tree, the display list's items by kind and pictures.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Views/Accessibility.h"
#include "Platform/Views/ViewHost.h"

namespace tarnhollow::platform::views {

// Which accessibility elements a search takes: every fact given must hold.
//     driver.find({.label = "Remove Safari"});
//     driver.findAll({.traits = traitButton | traitSelected});
struct ElementQuery {
    std::optional<std::string> identifier;
    std::optional<std::string> label;
    unsigned traits = 0;  // all of these
    std::function<bool(const AccessibilityNode&)> where;
    bool matches(const AccessibilityNode& node) const;
};

// The nodes of `tree` the query takes, in tree order (depth first).
std::vector<const AccessibilityNode*> findAll(const AccessibilityNode& tree, const ElementQuery& query);
const AccessibilityNode* findFirst(const AccessibilityNode& tree, const ElementQuery& query);

// The drawing operations of one kind, in drawing order; with `within`, only
// those whose bounds meet it.
std::vector<DrawOp> itemsOfKind(const DisplayList& list, DrawOp::Kind kind, std::optional<Rect> within = std::nullopt);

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
    // The element with the identifier (throws when none). (A template, so
    // that a braced query never converts to a string.)
    template <std::convertible_to<std::string> S>
    AccessibilityNode element(const S& identifier) {
        return elementWithIdentifier(identifier);
    }
    bool exists(const std::string& identifier);
    Rect frame(const std::string& identifier) { return element(identifier).frame; }
    // The first element the query takes (throws when none), whether there
    // is one, and all of them.
    AccessibilityNode element(const ElementQuery& query);
    std::optional<AccessibilityNode> find(const ElementQuery& query);
    std::vector<AccessibilityNode> findAll(const ElementQuery& query);
    // The last frame's drawing operations of one kind (see `itemsOfKind`).
    std::vector<DrawOp> items(DrawOp::Kind kind, std::optional<Rect> within = std::nullopt);

    void hover(Point p);
    void hover(const std::string& identifier);
    void leave();
    // A click of `count` presses arrives as the platform sends a double or
    // triple click: one press and release per count, the nth counting n.
    void click(Point p, int count = 1, unsigned modifiers = modNone);
    template <std::convertible_to<std::string> S>
    void click(const S& identifier) {
        clickElement(identifier);
    }
    void click(const ElementQuery& query);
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
    // A key with its characters: a chord such as Command-A is
    // `key({Key::character, "a", modCommand})`.
    bool key(const KeyPress& press);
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
    AccessibilityNode elementWithIdentifier(const std::string& identifier);
    void clickElement(const std::string& identifier);
    dispatch::ManualClock clock_;
    std::unique_ptr<ViewHost> host_;
    std::string clipboard_;
};

}  // namespace tarnhollow::platform::views
