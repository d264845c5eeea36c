/*
 * Mounts one control, or a few, on a test driver and checks what gets drawn and how input changes
 * it. Many tests walk a table of cases with a fresh Mount for each, find the control's frame by
 * its accessibility identifier, and then use that frame to pick fills, strokes and effects out of
 * the display list. Several expected sizes are measured against a bare label mounted beside the
 * control, so they hold for any font. Animated looks have to be stepped past their animation
 * before they are compared. A few value types, such as pie paths and the highlight state, are
 * tested directly without a mount.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "ComponentFixture.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/LevelButton.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"

namespace core = tarnhollow::core;
namespace platform = tarnhollow::platform;
using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
using v::HStack;
using v::View;
using v::VStack;

v::Point mid(const v::Rect& r) { return {r.midX(), r.midY()}; }

namespace {

v::Text label(const char* s) { return v::Text(s); }

TEST(Buttons, PrimaryLooksByEnabledHoverAndHeight) {
    struct Case {
        bool enabled, hover;
        std::optional<double> height;
        double opacity, brightness;
    };
    const Case cases[] = {
        {true, false, {}, 1, 0},
        {true, true, {}, 1, 0.03},
        {false, true, {}, 0.5, 0},  // no hover effect while disabled
        {true, false, 44.0, 1, 0},
    };
    for (const auto& c : cases) {
        // Counts calls of the action. It is captured by reference, so it is declared before the
        // mount that holds the button.
        int runs = 0;
        Mount m(
            VStack({PrimaryButton(
                        {.label = label("Start"), .enabled = c.enabled, .height = c.height, .action = [&] { ++runs; }})
                        .accessibilityIdentifier("b"),
                    View(label("Start")).accessibilityIdentifier("bare")}));
        auto f = m.frame("b");
        m.driver.click(mid(f));
        // The click leaves the pointer resting on the button, which serves as the hover. A case
        // without hover has to move the pointer away first, or it would read the brighter look.
        if (!c.hover) m.driver.leave();
        // Half a second lets the press and hover animations run out; the tolerance of 1e-6 would
        // fail on a value still on its way.
        m.driver.step(0.5);
        auto fx = effectsOver(m.list(), f);
        EXPECT_NEAR(fx.opacity, c.opacity, 1e-6);
        EXPECT_NEAR(fx.brightness, c.brightness, 1e-6);
        EXPECT_EQ(f.width, 300);
        // A given height is the whole height, so 44 stays 44. Without one the button is 22 taller
        // than the same label standing bare.
        if (c.height)
            EXPECT_EQ(f.height, *c.height);
        else
            EXPECT_EQ(f.height, m.frame("bare").height + 22);
        EXPECT_EQ(runs, c.enabled ? 1 : 0);
        // The first fill in the frame is the lowest one, the button's background. It stays the
        // accent even when disabled, because dimming is done by opacity and not by another colour.
        EXPECT_EQ(fillsIn(m.list(), f).front(), Palette::light().accent);
    }
}

TEST(Buttons, OutlineWidthOpacityAndBorder) {
    for (bool expand : {false, true})
        for (bool enabled : {true, false}) {
            Mount m(
                VStack({OutlineButton({.label = label("Later"), .enabled = enabled, .expand = expand, .action = [] {}})
                            .accessibilityIdentifier("b"),
                        View(label("Later")).accessibilityIdentifier("bare")}));
            auto f = m.frame("b");
            // An expanding button is 300 wide like the primary one; otherwise it hugs its label
            // with 36 to spare.
            EXPECT_EQ(f.width, expand ? 300 : m.frame("bare").width + 36);
            EXPECT_EQ(f.height, m.frame("bare").height + 22);
            EXPECT_NEAR(effectsOver(m.list(), f).opacity, enabled ? 1 : 0.4, 1e-6);
            auto strokes = strokesIn(m.list(), f);
            // Stops the test here if the count is off, since strokes[0] is read next.
            ASSERT_EQ(strokes.size(), 1u);
            EXPECT_EQ(strokes[0].width, 0.5);
            EXPECT_EQ(strokes[0].color, Palette::light().hairline);
        }
}

TEST(Buttons, CircleShapeHoverTiltAndPress) {
    int taps = 0;
    // Two sets of inputs are kept: the mounted button is built from the copy with an action and a
    // glyph, while `o` is changed later just to ask for shapes. The copy is taken before the
    // corner radius is set, so the mounted button stays a circle.
    CircleButton::Inputs o{.size = 30, .filled = true, .rotatesOnHover = true, .tooltip = "Settings"};
    auto tapping = o;
    tapping.action = [&] { ++taps; };
    tapping.label = ChevronLeftGlyph();
    Mount m(CircleButton(tapping).accessibilityIdentifier("c"));
    auto f = m.frame("c");
    EXPECT_EQ(f.size(), (v::Size{30, 30}));
    // The tooltip supplies the accessibility label; the glyph adds no words to it.
    EXPECT_EQ(m.driver.element("c").label, "Settings");
    // The circle has its centre at (15, 15) and a radius of 15. The point (4, 4) lies about 15.6
    // from the centre, just outside.
    EXPECT_FALSE(CircleButton(o).shape().contains({0, 0, 30, 30}, {4, 4}));  // a circle's corner
    o.cornerRadius = 8;
    // With a corner radius of 8 the corner's arc is centred on (8, 8), and (4, 4) is about 5.7
    // from it, so the same point now falls inside.
    EXPECT_TRUE(CircleButton(o).shape().contains({0, 0, 30, 30}, {4, 4}));
    m.driver.hover(mid(f));
    m.driver.step(1);
    EXPECT_EQ(fillsIn(m.list(), f).back(), standardGray().opacity(0.12));
    m.driver.mouseDown(mid(f));
    m.driver.step(0.3);
    // Read while the mouse is still down: the press shrinks the button to 0.92 and holds it there
    // until release.
    EXPECT_NEAR(effectsOver(m.list(), f).scale, 0.92, 1e-3);
    m.driver.mouseUp(mid(f));
    m.driver.step(0.3);
    EXPECT_NEAR(effectsOver(m.list(), f).scale, 1, 1e-3);
    EXPECT_EQ(taps, 1);
}

TEST(Switch, TrackKnobAndValueByState) {
    struct Case {
        bool on;
        std::optional<Color> tint;
        Color track;
        double knobX;
    };
    const Palette& p = Palette::light();
    // The tint colours the track only while the switch is on: the third case passes one and still
    // expects the off colour. The knob's left edge moves from 2 to 18.
    const Case cases[] = {
        {true, {}, p.accent, 18},
        {true, Color::hex(0x16693B), Color::hex(0x16693B), 18},
        {false, Color::hex(0x16693B), p.switchOff, 2},
    };
    for (const auto& c : cases) {
        // The mount is exactly the switch's size, so the switch starts at 0, 0 and a drawn x can
        // be compared with knobX directly.
        Mount m(Switch({.on = c.on, .tint = c.tint}).accessibilityIdentifier("s"), {38, 22});
        auto s = m.driver.element("s");
        EXPECT_EQ(s.value, c.on ? "on" : "off");
        // The track and knob are not elements of their own; assistive tools meet one switch with
        // the value "on" or "off".
        EXPECT_TRUE(s.childNodes.empty());
        EXPECT_EQ(s.frame, (v::Rect{0, 0, 38, 22}));
        auto fills = fillsIn(m.list(), s.frame);
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0], c.track);
        EXPECT_EQ(fills[1], Color::white());
        // The knob is the last fill; its left edge shows the offset.
        for (auto it = m.list().ops.rbegin(); it != m.list().ops.rend(); ++it)
            if (it->kind == v::DrawOp::Kind::fill) {
                EXPECT_NEAR(it->bounds.x, c.knobX, 0.01);
                break;
            }
    }
}

TEST(Meter, BarsLitUpToLevel) {
    const Palette& p = Palette::light();
    struct Case {
        int level;
        bool on;
        std::vector<Color> colors;
    };
    // Bars below the level are lit, in the accent when on and in the sub colour when off; the rest
    // keep the divider colour. A level of 9 is beyond the four bars and simply lights them all.
    const Case cases[] = {
        {0, true, {p.divider, p.divider, p.divider, p.divider}},
        {2, true, {p.accent, p.accent, p.divider, p.divider}},
        {2, false, {p.sub, p.sub, p.divider, p.divider}},
        {9, true, {p.accent, p.accent, p.accent, p.accent}},
    };
    for (const auto& c : cases) {
        Mount m(Meter({.level = c.level, .on = c.on, .heights = {6, 10, 14, 18}, .barWidth = 4, .spacing = 3})
                    .accessibilityIdentifier("m"),
                {100, 40});
        // Compares the whole list in drawing order, so an extra fill behind the bars would fail as
        // well as a wrong colour.
        EXPECT_EQ(fillsIn(m.list(), {0, 0, 100, 40}), c.colors);
    }
    Mount m(VStack({Meter({.level = 1, .on = true, .heights = {6, 10, 14, 18}, .barWidth = 4, .spacing = 3})
                        .accessibilityIdentifier("m")}),
            {100, 40});
    // Four bars of 4 and three gaps of 3 make 25 wide; the tallest bar gives the height of 18.
    EXPECT_EQ(m.frame("m").size(), (v::Size{4 * 4 + 3 * 3, 18}));
}

// A control built from a flag the test flips, as a screen rebuilds one from
// its model.
struct FlagHost final : v::ComponentOf<FlagHost> {
    FlagHost(platform::foundation::ObservedValue<bool>* flag, std::function<View(bool)> make)
        : flag(flag), make(std::move(make)) {}
    // Not owned. The flag has to outlive the mounted host, so the test declares it before its
    // Mount.
    platform::foundation::ObservedValue<bool>* flag;
    std::function<View(bool)> make;
    View body() const override { return make(flag->get()); }
};

// The texts saying `text` drawn in the last frame.
int textsSaying(Mount& m, const std::string& text) {
    int count = 0;
    // Looks at the first run alone, so a text of several runs counts by how it begins. The check
    // for empty runs must come first, as front() needs an element.
    for (const auto& op : m.driver.items(v::DrawOp::Kind::text))
        if (!op.text.runs.empty() && op.text.runs.front().text == text) ++count;
    return count;
}

TEST(Selection, FlippingItKeepsTheControlAndAnimatesOnlyItsLook) {
    // A control whose selection flips stays the same control: its label is
    // drawn once all through the change, never crossfaded with a copy of
    // itself built afresh (which would also have lost its state).
    struct Case {
        const char* name;
        std::function<View(bool)> make;
        std::string label;
    };
    const Case cases[] = {
        {"choice pill", [](bool on) { return View(ChoicePill({.title = "Ten", .selected = on})); }, "Ten"},
        {"pill track",
         [](bool on) {
             // The segments' own flags and selectedIndex both follow `on` and have to agree: on
             // means "Alpha" at index 0, off means "Beta" at index 1.
             return View(PillTrack({.segments = {{"a", "Alpha", on, {}}, {"b", "Beta", !on, {}}},
                                    .ns = "flip",
                                    .selectedIndex = on ? 0 : 1}));
         },
         "Alpha"},
        {"app picker tile",
         [](bool on) {
             std::set<std::string> picked;
             if (on) picked.insert("com.example.notes");
             return View(AppPickerGrid({.apps = {{"com.example.notes", "Notes"}}, .selected = picked}));
         },
         "Notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::foundation::ObservedValue<bool> flag(false);
        Mount m(FlagHost(&flag, c.make), {300, 160});
        // Lets the first appearance finish, so the counts that follow concern the flip alone.
        m.driver.step(1);
        ASSERT_EQ(textsSaying(m, c.label), 1);
        // The flag starts false, so this turns the selection on and then off again and covers both
        // directions. A crossfade would show up as a count of 2 at the 0.1 second mark.
        for (bool on : {true, false}) {
            flag.set(on);
            m.driver.step(0.1);  // within the change's animation
            EXPECT_EQ(textsSaying(m, c.label), 1) << "selected " << on;
            m.driver.step(1);
            EXPECT_EQ(textsSaying(m, c.label), 1);
        }
    }
}

TEST(Segmented, SelectionTraitsChoiceAndDisabled) {
    for (bool enabled : {true, false}) {
        std::vector<std::string> chosen;
        PillSegmented<std::string> control(
            {.items = {"now", "scheduled"},
             .selected = "now",
             .enabled = enabled,
             .idOf = [](const std::string& s) { return "tab-" + s; },
             .labelOf = [](const std::string& s) { return s == "now" ? "Now" : "Scheduled"; },
             .choose = [&](const std::string& s) { chosen.push_back(s); }});
        Mount m(control.accessibilityIdentifier("tabs"), {300, 40});
        // The identifiers come from idOf, not from the shown labels, so "now" is found as
        // "tab-now".
        EXPECT_TRUE(m.driver.element("tab-now").traits & v::traitSelected);
        EXPECT_FALSE(m.driver.element("tab-scheduled").traits & v::traitSelected);
        auto now = m.frame("tab-now"), later = m.frame("tab-scheduled");
        EXPECT_EQ(now.width, later.width);  // the segments share the track
        EXPECT_GE(now.height, 28);
        EXPECT_EQ(m.frame("tabs").width, now.width + later.width + 6);
        m.driver.click(mid(later));
        // The control was built with "now" selected and nothing here writes a choice back, so this
        // click lands on the segment still marked selected. It is expected to report its choice
        // all the same.
        m.driver.click(mid(now));
        std::vector<std::string> expected;
        if (enabled) expected = {"scheduled", "now"};
        EXPECT_EQ(chosen, expected);
        EXPECT_NEAR(effectsOver(m.list(), now).opacity, enabled ? 1 : 0.5, 1e-6);
    }
}

TEST(Segmented, PillEdgeAndShadowFollowThePalette) {
    struct Case {
        bool dark, edge;
        std::size_t strokes;
        double shadowOpacity;
    };
    // The edge is drawn only when the palette is dark and the pill asks for it, so the light case
    // asks and gets no stroke. The shadow depends on the palette alone: 0.18 in light, 0.5 in
    // dark, edged or not.
    for (auto c : {Case{false, true, 0, 0.18}, Case{true, true, 1, 0.5}, Case{true, false, 0, 0.5}}) {
        Mount m(SegmentPill({.radius = 8, .edged = c.edge, .ns = "ns"}).frame({.width = 60, .height = 28}), {60, 28},
                c.dark);
        EXPECT_EQ(strokesIn(m.list(), {0, 0, 60, 28}).size(), c.strokes);
        auto fx = effectsOver(m.list(), {0, 0, 60, 28});
        ASSERT_EQ(fx.shadows.size(), 1u);
        EXPECT_NEAR(fx.shadows[0].color.alpha, c.shadowOpacity, 1e-6);
        EXPECT_EQ(fx.shadows[0].radius, 1.5);
    }
}

TEST(Segmented, HighlightSlidesOnlyBetweenRows) {
    // Entering "a" from nowhere must not slide, since there is no row to come from; going on to
    // "b" does. Leaving clears the hovered row but keeps `slides` as it was, and the next entry,
    // "c", starts afresh without sliding.
    HighlightState h;
    h.enter("a");
    EXPECT_FALSE(h.slides);
    h.enter("b");
    EXPECT_TRUE(h.slides);
    h = h.left();
    EXPECT_FALSE(h.hovered);
    EXPECT_TRUE(h.slides);
    h.enter("c");
    EXPECT_FALSE(h.slides);
}

TEST(SearchField, TypingBindsAndFocusDrawsRing) {
    platform::foundation::ObservedValue<std::string> text("");
    // Reads and writes go straight to `text`, which has to outlive the field because both closures
    // hold a reference to it.
    v::Binding<std::string> binding([&] { return text.get(); }, [&](std::string s) { text.set(std::move(s)); });
    Mount m(
        VStack(v::HorizontalAlignment::center, 0.0,
               {SearchField({.placeholder = "Search apps", .text = binding, .identifier = "app-search", .height = 36}),
                v::Text("elsewhere")}),
        {300, 36 + 16});
    auto field = m.frame("app-search");
    // The field is the first row of a stack without spacing, so its capsule is the top 36 points
    // of the mount.
    auto capsule = v::Rect{0, 0, 300, 36};
    // The focus ring is told from other strokes by its width of 2. The list is read again at each
    // call, and no such stroke gives clear, which stands for an unfocused field.
    auto ring = [&] {
        for (auto& s : strokesIn(m.list(), capsule))
            if (s.width == 2) return s.color.value_or(Color::clear());
        return Color::clear();
    };
    EXPECT_EQ(ring(), Color::clear());
    m.driver.click(mid(field));
    m.driver.type("saf");
    m.driver.settle();
    EXPECT_EQ(text.peek(), "saf");
    EXPECT_EQ(ring(), Palette::light().accent);
    // The search symbol is decoration and must not be named in the accessibility tree.
    EXPECT_EQ(m.driver.tree().dump().find("magnifyingglass"), std::string::npos);
}

TEST(LevelButton, LooksByLevelEnabledAndHover) {
    struct Case {
        std::optional<core::ExitMode> level;
        bool enabled;
        Color shadow;
        double shadowRadius;
        double brightness;
    };
    const Palette& p = Palette::light();
    // Without a level the shadow is a faint ink one; with a level it takes the level's colour and
    // a radius of 8. Disabling leaves the shadow as it is and only drops the hover brightness.
    const Case cases[] = {
        {{}, true, p.ink.opacity(0.06), 1, 0.035},
        {core::ExitMode::typing, true, Color::hex(0x6F42C1, 0.28), 8, 0.035},
        {core::ExitMode::typing, false, Color::hex(0x6F42C1, 0.28), 8, 0},
    };
    for (const auto& c : cases) {
        int runs = 0;
        // The last two arguments of the mount keep the light palette and turn on increased
        // contrast, which the stroke check below depends on.
        Mount m(LevelButton({.title = "Start focus",
                             .detail = "until 10:30",
                             .level = c.level,
                             .enabled = c.enabled,
                             .action = [&] { ++runs; }})
                    .accessibilityIdentifier("start"),
                {360, 80}, false, true);
        auto f = m.frame("start");
        EXPECT_EQ(f.height, 52);
        m.driver.hover(mid(f));
        m.driver.click(mid(f));
        m.driver.step(0.5);
        auto fx = effectsOver(m.list(), f);
        ASSERT_FALSE(fx.shadows.empty());
        EXPECT_EQ(fx.shadows.back().color, c.shadow);
        EXPECT_EQ(fx.shadows.back().radius, c.shadowRadius);
        EXPECT_NEAR(fx.brightness, c.brightness, 1e-6);
        EXPECT_NEAR(fx.opacity, 1, 1e-6);                   // never dimmed
        EXPECT_EQ(strokesIn(m.list(), f).back().width, 1);  // increased contrast
        EXPECT_EQ(runs, c.enabled ? 1 : 0);
    }
}

TEST(LevelButton, ChoicePillsMarkOnlyTheSelected) {
    int picked = 0;
    Mount m(HStack({ChoicePill({.title = "25 min", .selected = true, .action = [] {}}).accessibilityIdentifier("a"),
                    ChoicePill({.title = "50 min", .action = [&] { ++picked; }}).accessibilityIdentifier("b")}));
    EXPECT_TRUE(m.driver.element("a").traits & v::traitSelected);
    EXPECT_FALSE(m.driver.element("b").traits & v::traitSelected);
    EXPECT_EQ(m.frame("a").height, 30);
    EXPECT_EQ(fillsIn(m.list(), m.frame("a")).front(), Palette::blue());
    EXPECT_EQ(fillsIn(m.list(), m.frame("b")).front(), Palette::light().ink.opacity(0.06));
    m.driver.click("b");
    EXPECT_EQ(picked, 1);
}

TEST(Header, PanelHeaderKeepsMinimumHeightAtBottom) {
    // The spacer takes up the height left over, so the header is measured at its own 52 and not
    // stretched over the 200 offered.
    Mount m(VStack(v::HorizontalAlignment::leading, 0.0,
                   {WindowPanelHeader({.title = "Focus now", .subtitle = "Pick what stays open."})
                        .accessibilityIdentifier("h"),
                    WindowSectionLabel("Escape difficulty").accessibilityIdentifier("l"), v::Spacer()}),
            {400, 200});
    EXPECT_EQ(m.frame("h").height, 52);
    EXPECT_EQ(m.frame("h").width, 400);
    auto tree = m.driver.dump();
    EXPECT_NE(tree.find("Escape difficulty"), std::string::npos);  // the stored text keeps its case
    // Capitals are a property of the drawn run, not of its text. The run is therefore found by its
    // original wording and its flag is read separately.
    bool upper = false;
    for (const auto& op : m.list().ops)
        if (op.kind == v::DrawOp::Kind::text && op.text.runs[0].text == "Escape difficulty")
            upper = op.text.runs[0].uppercase;
    EXPECT_TRUE(upper);
}

TEST(BrandMark, PieSectorsFromTwelveClockwise) {
    v::Rect square{0, 0, 100, 100};
    struct Case {
        double fraction;
        v::Rect bounds;
    };
    // In a square of 100, a quarter covers the upper right (x 50 to 100, y 0 to 50), a half the
    // whole right side, and 1 the full circle. Starting elsewhere or turning the other way would
    // move these bounds.
    for (auto c : {Case{0.25, {50, 0, 50, 50}}, Case{0.5, {50, 0, 50, 100}}, Case{1, {0, 0, 100, 100}}}) {
        auto b = Pie(c.fraction).path(square).bounds();
        EXPECT_NEAR(b.x, c.bounds.x, 0.5) << c.fraction;
        EXPECT_NEAR(b.y, c.bounds.y, 0.5) << c.fraction;
        EXPECT_NEAR(b.width, c.bounds.width, 0.5) << c.fraction;
        EXPECT_NEAR(b.height, c.bounds.height, 0.5) << c.fraction;
    }
    EXPECT_TRUE(Pie(0).path(square).empty());
    // In a rectangle of 200 by 100 the pie keeps the shorter side as its diameter and is centred,
    // so it starts at (200 - 100) / 2 = 50.
    auto wide = Pie(1).path({0, 0, 200, 100}).bounds();
    EXPECT_NEAR(wide.x, 50, 0.5);
    EXPECT_NEAR(wide.width, 100, 0.5);
}

TEST(BrandMark, MarkScalesWithSizeAndIsHidden) {
    // Shadow and stroke are fractions of the size: at 28 the shadow radius is 3.36 and the stroke
    // 1.68, and at 56 both double.
    for (double s : {28.0, 56.0}) {
        Mount m(VStack({WrenletMark(s), v::Text("x").accessibilityIdentifier("t")}), {120, 120});
        auto fx = effectsOver(m.list(), {0, 0, 120, 120});
        ASSERT_EQ(fx.shadows.size(), 1u);
        EXPECT_NEAR(fx.shadows[0].radius, 0.12 * s, 1e-9);
        EXPECT_NEAR(fx.shadows[0].y, 0.05 * s, 1e-9);
        EXPECT_EQ(fx.shadows[0].color, Palette::light().accent.opacity(0.3));
        auto strokes = strokesIn(m.list(), {0, 0, 120, 120});
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_NEAR(strokes[0].width, 0.06 * s, 1e-9);
        EXPECT_EQ(m.driver.tree().childNodes.size(), 1u);  // only the text
    }
}

TEST(BrandMark, StatusPillAndFactChipLayout) {
    Mount m(VStack({StatusPill({.text = "Allowed", .color = Palette::light().ok}).accessibilityIdentifier("pill"),
                    FactChip({.symbol = "lock.shield", .text = "Only you can end it early"})
                        .accessibilityIdentifier("chip")
                        .frame({.width = 200})}),
            {300, 120});
    EXPECT_EQ(fillsIn(m.list(), m.frame("pill")).front(), Palette::light().ok.opacity(0.1));
    EXPECT_EQ(m.frame("chip").width, 200);  // fills the width offered
}

TEST(LevelButton, GlowOnlyWithALevel) {
    for (auto level : {std::optional<core::ExitMode>{}, std::optional(core::ExitMode::breaks)}) {
        // The rectangle is filled with plain clear, so a radial gradient in the list can only come
        // from the glow.
        Mount m(levelGlow(v::Shape::rectangle().fill(v::Color::clear()), level).frame({.width = 200, .height = 100}),
                {200, 100});
        // Points into the mount's display list, so it is good only while that list stays as it is.
        // The last matching fill wins.
        const v::RadialGradient* g = nullptr;
        for (const auto& op : m.list().ops)
            if (auto* r = std::get_if<v::RadialGradient>(&op.paint); r && op.kind == v::DrawOp::Kind::fill) g = r;
        ASSERT_EQ(g != nullptr, level.has_value());
        if (!g) continue;
        EXPECT_EQ(g->center, v::UnitPoint::bottom());
        EXPECT_EQ(g->endRadius, 70);
        EXPECT_EQ(g->stops.front().color, Color::hex(0x3867E8, 0.15));
    }
}

}  // namespace
