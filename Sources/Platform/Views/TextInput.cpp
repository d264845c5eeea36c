// Text input: one editing core (state, caret and selection, keys, the
// command path, clicks and drags) behind both the single-line field and the
// multi-line editor. The two differ only in how their text lies: one
// unbounded line, or lines wrapped at the editor's width.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Views/Accessibility.h"
#include "Platform/Views/Controls.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

namespace {

std::size_t previousBoundary(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

std::size_t nextBoundary(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

std::size_t clampToBoundary(const std::string& s, std::size_t i) {
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

std::size_t characterCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Words for double-click selection: runs of letters, digits, '_' and any
// non-ASCII character, runs of blanks, and each other character alone.
enum class CharacterKind { word, blank, other };

CharacterKind kindAt(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || std::isalnum(c) || c == '_') return CharacterKind::word;
    if (c == ' ' || c == '\t') return CharacterKind::blank;
    return CharacterKind::other;
}

// The word holding the character that starts at `i` (the last character
// when `i` is the end), as byte offsets.
std::pair<std::size_t, std::size_t> wordAround(const std::string& s, std::size_t i) {
    if (s.empty()) return {0, 0};
    if (i >= s.size()) i = previousBoundary(s, s.size());
    const auto kind = kindAt(s, i);
    std::size_t from = i, to = nextBoundary(s, i);
    if (kind == CharacterKind::other) return {from, to};
    while (from > 0 && kindAt(s, previousBoundary(s, from)) == kind) from = previousBoundary(s, from);
    while (to < s.size() && kindAt(s, to) == kind) to = nextBoundary(s, to);
    return {from, to};
}

// What the press that began a selecting drag fixed: the end the selection
// keeps, and for a double click the word pressed on.
struct SelectionDrag {
    int clicks = 1;
    std::size_t anchor = 0;
    std::pair<std::size_t, std::size_t> word;
};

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
            drawSelection(m, req, r, std::min(*state.anchor, state.caret), std::max(*state.anchor, state.caret),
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
    // One band per line the selection meets: from its start (or the line's)
    // to its end, or across the rest of the line when it goes on below.
    void drawSelection(TextMeasurer& m, const TextRequest& req, const Rect& r, std::size_t from, std::size_t to,
                       Painter& painter) const {
        const Color color(0.23, 0.45, 0.95, 0.3);
        PathData bands;
        if (!multiline) {
            double a = m.caretRect(req, from).x, b = m.caretRect(req, to).x;
            bands.addRect({r.x + a, r.y, b - a, r.height});
            painter.fill(bands, color, r);
            return;
        }
        auto lines = m.lines(req);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            std::size_t next = i + 1 < lines.size() ? lines[i + 1].start : state.text.size() + 1;
            if (from >= next || to <= line.start) continue;
            double a = from <= line.start ? 0 : m.caretRect(req, from).x;
            double b = to >= next ? r.width : m.caretRect(req, to).x;
            if (b > a) bands.addRect({r.x + a, r.y + line.top, b - a, line.height});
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
};

// The editing core: keeps the state across evaluations and handles the
// keys, commands, clicks and drags of one piece of editable text.
class EditableText final : public ComponentOf<EditableText> {
public:
    explicit EditableText(EditingSetup setup) : setup_(std::move(setup)) {}
    View body() const override;

private:
    EditingSetup setup_;
};

View EditableText::body() const {
    auto box = state<std::shared_ptr<EditBox>>(nullptr);
    auto version = state<int>(0);
    auto focusedState = state<bool>(false);
    (void)*version;  // re-evaluate after each edit
    std::shared_ptr<EditBox> b = box.get();
    if (!b) {
        b = std::make_shared<EditBox>();
        foundation::withoutTracking([&] { box.set(b); });
    }
    // A value set from outside replaces the text and keeps the caret.
    std::string bound = setup_.text.get();
    if (bound != b->s.text) {
        b->s.text = bound;
        b->s.caret = clampToBoundary(bound, b->s.caret);
        b->s.anchor.reset();
        b->goalX.reset();
    }
    b->s.focused = *focusedState;
    // Read here so that a focus set from outside re-evaluates the text, and
    // the update after it hands the focus over.
    if (setup_.focused) (void)setup_.focused.get();
    const bool enabled = environment().isEnabled;
    const bool multiline = setup_.multiline;

    auto binding = setup_.text;
    auto opts = setup_;
    auto bump = [version] { version.set(version.get() + 1); };
    auto commit = [b, binding, opts, bump](std::string text, std::size_t caret) {
        if (opts.maxLength && characterCount(text) > *opts.maxLength) return;
        b->s.undo.emplace_back(b->s.text, b->s.caret);
        b->s.redo.clear();
        b->s.text = std::move(text);
        b->s.caret = caret;
        b->s.anchor.reset();
        b->goalX.reset();
        b->reveal = true;
        binding.set(b->s.text);
        if (opts.onEdit) opts.onEdit(b->s.text);
        bump();
    };
    auto selection = [b]() -> std::pair<std::size_t, std::size_t> {
        auto& s = b->s;
        if (!s.anchor || *s.anchor == s.caret) return {s.caret, s.caret};
        return {std::min(*s.anchor, s.caret), std::max(*s.anchor, s.caret)};
    };
    auto insert = [b, commit, selection, multiline](std::string t) {
        // A single line takes line breaks as spaces; an editor keeps them
        // (as bare line feeds).
        if (multiline)
            t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        else
            std::replace_if(
                t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        auto [from, to] = selection();
        std::string text = b->s.text.substr(0, from) + t + b->s.text.substr(to);
        commit(text, from + t.size());
    };

    // Where the text lies now, asked of the graph's measurer at the time
    // of the event (a host may install another measurer).
    ViewGraph* graph = &detail::currentElement()->graph;
    Font font = environment().font;
    auto request = [b, font, multiline] { return editedText(b->s.text, font, multiline, b->width); };
    // An editor's lines stand in from its sides, as the platform's do.
    const double inset = multiline ? 5 : 0;
    auto hitAt = [graph, request, inset](Point p) { return graph->measurer().hitTest(request(), {p.x - inset, p.y}); };

    // A click puts the caret at the character boundary nearest the pointer
    // (on the line under it); dragging from there selects up to the
    // boundary under the pointer. Shift-click extends the selection from
    // its anchor to the click; a double click selects the word under the
    // pointer (dragging on extends by whole words); a triple click selects
    // everything.
    InputHandlers h;
    h.isTextInput = true;
    h.onDragChanged = [b, hitAt, bump](const DragValue& v) {
        auto& s = b->s;
        if (!b->drag) {
            // The press itself.
            SelectionDrag drag;
            drag.clicks = v.clickCount;
            if (v.clickCount == 2) {
                drag.word = wordAround(s.text, hitAt(v.startLocation).character);
            } else if (v.clickCount == 1 && (v.modifiers & modShift)) {
                drag.anchor = s.anchor.value_or(s.caret);
            } else {
                drag.anchor = hitAt(v.startLocation).boundary;
            }
            b->drag = drag;
        }
        const auto& drag = *b->drag;
        std::size_t from = drag.anchor, to = 0;
        if (drag.clicks >= 3) {
            from = 0;
            to = s.text.size();
        } else if (drag.clicks == 2) {
            auto word = wordAround(s.text, hitAt(v.location).character);
            // The selection keeps the pressed word whole and grows by words
            // toward the pointer.
            if (word.first < drag.word.first) {
                from = drag.word.second;
                to = word.first;
            } else {
                from = drag.word.first;
                to = std::max(word.second, drag.word.second);
            }
        } else {
            to = hitAt(v.location).boundary;
        }
        // The text may have been set from outside since the press.
        from = clampToBoundary(s.text, from);
        to = clampToBoundary(s.text, to);
        s.anchor = from == to ? std::nullopt : std::optional(from);
        s.caret = to;
        b->goalX.reset();
        b->reveal = true;
        bump();
    };
    h.onDragEnded = [b](const DragValue&) { b->drag.reset(); };
    h.focusable = enabled;
    h.focusBinding = opts.focused;
    h.onFocusChange = [focusedState, b](bool f) {
        b->drag.reset();
        focusedState.set(f);
    };
    h.editKey = [b, commit, insert, selection, bump, opts, enabled, multiline, graph, request](const KeyPress& k) {
        if (!enabled) return false;
        auto& s = b->s;
        bool extend = k.modifiers & modShift;
        auto move = [&](std::size_t to) {
            if (extend && !s.anchor) s.anchor = s.caret;
            if (!extend) s.anchor.reset();
            s.caret = to;
            b->goalX.reset();
            b->reveal = true;
            bump();
        };
        // Up and Down go to the boundary nearest the same x on the line
        // above or below (the x the first of a run of them started from);
        // past the first or last line, to the start or the end.
        auto vertical = [&](int direction) {
            auto& m = graph->measurer();
            auto req = request();
            Rect caret = m.caretRect(req, s.caret);
            double x = b->goalX.value_or(caret.x);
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
            move(to);
            b->goalX = x;
        };
        switch (k.key) {
            case Key::character:
                if (k.modifiers & (modCommand | modControl)) return false;
                insert(k.characters);
                return true;
            case Key::space: insert(" "); return true;
            case Key::leftArrow: move(previousBoundary(s.text, s.caret)); return true;
            case Key::rightArrow: move(nextBoundary(s.text, s.caret)); return true;
            case Key::upArrow:
                if (!multiline) return false;
                vertical(-1);
                return true;
            case Key::downArrow:
                if (!multiline) return false;
                vertical(1);
                return true;
            case Key::home: move(0); return true;
            case Key::end: move(s.text.size()); return true;
            case Key::deleteBackward: {
                auto [from, to] = selection();
                if (from == to) {
                    if (from == 0) return true;
                    from = previousBoundary(s.text, from);
                }
                commit(s.text.substr(0, from) + s.text.substr(to), from);
                return true;
            }
            case Key::deleteForward: {
                auto [from, to] = selection();
                if (from == to) {
                    if (to >= s.text.size()) return true;
                    to = nextBoundary(s.text, to);
                }
                commit(s.text.substr(0, from) + s.text.substr(to), from);
                return true;
            }
            case Key::returnKey:
                if (multiline) {
                    insert("\n");
                    return true;
                }
                if (opts.onSubmit) {
                    opts.onSubmit();
                    return true;
                }
                return false;
            default: return false;
        }
    };
    h.command = [b, insert, selection, commit, bump, binding, opts, enabled](const std::string& name,
                                                                             EventRouter& router) {
        auto& s = b->s;
        if (name == "selectAll") {
            s.anchor = 0;
            s.caret = s.text.size();
            b->goalX.reset();
            bump();
            return true;
        }
        if (name == "copy" || name == "cut") {
            auto [from, to] = selection();
            if (from == to) return true;
            if (router.clipboardWrite) router.clipboardWrite(s.text.substr(from, to - from));
            if (name == "cut" && enabled) commit(s.text.substr(0, from) + s.text.substr(to), from);
            return true;
        }
        if (!enabled) return true;
        if (name == "paste") {
            // A refused paste is still consumed: nothing else gets it.
            if (opts.refusesPaste || !router.clipboardRead) return true;
            insert(router.clipboardRead());
            return true;
        }
        if (name == "undo" || name == "redo") {
            auto& from = name == "undo" ? s.undo : s.redo;
            auto& to = name == "undo" ? s.redo : s.undo;
            if (from.empty()) return true;
            to.emplace_back(s.text, s.caret);
            auto [text, caret] = from.back();
            from.pop_back();
            s.text = text;
            s.caret = clampToBoundary(text, caret);
            s.anchor.reset();
            b->goalX.reset();
            b->reveal = true;
            binding.set(s.text);
            if (opts.onEdit) opts.onEdit(s.text);
            bump();
            return true;
        }
        return false;
    };
    auto editor = std::make_shared<EditorNode>();
    editor->state = b->s;
    editor->placeholder = setup_.placeholder;
    editor->multiline = multiline;
    editor->background = setup_.background;
    editor->inset = inset;
    editor->box = b;
    View v(std::make_shared<InputNode>(View(editor), std::move(h)));
    if (multiline) {
        // The editor scrolls; the caret a key or a drag moved is kept in
        // view, with a little room above and below it.
        v = detail::editorScrollView(v, [b, graph, request, inset]() -> std::optional<Rect> {
            if (!b->reveal) return std::nullopt;
            b->reveal = false;
            Rect c = graph->measurer().caretRect(request(), b->s.caret);
            return Rect{c.x + inset, c.y - 2, 1, c.height + 4};
        });
    }
    v = v.accessibilityValue(b->s.text);
    // A field is labelled by its placeholder; an editor by its caller.
    if (!multiline) v = v.accessibilityLabel(setup_.placeholder);
    return v;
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
                         .background = background});
}

}  // namespace tarnhollow::platform::views
