/*
 * Drives a mounted text editor with clicks, keys, drags and clipboard commands, and checks the
 * bound text, the edits told, the copied selection and the highlight drawn. EditorFixture gives
 * characters and lines a fixed size, so a pointer position turns into a character boundary by
 * plain division. Most tests find the caret by typing a marker and looking where it lands in the
 * text. The placeholder test mounts its own view without that measurer, and so takes its click
 * position from the laid-out frame.
 */
#include <gtest/gtest.h>

#include <variant>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/TextSelection.h"
#include "Platform/Views/Views.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

// An editor measured at 5 points a character and 12 a line (10-point
// font), mounted in a 200 × 200 window. Its lines stand 5 points in from
// its sides; `at` and the bands are in the lines' own points.
struct EditorFixture {
    foundation::ObservedValue<std::string> text;
    foundation::ObservedValue<bool> focused{false};
    std::vector<std::string> edits;
    // The editor's closures hold the fixture's address, so the fixture must stay where it was
    // built. Declared after the values and the edit list, the driver is destroyed before them.
    std::unique_ptr<ViewDriver> d;
    Point origin;

    explicit EditorFixture(std::string initial, Size size = {70, 100}, TextEditorOptions options = {})
        : text(std::move(initial)) {
        // This and the focus binding replace whatever the caller put in those two options.
        options.onEdit = [this](const std::string& t) { edits.push_back(t); };
        options.focused = Binding<bool>([this] { return focused.get(); }, [this](bool f) { focused.set(f); });
        Binding<std::string> binding([this] { return text.get(); }, [this](std::string v) { text.set(std::move(v)); });
        d = std::make_unique<ViewDriver>(View(TextEditor(binding, options))
                                             .font(Font::system(10))
                                             .frame({.width = size.width, .height = size.height})
                                             .accessibilityIdentifier("notes"),
                                         Size{200, 200});
        // The driver is built before the measurer can be set, so layout has to be asked for again
        // and settled before the origin is read.
        d->host().graph().setMeasurer(std::make_shared<FixedAdvanceMeasurer>());
        d->host().graph().setNeedsLayout();
        d->settle();
        origin = d->frame("notes").origin() + Point{5, 0};
    }
    Point at(double x, double y) const { return origin + Point{x, y}; }
    void keys(const std::vector<Key>& keys, unsigned modifiers = modNone) {
        for (Key k : keys) d->key(k, modifiers);
    }
    std::string selected() {
        // Emptied first, so that a copy which puts nothing there gives an empty string and not
        // text left by an earlier call. The clipboard's former content is lost.
        d->setClipboard("");
        d->command("copy");
        return d->clipboard();
    }
    // The selection's bands as drawn, in the editor's own points.
    std::vector<Rect> selectionBands() {
        std::vector<Rect> out;
        // Nothing is rendered here: the bands are those of the display list as the last driver
        // call left it.
        for (const auto& op : d->host().displayList().ops) {
            const auto* color = std::get_if<Color>(&op.paint);
            if (op.kind != DrawOp::Kind::fill || !color || *color != textselection::highlight(ColorScheme::light))
                continue;
            const auto& points = op.path.points;
            // The path holds four corners for each band, and corners i and i + 2 lie opposite each
            // other. Taking the smaller coordinate and the absolute difference gives the same
            // rectangle whichever way round the corners run.
            for (std::size_t i = 0; i + 3 < points.size(); i += 4) {
                double x0 = std::min(points[i].x, points[i + 2].x), y0 = std::min(points[i].y, points[i + 2].y);
                out.push_back({x0 - origin.x, y0 - origin.y, std::abs(points[i + 2].x - points[i].x),
                               std::abs(points[i + 2].y - points[i].y)});
            }
        }
        return out;
    }
};

// Wraps in a 70-point editor at 60 points (12 characters): "one two " | "three four " | "five".
const std::string wrapped = "one two three four five";

TEST(TextEditor, AClickPutsTheCaretOnTheWrappedLineUnderThePointer) {
    struct Case {
        std::string text;
        Point click;
        std::string typed;
    };
    // The nearest boundary wins: x 12 is 2.4 characters, so the caret goes after "on", while x 3
    // is 0.6 and goes after the "f" of "five". The line is y divided by 12, so 18 is the second
    // line and 80 is held to the last.
    const std::vector<Case> cases = {
        {wrapped, {12, 6}, "onXe two three four five"},
        {wrapped, {12, 18}, "one two thXree four five"},
        {wrapped, {58, 6}, "one twoX three four five"},  // past a wrapped line: before its space
        {wrapped, {3, 30}, "one two three four fXive"},
        {wrapped, {10, 80}, "one two three four fiXve"},  // under the text: its last line
        {"ab\ncd", {40, 6}, "abX\ncd"},                   // past a hard break: before it
        {"ab\ncd", {40, 18}, "ab\ncdX"},
        {"", {30, 30}, "X"},
    };
    for (const auto& c : cases) {
        EditorFixture f(c.text);
        f.d->click(f.at(c.click.x, c.click.y));
        f.d->type("X");
        EXPECT_EQ(f.text.peek(), c.typed) << "click at " << c.click.x << ", " << c.click.y;
    }
}

