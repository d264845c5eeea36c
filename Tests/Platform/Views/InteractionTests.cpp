#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Views.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;

namespace {

// Rows that log hover enter and leave, and keep the hovered id the way a
// list does: a leave clears it only if it still names that row.
struct HoverRows final : Component {
    HoverRows(std::vector<std::string>* log, foundation::ObservedValue<int>* hovered) : log(log), hovered(hovered) {}
    std::vector<std::string>* log;
    foundation::ObservedValue<int>* hovered;
    View body() const override {
        std::vector<int> ids{0, 1, 2};
        return VStack(HorizontalAlignment::center, 0.0,
                      ForEach(ids, [](int i) { return i; }, [this](int i) {
                          auto* l = log;
                          auto* h = hovered;
                          return View(Text("row " + std::to_string(i)))
                              .frame({.width = 200, .height = 30})
                              .contentShape(Shape::rectangle())
                              .onHover([l, h, i](bool inside) {
                                  l->push_back((inside ? "enter " : "leave ") + std::to_string(i));
                                  if (inside) h->set(i);
                                  else if (h->peek() == i) h->set(-1);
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
    d.hover(d.frame("row0").origin() + Point{10, 29.5});
    d.hover(d.frame("row1").origin() + Point{10, 0.5});
    d.hover(d.frame("row1").origin() + Point{10, 15});  // moving within a row tells nothing
    EXPECT_EQ(log, (std::vector<std::string>{"enter list", "enter 0", "leave 0", "enter 1"}));
    EXPECT_EQ(hovered.peek(), 1);
    d.leave();
    EXPECT_EQ(log.back(), "leave list");
    EXPECT_EQ(log[log.size() - 2], "leave 1");
    EXPECT_EQ(hovered.peek(), -1);
}

struct Form final : Component {
    Form(int* sent, foundation::ObservedValue<bool>* enabled, foundation::ObservedValue<std::string>* name,
         std::vector<std::string>* edits)
        : sent(sent), enabled(enabled), name(name), edits(edits) {}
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
                       TextField(Binding<std::string>([n] { return n->get(); }, [n](std::string v) { n->set(std::move(v)); }),
                                      {.placeholder = "Your name",
                                       .refusesPaste = true,
                                       .onEdit = [e](const std::string& t) { e->push_back(t); }})
                           .frame({.width = 160})
                           .accessibilityIdentifier("name"),
                       Button([s] { ++*s; }, Text("Send").padding(6))
                           .buttonStyle(std::make_shared<ScaleButtonStyle>(0.9))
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
    d.mouseDown({f.midX(), f.midY()});
    d.mouseUp({f.maxX() + 20, f.midY()});
    EXPECT_EQ(sent, 2);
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
    EXPECT_TRUE(d.command("paste")) << "consumed";
    EXPECT_EQ(name.peek(), "Ada") << "refused";

    name.set("Ada Lovelace");  // set by the model, not typed
    d.settle();
    EXPECT_EQ(d.element("name").value, "Ada Lovelace");
    d.type("!");
    EXPECT_EQ(name.peek(), "Ada! Lovelace") << "the caret stayed after \"Ada\"";
    EXPECT_EQ(edits, (std::vector<std::string>{"A", "Ad", "Ada", "Ada! Lovelace"})) << "no edit told for the set";

    d.key(Key::leftArrow, modShift);
    d.key(Key::leftArrow, modShift);
    d.command("cut");
    EXPECT_EQ(name.peek(), "Ad Lovelace");
    EXPECT_EQ(d.clipboard(), "a!");
    d.command("undo");
    EXPECT_EQ(name.peek(), "Ada! Lovelace");
}

TEST(Interaction, AccessibilityTreeOfASmallForm) {
    int sent = 0;
    foundation::ObservedValue<bool> enabled(true);
    foundation::ObservedValue<std::string> name("Grace");
    std::vector<std::string> edits;
    ViewDriver d(Form(&sent, &enabled, &name, &edits), {200, 120});
    EXPECT_EQ(d.dump(),
              "window\n"
              "  staticText \"Sign in\" [header]\n"
              "  textField #name \"Your name\" = \"Grace\" [textField]\n"
              "  button #send \"Send\" [button]\n");
}

TEST(Interaction, PageTitleWithMarkupIsDrawnAsPlainText) {
    const std::string title = "<b>Inbox</b> &amp; <i>more</i>";
    ViewDriver d(View(Text(title)).accessibilityIdentifier("title"), {400, 60});
    std::string drawn;
    for (const auto& op : d.host().displayList().ops)
        if (op.kind == DrawOp::Kind::text) drawn = op.text.runs[0].text;
    EXPECT_EQ(drawn, title);
    EXPECT_EQ(d.element("title").label, title);
    // Laid out character for character: wider than the words alone would be.
    GraphicsTextMeasurer measure;
    TextRequest plain{{{"Inbox & more", Font::system(13)}}};
    TextRequest literal{{{title, Font::system(13)}}};
    EXPECT_GT(measure.measure(literal).size.width, measure.measure(plain).size.width * 1.8);
    EXPECT_NEAR(d.frame("title").width, measure.measure(literal).size.width, 0.01);
}

TEST(Interaction, HostRepaintsOnlyTheHoveredRowAndIdlesWhenNothingChanges) {
    struct Lit final : Component {
        View body() const override {
            std::vector<int> ids{0, 1, 2, 3};
            return VStack(HorizontalAlignment::center, 0.0, ForEach(ids, [](int i) { return i; }, [](int i) {
                              return View(Row(i));
                          }));
        }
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
    d.host().onDamage = [&](const std::vector<Rect>& r) { damage = r; };
    auto frames = d.host().framesRendered();
    d.step(1);
    EXPECT_EQ(d.host().framesRendered(), frames) << "nothing changed: nothing drawn";
    d.hover("row2");
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0], d.frame("row2"));
}

}  // namespace
