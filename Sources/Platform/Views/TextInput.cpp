// Text input: one editing core (state, caret and selection, keys, the
// command path, clicks and drags) behind both the single-line field and the
// multi-line editor. The two differ only in how their text lies: one
// unbounded line, or lines wrapped at the editor's width.
#include <algorithm>
#include <cmath>

#include "Platform/Views/Accessibility.h"
#include "Platform/Views/Controls.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/TextSelection.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

namespace {

using textselection::characterCount;
using textselection::clampToBoundary;
using textselection::nextBoundary;
using textselection::previousBoundary;
using textselection::SelectionDrag;

struct EditBox {
    TextEditState s;
    std::optional<SelectionDrag> drag;  // while a press in the text lasts
    std::optional<double> goalX;        // the x Up and Down keep across lines
    bool reveal = false;                // the caret moved: scroll it into view
    double width = 0;                   // the width the text last wrapped at
};

// The request for the text as it lies: one unbounded line, or wrapped.
TextRequest editedText(const std::string& text, const Font& font, bool multiline, std::optional<double> width) {
    TextRequest r;
    r.runs.push_back({text, font});
    if (multiline)
        r.width = width;
    else
        r.lineLimit = 1;
    return r;
}

// The drawn content: text or placeholder, selection and caret.
struct EditorNode final : Node {
    TextEditState state;
    std::string placeholder;
    bool multiline = false;
    std::optional<Color> background;
    double inset = 0;              // between the sides and the lines
    std::shared_ptr<EditBox> box;  // told the width the text wraps at

    // Where the lines lie within the frame.
    Rect linesRect(const Rect& r) const { return {r.x + inset, r.y, std::max(0.0, r.width - 2 * inset), r.height}; }
    TextRequest request(const Element& e, const std::string& text, std::optional<double> width) const {
        return editedText(text, e.env->font, multiline, width);
    }
    double textHeight(Element& e, double width) const {
        auto lines = e.graph.measurer().lines(request(e, state.text, width));
        return lines.empty() ? 0 : lines.back().top + lines.back().height;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        auto& m = e.graph.measurer();
        if (multiline) {
            double width =
                p.width ? std::max(0.0, *p.width - 2 * inset) : m.measure(request(e, state.text, {})).size.width;
            return {width + 2 * inset, textHeight(e, width)};
        }
        auto size = m.measure(request(e, state.text.empty() ? placeholder : state.text, {})).size;
        double lineHeight = m.measure(request(e, "X", {})).size.height;
        return {p.width.value_or(size.width), lineHeight};
    }
    void placeChildren(Element& e) const override { box->width = linesRect(e.frame).width; }
    std::optional<double> guide(Element& e, Guide g, Size) const override {
        if (g != Guide::firstBaseline && g != Guide::lastBaseline) return std::nullopt;
        return e.graph.measurer().measure(request(e, "X", {})).firstBaseline;
    }
    void draw(Element& e, Painter& painter) const override {
        auto& m = e.graph.measurer();
        const Rect frame = e.presentedFrame, r = linesRect(frame);
        const Color fg = e.env->foreground();
        const auto req = request(e, state.text, r.width);
        if (background) {
            PathData ground;
            ground.addRect(frame);
            painter.fill(ground, *background, frame);
        }
        if (state.anchor && *state.anchor != state.caret && state.focused)
            drawSelection(e, m, req, r, std::min(*state.anchor, state.caret), std::max(*state.anchor, state.caret),
                          painter);
        if (!state.text.empty()) {
            double height = multiline ? textHeight(e, r.width) : r.height;
            painter.text(req, {r.x, r.y, r.width, height}, Color(fg));
        } else if (!placeholder.empty()) {
            painter.text(request(e, placeholder, r.width), r, Color(fg).opacity(0.35));
        }
        if (state.focused && e.env->isEnabled) {
            Rect c = m.caretRect(req, state.caret);
            PathData caret;
            if (multiline)
                caret.addRect({r.x + c.x, r.y + c.y, 1, c.height});
            else
                caret.addRect({r.x + c.x, r.y, 1, r.height});
            painter.fill(caret, Color(fg), frame);
        }
    }
    // One band per line the selection meets (see `textselection::bands`);
    // a single line's spans the field's height.
    void drawSelection(Element& e, TextMeasurer& m, const TextRequest& req, const Rect& r, std::size_t from,
                       std::size_t to, Painter& painter) const {
        const Color color = textselection::highlight(e.env->colorScheme);
        PathData bands;
        if (!multiline) {
            double a = m.caretRect(req, from).x, b = m.caretRect(req, to).x;
            bands.addRect({r.x + a, r.y, b - a, r.height});
        } else {
            for (const Rect& band : textselection::bands(m, req, state.text.size(), from, to, r.width))
                bands.addRect({r.x + band.x, r.y + band.y, band.width, band.height});
        }
        painter.fill(bands, color, r);
    }
    bool hitsOwnContent(const Element&, Point) const override { return true; }
};

struct EditingSetup {
    Binding<std::string> text;
    bool multiline = false;
    std::string placeholder;
    bool refusesPaste = false;
    std::optional<std::size_t> maxLength;
    std::function<void()> onSubmit;
    std::function<void(const std::string&)> onEdit;
    Binding<bool> focused;
    std::optional<Color> background;  // filled under the text, across the view
    bool allowsUndo = true;
};

// One evaluation's editing of the text: the operations its input handlers
// run (typing, keys, edit commands, selecting by pointer). The state they
// change lives in the box, which lasts across evaluations; `changed` asks
// for the next one.
class EditingSession {
public:
    EditingSession(std::shared_ptr<EditBox> box, EditingSetup setup, std::function<void()> changed, bool enabled,
                   ViewGraph* graph, Font font)
        : b_(std::move(box))
        , setup_(std::move(setup))
        , changed_(std::move(changed))
        , enabled_(enabled)
        , graph_(graph)
        , font_(std::move(font)) {}

