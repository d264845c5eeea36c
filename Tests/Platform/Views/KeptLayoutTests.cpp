// A layout after a change keeps the sizes of the subtrees the change did not
// touch: every frame must still be what a layout from nothing gives.
#include <gtest/gtest.h>

#include <cmath>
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
    foundation::ObservedValue<double> inset{1.0};
    foundation::ObservedValue<double> shade{0.5};
    foundation::ObservedValue<int> rows{3};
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

// Its padding, spacing, offset and colours follow the model: the same
// kinds of node with other values, kept by their elements.
struct KeptLayoutTuned final : Component {
    const foundation::ObservedValue<double>* inset = nullptr;
    const foundation::ObservedValue<double>* shade = nullptr;
    View body() const override {
        const double d = inset->get();
        const double s = shade->get();
        return HStack({.spacing = d},
                      {Text("tuned").foreground(Color::black(s)),
                       Shape::rectangle().fill(Color::black(s)).frame({.width = 4 * d, .height = 6}).offset(d, 0)})
            .padding(d)
            .accessibilityIdentifier("tuned");
    }
};

// Rows by id: the last one leaving, fading out, stays in the list where it
// was, no longer laid out.
struct KeptLayoutRows final : Component {
    const foundation::ObservedValue<int>* rows = nullptr;
    View body() const override {
        std::vector<View> list;
        for (int i = 0; i < rows->get(); ++i) list.push_back(View(Text("row " + std::to_string(i))).id(makeID(i)));
        return VStack(ViewList(std::move(list)));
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
    KeptLayoutTuned tuned;
    tuned.inset = &m.inset;
    tuned.shade = &m.shade;
    KeptLayoutRows rows;
    rows.rows = &m.rows;
    // Untouched neighbours: their places follow from the changed ones.
    return VStack({.spacing = 3, .horizontal = HorizontalAlignment::leading},
                  {HStack({first, Text("fixed"), second}), VStack({Text("steady"), extra}), guided,
                   rows, Text("below").accessibilityIdentifier("below"), fits, tuned})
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
        {"colours change and nothing else", [&] { model.shade.set(0.9); }},
        {"a padding, a spacing, a frame and an offset grow", [&] { model.inset.set(3.0); }},
        {"the last row fades out", [&] { withAnimation(Animation::linear(1), [&] { model.rows.set(2); }); }},
        {"back as it was", [&] {
             model.first.set("ab");
             model.second.set("abcd");
             model.guide.set(0.0);
             model.inset.set(1.0);
             model.rows.set(3);
         }},
    };
    for (const auto& step : steps) {
        step.change();
        kept.settle();
        Mounted fresh(keptLayoutWindow(model), {300, 200});
        EXPECT_EQ(keptLayoutFrames(kept.graph->root()), keptLayoutFrames(fresh.graph->root())) << step.what;
    }
    // A new size lays out again what it reaches, as a fresh window does.
    kept.graph->setSize({180, 150});
    kept.settle();
    Mounted fresh(keptLayoutWindow(model), {180, 150});
    EXPECT_EQ(keptLayoutFrames(kept.graph->root()), keptLayoutFrames(fresh.graph->root())) << "resized";
}

// A change to what views draw and to nothing of their layout: no layout
// pass runs, nothing is placed again, and the next paint draws the change.
// The window around them holds a geometry reader in a coordinate space,
// which a pass that runs places every time.
struct KeptLayoutDrawing final : Component {
    const foundation::ObservedValue<int>* step = nullptr;
    std::function<View(int)> content;
    View body() const override { return content(step->get()).accessibilityIdentifier("drawing"); }
};

View keptLayoutDrawingWindow(View drawing) {
    View ground = GeometryReader([](const GeometryProxy& g) -> View {
        return Shape::rectangle().fill(Color::white(g.frame("window").minY() > 0 ? 1 : 0.5));
    });
    return VStack({Text("Title"), HStack({Text("Level"), std::move(drawing)}).padding(4).background(ground),
                   Text("below")})
        .padding(6)
        .coordinateSpace("window");
}

