// Pointer, keyboard and focus input: the handlers views attach, and the
// router that delivers a window's events to them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/Controls.h"
#include "Platform/Views/Node.h"

namespace tarnhollow::platform::views {

class EventRouter;

struct InputHandlers {
    std::function<void(bool)> onHover;
    std::function<void(std::optional<Point>)> onContinuousHover;
    std::function<void()> onTap;
    int tapCount = 1;
    std::function<void(bool)> onPress;  // pressed state of a button
    std::function<void(const DragValue&)> onDragChanged, onDragEnded;
    std::function<KeyResult(const KeyPress&)> onKeyPress;
    std::function<void(Point, bool)> onScroll;
    std::function<void(const ScrollEvent&)> onScrollWheel;
    // A tap that runs alongside the controls under it, with its location in
    // `tapSpace` (a named coordinate space; empty: the view's own).
    std::function<void(Point)> onSimultaneousTap;
    std::string tapSpace;
    // Text editing: keys and the command path (paste, copy, cut, selectAll, undo, redo).
    std::function<bool(const KeyPress&)> editKey;
    std::function<bool(const std::string& name, EventRouter& router)> command;
    std::function<void(bool)> onFocusChange;
    bool focusable = false;
    Binding<bool> focusBinding;
    std::optional<KeyPress> shortcut;
    std::function<void()> shortcutAction;
    std::optional<std::string> tooltip;
    std::optional<Shape> contentShape;
    std::optional<bool> hitTesting;
    bool isTextInput = false;
};

struct InputNode final : PassThroughNode {
    InputNode(View c, InputHandlers h) : PassThroughNode(std::move(c)), handlers(std::move(h)) {}
    InputHandlers handlers;
    bool bindsFocus() const override { return static_cast<bool>(handlers.focusBinding); }
    void describe(const Element&, AccessibilityNode&) const override;
    bool laysOutAs(const Node&) const override { return true; }
};

// Where the pointer is over the tree: the chain of elements from the root to
// the deepest one hit. For the wheel, a scroll view is hit anywhere inside
// its frame, so the gaps between its rows scroll it too.
enum class HitKind { pointer, wheel };
std::vector<Element*> hitPath(Element& root, Point point, HitKind kind = HitKind::pointer);

// Delivers one window's events to its views.
class EventRouter {
public:
    explicit EventRouter(ViewGraph& graph) : graph_(graph) {}

    void pointerMoved(Point p);
    void pointerExited();
    void mouseDown(Point p, int clickCount = 1, unsigned modifiers = modNone);
    void mouseDragged(Point p);
    void mouseUp(Point p);
    // Wheel: notched deltas are lines (×10 points), precise ones points.
    void scroll(Point p, Point delta, bool precise);
    // A wheel event with its phases. A gesture that begins over a view keeps
    // going to it (momentum included) until it ends, wherever the pointer is.
    void scroll(Point p, const ScrollEvent& event);
    // Returns whether a view handled the key.
    bool key(const KeyPress& press);
    bool command(const std::string& name);
    void typeText(const std::string& text);

    // Closes the topmost popover or menu; false when none shows.
    bool dismissTopPresentation();
    // Closes the menu whose list holds `element` (a chosen item).
    void closeMenuHolding(Element& element);

    void focus(Element* element);
    Element* focused() const { return focused_; }
    // Applies focus bindings after an update.
    void syncFocus();
    // Drops pointers into elements that are gone.
    void forget(Element& element);
    std::function<std::string()> clipboardRead;
    std::function<void(const std::string&)> clipboardWrite;
    std::optional<std::string> tooltip() const { return tooltip_; }

private:
    void release(Point p);
    ViewGraph& graph_;
    std::vector<Element*> hovered_;
    std::vector<Element*> continuous_;
    Element* pressed_ = nullptr;
    Element* dragging_ = nullptr;
    Point dragStart_;
    int dragClicks_ = 1;
    unsigned dragModifiers_ = modNone;
    Element* focused_ = nullptr;
    Element* scrollTarget_ = nullptr;  // the view a running gesture latched onto
    std::vector<Element*> tapping_;    // simultaneous taps under the press
    Point tapStart_;
    std::optional<std::string> tooltip_;
    Point pointer_;
    bool overText_ = false;  // the pointer is over a text field, which shows the text cursor
};

const InputHandlers* handlersOf(const Element& e);

}  // namespace tarnhollow::platform::views
