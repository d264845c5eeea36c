// Static text a person can select and copy (`Text::textSelection`). The
// text is laid out and drawn as any text; over it the pointer selects as in
// a field (a drag from the boundary pressed, a double click a word and on
// by words, a triple click everything, a shift-click extending), a click
// gives it the keyboard focus, and with the focus the command path takes
// Command-A (everything) and Command-C (the selection, to the clipboard).
// The selection lies on the system's highlight colour for the appearance,
// and goes when the focus moves elsewhere or the text changes. Offsets are
// of the runs' text as given (a run shown in capitals copies as written).
#include "Platform/Views/DisplayList.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/TextSelection.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

namespace {

// What lasts across evaluations: the text the selection is of, the
// selection, the press of a drag in progress, and where the text lay when
// last placed (for hitting it with the pointer).
struct SelectableTextBox {
    std::string text;
    textselection::Selection selection;
    std::optional<textselection::SelectionDrag> drag;
    TextRequest drawn;
};

// The text as a plain text lays it out and draws it, over the selection's
// bands.
struct SelectableTextNode final : Node {
    TextNode text;
    std::optional<std::pair<std::size_t, std::size_t>> selected;
    std::shared_ptr<SelectableTextBox> box;

    // The request the text is drawn with in its frame: at its own lines when
    // the frame holds them, else wrapped at the frame's width.
    TextRequest drawnRequest(Element& e, const Rect& frame) const {
        const auto ideal = e.graph.measurer().measure(text.request(e, std::nullopt));
        return text.request(e, frame.width >= ideal.size.width - 0.01 ? std::nullopt : std::optional(frame.width));
    }

    void update(Element& e, ViewGraph& g) const override { text.update(e, g); }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return text.sizeThatFits(e, p); }
    std::optional<double> guide(Element& e, Guide g, Size size) const override { return text.guide(e, g, size); }
    void placeChildren(Element& e) const override { box->drawn = drawnRequest(e, e.frame); }
    void draw(Element& e, Painter& painter) const override {
        if (selected) {
            const Rect frame = e.presentedFrame;
            auto& m = e.graph.measurer();
            PathData bands;
            for (const Rect& band :
                 textselection::bands(m, drawnRequest(e, frame), box->text.size(), selected->first, selected->second,
                                      frame.width))
                bands.addRect({frame.x + band.x, frame.y + band.y, band.width, band.height});
            painter.fill(bands, textselection::highlight(e.env->colorScheme), frame);
        }
        text.draw(e, painter);
    }
    bool hitsOwnContent(const Element&, Point) const override { return true; }
    void describe(const Element& e, AccessibilityNode& n) const override { text.describe(e, n); }
};

class SelectableTextView final : public ComponentOf<SelectableTextView> {
public:
    SelectableTextView(std::vector<TextRun> runs, bool enabled) : runs_(std::move(runs)), enabled_(enabled) {}
    View body() const override;

private:
    std::vector<TextRun> runs_;
    bool enabled_;
};

View SelectableTextView::body() const {
    auto boxState = state<std::shared_ptr<SelectableTextBox>>(nullptr);
    auto version = state<int>(0);
    (void)*version;  // re-evaluated after each change of the selection
    std::shared_ptr<SelectableTextBox> b = boxState.get();
    if (!b) {
        b = std::make_shared<SelectableTextBox>();
        foundation::withoutTracking([&] { boxState.set(b); });
    }
    std::string text;
    for (const auto& run : runs_) text += run.text;
    if (text != b->text) {
        b->text = std::move(text);
        b->selection = {};
        b->drag.reset();
    }

    auto node = std::make_shared<SelectableTextNode>();
    node->text.runs = runs_;
    node->box = b;
    InputHandlers h;
    if (enabled_) {
        const auto range = b->selection.range();
        if (range.first < range.second) node->selected = range;
        auto changed = [version] { version.set(version.get() + 1); };
        ViewGraph* graph = &detail::currentElement()->graph;
        h.focusable = true;
        h.onDragChanged = [b, changed, graph](const DragValue& v) {
            const textselection::HitAt hit = [b, graph](Point p) { return graph->measurer().hitTest(b->drawn, p); };
            if (!b->drag) b->drag = textselection::pressed(b->text, v, hit, b->selection);
            b->selection = textselection::dragged(b->text, *b->drag, v, hit);
            changed();
        };
        h.onDragEnded = [b](const DragValue&) { b->drag.reset(); };
        h.onFocusChange = [b, changed](bool focused) {
            if (focused) return;
            b->drag.reset();
            if (b->selection == textselection::Selection{}) return;
            b->selection = {};
            changed();
        };
        h.command = [b, changed](const std::string& name, EventRouter& router) {
            if (name == "selectAll") {
                b->selection = {0, b->text.size()};
                changed();
                return true;
            }
            if (name != "copy") return false;  // nothing here to cut, paste or undo
            const auto [from, to] = b->selection.range();
            if (from < to && router.clipboardWrite) router.clipboardWrite(b->text.substr(from, to - from));
            return true;
        };
    }
    // The same shape with selection off, so switching keeps the text's identity.
    return View(std::make_shared<InputNode>(View(node), std::move(h)));
}

}  // namespace

View Text::textSelection(bool enabled) const { return SelectableTextView(runs_, enabled); }

}  // namespace tarnhollow::platform::views
