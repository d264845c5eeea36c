// Static text made selectable: a drag selects across wrapped lines, a
// double click takes a word, Command-A all of the clicked text, Command-C
// copies to the clipboard; the selection is drawn under the text on the
// appearance's highlight and goes when the focus does or the text changes.
#include <gtest/gtest.h>

#include <variant>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/TextSelection.h"
#include "Platform/Views/Views.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

// Measured at 5 points a character and 12 a line (10-point font), the note
// wraps at 100 points as "Write to us with ID " | "4F2A-77 today." (95
// points wide). A plain text below it takes clicks elsewhere.
struct NoteFixture {
    foundation::ObservedValue<std::string> note{"Write to us with ID 4F2A-77 today."};
    std::unique_ptr<ViewDriver> d;
    Point origin;

    explicit NoteFixture(ColorScheme scheme = ColorScheme::light, bool selectable = true) {
        EnvironmentValues env;
        env.colorScheme = scheme;
        auto* text = &note;
        struct Note final : Component {
            foundation::ObservedValue<std::string>* text;
            bool selectable;
            Note(foundation::ObservedValue<std::string>* t, bool s) : text(t), selectable(s) {}
            View body() const override {
                return VStack({.spacing = 20, .horizontal = HorizontalAlignment::leading},
                              {Text(text->get())
                                   .textSelection(selectable)
                                   .frame({.maxWidth = 100, .alignment = Alignment::leading()})
                                   .fixedSize(false, true)
                                   .accessibilityIdentifier("note"),
                               View(Text("elsewhere")).accessibilityIdentifier("elsewhere")});
            }
        };
        d = std::make_unique<ViewDriver>(View(Note(text, selectable)).font(Font::system(10)), Size{200, 120}, env);
        d->host().graph().setMeasurer(std::make_shared<FixedAdvanceMeasurer>());
        d->host().graph().setNeedsLayout();
        d->settle();
        origin = d->frame("note").origin();
    }
    // The middle of line `row` at character boundary `column`.
    Point at(double column, int row) const { return origin + Point{column * 5, row * 12.0 + 6}; }
    bool chord(const std::string& key) { return d->key(KeyPress{Key::character, key, modCommand}); }
    std::string copied() {
        d->setClipboard("");
        chord("c");
        return d->clipboard();
    }
    // The highlight's bands as drawn, in the note's own points, and whether
    // each lies under the note's text.
    std::vector<Rect> bands(ColorScheme scheme = ColorScheme::light) {
        d->host().render();
        std::vector<Rect> out;
        bool textSeen = false;
        for (const auto& op : d->host().displayList().ops) {
            if (op.kind == DrawOp::Kind::text && op.text.runs.size() == 1 && op.text.runs[0].text == note.peek())
                textSeen = true;
            const auto* color = std::get_if<Color>(&op.paint);
            if (op.kind != DrawOp::Kind::fill || !color || *color != textselection::highlight(scheme)) continue;
            EXPECT_FALSE(textSeen) << "the highlight is drawn over the text";
            const auto& p = op.path.points;
            for (std::size_t i = 0; i + 3 < p.size(); i += 4)
                out.push_back({std::min(p[i].x, p[i + 2].x) - origin.x, std::min(p[i].y, p[i + 2].y) - origin.y,
                               std::abs(p[i + 2].x - p[i].x), std::abs(p[i + 2].y - p[i].y)});
        }
        return out;
    }
};

TEST(SelectableText, ADragSelectsAcrossLinesAndCommandCCopiesIt) {
    NoteFixture f;
    // From before "to" on the first line to after "4F2A-77" on the second.
    f.d->drag(f.at(6, 0), f.at(7, 1));
    EXPECT_EQ(f.copied(), "to us with ID 4F2A-77");
    EXPECT_EQ(f.bands(), (std::vector<Rect>{{30, 0, 65, 12}, {0, 12, 35, 12}}));
    // Dragged backwards the same stretch is selected.
    f.d->drag(f.at(7, 1), f.at(6, 0));
    EXPECT_EQ(f.copied(), "to us with ID 4F2A-77");
    // A plain click drops it.
    f.d->click(f.at(3, 0));
    EXPECT_EQ(f.copied(), "");
    EXPECT_TRUE(f.bands().empty());
}

TEST(SelectableText, ADoubleClickTakesTheWordUnderThePointer) {
    // "Write to us with ID " | "4F2A-77 today."; a hyphen is a word of its own.
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {0.5, 0, "Write"}, {9.5, 0, "us"}, {1.5, 1, "4F2A"}, {4.5, 1, "-"}, {6.5, 1, "77"}, {9.5, 1, "today"},
    };
    for (const auto& [column, row, word] : cases) {
        NoteFixture f;
        f.d->click(f.at(column, row), 2);
        EXPECT_EQ(f.copied(), word) << column << ", " << row;
    }
}

TEST(SelectableText, CommandASelectsAllOfTheClickedTextUntilTheFocusLeaves) {
    NoteFixture f;
    // Not clicked yet: the note has no focus and takes no command.
    EXPECT_FALSE(f.chord("a"));
    f.d->click(f.at(2, 1));
    EXPECT_TRUE(f.chord("a"));
    EXPECT_EQ(f.copied(), f.note.peek());
    EXPECT_EQ(f.bands(), (std::vector<Rect>{{0, 0, 95, 12}, {0, 12, 70, 12}}));
    // Cut, paste and undo are not the note's: nothing changes.
    f.d->setClipboard("pasted");
    EXPECT_FALSE(f.d->command("paste"));
    EXPECT_FALSE(f.d->command("cut"));
    EXPECT_EQ(f.d->clipboard(), "pasted");
    // A click elsewhere takes the focus and the selection with it.
    f.d->click("elsewhere");
    EXPECT_TRUE(f.bands().empty());
    EXPECT_EQ(f.copied(), "");
}

TEST(SelectableText, ANewTextDropsTheSelectionAndSelectionOffTakesNoDrag) {
    NoteFixture f;
    f.d->drag(f.at(0, 1), f.at(7, 1));
    EXPECT_EQ(f.copied(), "4F2A-77");
    f.note.set("Write to us with ID 9C0D-11 today.");
    f.d->settle();
    EXPECT_TRUE(f.bands().empty());
    EXPECT_EQ(f.copied(), "");

    NoteFixture off(ColorScheme::light, false);
    off.d->drag(off.at(0, 1), off.at(7, 1));
    EXPECT_FALSE(off.chord("a"));
    EXPECT_EQ(off.copied(), "");
    EXPECT_TRUE(off.bands().empty());
}

TEST(SelectableText, TheHighlightFollowsTheAppearance) {
    EXPECT_NE(textselection::highlight(ColorScheme::light), textselection::highlight(ColorScheme::dark));
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        NoteFixture f(scheme);
        f.d->click(f.at(9.5, 0), 2);
        EXPECT_EQ(f.bands(scheme), (std::vector<Rect>{{45, 0, 10, 12}})) << (scheme == ColorScheme::dark);
    }
}

}  // namespace