    // An editor's lines stand in from its sides, as the platform's do.
    double inset() const { return setup_.multiline ? 5 : 0; }

    // Where the text lies now, asked of the graph's measurer at the time of
    // the event (a host may install another measurer).
    TextRequest request() const { return editedText(b_->s.text, font_, setup_.multiline, b_->width); }
    TextHit hitAt(Point p) const { return graph_->measurer().hitTest(request(), {p.x - inset(), p.y}); }

    // The selected range (empty at the caret).
    std::pair<std::size_t, std::size_t> selection() const {
        auto& s = b_->s;
        if (!s.anchor || *s.anchor == s.caret) return {s.caret, s.caret};
        return {std::min(*s.anchor, s.caret), std::max(*s.anchor, s.caret)};
    }

    // Replaces the text (undoably) and puts the caret at `caret`; an edit
    // past the length limit is refused.
    void commit(std::string text, std::size_t caret) const {
        if (setup_.maxLength && characterCount(text) > *setup_.maxLength) return;
        if (setup_.allowsUndo) {
            b_->s.undo.emplace_back(b_->s.text, b_->s.caret);
            b_->s.redo.clear();
        }
        b_->s.text = std::move(text);
        b_->s.caret = caret;
        b_->s.anchor.reset();
        b_->goalX.reset();
        b_->reveal = true;
        setup_.text.set(b_->s.text);
        if (setup_.onEdit) setup_.onEdit(b_->s.text);
        changed_();
    }

