// A layout after a change keeps the sizes of the subtrees the change did not
// touch: every frame must still be what a layout from nothing gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "ViewsFixture.h"

using namespace tarnhollow::platform::views;
using namespace tarnhollow::platform::views::testing;
namespace foundation = tarnhollow::platform::foundation;

namespace {

struct KeptLayoutModel {
    foundation::ObservedValue<std::string> first{std::string("ab")};
    foundation::ObservedValue<std::string> second{std::string("abcd")};
    foundation::ObservedValue<bool> extra{false};
    foundation::ObservedValue<double> guide{0.0};
    foundation::ObservedValue<double> width{120.0};
};

// A text of its own model value, in a component of its own: a change runs
// only this body again.
struct KeptLayoutLeaf final : Component {
    const foundation::ObservedValue<std::string>* value = nullptr;
    std::string id;
    View body() const override { return Text(value->get()).padding(2).accessibilityIdentifier(id); }
};

struct KeptLayoutGuided final : Component {
    const foundation::ObservedValue<double>* guide = nullptr;
    View body() const override {
        const double shift = guide->get();
        return Shape::rectangle()
            .fill()
            .frame({.width = 20, .height = 10})
            .alignmentGuide(HorizontalAlignment::leading, [shift](const ViewDimensions&) { return shift; })
            .accessibilityIdentifier("guided");
    }
};

struct KeptLayoutExtra final : Component {
    const foundation::ObservedValue<bool>* shown = nullptr;
    View body() const override {
        return when(shown->get(), Shape::rectangle().fill().frame({.width = 30, .height = 7}).accessibilityIdentifier("extra"));
    }
};

struct KeptLayoutFits final : Component {
    const foundation::ObservedValue<double>* width = nullptr;
    View body() const override {
        return ViewThatFits(Axis::horizontal, {HStack({Text("aaaaaaaa"), Text("bbbbbbbb")}).accessibilityIdentifier("row"),
                                               VStack({Text("aaaaaaaa"), Text("bbbbbbbb")}).accessibilityIdentifier("column")})
            .frame({.width = width->get()});
    }
};

View keptLayoutWindow(KeptLayoutModel& m) {
    KeptLayoutLeaf first;
    first.value = &m.first;
    first.id = "first";
    KeptLayoutLeaf second;
    second.value = &m.second;
    second.id = "second";
    KeptLayoutGuided guided;
    guided.guide = &m.guide;
    KeptLayoutExtra extra;
    extra.shown = &m.extra;
    KeptLayoutFits fits;
    fits.width = &m.width;
    // Untouched neighbours: their places follow from the changed ones.
    return VStack({.spacing = 3, .horizontal = HorizontalAlignment::leading},
                  {HStack({first, Text("fixed"), second}), VStack({Text("steady"), extra}), guided,
                   Text("below").accessibilityIdentifier("below"), fits})
        .padding(4);
}

std::vector<Rect> keptLayoutFrames(Element& root) {
    std::vector<Rect> frames;
    root.visit([&](Element& e) {
        // An empty view is never placed: it keeps whatever frame it had.
        if (e.isRemoving() || e.inactive || e.isEmpty()) return false;
        frames.push_back(e.frame);
        return true;
    });
    return frames;
}

TEST(KeptLayout, FramesAfterAChangeAreThoseOfALayoutFromNothing) {
    KeptLayoutModel model;
    Mounted kept(keptLayoutWindow(model), {300, 200});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a text grows: its row widens, the rows below stay", [&] { model.first.set("abcdefghij"); }},
        {"another text shrinks", [&] { model.second.set("a"); }},
        {"a view appears in a stack", [&] { model.extra.set(true); }},
        {"an alignment guide moves", [&] { model.guide.set(-15.0); }},
        {"the wider alternative no longer fits", [&] { model.width.set(60.0); }},
        {"the first text grows past the stack's widest", [&] { model.first.set("abcdefghijklmnopqrstuvwxyz0123"); }},
        {"the view leaves again", [&] { model.extra.set(false); }},
        {"and the alternative fits again", [&] { model.width.set(200.0); }},
        {"back as it was", [&] {
             model.first.set("ab");
             model.second.set("abcd");
             model.guide.set(0.0);
         }},
    };
    for (const auto& step : steps) {
        step.change();
        kept.settle();
        Mounted fresh(keptLayoutWindow(model), {300, 200});
        EXPECT_EQ(keptLayoutFrames(kept.graph->root()), keptLayoutFrames(fresh.graph->root())) << step.what;
    }
    // A new size lays everything out again.
    kept.graph->setSize({180, 150});
    kept.settle();
    Mounted fresh(keptLayoutWindow(model), {180, 150});
    EXPECT_EQ(keptLayoutFrames(kept.graph->root()), keptLayoutFrames(fresh.graph->root())) << "resized";
}

// A preference published deep inside a subtree that did not publish it
// before, changed, and gone again: the handler above hears each.
struct KeptLayoutWidest {
    using Value = double;
    static double defaultValue() { return 0; }
    static void reduce(double& v, double next) { v = std::max(v, next); }
};

struct KeptLayoutPublisher final : Component {
    const foundation::ObservedValue<bool>* shown = nullptr;
    const foundation::ObservedValue<double>* value = nullptr;
    View body() const override {
        return when(shown->get(), Text("p").preference<KeptLayoutWidest>(value->get()));
    }
};

TEST(KeptLayout, APreferenceHandlerHearsValuesFromSubtreesThatBeganPublishing) {
    foundation::ObservedValue<bool> shown(false);
    foundation::ObservedValue<double> value(5.0);
    KeptLayoutPublisher publisher;
    publisher.shown = &shown;
    publisher.value = &value;
    double heard = -1;
    Mounted m(VStack({Text("a").preference<KeptLayoutWidest>(1.0), VStack({Text("b"), HStack({Text("c"), publisher})})})
                  .onPreferenceChange<KeptLayoutWidest>([&](const double& v) { heard = v; }));
    m.settle();
    EXPECT_EQ(heard, 1);
    const std::pair<std::function<void()>, double> steps[] = {
        {[&] { shown.set(true); }, 5},
        {[&] { value.set(9.0); }, 9},
        {[&] { shown.set(false); }, 1},
        {[&] { shown.set(true); }, 9},
    };
    for (const auto& [change, expected] : steps) {
        change();
        m.settle();
        EXPECT_EQ(heard, expected);
    }
}

}  // namespace