TEST(TextEditor, UpAndDownKeepTheCaretsXAcrossLinesOfDifferentLengths) {
    const std::string ragged = "abcdefgh\nab\nabcdefgh";
    const Key up = Key::upArrow, down = Key::downArrow;
    struct Case {
        std::string text;
        double width, clickX;
        std::vector<Key> keys;
        std::string typed;
    };
    // A click at x 30 is column 6. On "ab" the caret stops at column 2, but the x of 30 is kept
    // for the next line, unless a sideways key sets a new one: left from column 2 gives x 5, hence
    // "a|bcdefgh".
    const std::vector<Case> cases = {
        {ragged, 100, 30, {down}, "abcdefgh\nab|\nabcdefgh"},
        {ragged, 100, 30, {down, down}, "abcdefgh\nab\nabcdef|gh"},  // the first line's x comes back
        {ragged, 100, 30, {down, down, up, up}, "abcdef|gh\nab\nabcdefgh"},
        {ragged, 100, 30, {up}, "|abcdefgh\nab\nabcdefgh"},  // above the first line: its start
        {ragged, 100, 30, {down, down, down}, "abcdefgh\nab\nabcdefgh|"},
        {ragged, 100, 30, {down, Key::leftArrow, down}, "abcdefgh\nab\na|bcdefgh"},  // a sideways move: a new x
        {wrapped, 70, 10, {down}, "one two th|ree four five"},
        {wrapped, 70, 10, {down, down}, "one two three four fi|ve"},
        {wrapped, 70, 10, {down, down, up}, "one two th|ree four five"},
    };
    for (const auto& c : cases) {
        EditorFixture f(c.text, {c.width, 100});
        f.d->click(f.at(c.clickX, 6));
        f.keys(c.keys);
        f.d->type("|");
        EXPECT_EQ(f.text.peek(), c.typed);
    }

    // Shift extends the selection across the line.
    EditorFixture f(wrapped);
    f.d->click(f.at(10, 6));
    // The anchor is offset 2. Column 2 of the second line, which starts at 8, is offset 10, so the
    // characters from 2 up to 10 are selected.
    f.d->key(Key::downArrow, modShift);
    EXPECT_EQ(f.selected(), "e two th");
}

TEST(TextEditor, ReturnBreaksTheLineAndDeletingJoinsIt) {
    EditorFixture f("ab", {100, 100});
    f.d->click(f.at(40, 6));
    f.d->key(Key::returnKey);
    f.d->type("cd");
    EXPECT_EQ(f.text.peek(), "ab\ncd");
    f.keys({Key::leftArrow, Key::leftArrow, Key::deleteBackward});
    EXPECT_EQ(f.text.peek(), "abcd") << "deleting the break joins the lines";
    f.d->key(Key::returnKey);
    f.keys({Key::upArrow, Key::deleteForward});
    EXPECT_EQ(f.text.peek(), "b\ncd") << "up from the start of the second line: the start of the first";
    // End goes to the end of the whole text here, after "cd". Up then lands after "b", the nearest
    // place on the shorter line. From the end of the first line, up would go to its start and the
    // delete would take the "b" instead.
    f.d->key(Key::end);
    f.d->key(Key::upArrow);
    f.d->key(Key::deleteForward);
    EXPECT_EQ(f.text.peek(), "bcd") << "the break after \"b\" was under the caret";
    // Each typed character, break and deletion is told as one edit with the whole new text; moving
    // the caret tells nothing.
    EXPECT_EQ(f.edits, (std::vector<std::string>{"ab\n", "ab\nc", "ab\ncd", "abcd", "ab\ncd", "b\ncd", "bcd"}));

    // A paste keeps its line breaks (as bare line feeds); undo takes it back.
    f.d->setClipboard("1\r\n2");
    // The caret still stands after "b", where the break was deleted, so the paste lands between
    // "b" and "cd".
    f.d->command("paste");
    EXPECT_EQ(f.text.peek(), "b1\n2cd");
    f.d->command("undo");
    EXPECT_EQ(f.text.peek(), "bcd");
}

TEST(TextEditor, PasteRefusalAndMaximumLengthHoldAsInAField) {
    EditorFixture f("ab", {100, 100}, {.refusesPaste = true, .maxLength = 4});
    f.d->click(f.at(40, 6));
    f.d->setClipboard("pasted");
    // A refused paste still counts as handled by the editor, though the text stays "ab".
    EXPECT_TRUE(f.d->command("paste")) << "consumed";
    f.d->key(Key::returnKey);
    // The break made three characters and "c" makes four, so "d" and "e" are dropped.
    f.d->type("cde");
    EXPECT_EQ(f.text.peek(), "ab\nc") << "a line break counts as a character";
}

