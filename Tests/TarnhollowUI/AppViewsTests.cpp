/*
 * Mounts single components and checks them from three sides: the accessibility tree for labels,
 * values and traits, the recorded drawing operations for colours, strokes and symbols, and clicks
 * that feed counters or lists. Case tables pair a component's options with what should be seen and
 * heard. A tree is a snapshot held in a local variable, and the nodes found in it point into that
 * variable, so it has to outlive them; their frames still serve as click targets after earlier
 * clicks.
 */
#include <gtest/gtest.h>

#include "ComponentFixture.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/BrowserScopePill.h"
#include "TarnhollowUI/Components/ConnectionArt.h"
#include "TarnhollowUI/Components/LetterTile.h"

namespace core = tarnhollow::core;
using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
using v::View;
using v::VStack;

namespace {

const core::AllowedApp safari{"com.apple.Safari", "Safari"};

TEST(AppChip, ShapeAndControlsByOptions) {
    struct Case {
        bool small, withRemove, withAction;
        double height;
    };
    // The height follows `small` alone: 30 when small, 36 otherwise, with or without the controls.
    // The last case has both controls, which tests that they stay apart.
    for (auto c : {Case{false, false, false, 36}, Case{true, true, false, 30}, Case{false, true, true, 36}}) {
        int removed = 0, acted = 0;
        Mount m(AppChip({.app = safari,
                         .small = c.small,
                         .remove = c.withRemove ? std::function<void()>([&] { ++removed; }) : nullptr,
                         .action = c.withAction ? std::function<void()>([&] { ++acted; }) : nullptr})
                    .accessibilityIdentifier("chip"));
        EXPECT_EQ(m.frame("chip").height, c.height);
        auto tree = m.driver.tree();
        auto* remove = v::findFirst(tree, {.label = "Remove Safari"});
        EXPECT_EQ(remove != nullptr, c.withRemove);
        auto* button = v::findFirst(
            tree, {.where = [](const v::AccessibilityNode& n) { return n.hint == "Choose browser tabs"; }});
        EXPECT_EQ(button != nullptr, c.withAction);
        if (remove) {
            m.driver.click(v::Point{remove->frame.midX(), remove->frame.midY()});
            EXPECT_EQ(remove->frame.width, 20);
        }
        if (button) m.driver.click(v::Point{button->frame.midX(), button->frame.midY()});
        // Exact counts show that the two targets do not overlap. In the third case a remove click
        // that also reached the action would leave acted at 2 instead of 1.
        EXPECT_EQ(removed, c.withRemove ? 1 : 0);
        EXPECT_EQ(acted, c.withAction ? 1 : 0);
    }
}

TEST(AppChip, HoverLiftsUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        // The first flag is reduced motion. The scope is opened before the mount so that it is in
        // force for the whole life of the chip.
        v::ScopedDisplayOptions options(reduce, false, false);
        Mount m(AppChip({.app = safari}).accessibilityIdentifier("chip"));
        auto before = m.frame("chip");
        m.driver.hover(v::Point{before.midX(), before.midY()});
        m.driver.step(1);
        // The capsule's fill moves with the chip.
        double top = 1e9;
        for (const auto& op : m.list().ops)
            if (op.kind == v::DrawOp::Kind::fill && op.bounds.height == before.height) top = std::min(top, op.bounds.y);
        EXPECT_NEAR(top + effectsOver(m.list(), before).offsetY, before.y - (reduce ? 0 : 1), 1e-6);
    }
}