TEST(KeptLayout, AChangeOnlyToWhatIsDrawnPlacesNothing) {
    struct Case {
        const char* name;
        std::function<View(int)> content;
    };
    auto shade = [](int n) { return Color::black(0.2 + 0.1 * n); };
    const Case cases[] = {
        {"a canvas's drawing",
         [&](int n) {
             return Canvas(
                        [c = shade(n)](CanvasContext& context, const Rect& r) {
                            PathData d;
                            d.addEllipse(r);
                            context.fill(d, c);
                        },
                        static_cast<std::uint64_t>(n) + 1)
                 .frame({.width = 20, .height = 10});
         }},
        {"a shape's colour", [&](int n) { return Shape::capsule().fill(shade(n)).frame({.width = 20, .height = 10}); }},
        {"a text's colour", [&](int n) { return View(Text("abc").foreground(shade(n))).padding(2); }},
        {"an opacity in a stack",
         [&](int n) {
             return HStack({.spacing = 2}, {Text("x"), Shape::circle().fill(Color::black()).opacity(0.5 + 0.1 * n)});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::ObservedValue<int> step(0);
        KeptLayoutDrawing drawing;
        drawing.step = &step;
        drawing.content = c.content;
        Mounted m(keptLayoutDrawingWindow(drawing), {200, 100});
        // What the first pass made as it placed (the reader's content) is
        // looked at again by the pass of the first update after it.
        step.set(1);
        m.settle();
        const Rect frame = m.frame("drawing");
        for (int n = 2; n < 4; ++n) {
            const DisplayList before = m.paint();
            const auto passes = m.graph->layoutPass();
            const auto placements = m.graph->placements();
            const auto evaluations = m.graph->evaluations();
            step.set(n);
            m.settle();
            EXPECT_EQ(m.graph->evaluations(), evaluations + 1);
            EXPECT_EQ(m.graph->layoutPass(), passes);
            EXPECT_EQ(m.graph->placements(), placements);
            EXPECT_EQ(m.frame("drawing"), frame);
            const DisplayList after = m.paint();
            ASSERT_EQ(after.ops.size(), before.ops.size());
            bool redrawn = false;
            for (std::size_t i = 0; i < after.ops.size(); ++i) redrawn = redrawn || !(after.ops[i] == before.ops[i]);
            EXPECT_TRUE(redrawn) << "the change reaches the drawing";
        }
    }
}

// A timeline redrawing its canvas, as the sparkle does, on the main loop's
// clock: its ticks run its body and lay out nothing.
TEST(KeptLayout, ATimelineTickingItsCanvasPlacesNothing) {
    View specks = speckTimeline();
    Mounted m(keptLayoutDrawingWindow(specks.frame({.width = 80, .height = 12})), {200, 100});
    m.step(0.05);
    const auto passes = m.graph->layoutPass();
    const auto placements = m.graph->placements();
    const auto evaluations = m.graph->evaluations();
    for (int tick = 0; tick < 4; ++tick) m.step(0.05);
    EXPECT_EQ(m.graph->evaluations(), evaluations + 4);
    EXPECT_EQ(m.graph->layoutPass(), passes);
    EXPECT_EQ(m.graph->placements(), placements);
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

// A reader that reads the size of a coordinate space is made again when the
// space grows while the reader keeps its own frame and its view (a pane
// fitting art to its window); one that read only where the space lies is
// not.
struct KeptLayoutMarks final : Component {
    int* sizeReads = nullptr;
    int* frameReads = nullptr;
    bool sameInputs(const Component& other) const override {
        const auto* same = dynamic_cast<const KeptLayoutMarks*>(&other);
        return same && same->sizeReads == sizeReads && same->frameReads == frameReads;
    }
    View body() const override {
        int* sizes = sizeReads;
        int* frames = frameReads;
        return VStack(HorizontalAlignment::leading, 0.0,
                      {GeometryReader([sizes](const GeometryProxy& g) -> View {
                           ++*sizes;
                           return Shape::rectangle()
                               .fill(Color::black())
                               .frame({.width = g.spaceSize("space").width / 10})
                               .accessibilityIdentifier("mark");
                       }).frame({.width = 40, .height = 20}),
                       GeometryReader([frames](const GeometryProxy& g) -> View {
                           ++*frames;
                           return Shape::rectangle().fill(Color::white(g.frame("space").minY() > 0 ? 1 : 0.5));
                       }).frame({.width = 40, .height = 20})});
    }
};

struct KeptLayoutSpace final : Component {
    const foundation::ObservedValue<double>* width = nullptr;
    KeptLayoutMarks marks;
    View body() const override {
        return View(marks)
            .frame({.width = width->get(), .height = 60, .alignment = Alignment::topLeading()})
            .coordinateSpace("space")
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
    }
};

TEST(KeptLayout, AReaderOfASpacesSizeFollowsIt) {
    foundation::ObservedValue<double> width{200.0};
    int sizeReads = 0, frameReads = 0;
    KeptLayoutSpace space;
    space.width = &width;
    space.marks.sizeReads = &sizeReads;
    space.marks.frameReads = &frameReads;
    Mounted m(space, {400, 100});
    EXPECT_DOUBLE_EQ(m.find("mark").frame.width, 20);
    const int sizes = sizeReads, frames = frameReads;
    width.set(300);
    m.settle();
    EXPECT_DOUBLE_EQ(m.find("mark").frame.width, 30);
    EXPECT_EQ(sizeReads, sizes + 1);
    EXPECT_EQ(frameReads, frames) << "its frame, its view and the space's origin stood";
}