TEST(TextEditor, TheSelectionIsDrawnAsOneBandPerLine) {
    EditorFixture f(wrapped);
    f.d->drag(f.at(12, 6), f.at(12, 18));
    EXPECT_EQ(f.selected(), "e two th");
    // The first line's band runs on to the editor's edge; the last stops at
    // the selection's end.
    EXPECT_EQ(f.selectionBands(), (std::vector<Rect>{{10, 0, 50, 12}, {0, 12, 10, 12}}));
    // The anchor stays at offset 2 and the selection now reaches past the "f" of "five". The
    // middle band is 60 wide although "three four " measures 55, as it too runs to the edge.
    f.d->click(f.at(3, 30), 1, modShift);
    EXPECT_EQ(f.selected(), "e two three four f");
    EXPECT_EQ(f.selectionBands(), (std::vector<Rect>{{10, 0, 50, 12}, {0, 12, 60, 12}, {0, 24, 5, 12}}));
    f.d->click(f.at(3, 30));
    EXPECT_TRUE(f.selectionBands().empty());
}

TEST(TextEditor, AValueSetFromOutsideKeepsTheCaretInRange) {
    EditorFixture f("hello world", {100, 100});
    f.d->click(f.at(90, 6));  // the end
    // The caret stood at 11, beyond the new text, and has to be brought back to 2 for the "!" to
    // follow "hi".
    f.text.set("hi");
    f.d->settle();
    EXPECT_EQ(f.d->element("notes").value, "hi");
    f.d->type("!");
    EXPECT_EQ(f.text.peek(), "hi!");
    f.d->click(f.at(10, 6));  // after "hi"
    f.text.set("h\u00e9");    // byte 2 falls inside "é": back to its start
    f.d->settle();
    f.d->type("X");
    EXPECT_EQ(f.text.peek(), "hX\u00e9");
    EXPECT_EQ(f.edits, (std::vector<std::string>{"hi!", "hX\u00e9"})) << "no edit told for the sets";
}

// A message box: an editor with a placeholder laid over it while empty.
struct MessageBox final : Component {
    MessageBox(foundation::ObservedValue<std::string>* text, foundation::ObservedValue<bool>* focused)
        : text(text), focused(focused) {}
    foundation::ObservedValue<std::string>* text;
    foundation::ObservedValue<bool>* focused;
    View body() const override {
        // The bindings capture copies of the two pointers rather than the component, so they need
        // the observed values to live on, not this object.
        auto* t = text;
        auto* f = focused;
        Binding<std::string> binding([t] { return t->get(); }, [t](std::string v) { t->set(std::move(v)); });
        Binding<bool> focus([f] { return f->get(); }, [f](bool v) { f->set(v); });
        // Reading the text here makes the body depend on it, so the first typed character takes
        // the placeholder away.
        return ZStack(
            Alignment::topLeading(),
            {View(TextEditor(binding, {.focused = focus, .scrollBackgroundHidden = true}))
                 .frame({.width = 120, .height = 60})
                 .accessibilityIdentifier("message"),
             when(t->get().empty(),
                  View(Text("Say more")).padding(6).allowsHitTesting(false).accessibilityIdentifier("placeholder"))});
    }
};

TEST(TextEditor, APlaceholderOverItTakesNoClicksAndFocusFollowsTheBinding) {
    foundation::ObservedValue<std::string> text;
    foundation::ObservedValue<bool> focused(false);
    ViewDriver d(View(MessageBox(&text, &focused)).font(Font::system(10)), {200, 100});
    auto placeholder = d.frame("placeholder");
    d.click(Point{placeholder.midX(), placeholder.midY()});
    EXPECT_TRUE(focused.peek()) << "the click went through to the editor";
    d.type("hi");
    EXPECT_EQ(text.peek(), "hi");
    EXPECT_FALSE(d.exists("placeholder"));

    // The binding works both ways: the click wrote true into it, and a value set from outside
    // moves the editor's focus at the next settle.
    focused.set(false);
    d.settle();
    d.type("!");
    EXPECT_EQ(text.peek(), "hi") << "unfocused, it takes no keys";
    focused.set(true);
    d.settle();
    d.type("!");
    EXPECT_EQ(text.peek(), "hi!");
    EXPECT_EQ(d.element("message").value, "hi!");
}

TEST(TextEditor, KeysAndDragsScrollTheCaretIntoView) {
    EditorFixture f("a\nb\nc\nd\ne", {70, 24});  // two of five lines show
    f.d->click(f.at(5, 6));
    f.keys({Key::downArrow, Key::downArrow, Key::downArrow, Key::downArrow});
    // Scrolled to the end: "d" and "e" show.
    f.d->click(f.at(20, 18));
    f.d->type("X");
    f.d->click(f.at(20, 6));
    f.d->type("Y");
    EXPECT_EQ(f.text.peek(), "a\nb\nc\ndY\neX");
    // Typing "Y" left the caret on the fourth line, so three of these reach the first line and
    // bring the top back into view; the fourth goes to that line's start.
    f.keys({Key::upArrow, Key::upArrow, Key::upArrow, Key::upArrow});
    f.d->click(f.at(20, 6));
    f.d->type("Z");
    EXPECT_EQ(f.text.peek(), "aZ\nb\nc\ndY\neX") << "scrolled back to the top";
}

}  // namespace