TEST(AppPicker, TilesReadPickedScopeRingAndDisabled) {
    std::vector<core::AllowedApp> apps{
        safari, {"com.example.mail", "Mail"}, {"com.example.notes", "Notes"}, {"com.example.music", "Music"}};
    std::vector<std::string> picked;
    AppPickerGrid grid(
        {.apps = apps,
         .selected = {"com.apple.Safari", "com.example.mail"},
         .columns = 4,
         .scope =
             [](const core::AllowedApp& a) { return a.name == "Safari" ? std::string("Chosen tabs") : std::string(); },
         .isDisabled = [](const core::AllowedApp& a) { return a.name == "Music"; },
         .firstMatch = "com.example.notes",
         .select = [&](const core::AllowedApp& a) { picked.push_back(a.name); }});
    Mount m(grid.accessibilityIdentifier("grid"), {400, 200});
    auto tree = m.driver.tree();
    struct Case {
        const char* name;
        const char* value;
        bool selected;
    };
    for (auto c : {Case{"Safari", "Picked, Chosen tabs", true}, Case{"Mail", "Picked", true},
                   Case{"Notes", "Not picked", false}, Case{"Music", "Not picked", false}}) {
        auto* tile = v::findFirst(tree, {.label = c.name});
        ASSERT_NE(tile, nullptr) << c.name;
        EXPECT_EQ(tile->value, c.value);
        EXPECT_EQ((tile->traits & v::traitSelected) != 0, c.selected) << c.name;
        // Aims 20 points below the tile's top edge, at its horizontal middle, and clicks the
        // disabled tile too.
        m.driver.click(v::Point{tile->frame.midX(), tile->frame.y + 20});
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"Safari", "Mail", "Notes"}));  // the disabled tile does nothing
    auto* music = v::findFirst(tree, {.label = "Music"});
    // A disabled tile is dimmed as well as inert, and its accessibility value still reads "Not
    // picked".
    EXPECT_NEAR(effectsOver(m.list(), music->frame).opacity, 0.35, 1e-6);
    // Rings: solid accent for picked tiles, dashed for the first match, none otherwise.
    auto ringsIn = [&](const char* name) {
        auto* t = v::findFirst(tree, {.label = name});
        // Rings are told from other strokes by their width of 2. The fallback has no colour, so it
        // would not equal clear: the check on Music therefore needs a ring that is drawn, but in a
        // clear colour.
        for (const auto& s : strokesIn(m.list(), t->frame))
            if (s.width == 2) return s;
        return StrokeSeen{0, std::nullopt, {}};
    };
    EXPECT_EQ(ringsIn("Safari").color, Palette::light().accent);
    EXPECT_TRUE(ringsIn("Safari").dash.empty());
    EXPECT_EQ(ringsIn("Notes").dash, (std::vector<double>{4, 3}));
    EXPECT_EQ(ringsIn("Music").color, Color::clear());
}

TEST(LetterTile, LetterFromHostThenTitle) {
    struct Case {
        const char* title;
        const char* host;
        const char* letter;
    };
    // The first character is a whole one: a letter with a combining accent
    // keeps its accent, a flag stays one flag.
    for (auto c : {Case{"News", "example.org", "E"}, Case{"news", "", "N"}, Case{"", "", "\u2022"},
                   Case{"ärger", "", "\u00C4"}, Case{"e\u0301crire", "", "E\u0301"},
                   Case{"", "\u00e9cole.fr", "\u00C9"},
                   Case{"\U0001F1E9\U0001F1EA Berlin", "", "\U0001F1E9\U0001F1EA"}})
        EXPECT_EQ(LetterTile::letterFor(c.title, c.host), c.letter) << c.title;
    Mount m(LetterTile({.letter = "E", .color = tintFor("example.org"), .size = 28, .radius = 7}), {28, 28});
    for (const auto& op : m.list().ops)
        if (op.kind == v::DrawOp::Kind::text) {
            // The letter's size follows the tile's: 28 × 0.45 = 12.6.
            EXPECT_NEAR(op.text.runs[0].font->size, 12.6, 1e-9);
        }
}

TEST(LetterTile, ThumbnailBadgeHangsOverTheCorner) {
    Mount m(VStack({RowThumbnail({.kind = RowThumbnail::App{"com.example.mail"}, .badgeBundleID = "com.apple.Safari"})
                        .accessibilityIdentifier("thumb")}),
            {120, 80});
    auto thumb = m.frame("thumb");
    EXPECT_EQ(thumb.size(), (v::Size{64, 40}));
    // The badge's own frame: 20 pt, moved 6 right and 6 down of the corner.
    bool found = false;
    // The badge is found by geometry: an element 20 wide whose right and bottom edges lie 6 beyond
    // the thumbnail's. Presented frames are compared, since the badge is moved out of its corner.
    m.driver.host().graph().root().visit([&](v::Element& e) {
        if (std::abs(e.presentedFrame.maxX() - (thumb.maxX() + 6)) < 0.01 &&
            std::abs(e.presentedFrame.maxY() - (thumb.maxY() + 6)) < 0.01 && e.presentedFrame.width == 20)
            found = true;
        return true;
    });
    EXPECT_TRUE(found);
}

