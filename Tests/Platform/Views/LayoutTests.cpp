/*
 * Checks view layout by mounting small view trees and comparing the frames, found by accessibility
 * identifier, with hand-computed rectangles. Simple layouts sit in a table of builders and
 * expected frames that one test walks; the later tests cover what needs more steps, such as
 * resizing, scrolling, preferences or painting. Each mounts its tree in a window of known size,
 * and those that resize or scroll settle the graph again before reading it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/Views/Accessibility.h"
#include "ViewsFixture.h"

using namespace tarnhollow::platform::views;
using namespace tarnhollow::platform::views::testing;

namespace {

// The identifier is what the tests later look the text up by, so it has to be unique within one
// view tree.
View T(const std::string& s, const std::string& id) { return Text(s).accessibilityIdentifier(id); }
View Box(double w, double h, const std::string& id) {
    return Shape::rectangle().fill().frame({.width = w, .height = h}).accessibilityIdentifier(id);
}

// Preference key that combines the values of several children into the largest. Taking the maximum
// makes the result independent of the order in which children are visited.
struct MaxWidth {
    using Value = double;
    static double defaultValue() { return 0; }
    static void reduce(double& v, double next) { v = std::max(v, next); }
};

// Preference key that carries an anchor up the tree. An empty value never replaces one already
// held, so children that set no anchor cannot erase it; if several set one, the last reduced wins.
struct Bounds {
    using Value = std::optional<Anchor>;
    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& v, Value next) {
        if (next) v = next;
    }
};

// One row of the layout table. The view is held as a function, so it is built only when its row
// runs, and the frames need list only the identifiers worth checking.
struct Case {
    const char* name;
    std::function<View()> view;
    std::vector<std::pair<std::string, Rect>> frames;
};

// Window 200 × 100; the root view is centred in it. A 10-point text is 5
// points a character and 12 high.
const std::vector<Case> cases = {
    {"vstack centres and spaces by 8",
     [] {
         // The stack is 12 + 8 + 12 = 32 high, so it starts at (100 - 32) / 2 = 34 and the second
         // text at 34 + 12 + 8 = 54. Each text is centred on x = 100.
         return VStack({T("ab", "a"), T("abcd", "b")});
     },
     {{"a", {95, 34, 10, 12}}, {"b", {90, 54, 20, 12}}}},
    {"vstack leading, spacing 2",
     [] {
         // The wider text sets the stack's width of 20 and its left edge of 90, which both texts
         // share. The height is 12 + 2 + 12 = 26, hence the top at 37.
         return VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading}, {T("ab", "a"), T("abcd", "b")});
     },
     {{"a", {90, 37, 10, 12}}, {"b", {90, 51, 20, 12}}}},
    {"a spacer takes what is offered",
     [] {
         // The frame offers the full 200, so the spacer pushes the second text to end at the right
         // edge: 200 - 10 = 190.
         return HStack({T("ab", "a"), Spacer(), T("cd", "b")}).frame({.width = 200});
     },
     {{"a", {0, 44, 10, 12}}, {"b", {190, 44, 10, 12}}}},
    {"spacer keeps its minimum length",
     [] {
         // With fixedSize the row takes its ideal width, where the spacer shrinks to its minimum:
         // 10 + 30 + 10 = 50, starting at 75.
         return HStack(VerticalAlignment::center, 0.0, {T("ab", "a"), Spacer(30), T("cd", "b")}).fixedSize();
     },
     {{"a", {75, 44, 10, 12}}, {"b", {115, 44, 10, 12}}}},
    {"flexible frame fills width, minimum height",
     [] { return T("ab", "a").frame({.maxWidth = infinity, .minHeight = 52}).accessibilityIdentifier("f"); },
     {{"f", {0, 24, 200, 52}}, {"a", {95, 44, 10, 12}}}},
    {"frame alignment leading",
     [] { return T("ab", "a").frame({.maxWidth = infinity, .alignment = Alignment::leading()}); },
     {{"a", {0, 44, 10, 12}}}},
    {"maximum width limits a long text",
     [] { return T("aaaa bbbb cccc", "a").frame({.maxWidth = 50}); },
     {{"a", {77.5, 38, 45, 24}}}},
    {"padding per edge",
     [] { return T("ab", "a").padding(Edges::leading | Edges::top, 10).accessibilityIdentifier("p"); },
     {{"p", {90, 39, 20, 22}}, {"a", {100, 49, 10, 12}}}},
    {"fixed size overflows its frame",
     [] { return T("aaaa bbbb", "a").fixedSize().frame({.width = 20}); },
     {{"a", {77.5, 44, 45, 12}}}},
    {"fixed size vertically wraps within the width",
     [] { return T("aaaa bbbb", "a").fixedSize(false, true).frame({.width = 25, .height = 12}); },
     {{"a", {90, 38, 20, 24}}}},
    {"first text baselines line up",
     [] {
         // The larger text is 24 high and the smaller 12. Sharing a baseline puts the smaller one
         // 9.5 lower, at 47.5; centring would have put it at 44.
         return HStack(VerticalAlignment::firstTextBaseline, 8.0,
                       {T("a", "big").font(Font::system(20)), T("b", "small")});
     },
     {{"big", {88.5, 38, 10, 24}}, {"small", {106.5, 47.5, 5, 12}}}},
    {"last text baselines line up",
     [] {
         // A width of 10 wraps the first text into two lines, 24 high. The other text lines up
         // with the second line, so its top is 38 + 12 = 50.
         return HStack(VerticalAlignment::lastTextBaseline, 0.0,
                       {T("aa bb", "two").frame({.width = 10}), T("c", "one")});
     },
     {{"two", {92.5, 38, 10, 24}}, {"one", {102.5, 50, 5, 12}}}},
    {"zstack top leading",
     [] {
         return ZStack(Alignment::topLeading(), {Box(40, 40, "box"), T("ab", "a")});
     },
     {{"box", {80, 30, 40, 40}}, {"a", {80, 30, 10, 12}}}},
    {"overlay bottom trailing",
     [] { return Box(40, 40, "box").overlay(T("ab", "a"), Alignment::bottomTrailing()); },
     {{"a", {110, 58, 10, 12}}}},
    {"background takes the content's size",
     [] { return T("abcd", "a").background(Shape::rectangle().fill().accessibilityIdentifier("bg")); },
     {{"bg", {90, 44, 20, 12}}}},
    {"offset moves without changing layout",
     [] {
         // The row is laid out as if nothing had moved, from x = 90. Only the first text shifts,
         // to 95 and 39, while its neighbour stays at 100.
         return HStack(VerticalAlignment::center, 0.0, {T("ab", "a").offset(5, -5), T("cd", "b")});
     },
     {{"a", {95, 39, 10, 12}}, {"b", {100, 44, 10, 12}}}},
    {"position centres at a point", [] { return T("ab", "a").position(20, 30); }, {{"a", {15, 24, 10, 12}}}},
    {"alignment guide shifts a child",
     [] {
         // A guide of -10 lies 10 points left of the second text's own edge. Lining it up with the
         // first text's edge moves the second text 10 to the right and widens the stack to 20.
         return VStack(HorizontalAlignment::leading, 0.0,
                       {T("ab", "a"), T("ab", "b").alignmentGuide(HorizontalAlignment::leading,
                                                                  [](const ViewDimensions&) { return -10.0; })});
     },
     {{"a", {90, 38, 10, 12}}, {"b", {100, 50, 10, 12}}}},
    {"layout priority gets its width first",
     [] {
         // Spacing leaves 60 - 8 = 52 points. The prioritised text takes its full 40 first, and
         // the other is left with 12.
         return HStack({T("aaaaaaaa", "a"), T("bbbbbbbb", "b").layoutPriority(1)}).frame({.width = 60});
     },
     {{"a", {70, 44, 12, 12}}, {"b", {90, 44, 40, 12}}}},
    {"geometry reader offers its size",
     [] {
         // The reader fills the 200 × 100 window and places its content at the top left rather
         // than centring it, so the frame starts at 0, 0.
         return GeometryReader([](const GeometryProxy& g) {
             return T("ab", "a")
                 .frame({.width = g.size.width / 2, .height = g.size.height / 4})
                 .accessibilityIdentifier("f");
         });
     },
     {{"f", {0, 0, 100, 25}}}},
    {"frame in a named coordinate space",
     [] {
         // The probe turns a measured position into a width that can be checked. In "sheet", which
         // includes the padding, the reader starts at 6 + 10 + 8 = 24, so the probe is 24 wide.
         return VStack({Box(10, 10, "top"), GeometryReader([](const GeometryProxy& g) {
                                                auto r = g.frame("sheet");
                                                return Box(r.y, 5, "probe");
                                            }).frame({.width = 50, .height = 20})})
             .padding(6)
             .coordinateSpace("sheet");
     },
     {{"probe", {75, 49, 24, 5}}}},
    {"lazy grid with two flexible columns",
     [] {
         // Two columns share 100 less a gap of 8, so each is 46 wide and centres its box: 50 + 18
         // = 68 and 104 + 18 = 122. The first row is as high as its tallest box, which puts the
         // next at 32 + 20 + 6 = 58.
         return LazyVGrid({GridItem{}, GridItem{}}, 6.0, {Box(10, 10, "c0"), Box(10, 20, "c1"), Box(10, 10, "c2")},
                          Alignment::top())
             .frame({.width = 100});
     },
     {{"c0", {68, 32, 10, 10}}, {"c1", {122, 32, 10, 20}}, {"c2", {68, 58, 10, 10}}}},
};

TEST(Layout, TableOfLayoutsGivesExpectedFrames) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mount per row keeps layouts from affecting one another.
        Mounted m(c.view());
        for (const auto& [id, expected] : c.frames) EXPECT_EQ(m.frame(id), expected) << id;
    }
}

// What an assistive tool reads is where the element is drawn, whether it
// is named inside or outside its offset.
TEST(Layout, AnOffsetElementIsReadWhereItIsDrawn) {
    Mounted m(HStack(VerticalAlignment::center, 0.0,
                     {Text("ab").offset(5, -5).accessibilityIdentifier("outside"),
                      Text("cd").accessibilityIdentifier("inside").offset(-5, 5)}));
    const auto tree = accessibilityTree(m.graph->root());
    // These assertions end the test on a missing element, before the pointers are dereferenced
    // below.
    ASSERT_NE(tree.find("outside"), nullptr);
    ASSERT_NE(tree.find("inside"), nullptr);
    // Without offsets the texts would sit at x = 90 and 100, both at y = 44. Moved by 5, -5 and
    // -5, 5, they share x = 95 and differ in height.
    EXPECT_EQ(tree.find("outside")->frame, (Rect{95, 39, 10, 12}));
    EXPECT_EQ(tree.find("inside")->frame, (Rect{95, 49, 10, 12}));
}

TEST(Layout, PreferencesReduceAndAnchorsResolveElsewhere) {
    // Starts at a value that neither the key's default nor a child supplies, so a callback that
    // never ran would show.
    double reported = -1;
    int reports = 0;
    auto view =
        VStack({T("a", "a").preference<MaxWidth>(10), T("b", "b").preference<MaxWidth>(30),
                T("anchored", "anchored").anchorPreference<Bounds>([](Anchor a) { return std::optional(a); })})
            .padding(10)
            .onPreferenceChange<MaxWidth>([&](const double& v) {
                reported = v;
                ++reports;
            })
            .overlayPreferenceValue<Bounds>([](const std::optional<Anchor>& a) {
                return GeometryReader([a](const GeometryProxy& g) {
                    // The anchor is resolved in the reader's own coordinates. The marker is
                    // therefore pinned to the reader's top left and then offset by the result,
                    // which should cover the anchored text exactly.
                    Rect r = a ? g[*a] : Rect{};
                    return Shape::rectangle()
                        .fill()
                        .frame({.width = r.width, .height = r.height})
                        .accessibilityIdentifier("marker")
                        .offset(r.x, r.y)
                        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
                });
            });
    Mounted m(view);
    EXPECT_EQ(reported, 30);
    EXPECT_EQ(m.frame("marker"), m.frame("anchored"));
    // A wider window moves the centred stack but leaves the reported widths alone. The marker has
    // to follow its anchor while the preference callback stays silent.
    m.graph->setSize({300, 100});
    m.settle();
    EXPECT_EQ(reports, 1) << "an unchanged value is not reported again";
    EXPECT_EQ(m.frame("marker"), m.frame("anchored"));
}

TEST(Layout, LazyStackBuildsOnlyVisibleRows) {
    int built = 0;
    auto list =
        ScrollView(LazyVStack(500,
                              [&](std::size_t i) {
                                  // Counts every call of the row builder, including repeated ones
                                  // for the same row.
                                  ++built;
                                  return T("row " + std::to_string(i), "row" + std::to_string(i)).frame({.height = 20});
                              }))
            .frame({.height = 100})
            .accessibilityIdentifier("list");
    Mounted m(list, {200, 100});
    // Five 20-point rows fill the 100-point viewport. The bound leaves room for some extra
    // building but is far below 500.
    EXPECT_LT(built, 20);
    EXPECT_EQ(m.frame("row4").y, 84);  // a 12-point text centred in its 20-point row
    EXPECT_EQ(m.graph->findByIdentifier("row10"), nullptr);

    EventRouter router(*m.graph);
    router.scroll({100, 50}, {0, -300}, true);  // content moves up by 300 points
    // The graph has to settle after the scroll before rows are looked up. Row 15 then starts at 15
    // * 20 - 300 = 0, and its centred text at 4.
    m.settle();
    EXPECT_EQ(m.graph->findByIdentifier("row4"), nullptr);
    EXPECT_EQ(m.frame("row15").y, 4);
}

}  // namespace

namespace {

TEST(Layout, TextsInAStackThatFitsKeepOneLineWithRealFonts) {
    // A stack placed at the size it asked for offers each text its own
    // width again; pango's rounding must not wrap it then.
    auto t = [](const char* s, double tracking, const char* id) {
        return View(Text(s).tracking(tracking)).font(Font::system(14)).accessibilityIdentifier(id);
    };
    ViewDriver d(HStack(VerticalAlignment::center, 16.0,
                        {t("Tracking -0.44", -0.44, "a"), t("Tracking +0.66", 0.66, "b"), t("struck", 0, "c")}),
                 {700, 100});
    // The last text is a single word without tracking, so its height serves as that of one line; a
    // wrapped text would be taller.
    for (auto id : {"a", "b", "c"}) EXPECT_EQ(d.frame(id).height, d.frame("c").height) << id;
}

}  // namespace

namespace {

TEST(Layout, ViewThatFitsShowsTheFirstAlternativeWhoseIdealWidthFits) {
    // A row of two 40-point texts is 88 wide; the column is 40.
    auto choices = [] {
        return ViewThatFits(Axis::horizontal, {HStack({T("aaaaaaaa", "row-a"), T("bbbbbbbb", "row-b")}),
                                               VStack({T("aaaaaaaa", "col-a"), T("bbbbbbbb", "col-b")})});
    };
    struct Width {
        double width;
        const char* shown;
        const char* hidden;
    };
    // 88 fits the row exactly and 87 just misses it. At 20 neither alternative fits, and the last
    // one is shown.
    for (auto c : {Width{200, "row-a", "col-a"}, Width{88, "row-a", "col-a"}, Width{87, "col-a", "row-a"},
                   Width{20, "col-a", "row-a"}}) {
        Mounted m(choices().frame({.width = c.width}), {200, 100});
        EXPECT_NE(m.graph->findByIdentifier(c.shown), nullptr) << c.width;
        EXPECT_EQ(m.graph->findByIdentifier(c.hidden), nullptr) << c.width;
        auto list = m.paint();
        std::size_t texts = 0;
        // Each comparison adds 0 or 1. Both alternatives hold two texts, so drawing the hidden one
        // as well would give 4.
        for (const auto& op : list.ops) texts += op.kind == DrawOp::Kind::text;
        EXPECT_EQ(texts, 2u) << "only the chosen alternative draws, at " << c.width;
    }
    // Only the fitted axis counts: a tall row still fits a short height.
    Mounted tall(choices().frame({.width = 200, .height = 5}), {200, 100});
    EXPECT_NE(tall.graph->findByIdentifier("row-a"), nullptr);
    // The chosen alternative takes the stack's place; the row here sits centred.
    Mounted row(choices(), {200, 100});
    // The row is 88 wide, so it starts at (200 - 88) / 2 = 56.
    EXPECT_EQ(row.frame("row-a"), (Rect{56, 44, 40, 12}));
}

}  // namespace

namespace {

TEST(Layout, ASpacerTakesOnlyWhatTheOthersLeave) {
    // A 100-point text and a 10-point box in 150 with two spacings of 8:
    // the text keeps one line and the spacer gets the 24 points left.
    Mounted m(HStack({T("aaaaaaaaa bbbbbbbbbb", "t"), Spacer(), Box(10, 10, "b")}).frame({.width = 150}), {200, 100});
    EXPECT_EQ(m.frame("t").height, 12);
    EXPECT_EQ(m.frame("t").width, 100);
    // The terms run from left to right: the frame's left edge at (200 - 150) / 2, the text, a
    // spacing, the spacer and the second spacing.
    EXPECT_EQ(m.frame("b").x, 25 + 100 + 8 + 24 + 8);
}

}  // namespace
