// A frame in which one small view animates (a timeline redrawing a canvas of
// specks, a ring pulsing) lays out nothing and paints that view and the chain
// of views around it, nothing else: the rest keeps its placement and hands its
// drawing on from the frame before, only the leaf's pixels are drawn again,
// and accessibility, which sees nothing of the leaf change, has nothing new
// to publish. What the window shows is still what a frame drawn whole shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/ViewDriver.h"
#include "Platform/Views/Views.h"
#include "ViewsFixture.h"

namespace tarnhollow::platform::views {
namespace {

// Specks moving with the timeline's time, as the sparkle field draws them:
// hidden from accessibility.
View leafSpecks() {
    return testing::speckTimeline()
        .frame({.width = 80, .height = 12})
        .clipShape(Shape::capsule())
        .accessibilityHidden()
        .accessibilityIdentifier("leaf");
}

// A ring whose opacity pulses from when `pulsing` turns on.
struct LeafPulse final : ComponentOf<LeafPulse> {
    const foundation::ObservedValue<bool>* pulsing = nullptr;
    View body() const override {
        const bool on = pulsing->get();
        return Shape::circle()
            .stroke(Color::black(), 2)
            .frame({.width = 16, .height = 16})
            .opacity(on ? 0.3 : 1.0)
            .animation(Animation::easeInOut(0.8).repeatForever(), on)
            .accessibilityIdentifier("leaf");
    }
};

// Rows of text and shapes, and a card with the leaf on a ground that reads
// its place through a geometry reader and casts a shadow.
View leafWindow(View leaf) {
    std::vector<View> rows;
    for (int i = 0; i < 24; ++i) {
        rows.push_back(HStack({Text("Row " + std::to_string(i)), Spacer(),
                               Shape::roundedRectangle(3).fill(Color::black(0.2)).frame({.width = 30, .height = 8})})
                           .accessibilityIdentifier("row" + std::to_string(i)));
    }
    // The card's ground casts the shadow, as a window's panes do.
    View ground = GeometryReader([](const GeometryProxy& g) -> View {
                      return Shape::roundedRectangle(8).fill(Color::white(g.frame("window").minY() > 0 ? 1 : 0.5));
                  }).shadow(Color::black(0.3), 6, 0, 2, Shape::roundedRectangle(8));
    View card = HStack({Text("Level"), std::move(leaf)}).padding(8).background(ground);
    return VStack({Text("Title"), VStack(ViewList(rows)), std::move(card)})
        .padding(12)
        .background(Shape::rectangle().fill(Color::white(0.9)))
        .coordinateSpace("window");
}

Element& ancestorChainEnd(Element& e) {
    Element* deepest = &e;
    while (!deepest->children.empty()) deepest = deepest->children.front().get();
    return *deepest;
}

TEST(LeafFrame, OnlyTheAnimatingLeafIsLaidOutPaintedAndRedrawn) {
    struct Case {
        const char* name;
        std::function<View()> leaf;
    };
    foundation::ObservedValue<bool> pulsing(false);
    LeafPulse pulse;
    pulse.pulsing = &pulsing;
    const Case cases[] = {{"a timeline's canvas", leafSpecks}, {"a pulsing ring", [&] { return View(pulse); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pulsing.set(false);
        ViewDriver d(leafWindow(c.leaf()), {300, 480});
        d.step(0.5);
        pulsing.set(true);
        d.step(0.5);
        auto& host = d.host();
        auto& graph = host.graph();
        Element* leaf = graph.findByIdentifier("leaf");
        ASSERT_NE(leaf, nullptr);
        // The elements from the root down to the leaf's innermost view: the
        // most any frame of the leaf may paint.
        const std::size_t chain = static_cast<std::size_t>(ancestorChainEnd(*leaf).depth) + 1;
        std::size_t elements = 0;
        graph.root().visit([&](Element&) { return ++elements, true; });
        ASSERT_GT(elements, 4 * chain);

        for (int frame = 0; frame < 4; ++frame) {
            const auto passes = graph.layoutPass();
            const auto placements = graph.placements();
            const auto accessibility = host.accessibilityVersion();
            const auto frames = host.framesRendered();
            std::vector<Rect> damage;
            host.onDamage = [&](const std::vector<Rect>& rects) { damage.insert(damage.end(), rects.begin(), rects.end()); };
            d.step(0.05);
            EXPECT_GT(host.framesRendered(), frames) << "the leaf moves";
            // Neither a canvas's new drawing nor a ring moving on its own
            // channel changes anything of layout: no pass runs.
            EXPECT_EQ(graph.layoutPass(), passes);
            EXPECT_EQ(graph.placements(), placements);
            EXPECT_LE(host.elementsPainted(), chain);
            EXPECT_EQ(host.accessibilityVersion(), accessibility);
            const Rect around = leaf->frame.insetBy(-8, -8);  // a stroke's reach, whole pixels
            for (const auto& r : damage) EXPECT_EQ(r.intersection(around), r) << "repainted outside the leaf";
        }

        // The drawing handed on is what painting everything gives, and the
        // pixels drawn bit by bit are those of the whole list drawn at once.
        testing::expectShowsTheWholeList(host, {300, 480});
    }
}

// Beside a running leaf, a change the accessibility tree shows (a text)
// moves the host's version on with the frame that draws it.
struct LeafLabelled final : ComponentOf<LeafLabelled> {
    foundation::ObservedValue<std::string>* label = nullptr;
    View body() const override { return HStack({Text(label->get()), leafSpecks()}); }
};

TEST(LeafFrame, AChangeAccessibilityShowsMovesTheVersionOn) {
    foundation::ObservedValue<std::string> label(std::string("one"));
    LeafLabelled view;
    view.label = &label;
    ViewDriver d(view, {300, 100});
    d.step(0.2);
    const auto before = d.host().accessibilityVersion();
    d.step(0.2);
    EXPECT_EQ(d.host().accessibilityVersion(), before);
    label.set("two");
    d.settle();
    EXPECT_NE(d.host().accessibilityVersion(), before);
    EXPECT_TRUE(d.find({.label = "two"}).has_value());
}

// The rows of `leafWindow` above a list of lazy rows in a scroll view (with
// an indicator, which follows the offset), its reader handed out.
View leafScrollingWindow(ScrollProxy* proxy) {
    View list = ScrollViewReader([proxy](const ScrollProxy& reader) -> View {
        *proxy = reader;
        return ScrollView(LazyVStack(200,
                                     [](std::size_t i) {
                                         return View(Text("Item " + std::to_string(i)))
                                             .frame({.height = 20})
                                             .accessibilityIdentifier("item" + std::to_string(i))
                                             .id(static_cast<int>(i));
                                     }),
                          Axis::vertical, ScrollIndicators::visible)
            .frame({.height = 100});
    });
    return VStack({leafWindow(Text("Level")), std::move(list)});
}

TEST(LeafFrame, AScrollPaintsOnlyWhatTheScrollViewHoldsAndShowsWhatAWholeFrameShows) {
    ScrollProxy proxy;
    ViewDriver d(leafScrollingWindow(&proxy), {300, 600});
    auto& host = d.host();
    auto& graph = host.graph();
    std::size_t elements = 0;
    graph.root().visit([&](Element&) { return ++elements, true; });
    const double listTop = d.frame("item0").y;
    struct Step {
        const char* what;
        std::function<void()> scroll;
        double offset;  // how far the list's content is scrolled
    };
    const Step steps[] = {
        {"to a row at the top", [&] { proxy.scrollTo(4, UnitPoint::top()); }, 80},
        {"by the wheel", [&] { d.scroll(Point{150, listTop + 50}, Point{0, -30}); }, 110},
        {"to a row it brought into view", [&] { proxy.scrollTo(7, UnitPoint::top()); }, 140},
        {"back to the start", [&] { d.scroll(Point{150, listTop + 50}, Point{0, 140}); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto evaluations = graph.evaluations();
        step.scroll();
        d.settle();
        EXPECT_EQ(graph.evaluations(), evaluations) << "no body runs again";
        EXPECT_LT(host.elementsPainted(), elements / 2) << "the rows above keep their drawings";
        const int first = static_cast<int>(std::ceil(step.offset / 20));
        EXPECT_EQ(d.frame("item" + std::to_string(first)).y, listTop + 20 * first - step.offset)
            << "the lazy rows follow the offset";

        testing::expectShowsTheWholeList(host, {300, 600});
    }
}

}  // namespace
}  // namespace tarnhollow::platform::views