TEST(BrowserScope, PillLabelsChevronAndBorderByState) {
    core::BrowserRef browser{"com.apple.Safari", "Safari", "Safari"};
    struct Case {
        bool whole, expanded, remove;
    };
    for (auto c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, true}}) {
        std::vector<bool> choices;
        int edits = 0, removes = 0;
        BrowserScopePill pill({.browser = browser,
                               .whole = c.whole,
                               .expanded = c.expanded,
                               .onWhole = [&](bool w) { choices.push_back(w); },
                               .edit = [&] { ++edits; },
                               .remove = c.remove ? std::function<void()>([&] { ++removes; }) : nullptr});
        Mount m(VStack({pill.accessibilityIdentifier("pill")}), {420, 60});
        EXPECT_EQ(m.frame("pill").height, 36);
        // The scope switch keeps its width of 174 in all three states, so changing state does not
        // shift what stands beside it.
        EXPECT_EQ(m.frame("browser-scope-com.apple.Safari").width, 174);
        auto tree = m.driver.tree();
        auto* name = v::findFirst(tree, {.label = "Edit Safari tabs"});
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->value, c.expanded ? "Expanded" : "Collapsed");
        EXPECT_EQ(m.driver.element("browser-scope-com.apple.Safari").label, "What stays open in Safari");
        EXPECT_EQ(v::findFirst(tree, {.label = "Remove Safari"}) != nullptr, c.remove);
        bool chevron = false;
        for (const auto& op : m.list().ops)
            if (op.kind == v::DrawOp::Kind::symbol && op.image.starts_with("chevron"))
                chevron = op.image == (c.expanded ? "chevron.up" : "chevron.down");
        // The chevron appears just when single tabs are chosen, since the whole browser leaves no
        // list to unfold. A chevron pointing the wrong way leaves the flag false and fails the two
        // cases that expect one.
        EXPECT_EQ(chevron, !c.whole);
        auto border = strokesIn(m.list(), m.frame("pill")).front();
        EXPECT_EQ(border.color, c.expanded ? Palette::light().accent.opacity(0.5) : Palette::light().hairline);
        // Clicks the tabs half, then the name. The first reports false even where `whole` is
        // already false, and the second runs edit exactly once.
        m.driver.click("browser-scope-com.apple.Safari-tabs");
        m.driver.click(v::Point{name->frame.midX(), name->frame.midY()});
        EXPECT_EQ(choices, std::vector<bool>{false});  // the caller flips `whole`
        EXPECT_EQ(edits, 1);
    }
}

TEST(ConnectionArt, BadgeByStateAndDotsMarchOnlyWhileAsking) {
    struct Case {
        ConnectionArt::State state;
        const char* symbol;
        Color color;
        bool marches;
    };
    const Palette& p = Palette::light();
    for (auto c : {Case{ConnectionArt::State::idle, "arrow.right", p.sub, false},
                   Case{ConnectionArt::State::asking, "arrow.right", p.sub, true},
                   Case{ConnectionArt::State::connected, "checkmark", p.ok, false},
                   Case{ConnectionArt::State::refused, "xmark", p.warn, false}}) {
        Mount m(ConnectionArt({.request = c.state, .trailing = v::Shape::circle().fill(p.accent)}), {260, 70});
        // Gives the dashes time to move: their phase is read afterwards and must differ from 0
        // while asking, and be 0 in the other states.
        m.driver.step(0.3);
        const v::DrawOp* symbol = nullptr;
        const v::DrawOp* line = nullptr;
        for (const auto& op : m.list().ops) {
            if (op.kind == v::DrawOp::Kind::symbol) symbol = &op;
            // The connecting line is recognised by having a dash pattern, which sets it apart from
            // solid outlines.
            if (op.kind == v::DrawOp::Kind::stroke && !op.stroke.dash.empty()) line = &op;
        }
        ASSERT_NE(symbol, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(symbol->image, c.symbol);
        EXPECT_EQ(symbol->textColor, c.color);
        EXPECT_EQ(line->stroke.dashPhase != 0, c.marches);
        // The drawing is decoration and must add nothing to the accessibility tree.
        EXPECT_TRUE(m.driver.tree().childNodes.empty());
    }
    // With reduced motion even the asking state keeps its dots still, so the phase stays 0 after
    // the same 0.3 step.
    v::ScopedDisplayOptions reduced(true, false, false);
    Mount m(ConnectionArt({.request = ConnectionArt::State::asking}), {260, 70});
    m.driver.step(0.3);
    for (const auto& op : m.list().ops)
        if (op.kind == v::DrawOp::Kind::stroke && !op.stroke.dash.empty()) {
            EXPECT_EQ(op.stroke.dashPhase, 0);
        }
}

}  // namespace
