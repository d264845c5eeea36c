/*
 * Sends pointer, keyboard, scroll and accessibility input to small view trees and checks what
 * comes of it. A test keeps its state in locals, hands pointers, references or bindings to the
 * views, drives them through a ViewDriver, and then reads logs, frames, the accessibility tree or
 * the display list. When a test changes an observed value under a live driver, it calls settle()
 * before it looks at the views again. The cursor and the announcements are reached through free
 * functions instead of a driver, so the tests that use them reset them.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Pointer.h"
#include "Platform/Views/Views.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

// Rows that log hover enter and leave, and keep the hovered id the way a
// list does: a leave clears it only if it still names that row.
struct HoverRows final : Component {
    HoverRows(std::vector<std::string>* log, foundation::ObservedValue<int>* hovered) : log(log), hovered(hovered) {}
    // Both pointers are borrowed: the test owns the log and the value, and they must outlive the
    // view and its handlers.
    std::vector<std::string>* log;
    // Holds the id of the row under the pointer, or -1 for none.
    foundation::ObservedValue<int>* hovered;
    View body() const override {
        std::vector<int> ids{0, 1, 2};
        return VStack(HorizontalAlignment::center, 0.0,
                      ForEach(
                          ids, [](int i) { return i; },
                          [this](int i) {
                              // The pointers are copied to locals so that the hover handler
                              // captures them by value and not through this, which leaves it
                              // independent of the component's lifetime.
                              auto* l = log;
                              auto* h = hovered;
                              return View(Text("row " + std::to_string(i)))
                                  .frame({.width = 200, .height = 30})
                                  .contentShape(Shape::rectangle())
                                  .onHover([l, h, i](bool inside) {
                                      l->push_back((inside ? "enter " : "leave ") + std::to_string(i));
                                      // The check on leave makes the order of events harmless. If
                                      // row 1 had already stored its id when row 0's leave
                                      // arrived, an unconditional -1 would wipe out the new row.
                                      if (inside)
                                          h->set(i);
                                      else if (h->peek() == i)
                                          h->set(-1);
                                  })
                                  .accessibilityIdentifier("row" + std::to_string(i));
                          }))
            .onHover([l = log](bool inside) { l->push_back(inside ? "enter list" : "leave list"); });
    }
};

TEST(Interaction, HoverLeavesThenEntersAcrossAdjacentRows) {
    std::vector<std::string> log;
    foundation::ObservedValue<int> hovered(-1);
    ViewDriver d(HoverRows(&log, &hovered), {200, 90});
    // Rows are 30 points high with no gap, so y = 29.5 is still row 0 and 0.5 into row 1 is just
    // one point further down.
    d.hover(d.frame("row0").origin() + Point{10, 29.5});
    d.hover(d.frame("row1").origin() + Point{10, 0.5});
    d.hover(d.frame("row1").origin() + Point{10, 15});  // moving within a row tells nothing
    // The list's own handler is told once, before the first row's, because crossing from row to
    // row never takes the pointer out of the list.
    EXPECT_EQ(log, (std::vector<std::string>{"enter list", "enter 0", "leave 0", "enter 1"}));
    EXPECT_EQ(hovered.peek(), 1);
    // Leaving the window unwinds from the inside out: the row hears it before the list around it.
    // Row 1 is still the stored id, so its leave resets the value to -1.
    d.leave();
    EXPECT_EQ(log.back(), "leave list");
    EXPECT_EQ(log[log.size() - 2], "leave 1");
    EXPECT_EQ(hovered.peek(), -1);
}

// A heading, a name field and a button, with all state owned by the test. The body reads enabled,
// so setting it and settling changes the button. The field refuses paste and reports edits made by
// the user through onEdit, while text set on name from outside reaches it through the binding
// alone.
struct Form final : Component {
    Form(int* sent, foundation::ObservedValue<bool>* enabled, foundation::ObservedValue<std::string>* name,
         std::vector<std::string>* edits)
        : sent(sent), enabled(enabled), name(name), edits(edits) {}
    // Counts how often the button's action ran.
    int* sent;
    foundation::ObservedValue<bool>* enabled;
    foundation::ObservedValue<std::string>* name;
    std::vector<std::string>* edits;
    View body() const override {
        auto* n = name;
        auto* e = edits;
        auto* s = sent;
        return VStack(HorizontalAlignment::leading, 8.0,
                      {View(Text("Sign in")).accessibilityAddTraits(traitHeader),
                       TextField(
                           Binding<std::string>([n] { return n->get(); }, [n](std::string v) { n->set(std::move(v)); }),
                           {.placeholder = "Your name",
                            .refusesPaste = true,
                            .onEdit = [e](const std::string& t) { e->push_back(t); }})
                           .frame({.width = 160})
                           .accessibilityIdentifier("name"),
                       Button([s] { ++*s; }, Text("Send").padding(6))
                           .buttonStyle(ScaleButtonStyle::make(0.9))
                           .disabled(!enabled->get())
                           .accessibilityIdentifier("send")})
            .padding(10);
    }
};

TEST(Interaction, DisabledButtonIgnoresClicksAndItsAction) {
    int sent = 0;
    foundation::ObservedValue<bool> enabled(false);
    foundation::ObservedValue<std::string> name;
    std::vector<std::string> edits;
    ViewDriver d(Form(&sent, &enabled, &name, &edits), {200, 120});
    // A click and a press are two separate ways to the action, and disabling must block both. Once
    // enabled, each adds one, which is why the count becomes 2.
    d.click("send");
    d.press("send");
    EXPECT_EQ(sent, 0);
    EXPECT_NE(d.element("send").traits & traitNotEnabled, 0u);

    enabled.set(true);
    d.settle();
    d.click("send");
    d.press("send");
    EXPECT_EQ(sent, 2);
    // A press released outside the button is no click.
    auto f = d.frame("send");
    // The press starts in the middle of the button and ends 20 points past its right edge, so the
    // count must stay at 2.
    d.mouseDown({f.midX(), f.midY()});
    d.mouseUp({f.maxX() + 20, f.midY()});
    EXPECT_EQ(sent, 2);
}

TEST(Interaction, AStrokedBorderOverButtonsTakesHitsOnlyOnItsLine) {
    // A tappable card with two buttons under an overlay of two outlines. The overlay lies above
    // the buttons, so if the inside of an outline took hits, no click would ever reach them.
    struct BorderedCard final : Component {
        explicit BorderedCard(std::vector<std::string>* log) : log(log) {}
        std::vector<std::string>* log;
        View body() const override {
            auto* l = log;
            auto button = [l](const std::string& name) {
                return Button([l, name] { l->push_back(name); }, Text(name).frame({.width = 80, .height = 30}))
                    .accessibilityIdentifier(name);
            };
            // The overlay splits the card's height between its two outlines, so each button lies
            // inside the outline it is named after. The padding puts the card's left edge 20
            // points left of the buttons, and a click 19 points left of one therefore falls 1
            // point inside the card, on the 2-point line.
            return VStack(HorizontalAlignment::center, 10.0, {button("stroke-border"), button("stroke")})
                .padding(20)
                .overlay(VStack(HorizontalAlignment::center, 0.0,
                                {Shape::roundedRectangle(12).strokeBorder(Color::black(), 2),
                                 Shape::roundedRectangle(12).stroke(Color::black(), 2)}))
                .contentShape(Shape::rectangle())
                .onTapGesture([l] { l->push_back("card"); });
        }
    };
    std::vector<std::string> log;
    ViewDriver d(BorderedCard(&log), {200, 140});
    d.click("stroke-border");
    d.click("stroke");
    // On the line itself the border is hit, and the card's tap takes it.
    d.click(Point{d.frame("stroke-border").minX() - 19, d.frame("stroke-border").midY()});
    EXPECT_EQ(log, (std::vector<std::string>{"stroke-border", "stroke", "card"}));
}

TEST(Interaction, TextFieldRefusesPasteAndKeepsCaretThroughProgrammaticSet) {
    int sent = 0;
    foundation::ObservedValue<bool> enabled(true);
    foundation::ObservedValue<std::string> name;
    std::vector<std::string> edits;
    ViewDriver d(Form(&sent, &enabled, &name, &edits), {200, 120});
    d.click("name");
    d.type("Ada");
    EXPECT_EQ(name.peek(), "Ada");
    d.setClipboard("pasted");
    // The command reports true although the text stays the same: refusing a paste still counts as
    // handling it.
    EXPECT_TRUE(d.command("paste")) << "consumed";
    EXPECT_EQ(name.peek(), "Ada") << "refused";

    name.set("Ada Lovelace");  // set by the model, not typed
    d.settle();
    EXPECT_EQ(d.element("name").value, "Ada Lovelace");
    // The caret is at offset 3 after the typed text, and the longer text set by the model leaves
    // it there, so the new character goes in the middle and not at the end.
    d.type("!");
    EXPECT_EQ(name.peek(), "Ada! Lovelace") << "the caret stayed after \"Ada\"";
    EXPECT_EQ(edits, (std::vector<std::string>{"A", "Ad", "Ada", "Ada! Lovelace"})) << "no edit told for the set";

    // The caret stands at offset 4, behind the "!". Two steps left with Shift select offsets 2 to
    // 4, which is "a!", and the cut moves just those to the clipboard. Refusing paste does not
    // stop a cut.
    d.key(Key::leftArrow, modShift);
    d.key(Key::leftArrow, modShift);
    d.command("cut");
    EXPECT_EQ(name.peek(), "Ad Lovelace");
    EXPECT_EQ(d.clipboard(), "a!");
    // One undo brings back the whole cut, both characters at once.
    d.command("undo");
    EXPECT_EQ(name.peek(), "Ada! Lovelace");
}

TEST(Interaction, AccessibilityTreeOfASmallForm) {
    int sent = 0;
    foundation::ObservedValue<bool> enabled(true);
    foundation::ObservedValue<std::string> name("Grace");
    std::vector<std::string> edits;
    ViewDriver d(Form(&sent, &enabled, &name, &edits), {200, 120});
    // The comparison is exact, so it fixes the order, the nesting and every printed part: role,
    // "#" with the identifier where one was set, label, "=" with the value, and traits in
    // brackets. The field takes its label from the placeholder, and the stack around the elements
    // has no line of its own.
    EXPECT_EQ(d.dump(),
              "window\n"
              "  staticText \"Sign in\" [header]\n"
              "  textField #name \"Your name\" = \"Grace\" [textField]\n"
              "  button #send \"Send\" [button]\n");
}

TEST(Interaction, PageTitleWithMarkupIsDrawnAsPlainText) {
    const std::string title = "<b>Inbox</b> &amp; <i>more</i>";
    ViewDriver d(View(Text(title)).accessibilityIdentifier("title"), {400, 60});
    // The title is the only text in the tree, so whichever text operation the loop sees last holds
    // what was drawn.
    std::string drawn;
    for (const auto& op : d.host().displayList().ops)
        if (op.kind == DrawOp::Kind::text) drawn = op.text.runs[0].text;
    EXPECT_EQ(drawn, title);
    EXPECT_EQ(d.element("title").label, title);
    // Laid out character for character: wider than the words alone would be.
    GraphicsTextMeasurer measure;
    TextRequest plain{{{"Inbox & more", Font::system(13)}}};
    TextRequest literal{{{title, Font::system(13)}}};
    // The literal title has 30 characters and the plain words have 12, a ratio of 2.5. The factor
    // 1.8 leaves room for characters of different widths.
    EXPECT_GT(measure.measure(literal).size.width, measure.measure(plain).size.width * 1.8);
    // This holds only while text without a font of its own is laid out in the 13-point system
    // font, so a change of that default shows up here too.
    EXPECT_NEAR(d.frame("title").width, measure.measure(literal).size.width, 0.01);
}

TEST(Interaction, HostRepaintsOnlyTheHoveredRowAndIdlesWhenNothingChanges) {
    // Four rows that each own their hover state. Were the state kept in the list, a hover would
    // touch the whole list and not one row.
    struct Lit final : Component {
        View body() const override {
            std::vector<int> ids{0, 1, 2, 3};
            return VStack(HorizontalAlignment::center, 0.0,
                          ForEach(
                              ids, [](int i) { return i; }, [](int i) { return View(Row(i)); }));
        }
        // Row may be declared after the body that uses it, because member function bodies are
        // compiled as if the enclosing class were already complete.
        struct Row final : Component {
            explicit Row(int i) : i(i) {}
            int i;
            View body() const override {
                auto hover = state<bool>(false);
                return View(Text("row " + std::to_string(i)))
                    .frame({.width = 200, .height = 30})
                    .background(Shape::rectangle().fill(Color::black(*hover ? 0.1 : 0)))
                    .onHover([hover](bool inside) { hover.set(inside); })
                    .accessibilityIdentifier("row" + std::to_string(i));
            }
        };
    };
    ViewDriver d(Lit{}, {200, 120});
    std::vector<Rect> damage;
    // Installed after the driver was built, so the damage seen here comes from later changes and
    // not from the first full paint.
    d.host().onDamage = [&](const std::vector<Rect>& r) { damage = r; };
    // The count is taken after the first rendering, and stepping the driver without any change
    // must leave it as it is.
    auto frames = d.host().framesRendered();
    d.step(1);
    EXPECT_EQ(d.host().framesRendered(), frames) << "nothing changed: nothing drawn";
    d.hover("row2");
    ASSERT_EQ(damage.size(), 1u);
    // The test asks for equality, not overlap: the one repainted rectangle is exactly the row, 200
    // by 30 points.
    EXPECT_EQ(damage[0], d.frame("row2"));
}

TEST(Interaction, AChangeUnderAShadowCastFromPixelsRepaintsTheWholeLayer) {
    // The shadow is cast from the card's pixels: repainting only the hovered
    // row would cast it from that row alone and cut it at the row's edges.
    struct Card final : Component {
        View body() const override {
            std::vector<int> ids{0, 1, 2};
            return View(VStack(HorizontalAlignment::center, 0.0,
                               ForEach(
                                   ids, [](int i) { return i; }, [](int i) { return View(Row(i)); })))
                .shadow(Color::black(0.4), 4, 0, 2)
                .accessibilityIdentifier("card");
        }
        struct Row final : Component {
            explicit Row(int i) : i(i) {}
            int i;
            View body() const override {
                auto hover = state<bool>(false);
                return View(Shape::rectangle().fill(Color::black(*hover ? 0.5 : 0.2)))
                    .frame({.width = 100, .height = 20})
                    .onHover([hover](bool inside) { hover.set(inside); })
                    .accessibilityIdentifier("row" + std::to_string(i));
            }
        };
    };
    ViewDriver d(Card{}, {200, 120});
    std::vector<Rect> damage;
    d.host().onDamage = [&](const std::vector<Rect>& r) { damage = r; };
    d.hover("row1");
    ASSERT_EQ(damage.size(), 1u);
    const Rect card = d.frame("card");
    // An intersection equal to the card means that the damage contains all of it, though it may be
    // larger.
    EXPECT_TRUE(damage[0].intersection(card) == card) << "the whole card is repainted";
    // The shadow falls outside the card's frame, so damage that ended at the frame would leave the
    // old shadow on screen below it.
    EXPECT_GT(damage[0].maxY(), card.maxY() + 2) << "and the shadow below it";
}

}  // namespace

namespace {

TEST(Interaction, AScrollGestureAndItsMomentumStayWithTheViewItBeganOver) {
    std::vector<ScrollEvent> seen;
    // The handler writes to seen by reference, so the vector is declared before the views and the
    // driver that hold it.
    auto catcher =
        View(Shape::rectangle().fill()).frame({.width = 100, .height = 100}).onScrollWheel([&](const ScrollEvent& e) {
            seen.push_back(e);
        });
    std::vector<View> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(
            Text("row " + std::to_string(i)).frame({.height = 20}).accessibilityIdentifier("c" + std::to_string(i)));
    auto list =
        ScrollView(VStack(HorizontalAlignment::center, 0.0, ViewList(rows))).frame({.width = 100, .height = 100});
    // The catcher covers x = 0 to 100 and the list x = 100 to 200, so x = 50 and x = 150 lie in
    // the middle of each.
    ViewDriver d(HStack(VerticalAlignment::center, 0.0, {catcher, list.accessibilityIdentifier("list")}), {200, 100});

    d.scrollGesture({50, 50}, {{0, -4}, {0, -8}});
    // Two movements give the events began and changed, and lifting the fingers gives ended. At
    // least three more must follow: the momentum's own beginning, a step and its end.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0].phase, ScrollPhase::began);
    EXPECT_EQ(seen[1].phase, ScrollPhase::changed);
    EXPECT_EQ(seen[2].phase, ScrollPhase::ended);
    EXPECT_EQ(seen[3].momentumPhase, ScrollPhase::began);
    EXPECT_EQ(seen.back().momentumPhase, ScrollPhase::ended);
    // The loop leaves out the momentum's first and last events. The deltas are negative, so
    // slowing down shows as a growing number: -5 is greater than -6.
    for (std::size_t i = 4; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].momentumPhase, ScrollPhase::changed);
        EXPECT_GT(seen[i].delta.y, seen[i - 1].delta.y) << "momentum slows down";
    }
    EXPECT_EQ(seen[1].location, (Point{50, 50}));

    // A gesture that began over the catcher keeps going to it over the list.
    seen.clear();
    // These three events are sent one by one so that the pointer can move to the list in the
    // middle of a gesture. The cancel ends the catcher's hold on it without any momentum.
    d.scroll({50, 50}, ScrollEvent{{0, -3}, true, ScrollPhase::began, ScrollPhase::none, {}});
    d.scroll({150, 50}, ScrollEvent{{0, -3}, true, ScrollPhase::changed, ScrollPhase::none, {}});
    d.scroll({150, 50}, ScrollEvent{{}, true, ScrollPhase::cancelled, ScrollPhase::none, {}});
    EXPECT_EQ(seen.size(), 3u);
    // The catcher's origin is the window's origin, so a point at x = 150 keeps its number and
    // simply lies beyond the catcher's width of 100.
    EXPECT_EQ(seen[1].location, (Point{150, 50})) << "in the catcher's coordinates, outside it";
    EXPECT_EQ(d.frame("c0").y, 0) << "the list did not move";
    // After the cancel, a notched wheel over the list scrolls the list.
    d.scroll({150, 50}, {0, -1}, false);
    EXPECT_EQ(seen.size(), 3u);
    // A notch is not a distance in points: with the last argument false, a delta of -1 moves the
    // content by 10, whereas in the next test a delta of -20 sent with true moves it by 20.
    EXPECT_EQ(d.frame("c0").y, -10);
}

TEST(Interaction, TheWheelOverAGapBetweenRowsScrollsTheScrollViewAroundIt) {
    // Narrow rows 20 points apart in a wide list: nothing is drawn at x = 80
    // nor between the rows.
    std::vector<View> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(Text("r").frame({.width = 20, .height = 10}).accessibilityIdentifier("g" + std::to_string(i)));
    auto list = ScrollView(VStack(HorizontalAlignment::leading, 10.0, ViewList(rows))
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading()}))
                    .frame({.width = 100, .height = 100});
    ViewDriver d(list, {100, 100});
    // A guard on the test's own setup. If something were drawn at this point, the scroll would
    // reach the list by way of it and would prove nothing about gaps. Here x = 80 is right of the
    // 20-point rows and y = 15 is between the first, which ends at 10, and the second, which
    // starts at 20.
    ASSERT_TRUE(hitPath(d.host().graph().root(), {80, 15}).empty()) << "the point must lie over nothing drawn";
    d.scroll({80, 15}, {0, -20}, true);
    EXPECT_EQ(d.frame("g0").y, -20);
    d.scroll({10, 15}, {0, -20}, true);
    EXPECT_EQ(d.frame("g0").y, -40) << "over a row, as before";
}

TEST(Interaction, AFlickedScrollViewCoastsAfterTheFingersLiftAndStopsAtItsEnd) {
    std::vector<View> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(
            Text("row " + std::to_string(i)).frame({.height = 20}).accessibilityIdentifier("r" + std::to_string(i)));
    // Builds a new list for each driver, so each of the three cases starts unscrolled.
    auto list = [&] {
        return ScrollView(VStack(HorizontalAlignment::center, 0.0, ViewList(rows))).frame({.height = 100});
    };
    ViewDriver lifted(list(), {100, 100});
    // With false the gesture ends without momentum, so the content moves by exactly 10 + 10
    // points.
    lifted.scrollGesture({50, 50}, {{0, -10}, {0, -10}}, false);
    EXPECT_EQ(lifted.frame("r0").y, -20);
    ViewDriver flicked(list(), {100, 100});
    flicked.scrollGesture({50, 50}, {{0, -10}, {0, -10}});
    // Momentum from 10 points a frame slowing by 0.9 covers about 90 more.
    EXPECT_LT(flicked.frame("r0").y, -100);
    ViewDriver far(list(), {100, 100});
    far.scrollGesture({50, 50}, {{0, -300}, {0, -300}});
    // The 40 rows are 800 points high in a view of 100, so the offset cannot exceed 700. The last
    // row starts at 780 and comes to rest at 780 - 700 = 80, however much momentum is left.
    EXPECT_EQ(far.frame("r39").y, 80) << "the content's end rests at the bottom";
}

}  // namespace

namespace {

TEST(Interaction, AClickPlacesTheCaretAndADragSelects) {
    foundation::ObservedValue<std::string> name("hello world");
    Binding<std::string> binding([&] { return name.get(); }, [&](std::string v) { name.set(std::move(v)); });
    ViewDriver d(View(TextField(binding)).font(Font::system(10)).frame({.width = 150}).accessibilityIdentifier("name"),
                 {200, 40});
    // The driver has already laid the field out with its own measurer, so the new one takes effect
    // only after a layout is requested and settled. A fixed advance lets the positions below be
    // computed without knowing any font.
    d.host().graph().setMeasurer(std::make_shared<FixedAdvanceMeasurer>());  // 5 points a character
    d.host().graph().setNeedsLayout();
    d.settle();
    Point origin = d.frame("name").origin();
    d.click(origin + Point{12, 6});  // nearer the second boundary (10) than the third (15)
    d.type("X");
    EXPECT_EQ(name.peek(), "heXllo world");
    d.click(origin + Point{145, 6});  // past the end of the text: the caret goes to the end
    d.type("!");
    EXPECT_EQ(name.peek(), "heXllo world!");

    // The drag starts nearest boundary 0 and ends at 29, nearest 30, which is the sixth boundary.
    // That selects the first six characters, and typing then replaces them.
    d.mouseDown(origin + Point{1, 6});
    d.host().events().mouseDragged(origin + Point{29, 6});
    d.mouseUp(origin + Point{29, 6});
    d.command("copy");
    EXPECT_EQ(d.clipboard(), "heXllo");
    d.type("Hi");
    EXPECT_EQ(name.peek(), "Hi world!");
}

// A field of "hello, big world" measured at 5 points a character, and
// what a copy takes from its selection.
struct ClickField {
    // Declared before the driver because the binding reads it: members are built in this order and
    // destroyed in reverse, so the text outlives the view. The binding also captures this, so a
    // ClickField must stay where it was made; a copy's field would still read the first one's
    // text.
    foundation::ObservedValue<std::string> name{"hello, big world"};
    ViewDriver d{View(TextField(Binding<std::string>([this] { return name.get(); },
                                                     [this](std::string v) { name.set(std::move(v)); })))
                     .font(Font::system(10))
                     .frame({.width = 150})
                     .accessibilityIdentifier("name"),
                 {200, 40}};
    // The field's top left corner in the window, read after the new layout and not updated later.
    Point origin;
    ClickField() {
        d.host().graph().setMeasurer(std::make_shared<FixedAdvanceMeasurer>());
        d.host().graph().setNeedsLayout();
        d.settle();
        origin = d.frame("name").origin();
    }
    // Takes x from the field's left edge. At 5 points a character, at(42) falls in character 8,
    // the "i" of "big". The fixed y of 6 keeps the point on the line of text.
    Point at(double x) const { return origin + Point{x, 6}; }
    // The clipboard is emptied first because a copy without a selection leaves it alone; otherwise
    // the result of an earlier call would come back. What was on the clipboard is lost.
    std::string selected() {
        d.setClipboard("");
        d.command("copy");
        return d.clipboard();
    }
};

TEST(Interaction, SimultaneousTapRunsAlongsideTheControlUnderIt) {
    // A padded column named "content" that hears every tap in it, holding a
    // button and a text field.
    int sent = 0;
    std::vector<Point> taps;
    foundation::ObservedValue<std::string> name;
    Binding<std::string> binding([&] { return name.get(); }, [&](std::string v) { name.set(std::move(v)); });
    auto column = VStack(HorizontalAlignment::leading, 10.0,
                         {Button([&] { ++sent; }, Text("Send")).accessibilityIdentifier("send"),
                          View(TextField(binding)).frame({.width = 100}).accessibilityIdentifier("field")})
                      .padding(20)
                      .frame({.width = 300, .height = 200, .alignment = Alignment::topLeading()})
                      .coordinateSpace("content")
                      .contentShape(Shape::rectangle())
                      .onSimultaneousTap([&](Point p) { taps.push_back(p); }, "content");
    // The padding moves the column 40 points right and 30 down. Without that shift, window
    // coordinates and the "content" space would agree, and the check of the tap's position could
    // not tell them apart.
    ViewDriver d(View(column)
                     .padding(EdgeInsets{30, 40, 0, 0})
                     .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()}),
                 {400, 300});

    auto send = d.frame("send");
    d.click(Point{send.midX(), send.midY()});
    EXPECT_EQ(sent, 1) << "the button still takes its click";
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], (Point{send.midX() - 40, send.midY() - 30})) << "in the named space";

    // In the column's space this is (260, 170), inside its 300 by 200 but away from both controls.
    // The tap is heard there because the content shape makes the empty area count.
    d.click(Point{300, 200});  // empty space in the column
    EXPECT_EQ(taps.size(), 2u);
    d.click(d.frame("field").origin() + Point{5, 5});
    EXPECT_EQ(taps.size(), 3u) << "a field's press is a drag to it, and still a tap here";
    // The pointer travels 30 points while staying in the column, so it is the movement that rules
    // out a tap, not the place of release.
    d.drag({300, 200}, {330, 200});
    EXPECT_EQ(taps.size(), 3u) << "a press that moved is no tap";
    // The column ends at x = 340 and y = 230 in the window.
    d.click(Point{390, 290});  // outside the column
    EXPECT_EQ(taps.size(), 3u);
}

// Shows the current cursor, counting its evaluations.
struct CursorLabel final : Component {
    explicit CursorLabel(int* evaluations) : evaluations(evaluations) {}
    int* evaluations;
    View body() const override {
        // Counts each run of the body, which lets the test tell a new evaluation from an unchanged
        // label.
        ++*evaluations;
        return Text(std::string(toText(currentCursor()))).accessibilityIdentifier("cursor");
    }
};

TEST(Interaction, CursorChangesReachReadersAndAnnouncementsKeepOrder) {
    // The cursor does not belong to the driver, so it is put in a known state before the label
    // first reads it.
    setCursor(Cursor::arrow);
    int evaluations = 0;
    ViewDriver d(CursorLabel(&evaluations), {200, 40});
    // Later counts are compared with this one, so the test does not depend on how many evaluations
    // the first layout takes.
    const int first = evaluations;
    setCursor(Cursor::openHand);
    d.settle();
    EXPECT_EQ(d.element("cursor").label, "openHand");
    EXPECT_EQ(evaluations, first + 1);
    setCursor(Cursor::openHand);  // the same cursor again changes nothing
    d.settle();
    EXPECT_EQ(evaluations, first + 1);
    setCursor(Cursor::arrow);

    clearAnnouncements();
    announce("2 picked");
    announce("No match", 90);
    // The list keeps the order of the calls and is not sorted by priority, since 90 comes after
    // 50. An announcement without a number gets 50.
    EXPECT_EQ(announcements(), (std::vector<Announcement>{{"2 picked", 50}, {"No match", 90}}));
    clearAnnouncements();
}

// A text field shows the text cursor while the pointer is over it, and its
// hearer (the desktop, in the app) hears each change once; a hover handler
// beside it keeps the cursor it chose.
TEST(Interaction, ATextFieldShowsTheTextCursorAndTheHearerHearsEachChange) {
    // Set before the hearer is installed, so this reset does not appear among the changes heard.
    setCursor(Cursor::arrow);
    std::vector<Cursor> heard;
    onCursorChange([&](Cursor cursor) { heard.push_back(cursor); });
    foundation::ObservedValue<std::string> text;
    ViewDriver d(HStack({.spacing = 0},
                        {View(TextField(Binding<std::string>([&] { return text.get(); },
                                                             [&](std::string value) { text.set(std::move(value)); })))
                             .frame({.width = 100, .height = 30})
                             .accessibilityIdentifier("field"),
                         Shape::rectangle()
                             .fill(Color::white())
                             .frame({.width = 100, .height = 30})
                             .onContinuousHover([](std::optional<Point> at) {
                                 // The handler gets no point when the pointer leaves, and that is
                                 // when it gives the cursor back.
                                 setCursor(at ? Cursor::crosshair : Cursor::arrow);
                             })
                             .accessibilityIdentifier("canvas")}),
                 {200, 30});
    d.hover(Point{50, 15});
    EXPECT_EQ(currentCursor(), Cursor::iBeam);
    // A move within the field, which must add nothing to the changes heard.
    d.hover(Point{60, 15});
    d.hover(Point{150, 15});
    EXPECT_EQ(currentCursor(), Cursor::crosshair) << "leaving the field for the canvas";
    d.hover(Point{50, 15});
    EXPECT_EQ(currentCursor(), Cursor::iBeam) << "leaving the canvas for the field";
    // Entering the field gives iBeam. Crossing to the canvas gives arrow as the field lets go,
    // then crosshair. Crossing back gives arrow from the canvas, then iBeam. In both directions
    // the old view's leave comes before the new view's choice; the other way round, the arrow
    // would win.
    EXPECT_EQ(heard, (std::vector<Cursor>{Cursor::iBeam, Cursor::arrow, Cursor::crosshair, Cursor::arrow, Cursor::iBeam}));
    // The hearer refers to the local vector, so it is removed before that vector is gone. Any
    // later cursor change would otherwise write to a destroyed object.
    onCursorChange({});
    setCursor(Cursor::arrow);
}

TEST(Interaction, DoubleClickSelectsTheWordAndTripleClickAll) {
    // Characters: "hello" 0-4, "," 5, " " 6, "big" 7-9, " " 10, "world" 11-15.
    const std::vector<std::pair<double, std::string>> cases = {
        {1, "hello"}, {12, "hello"}, {27, ","}, {42, "big"}, {49, "big"}, {52, " "}, {78, "world"}, {140, "world"},
    };
    for (const auto& [x, word] : cases) {
        // Each case gets a new field, so no selection or click count carries over from the one
        // before.
        ClickField f;
        f.d.click(f.at(x), 2);
        EXPECT_EQ(f.selected(), word) << "double click at " << x;
    }
    ClickField f;
    f.d.click(f.at(42), 3);
    EXPECT_EQ(f.selected(), "hello, big world");
    // A double click inside the full selection narrows it to the word, so typing replaces "big"
    // alone.
    f.d.click(f.at(42), 2);
    f.d.type("small");
    EXPECT_EQ(f.name.peek(), "hello, small world") << "typing replaces the word";
}

TEST(Interaction, DoubleClickDragExtendsTheSelectionByWords) {
    ClickField f;
    auto& events = f.d.host().events();
    // A double click arrives as two presses with counts 1 and 2. The events are sent by hand
    // because the second press must stay down for the drag.
    events.mouseDown(f.at(42), 1);
    events.mouseUp(f.at(42));
    events.mouseDown(f.at(42), 2);
    // 62 / 5 = 12.4 falls in the second letter of "world", and the selection still grows to the
    // whole word.
    events.mouseDragged(f.at(62));  // into "world"
    f.d.settle();
    EXPECT_EQ(f.selected(), "big world");
    // The word first clicked serves as the anchor: dragging to its left selects from the start of
    // "hello" to the end of "big", and "world" is dropped.
    events.mouseDragged(f.at(12));  // back into "hello": "big" stays whole
    events.mouseUp(f.at(12));
    f.d.settle();
    EXPECT_EQ(f.selected(), "hello, big");
    f.d.type("X");
    EXPECT_EQ(f.name.peek(), "X world");
}

TEST(Interaction, ShiftClickExtendsFromTheAnchorToTheClick) {
    ClickField f;
    f.d.click(f.at(10));  // caret after "he"
    // The position 50 is boundary 10, so the selection runs from offset 2 to 10. The next click at
    // 0 turns it round to run from 0 to 2, where dragging on from the last end would have given
    // the first ten characters.
    f.d.click(f.at(50), 1, modShift);
    EXPECT_EQ(f.selected(), "llo, big");
    f.d.click(f.at(0), 1, modShift);  // the anchor stays after "he"
    EXPECT_EQ(f.selected(), "he");
    // A selection made with the keyboard keeps its anchor too.
    f.d.click(f.at(80));
    // The caret was at the end, offset 16, which becomes the anchor. The click at 47 is nearest
    // boundary 9, so the selection runs from 9 to 16.
    f.d.key(Key::leftArrow, modShift);
    f.d.click(f.at(47), 1, modShift);
    EXPECT_EQ(f.selected(), "g world");
    f.d.click(f.at(55));
    EXPECT_EQ(f.selected(), "") << "a plain click drops the selection";
}

}  // namespace

namespace {

// A field with a repeat menu and a popover it opens on "Custom…", as the
// reservation editor has them.
struct RepeatField final : Component {
    RepeatField(std::vector<std::string>* chosen, foundation::ObservedValue<bool>* editable)
        : chosen(chosen), editable(editable) {}
    std::vector<std::string>* chosen;
    foundation::ObservedValue<bool>* editable;
    View body() const override {
        // Whether the popover is open. The handle is copied into the "Custom" item's action, which
        // opens the popover, and its binding lets the popover close itself.
        auto customOpen = state<bool>(false);
        auto* log = chosen;
        // Makes one menu item: the button logs its name when chosen, and its identifier is the
        // name with "item-" in front.
        auto item = [log, customOpen](const std::string& name) {
            return View(Button(name,
                               [log, name, customOpen] {
                                   log->push_back(name);
                                   if (name == "Custom") customOpen.set(true);
                               }))
                .accessibilityIdentifier("item-" + name);
        };
        auto menu = Menu(Text("Does not repeat").frame({.width = 120, .height = 20}), {item("Daily"), item("Custom")})
                        .disabled(!editable->get())
                        .popover(customOpen.binding(),
                                 [log] {
                                     return View(VStack({Text("Every week"),
                                                         Button("Tick", [log] { log->push_back("tick"); })
                                                             .accessibilityIdentifier("tick")}))
                                         .padding(16)
                                         .frame({.width = 160})
                                         .accessibilityIdentifier("panel");
                                 })
                        .accessibilityIdentifier("repeat");
        // The menu is at the very top with "Below" right after it. So the opened list has to cover
        // that button, and a popover has no room above its field.
        return VStack({menu, Button("Below", [log] { log->push_back("below"); }).accessibilityIdentifier("below")})
            .frame({.width = 300, .height = 300, .alignment = Alignment::top()});
    }
};

TEST(Interaction, AMenuOpensUnderItsLabelRunsTheChosenItemAndCloses) {
    std::vector<std::string> chosen;
    foundation::ObservedValue<bool> editable(true);
    ViewDriver d(RepeatField(&chosen, &editable), {300, 300});
    // The items are not in the tree at all until the menu opens, so exists() tells whether the
    // list is showing.
    EXPECT_FALSE(d.exists("item-Daily"));
    d.click("repeat");
    ASSERT_TRUE(d.exists("item-Daily"));
    Rect label = d.frame("repeat"), item = d.frame("item-Daily");
    EXPECT_GE(item.y, label.maxY()) << "the list hangs under the label";
    d.click("item-Daily");
    EXPECT_EQ(chosen, std::vector<std::string>{"Daily"});
    EXPECT_FALSE(d.exists("item-Daily")) << "choosing closes the list";

    // A click outside closes the list, and only that; Escape too.
    d.click("repeat");
    d.click(Point{290, 290});
    EXPECT_FALSE(d.exists("item-Daily"));
    EXPECT_EQ(chosen.size(), 1u);
    d.click("repeat");
    // The key reports true because it closed something.
    EXPECT_TRUE(d.key(Key::escape));
    EXPECT_FALSE(d.exists("item-Daily"));

    // The list covers what lies under it: a click there goes to the item.
    d.click("repeat");
    Rect daily = d.frame("item-Daily"), below = d.frame("below");
    // The next click means something only if the two frames overlap; otherwise it could not show
    // which of them is on top.
    ASSERT_TRUE(daily.intersects(below));
    // The larger of the two left edges and the larger of the two top edges give the corner of the
    // shared area, and 1 point more is inside both frames.
    d.click(Point{std::max(daily.x, below.x) + 1, std::max(daily.y, below.y) + 1});
    EXPECT_EQ(chosen.back(), "Daily");

    editable.set(false);
    d.settle();
    d.click("repeat");
    EXPECT_FALSE(d.exists("item-Daily")) << "a disabled menu does not open";
}

TEST(Interaction, APopoverShowsOverTheWindowUntilAClickOutsideOrEscape) {
    std::vector<std::string> chosen;
    foundation::ObservedValue<bool> editable(true);
    ViewDriver d(RepeatField(&chosen, &editable), {300, 300});
    d.click("repeat");
    // Choosing this item closes the menu's list and opens the popover.
    d.click("item-Custom");
    ASSERT_TRUE(d.exists("panel"));
    Rect field = d.frame("repeat"), panel = d.frame("panel");
    // No room above the field at the window's top: it opens below instead.
    EXPECT_GT(panel.y, field.maxY());
    EXPECT_NEAR(panel.midX(), field.midX(), 0.5);
    // It is drawn after (over) everything else.
    auto ops = d.host().displayList().ops;
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().kind, DrawOp::Kind::text);
    // The content starts 16 points in from the panel's edge, so this hits the panel's own padding
    // and no control.
    d.click(panel.origin() + Point{2, 2});  // inside: stays
    EXPECT_TRUE(d.exists("panel"));
    // A control inside takes a click at its drawn frame.
    d.click("tick");
    EXPECT_EQ(chosen.back(), "tick");
    EXPECT_TRUE(d.exists("panel"));
    d.click(Point{5, 290});
    EXPECT_FALSE(d.exists("panel"));
    d.click("repeat");
    d.click("item-Custom");
    EXPECT_TRUE(d.key(Key::escape));
    EXPECT_FALSE(d.exists("panel"));
    // The first Escape closed the popover and was used up by that. With nothing open the key
    // reports false, so it stays free for others.
    EXPECT_FALSE(d.key(Key::escape)) << "nothing left to close";
}

// An "End date" picker over a date the test holds, disabled while `enabled`
// (when given) is false.
struct DateForm final : Component {
    // The calendar is kept by value, while the date and the switch are borrowed from the test and
    // must outlive the view.
    DateForm(foundation::ObservedValue<foundation::Date>* end, foundation::Calendar calendar,
             foundation::ObservedValue<bool>* enabled = nullptr)
        : end(end), calendar(std::move(calendar)), enabled(enabled) {}
    foundation::ObservedValue<foundation::Date>* end;
    foundation::Calendar calendar;
    // May be null, and then the picker is never disabled.
    foundation::ObservedValue<bool>* enabled;
    View body() const override {
        auto* e = end;
        return View(DatePicker("End date",
                               Binding<foundation::Date>([e] { return e->get(); }, [e](foundation::Date d) { e->set(d); }),
                               calendar))
            .disabled(enabled && !enabled->get())
            .accessibilityIdentifier("end");
    }
};

TEST(Interaction, ADatePickerStepsItsFieldsAsACalendarDoes) {
    auto calendar = foundation::Calendar::gregorian("en_US", "Europe/Berlin");
    // Noon in the calendar's zone. Whole dates are compared, so a step must also keep the time of
    // day.
    auto at = [&](int y, int m, int day) { return calendar.date({y, m, day, 12, 0, 0}); };
    // The field counts 0 for the month, 1 for the day and 2 for the year, and by may be negative.
    struct Step {
        int field, by;
        foundation::Date from, to;
    };
    // A day step carries into the next month, and a month step into the year before. Where the
    // target month is too short, the day is cut to its last: 31 January plus a month is 28
    // February, and 29 February 2024 plus a year is 28 February 2025.
    for (auto s : {Step{1, 1, at(2026, 1, 31), at(2026, 2, 1)}, Step{0, 1, at(2026, 1, 31), at(2026, 2, 28)},
                   Step{2, 1, at(2024, 2, 29), at(2025, 2, 28)}, Step{0, -1, at(2026, 1, 15), at(2025, 12, 15)},
                   Step{1, -1, at(2026, 3, 1), at(2026, 2, 28)}})
        EXPECT_EQ(DatePicker::stepped(calendar, s.from, s.field, s.by), s.to) << s.field << " " << s.by;

    foundation::ObservedValue<foundation::Date> end(at(2026, 12, 19));
    foundation::ObservedValue<bool> enabled(true);
    ViewDriver d(DateForm(&end, calendar, &enabled), {300, 60});
    auto tree = d.dump();
    EXPECT_NE(tree.find("End date"), std::string::npos);
    EXPECT_NE(tree.find("12/19/2026"), std::string::npos);
    // The adjustable action steps the day; a click on the month picks the
    // month, whose arrow keys then step it.
    auto node = d.find({.where = [](const AccessibilityNode& n) { return static_cast<bool>(n.adjust); }});
    ASSERT_TRUE(node);
    node->adjust(true);
    d.settle();
    EXPECT_EQ(end.peek(), at(2026, 12, 20));
    Rect r = node->frame;
    d.click(Point{r.x + 12, r.midY()});  // the month field
    EXPECT_TRUE(d.key(Key::upArrow));
    // A month step from 20 December carries into the next year.
    EXPECT_EQ(end.peek(), at(2027, 1, 20));
    enabled.set(false);
    d.settle();
    d.click(Point{r.x + 12, r.midY()});
    d.key(Key::upArrow);
    EXPECT_EQ(end.peek(), at(2027, 1, 20)) << "disabled, it changes nothing";
}

TEST(Interaction, ADatePickerTakesTypedDigitsInItsLocalesOrder) {
    auto us = foundation::Calendar::gregorian("en_US", "Europe/Berlin");
    // Noon must hold across the change to summer time as well: typing 3 on 31 January gives 31
    // March, when Berlin is already an hour ahead of its winter time.
    auto at = [&](int y, int m, int day) { return us.date({y, m, day, 12, 0, 0}); };
    struct Typing {
        int field;
        const char* digits;
        foundation::Date from, to;
        // True when no further digit could belong to the field, which is when typing moves on to
        // the next one.
        bool full;
    };
    // A month of "3" is full, but "1" waits, as 10 to 12 are possible. A day of "3" is full in
    // February, which has no 30th, and waits in January. "31" in April is full yet changes
    // nothing, for April has no such day. A year takes effect only at its fourth digit, and then
    // 29 February becomes the 28th if the year is not a leap year.
    for (const auto& t : {Typing{0, "3", at(2026, 1, 31), at(2026, 3, 31), true},
                          Typing{0, "1", at(2026, 1, 15), at(2026, 1, 15), false},
                          Typing{0, "12", at(2026, 1, 15), at(2026, 12, 15), true},
                          Typing{0, "2", at(2026, 1, 31), at(2026, 2, 28), true},
                          Typing{0, "0", at(2026, 1, 15), at(2026, 1, 15), false},
                          Typing{1, "3", at(2026, 2, 10), at(2026, 2, 3), true},
                          Typing{1, "3", at(2026, 1, 10), at(2026, 1, 3), false},
                          Typing{1, "31", at(2026, 4, 10), at(2026, 4, 10), true},
                          Typing{2, "202", at(2026, 1, 10), at(2026, 1, 10), false},
                          Typing{2, "2028", at(2024, 2, 29), at(2028, 2, 29), true},
                          Typing{2, "2027", at(2024, 2, 29), at(2027, 2, 28), true}}) {
        auto typed = DatePicker::typing(us, t.from, t.field, t.digits);
        EXPECT_EQ(typed.date, t.to) << t.field << " " << t.digits;
        EXPECT_EQ(typed.full, t.full) << t.field << " " << t.digits;
    }

    foundation::ObservedValue<foundation::Date> end(at(2026, 12, 19));
    // Month first in en_US: digits fill the month, then the day, then the year.
    {
        ViewDriver d(DateForm(&end, us), {300, 60});
        auto node = d.find({.where = [](const AccessibilityNode& n) { return static_cast<bool>(n.adjust); }});
        ASSERT_TRUE(node);
        d.click(Point{node->frame.x + 12, node->frame.midY()});  // the month field
        // The 3 fills the month and moves on, the 1 waits in the day, and the 5 makes it 15. The
        // year is then the current field, so the next four digits go there without another click.
        d.type("315");
        EXPECT_EQ(end.peek(), at(2026, 3, 15));
        d.type("2028");
        EXPECT_EQ(end.peek(), at(2028, 3, 15));
    }
    // Day first in German, with its own separator; Left from the day picks
    // nothing before it, Tab the month after it.
    auto german = foundation::Calendar::gregorian("de_DE", "Europe/Berlin");
    // Sets the date back, since typing above left it in March 2028.
    end.set(german.date({2026, 12, 19, 12, 0, 0}));
    ViewDriver d(DateForm(&end, german), {300, 60});
    EXPECT_NE(d.dump().find("19.12.2026"), std::string::npos) << d.dump();
    auto node = d.find({.where = [](const AccessibilityNode& n) { return static_cast<bool>(n.adjust); }});
    ASSERT_TRUE(node);
    d.click(Point{node->frame.x + 12, node->frame.midY()});  // the day field, first here
    // No day starts with 4 and has a second digit, so one key fills the day and the month comes
    // next. There the 0 waits and the 6 completes June.
    d.type("4");
    EXPECT_EQ(end.peek(), german.date({2026, 12, 4, 12, 0, 0}));
    d.type("06");
    EXPECT_EQ(end.peek(), german.date({2026, 6, 4, 12, 0, 0})) << "the month follows the day";
}

}  // namespace