    // Types `t` over the selection. A single line takes line breaks as
    // spaces; an editor keeps them (as bare line feeds).
    void insert(std::string t) const {
        if (setup_.multiline)
            t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        else
            std::replace_if(
                t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        auto [from, to] = selection();
        commit(b_->s.text.substr(0, from) + t + b_->s.text.substr(to), from + t.size());
    }

    // A key: typing, caret moves (Shift extends the selection), deletion,
    // Return. Whether the text took it.
    bool key(const KeyPress& k) const {
        if (!enabled_) return false;
        auto& s = b_->s;
        const bool extend = k.modifiers & modShift;
        switch (k.key) {
            case Key::character:
                if (k.modifiers & (modCommand | modControl)) return false;
                insert(k.characters);
                return true;
            case Key::space: insert(" "); return true;
            case Key::leftArrow: moveCaret(previousBoundary(s.text, s.caret), extend); return true;
            case Key::rightArrow: moveCaret(nextBoundary(s.text, s.caret), extend); return true;
            case Key::upArrow:
            case Key::downArrow:
                if (!setup_.multiline) return false;
                moveVertically(k.key == Key::upArrow ? -1 : 1, extend);
                return true;
            case Key::home: moveCaret(0, extend); return true;
            case Key::end: moveCaret(s.text.size(), extend); return true;
            case Key::deleteBackward: deleteBackward(); return true;
            case Key::deleteForward: deleteForward(); return true;
            case Key::returnKey:
                if (setup_.multiline) {
                    insert("\n");
                    return true;
                }
                if (!setup_.onSubmit) return false;
                setup_.onSubmit();
                return true;
            default: return false;
        }
    }

    // An edit command by name (selectAll, copy, cut, paste, undo, redo).
    // Whether the text took it; a disabled text only selects and copies.
    bool command(const std::string& name, EventRouter& router) const {
        auto& s = b_->s;
        if (name == "selectAll") {
            s.anchor = 0;
            s.caret = s.text.size();
            b_->goalX.reset();
            changed_();
            return true;
        }
        if (name == "copy" || name == "cut") {
            auto [from, to] = selection();
            if (from == to) return true;
            if (router.clipboardWrite) router.clipboardWrite(s.text.substr(from, to - from));
            if (name == "cut" && enabled_) commit(s.text.substr(0, from) + s.text.substr(to), from);
            return true;
        }
        if (!enabled_) return true;
        if (name == "paste") {
            // A refused paste is still consumed: nothing else gets it.
            if (setup_.refusesPaste || !router.clipboardRead) return true;
            insert(router.clipboardRead());
            return true;
        }
        if (name == "undo" || name == "redo") {
            // Without undo the command is still taken: nothing else acts on it.
            if (setup_.allowsUndo) undoOrRedo(name == "undo");
            return true;
        }
        return false;
    }

    // A click puts the caret at the character boundary nearest the pointer
    // (on the line under it); dragging from there selects up to the
    // boundary under the pointer. Shift-click extends the selection from
    // its anchor to the click; a double click selects the word under the
    // pointer (dragging on extends by whole words); a triple click selects
    // everything.
    void drag(const DragValue& v) const {
        auto& s = b_->s;
        const textselection::HitAt hit = [this](Point p) { return hitAt(p); };
        if (!b_->drag) b_->drag = textselection::pressed(s.text, v, hit, {s.anchor, s.caret});
        const auto selection = textselection::dragged(s.text, *b_->drag, v, hit);
        s.anchor = selection.anchor;
        s.caret = selection.caret;
        b_->goalX.reset();
        b_->reveal = true;
        changed_();
    }

    // The caret's place to scroll into view (with a little room above and
    // below it) once a key or a drag moved it; none otherwise.
    std::optional<Rect> caretToReveal() const {
        if (!b_->reveal) return std::nullopt;
        b_->reveal = false;
        Rect c = graph_->measurer().caretRect(request(), b_->s.caret);
        return Rect{c.x + inset(), c.y - 2, 1, c.height + 4};
    }

private:
    void moveCaret(std::size_t to, bool extend) const {
        auto& s = b_->s;
        if (extend && !s.anchor) s.anchor = s.caret;
        if (!extend) s.anchor.reset();
        s.caret = to;
        b_->goalX.reset();
        b_->reveal = true;
        changed_();
    }

    // Up and Down go to the boundary nearest the same x on the line above
    // or below (the x the first of a run of them started from); past the
    // first or last line, to the start or the end.
    void moveVertically(int direction, bool extend) const {
        auto& s = b_->s;
        auto& m = graph_->measurer();
        auto req = request();
        Rect caret = m.caretRect(req, s.caret);
        double x = b_->goalX.value_or(caret.x);
        auto lines = m.lines(req);
        std::size_t row = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (std::abs(lines[i].top - caret.y) < std::abs(lines[row].top - caret.y)) row = i;
        std::size_t to = 0;
        if (direction < 0 && row == 0) {
            to = 0;
        } else if (direction > 0 && row + 1 >= lines.size()) {
            to = s.text.size();
        } else {
            const auto& line = lines[direction < 0 ? row - 1 : row + 1];
            to = m.hitTest(req, {x, line.top + line.height / 2}).boundary;
        }
        moveCaret(to, extend);
        b_->goalX = x;
    }

    void deleteBackward() const {
        auto& s = b_->s;
        auto [from, to] = selection();
        if (from == to) {
            if (from == 0) return;
            from = previousBoundary(s.text, from);
        }
        commit(s.text.substr(0, from) + s.text.substr(to), from);
    }

    void deleteForward() const {
        auto& s = b_->s;
        auto [from, to] = selection();
        if (from == to) {
            if (to >= s.text.size()) return;
            to = nextBoundary(s.text, to);
        }
        commit(s.text.substr(0, from) + s.text.substr(to), from);
    }

    void undoOrRedo(bool undo) const {
        auto& s = b_->s;
        auto& from = undo ? s.undo : s.redo;
        auto& to = undo ? s.redo : s.undo;
        if (from.empty()) return;
        to.emplace_back(s.text, s.caret);
        auto [text, caret] = from.back();
        from.pop_back();
        s.text = text;
        s.caret = clampToBoundary(text, caret);
        s.anchor.reset();
        b_->goalX.reset();
        b_->reveal = true;
        setup_.text.set(s.text);
        if (setup_.onEdit) setup_.onEdit(s.text);
        changed_();
    }

    std::shared_ptr<EditBox> b_;
    EditingSetup setup_;
    std::function<void()> changed_;
    bool enabled_;
    ViewGraph* graph_;
    Font font_;
};

// The editing core: keeps the state across evaluations and hands the keys,
// commands, clicks and drags of one piece of editable text to an editing
// session.
class EditableText final : public ComponentOf<EditableText> {
public:
    explicit EditableText(EditingSetup setup) : setup_(std::move(setup)) {}
    View body() const override;

private:
    // The box of this text's lasting state, brought up to the bound value:
    // a value set from outside replaces the text and keeps the caret.
    std::shared_ptr<EditBox> box() const;
    EditingSetup setup_;
};

std::shared_ptr<EditBox> EditableText::box() const {
    auto box = state<std::shared_ptr<EditBox>>(nullptr);
    std::shared_ptr<EditBox> b = box.get();
    if (!b) {
        b = std::make_shared<EditBox>();
        foundation::withoutTracking([&] { box.set(b); });
    }
    std::string bound = setup_.text.get();
    if (bound != b->s.text) {
        b->s.text = bound;
        b->s.caret = clampToBoundary(bound, b->s.caret);
        b->s.anchor.reset();
        b->goalX.reset();
    }
    return b;
}

View EditableText::body() const {
    const std::shared_ptr<EditBox> b = box();
    auto version = state<int>(0);
    auto focusedState = state<bool>(false);
    (void)*version;  // re-evaluate after each edit
    b->s.focused = *focusedState;
    // Read here so that a focus set from outside re-evaluates the text, and
    // the update after it hands the focus over.
    if (setup_.focused) (void)setup_.focused.get();
    const bool enabled = environment().isEnabled;
    const bool multiline = setup_.multiline;
    auto session = std::make_shared<const EditingSession>(
        b, setup_, [version] { version.set(version.get() + 1); }, enabled, &detail::currentElement()->graph,
        environment().font);

    InputHandlers h;
    h.isTextInput = true;
    h.onDragChanged = [session](const DragValue& v) { session->drag(v); };
    h.onDragEnded = [b](const DragValue&) { b->drag.reset(); };
    h.focusable = enabled;
    h.focusBinding = setup_.focused;
    h.onFocusChange = [focusedState, b](bool f) {
        b->drag.reset();
        focusedState.set(f);
    };
    h.editKey = [session](const KeyPress& k) { return session->key(k); };
    h.command = [session](const std::string& name, EventRouter& router) { return session->command(name, router); };

    auto editor = std::make_shared<EditorNode>();
    editor->state = b->s;
    editor->placeholder = setup_.placeholder;
    editor->multiline = multiline;
    editor->background = setup_.background;
    editor->inset = session->inset();
    editor->box = b;
    View v(std::make_shared<InputNode>(View(editor), std::move(h)));
    // The editor scrolls; the caret a key or a drag moved is kept in view.
    if (multiline) v = detail::editorScrollView(v, [session] { return session->caretToReveal(); });
    v = v.accessibilityValue(b->s.text);
    // A field is labelled by its placeholder; an editor by its caller.
    return multiline ? v : v.accessibilityLabel(setup_.placeholder);
}

}  // namespace

View TextField::body() const {
    return EditableText({.text = text_,
                         .placeholder = options_.placeholder,
                         .refusesPaste = options_.refusesPaste,
                         .maxLength = options_.maxLength,
                         .onSubmit = options_.onSubmit,
                         .onEdit = options_.onEdit,
                         .focused = options_.focused});
}

View TextEditor::body() const {
    std::optional<Color> background;
    if (!options_.scrollBackgroundHidden)
        background = environment().colorScheme == ColorScheme::dark ? Color(0.12, 0.12, 0.13) : Color::white();
    return EditableText({.text = text_,
                         .multiline = true,
                         .refusesPaste = options_.refusesPaste,
                         .maxLength = options_.maxLength,
                         .onEdit = options_.onEdit,
                         .focused = options_.focused,
                         .background = background,
                         .allowsUndo = options_.allowsUndo});
}

}  // namespace tarnhollow::platform::views
