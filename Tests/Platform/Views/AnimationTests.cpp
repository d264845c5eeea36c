#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/ViewDriver.h"
#include "ViewsFixture.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;
using namespace tarnhollow::platform::views::testing;

namespace {

// A marker whose x offset follows a model value.
struct Slider final : Component {
    explicit Slider(foundation::ObservedValue<double>* x) : x(x) {}
    foundation::ObservedValue<double>* x;
    View body() const override {
        return ZStack(Alignment::topLeading(), {Shape::rectangle()
                                                    .fill()
                                                    .frame({.width = 10, .height = 10})
                                                    .accessibilityIdentifier("m")
                                                    .offset(x->get(), 0)})
            .frame({.width = 200, .height = 10, .alignment = Alignment::topLeading()});
    }
};

std::vector<double> sample(Mounted& m, double seconds, double dt = 1.0 / 60) {
    std::vector<double> xs;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) {
        m.step(dt);
        xs.push_back(m.presented("m").x - m.frame("m").x + 100);  // progress in points of 100
    }
    return xs;
}

TEST(Animation, SpringOvershootsAsADampedOscillatorAndSettles) {
    foundation::ObservedValue<double> x(0);
    Mounted m{Slider(&x)};
    double start = m.presented("m").x;
    withAnimation(Animation::spring(1.0, 0.5), [&] { x.set(100); });
    m.settle();
    EXPECT_EQ(m.presented("m").x, start) << "the first frame still shows the old place";
    auto xs = sample(m, 3.0);
    // The first peak of a spring damped at 0.5 with a 1 s period comes at
    // π/ωd ≈ 0.577 s and overshoots by exp(−ζπ/√(1−ζ²)) ≈ 16.3 %.
    auto peak = std::max_element(xs.begin(), xs.end());
    double peakTime = double(peak - xs.begin() + 1) / 60;
    EXPECT_NEAR(*peak, 116.3, 0.6);
    EXPECT_NEAR(peakTime, 0.577, 1.0 / 60);
    EXPECT_NEAR(xs.back(), 100, 0.05);

    withAnimation(Animation::spring(0.3, 1.0), [&] { x.set(0); });  // critically damped: no overshoot
    m.settle();
    auto back = sample(m, 1.0);
    EXPECT_GE(*std::min_element(back.begin(), back.end()), -1e-9);
    EXPECT_TRUE(std::is_sorted(back.rbegin(), back.rend()));
}

TEST(Animation, EaseOutStartsFastEndsGentlyAndArrivesOnTime) {
    foundation::ObservedValue<double> x(0);
    Mounted m{Slider(&x)};
    withAnimation(Animation::easeOut(0.5), [&] { x.set(100); });
    m.settle();
    auto xs = sample(m, 0.5);
    ASSERT_EQ(xs.size(), 30u);
    EXPECT_GT(xs[7], 25 + 100 * 0.1) << "a quarter of the time covers well over a quarter";
    for (std::size_t i = 2; i < xs.size(); ++i) EXPECT_LE(xs[i] - xs[i - 1], xs[i - 1] - xs[i - 2] + 1e-6) << i;
    EXPECT_DOUBLE_EQ(xs.back(), 100);
    // The same change without an animation jumps.
    x.set(0);
    m.settle();
    EXPECT_EQ(m.presented("m").x, m.frame("m").x);
}

TEST(Animation, AnimationKeyedOnAValueAppliesOnlyWhenItChanges) {
    foundation::ObservedValue<double> x(0);
    foundation::ObservedValue<int> key(0);
    struct Keyed final : Component {
        Keyed(foundation::ObservedValue<double>* x, foundation::ObservedValue<int>* k) : x(x), k(k) {}
        foundation::ObservedValue<double>* x;
        foundation::ObservedValue<int>* k;
        View body() const override { return View(Slider(x)).animation(Animation::linear(1), k->get()); }
    };
    Mounted m{Keyed(&x, &key)};
    x.set(50);  // the key did not change: at once
    m.settle();
    EXPECT_EQ(m.presented("m").x, m.frame("m").x);
    x.set(100);
    key.set(1);
    m.settle();
    m.step(0.5);
    EXPECT_NEAR(m.presented("m").x - m.frame("m").x, -25, 0.01);
}

// Draws the texts the display list holds, with the opacity of their layers.
std::vector<std::pair<std::string, double>> drawnTexts(const DisplayList& list) {
    std::vector<std::pair<std::string, double>> out;
    std::vector<double> opacity{1};
    for (const auto& op : list.ops) {
        if (op.kind == DrawOp::Kind::pushLayer) opacity.push_back(opacity.back() * op.layer.opacity);
        if (op.kind == DrawOp::Kind::popLayer) opacity.pop_back();
        if (op.kind == DrawOp::Kind::text) out.emplace_back(op.text.runs[0].text, opacity.back());
    }
    return out;
}

TEST(Animation, RemovedViewIsDrawnUntilItsTransitionEnds) {
    foundation::ObservedValue<bool> shown(true);
    struct Maybe final : Component {
        explicit Maybe(foundation::ObservedValue<bool>* s) : s(s) {}
        foundation::ObservedValue<bool>* s;
        View body() const override {
            return VStack({Text("stays"), when(s->get(), View(Text("leaves")).transition(Transition::opacity()))});
        }
    };
    Mounted m{Maybe(&shown)};
    withAnimation(Animation::linear(0.3), [&] { shown.set(false); });
    m.settle();
    m.step(0.15);
    auto mid = drawnTexts(m.paint());
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[1].first, "leaves");
    EXPECT_NEAR(mid[1].second, 0.5, 0.02);
    EXPECT_EQ(accessibilityTree(m.graph->root()).dump().find("leaves"), std::string::npos)
        << "gone for assistive technology";
    m.step(0.16);
    EXPECT_EQ(drawnTexts(m.paint()).size(), 1u);

    // Insertion fades in the same way; without an animation it is at once.
    withAnimation(Animation::linear(0.3), [&] { shown.set(true); });
    m.settle();
    m.step(0.075);
    EXPECT_NEAR(drawnTexts(m.paint())[1].second, 0.25, 0.02);
    shown.set(false);
    m.settle();
    EXPECT_EQ(drawnTexts(m.paint()).size(), 1u);
}

// A view shown and taken away again in one instant: with a transition that
// shows nothing fully away it leaves at once (nothing of it would ever be
// seen); one that still shows fully away is drawn
// through its removal as any other.
TEST(Animation, AViewShownAndTakenAwayInOneInstantLeavesAtOnceUnlessItShowsFullyAway) {
    struct Case {
        const char* name;
        Transition transition;
        bool drawnThroughRemoval;
    };
    const Case cases[] = {
        {"opacity", Transition::opacity(), false},
        {"offset and opacity", Transition::offset(0, 8).combined(Transition::opacity()), false},
        {"offset alone", Transition::offset(0, 8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::ObservedValue<bool> shown(false);
        struct Flicker final : Component {
            Flicker(foundation::ObservedValue<bool>* s, Transition t) : s(s), t(std::move(t)) {}
            foundation::ObservedValue<bool>* s;
            Transition t;
            View body() const override { return VStack({Text("stays"), when(s->get(), View(Text("flicker")).transition(t))}); }
        };
        Mounted m{Flicker(&shown, c.transition)};
        withAnimation(Animation::linear(0.3), [&] { shown.set(true); });
        m.settle();
        withAnimation(Animation::linear(0.3), [&] { shown.set(false); });
        m.settle();
        auto leaving = [&] {
            int n = 0;
            m.graph->root().visit([&](Element& e) { return n += e.isRemoving(), true; });
            return n;
        };
        EXPECT_EQ(leaving(), c.drawnThroughRemoval ? 1 : 0);
        m.step(0.15);
        EXPECT_EQ(drawnTexts(m.paint()).size(), c.drawnThroughRemoval ? 2u : 1u);
        m.step(0.16);
        EXPECT_EQ(drawnTexts(m.paint()).size(), 1u);
        EXPECT_EQ(leaving(), 0);
    }
}

// A box that fades out holding a line that already fades out on its own.
struct NestedLeaving final : Component {
    NestedLeaving(foundation::ObservedValue<bool>* box, foundation::ObservedValue<bool>* line) : box(box), line(line) {}
    foundation::ObservedValue<bool>* box;
    foundation::ObservedValue<bool>* line;
    View body() const override {
        View inner = VStack({Text("box"), when(line->get(), View(Text("line")).transition(Transition::opacity()))});
        return VStack({Text("stays"), when(box->get(), inner.transition(Transition::opacity()))});
    }
};

TEST(Animation, AWindowDrawsFramesWhileSomethingMovesAndNoneOnceAllIsStill) {
    foundation::ObservedValue<bool> box(true), line(true);
    ViewDriver d(NestedLeaving(&box, &line), {200, 100});
    const auto still = d.host().framesRendered();
    d.settle();
    d.step(0.5);
    EXPECT_EQ(d.host().framesRendered(), still) << "nothing changed, nothing drawn";

    withAnimation(Animation::linear(0.3), [&] { line.set(false); });
    d.settle();
    d.step(0.1);
    withAnimation(Animation::linear(0.3), [&] { box.set(false); });
    d.settle();
    EXPECT_TRUE(d.host().animating());
    d.step(0.25);  // the line has gone, the box is still fading
    auto mid = drawnTexts(d.host().displayList());
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[1].first, "box");
    EXPECT_NEAR(mid[1].second, 1 - 0.25 / 0.3, 0.03);
    const auto moving = d.host().framesRendered();
    d.step(0.1);
    EXPECT_GT(d.host().framesRendered(), moving) << "each frame of the fade is drawn";
    EXPECT_FALSE(d.host().animating());
    EXPECT_EQ(drawnTexts(d.host().displayList()).size(), 1u);
    int leaving = 0;
    d.host().graph().root().visit([&](Element& e) {
        leaving += e.isRemoving();
        return true;
    });
    EXPECT_EQ(leaving, 0) << "both left the tree";
    const auto done = d.host().framesRendered();
    d.step(0.5);
    EXPECT_EQ(d.host().framesRendered(), done);
}

// One step of a sequence at a time, each swapped in under the step's own
// identity with a cross-fade, below a fixed title; its button is enabled by
// the model as a real step's would be.
struct SwappedStep final : Component {
    SwappedStep(foundation::ObservedValue<int>* step, foundation::ObservedValue<bool>* ready, std::vector<int>* clicks,
             Transition transition)
        : step(step), ready(ready), clicks(clicks), transition(std::move(transition)) {}
    foundation::ObservedValue<int>* step;
    foundation::ObservedValue<bool>* ready;
    std::vector<int>* clicks;
    Transition transition;
    View body() const override {
        const int now = step->get();
        auto* c = clicks;
        return Button([c, now] { c->push_back(now); }, Text("Next " + std::to_string(now)).frame({.width = 80, .height = 30}))
            .disabled(!ready->get())
            .accessibilityIdentifier("next-" + std::to_string(now))
            .id(now)
            .transition(transition);
    }
};

struct SwappedStepPage final : Component {
    SwappedStepPage(foundation::ObservedValue<int>* step, foundation::ObservedValue<bool>* ready, std::vector<int>* clicks,
             Transition transition)
        : step(step), ready(ready), clicks(clicks), transition(std::move(transition)) {}
    foundation::ObservedValue<int>* step;
    foundation::ObservedValue<bool>* ready;
    std::vector<int>* clicks;
    Transition transition;
    View body() const override {
        return VStack(HorizontalAlignment::leading, 4.0, {Text("title"), SwappedStep(step, ready, clicks, transition)});
    }
};

// The opacity each text is drawn at, by text.
std::map<std::string, double> drawnOpacities(const DisplayList& list) {
    std::map<std::string, double> out;
    for (const auto& [text, opacity] : drawnTexts(list)) out[text] = opacity;
    return out;
}

TEST(Animation, AViewSwappedUnderANewIdentityTakesItsFullFrameWhileTheOldOneFades) {
    struct Case {
        const char* name;
        Transition transition;
        bool animateChange;  // else the transition's own animation runs it
    };
    const Case cases[] = {
        {"opacity, animated change", Transition::opacity(), true},
        {"scale and opacity, animated change", Transition::scale(0.9).combined(Transition::opacity()), true},
        {"opacity with its own animation", Transition::opacity().animation(Animation::linear(0.3)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::ObservedValue<int> step(1);
        foundation::ObservedValue<bool> ready(true);
        std::vector<int> clicks;
        ViewDriver d(SwappedStepPage(&step, &ready, &clicks, c.transition), {200, 100});
        const Rect before = d.frame("next-1");
        ASSERT_GT(before.width, 0);
        d.click("next-1");

        auto change = [&] { step.set(2); };
        if (c.animateChange)
            withAnimation(Animation::linear(0.3), change);
        else
            change();
        d.settle();
        d.step(0.15);
        // Mid-fade: the new button stands where the old one stood, at its
        // full size, and is the one a click reaches; the old one is drawn
        // fading but is gone for input and assistive technology.
        const Rect mid = d.frame("next-2");
        EXPECT_EQ(mid.size(), before.size());
        EXPECT_EQ(mid.origin(), before.origin());
        EXPECT_FALSE(d.exists("next-1"));
        auto drawn = drawnOpacities(d.host().displayList());
        ASSERT_TRUE(drawn.contains("Next 1"));
        ASSERT_TRUE(drawn.contains("Next 2"));
        EXPECT_NEAR(drawn["Next 1"], 0.5, 0.05);
        EXPECT_NEAR(drawn["Next 2"], 0.5, 0.05);
        d.click("next-2");
        d.step(0.2);
        d.click(Point{mid.midX(), mid.midY()});
        EXPECT_EQ(clicks, (std::vector<int>{1, 2, 2}));

        // A button enabled after the swap takes clicks from then on.
        ready.set(false);
        d.settle();
        d.click("next-2");
        ready.set(true);
        d.settle();
        d.click("next-2");
        EXPECT_EQ(clicks, (std::vector<int>{1, 2, 2, 2}));
    }
}

// Two views swapped under new identities with a transition, the swapped
// view lying where `wrap` puts it: the old one ("old") and a wider, taller
// new one ("new") with a line break.
struct SwapProbe final : Component {
    SwapProbe(foundation::ObservedValue<int>* which, std::function<View(View)> wrap, Transition transition)
        : which(which), wrap(std::move(wrap)), transition(std::move(transition)) {}
    foundation::ObservedValue<int>* which;
    std::function<View(View)> wrap;
    Transition transition;
    View body() const override {
        const int now = which->get();
        View swapped = Text(now == 1 ? "old" : "the new one\nlonger")
                           .accessibilityIdentifier(now == 1 ? "old" : "new")
                           .id(now)
                           .transition(transition);
        return wrap(swapped).frame({.width = 200, .height = 100, .alignment = Alignment::topLeading()});
    }
};

// The body of another component, so that the swap is the root of a body.
struct Carrying final : Component {
    explicit Carrying(View view) : view(std::move(view)) {}
    View view;
    View body() const override { return view; }
};

// Where the view with `identifier` is drawn now, leaving or not.
std::optional<Rect> drawnFrame(Element& root, const std::string& identifier) {
    std::optional<Rect> out;
    root.visit([&](Element& e) {
        if (auto* a = dynamic_cast<const AccessibilityModifierNode*>(e.node.get());
            a && a->facts.identifier == identifier)
            out = e.presentedFrame;
        return !out;
    });
    return out;
}

// The same, from the drawn origin of the view that holds the swapped one
// (which may itself be on its way to a place the swap gave it).
std::optional<Rect> drawnInHolder(Element& root, const std::string& identifier) {
    std::optional<Rect> out;
    root.visit([&](Element& e) {
        auto* a = dynamic_cast<const AccessibilityModifierNode*>(e.node.get());
        if (!a || a->facts.identifier != identifier) return !out;
        const Element* swapped = &e;
        while (!swapped->explicitID) swapped = swapped->parent;
        const Point holder = swapped->parent->presentedFrame.origin();
        out = e.presentedFrame.offsetBy(-holder.x, -holder.y);
        return false;
    });
    return out;
}

TEST(Animation, ASwapUnderNewIdentitiesLaysTheNewViewOutAsAnyInsertionAndKeepsTheOldOneWhereItWas) {
    const Color ground = Color::rgb8(200, 10, 10);
    struct Place {
        const char* name;
        std::function<View(View)> wrap;
    };
    const Place places[] = {
        {"in a stack", [](View v) { return VStack(HorizontalAlignment::leading, 4.0, {Text("title"), v}); }},
        {"in a centring layer", [](View v) { return ZStack({v}).frame({.width = 200, .height = 100}); }},
        {"under a background",
         [ground](View v) { return v.background(Shape::rectangle().fill(ground)).padding(8); }},
        {"under an overlay", [](View v) { return v.overlay(Text("badge"), Alignment::bottomTrailing()).padding(8); }},
        {"in padding and a flexible frame",
         [](View v) { return v.padding(10).frame({.maxWidth = infinity, .alignment = Alignment::trailing()}); }},
        {"as a component's body", [](View v) { return View(Carrying(v)).padding(6); }},
        {"in a geometry reader", [](View v) { return GeometryReader([v](const GeometryProxy&) { return v; }); }},
        {"in a scroll view", [](View v) { return ScrollView(v); }},
        {"as the alternative that fits", [](View v) { return ViewThatFits({v, Text("fallback")}); }},
    };
    struct Swap {
        const char* name;
        Transition transition;
        bool animateChange;  // else the transition's own animation runs it
    };
    const Swap swaps[] = {
        {"opacity", Transition::opacity(), true},
        {"scale and opacity", Transition::scale(0.9).combined(Transition::opacity()), true},
        {"asymmetric, own animation",
         Transition::asymmetric(Transition::offset(0, 14).combined(Transition::opacity()), Transition::opacity())
             .animation(Animation::linear(0.3)),
         false},
    };
    for (const auto& place : places) {
        for (const auto& swap : swaps) {
            SCOPED_TRACE(std::string(place.name) + ", " + swap.name);
            // Where the new view lies when it is there from the start.
            foundation::ObservedValue<int> second(2);
            Mounted alone{SwapProbe(&second, place.wrap, swap.transition)};
            const auto settled = drawnInHolder(alone.graph->root(), "new");
            ASSERT_TRUE(settled);

            foundation::ObservedValue<int> which(1);
            Mounted m{SwapProbe(&which, place.wrap, swap.transition)};
            const auto last = drawnFrame(m.graph->root(), "old");
            ASSERT_TRUE(last);
            ASSERT_GT(last->width, 0);
            if (swap.animateChange)
                withAnimation(Animation::linear(0.3), [&] { which.set(2); });
            else
                which.set(2);
            m.settle();
            m.step(0.15);
            const auto list = m.paint();
            EXPECT_EQ(drawnInHolder(m.graph->root(), "new"), settled) << "laid out as any insertion";
            EXPECT_EQ(drawnFrame(m.graph->root(), "old"), last) << "the leaving view keeps its last frame";
            EXPECT_EQ(accessibilityTree(m.graph->root()).find("old"), nullptr) << "gone for assistive technology";
            auto drawn = drawnOpacities(list);
            EXPECT_NEAR(drawn["old"], 0.5, 0.05);
            EXPECT_NEAR(drawn["the new one\nlonger"], 0.5, 0.05);
            // Both are drawn above the ground they stand on.
            std::size_t groundAt = list.ops.size(), textsFrom = list.ops.size();
            for (std::size_t i = 0; i < list.ops.size(); ++i) {
                const auto& op = list.ops[i];
                if (op.kind == DrawOp::Kind::fill && op.paint == Paint(ground)) groundAt = std::min(groundAt, i);
                if (op.kind == DrawOp::Kind::text && op.text.runs[0].text != "title" &&
                    op.text.runs[0].text != "badge")
                    textsFrom = std::min(textsFrom, i);
            }
            EXPECT_TRUE(groundAt == list.ops.size() || groundAt < textsFrom) << "drawn under its ground";

            m.step(0.2);
            EXPECT_FALSE(drawnFrame(m.graph->root(), "old"));
            EXPECT_EQ(drawnInHolder(m.graph->root(), "new"), settled);
        }
    }
}

TEST(Animation, AViewFadingInHasItsFramesFromItsFirstFrame) {
    foundation::ObservedValue<bool> shown(false);
    struct Arriving final : Component {
        explicit Arriving(foundation::ObservedValue<bool>* s) : s(s) {}
        foundation::ObservedValue<bool>* s;
        View body() const override {
            // Laid over the other text, so that nothing around it moves.
            return ZStack(
                {Text("stays"),
                 when(s->get(), View(VStack({Text("first"), View(Text("inner")).accessibilityIdentifier("inner")}))
                                    .transition(Transition::opacity()))})
                .frame({.width = 200, .height = 100});
        }
    };
    Mounted m{Arriving(&shown)};
    withAnimation(Animation::linear(0.3), [&] { shown.set(true); });
    m.settle();
    ASSERT_EQ(drawnTexts(m.paint()).size(), 1u) << "fully faded: nothing of it is drawn yet";
    // Where it lies is known before it shows (its frames may still be on
    // their way, as a moving view's are).
    const Rect laidOut = m.frame("inner");
    EXPECT_EQ(m.presented("inner").size(), laidOut.size());
    EXPECT_GT(m.presented("inner").y, 0);
    m.step(1);
    EXPECT_EQ(m.presented("inner"), laidOut);
}

// A line of words that comes with an animation, as a message under a
// session's windows does: from no words (an empty text, of no width) to a
// sentence that wraps, its opacity and offset animated with it. Every frame
// draws the sentence in the lines it is laid out in, never a character or
// two a line at the width its frame has grown to so far, and shows what its
// whole list drawn at once shows: nothing a frame drew is left where the
// next does not paint.
TEST(Animation, WordsComingWithAnAnimationKeepTheirLinesAndLeaveNothingBehind) {
    using Message = std::optional<std::string>;
    foundation::ObservedValue<Message> message;
    struct Line final : Component {
        explicit Line(foundation::ObservedValue<Message>* m) : m(m) {}
        foundation::ObservedValue<Message>* m;
        View body() const override {
            const bool present = m->get().has_value();
            return ZStack({View(Text(m->get().value_or(""))
                                    .multilineTextAlignment(TextAlignment::center)
                                    .fixedSize(false, true)
                                    .frame({.maxWidth = 180})
                                    .opacity(present ? 1 : 0)
                                    .offset(0, present ? 0 : 8)
                                    .animation(Animation::easeInOut(0.35), m->get())
                                    .position(150, 100))});
        }
    };
    const Size size{300, 200};
    // The rows of the window's pixels holding any ink, top to bottom.
    const auto inkRows = [](const graphics::Image& image) {
        int first = image.pixelHeight(), last = -1;
        for (int y = 0; y < image.pixelHeight(); ++y) {
            for (int x = 0; x < image.pixelWidth(); ++x) {
                if (image.argb(x, y) >> 24 == 0) continue;
                first = std::min(first, y);
                last = y;
                break;
            }
        }
        return last - first + 1;
    };
    ViewDriver settled(Line(&message), size);
    message.set("The browser is hidden: it can’t be controlled. To end, press the keys twice.");
    settled.step(1);
    const int lines = inkRows(settled.host().image());
    ASSERT_GT(lines, 0);

    message.set(std::nullopt);
    ViewDriver d(Line(&message), size);
    d.step(0.5);
    message.set("The browser is hidden: it can’t be controlled. To end, press the keys twice.");
    for (int frame = 0; frame < 14; ++frame) {
        SCOPED_TRACE(frame);
        d.step(1.0 / 30);
        expectShowsTheWholeList(d.host(), size);
        EXPECT_LE(inkRows(d.host().image()), lines + 2) << "the words wrapped into more lines than they are laid out in";
    }
    d.step(1);
    expectShowsTheWholeList(d.host(), size);
    EXPECT_EQ(inkRows(d.host().image()), lines);
}

TEST(Animation, TextContentCrossFadesOnlyWhenAsked) {
    foundation::ObservedValue<std::string> label("Start focus");
    foundation::ObservedValue<bool> fades(true);
    struct Label final : Component {
        Label(foundation::ObservedValue<std::string>* l, foundation::ObservedValue<bool>* f) : l(l), f(f) {}
        foundation::ObservedValue<std::string>* l;
        foundation::ObservedValue<bool>* f;
        View body() const override {
            return Text(l->get()).contentTransition(f->get() ? ContentTransition::opacity
                                                             : ContentTransition::identity);
        }
    };
    Mounted m{Label(&label, &fades)};
    withAnimation(Animation::linear(0.2), [&] { label.set("Start focus · 50 min"); });
    m.settle();
    m.step(0.1);
    auto mid = drawnTexts(m.paint());
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[0].first, "Start focus");
    EXPECT_NEAR(mid[0].second, 0.5, 0.02);
    EXPECT_EQ(mid[1].first, "Start focus · 50 min");
    m.step(0.11);
    EXPECT_EQ(drawnTexts(m.paint()).size(), 1u);

    fades.set(false);
    m.settle();
    withAnimation(Animation::linear(0.2), [&] { label.set("Start focus"); });
    m.settle();
    EXPECT_EQ(drawnTexts(m.paint()), (std::vector<std::pair<std::string, double>>{{"Start focus", 1.0}}));
}

TEST(Animation, MatchedGeometrySlidesOneHighlightBetweenRows) {
    foundation::ObservedValue<int> selected(0);
    struct Rows final : Component {
        explicit Rows(foundation::ObservedValue<int>* s) : s(s) {}
        foundation::ObservedValue<int>* s;
        View body() const override {
            std::vector<int> ids{0, 1, 2};
            return VStack(HorizontalAlignment::center, 0.0,
                          ForEach(
                              ids, [](int i) { return i; },
                              [this](int i) {
                                  return View(Text("row " + std::to_string(i)))
                                      .frame({.width = 100, .height = 20})
                                      .background(when(s->get() == i, Shape::roundedRectangle(6)
                                                                          .fill()
                                                                          .accessibilityIdentifier("highlight")
                                                                          .matchedGeometryEffect("selection", "rows")));
                              }));
        }
    };
    Mounted m{Rows(&selected)};
    Rect first = m.frame("highlight");
    withAnimation(Animation::linear(1), [&] { selected.set(2); });
    m.settle();
    m.step(0.5);
    Rect mid = m.presented("highlight");
    EXPECT_NEAR(mid.y, first.y + 20, 0.01) << "half way from row 0 to row 2";
    int highlights = 0;
    for (const auto& op : m.paint().ops)
        if (op.kind == DrawOp::Kind::fill) ++highlights;
    EXPECT_EQ(highlights, 1) << "one highlight glides; the old one does not linger";
    m.step(0.6);
    EXPECT_EQ(m.presented("highlight"), m.frame("highlight"));
    EXPECT_EQ(m.frame("highlight").y, first.y + 40);
}

}  // namespace

namespace {

// The shake track: each step springs toward its target (0.5-s spring, no
// bounce) from where the step before left the value.
KeyframeTrack shakeTrack() {
    return KeyframeTrack({Keyframe::spring(-7, 0.07), Keyframe::spring(6, 0.08), Keyframe::spring(-4, 0.08),
                          Keyframe::spring(2, 0.07), Keyframe::spring(0, 0.12)});
}

struct Shaken final : Component {
    explicit Shaken(foundation::ObservedValue<std::int64_t>* count) : count(count) {}
    foundation::ObservedValue<std::int64_t>* count;
    View body() const override {
        return KeyframeAnimator(count->get(), 0, shakeTrack(), [](double x) {
            return View(Shape::rectangle().fill().frame({.width = 10, .height = 10}).accessibilityIdentifier("m"))
                .offset(x, 0);
        });
    }
};

}  // namespace

TEST(Animation, SpringKeyframesChainTheirStepsAndRestAtTheLastTarget) {
    // Each step starts where the previous one left the value, with its velocity.
    auto track = shakeTrack();
    auto first = springMotion(0, 0, -7, 0.5, 1, 0.07);
    auto second = springMotion(first.value, first.velocity, 6, 0.5, 1, 0.01);
    EXPECT_NEAR(track.value(0, 0.07), first.value, 1e-9);
    EXPECT_NEAR(track.value(0, 0.08), second.value, 1e-9);
    EXPECT_LT(track.value(0, 0.07), -0.5) << "moves left first";
    EXPECT_GT(track.value(0, 0.15), track.value(0, 0.07)) << "then right";
    EXPECT_DOUBLE_EQ(track.duration(), 0.42);
    EXPECT_FALSE(track.finished(0, 0.3));
    EXPECT_TRUE(track.finished(0, 3));
    EXPECT_EQ(track.value(0, 3), 0);
    // An underdamped spring from rest crosses its target; one with a start
    // velocity moves that way first.
    EXPECT_GT(springMotion(0, 0, 1, 0.5, 0.3, 0.3).value, 1);
    EXPECT_GT(springMotion(0, 50, 0, 0.5, 1, 0.02).value, 0);

    foundation::ObservedValue<std::int64_t> count(0);
    Mounted m{Shaken(&count)};
    double rest = m.frame("m").x;
    EXPECT_EQ(m.presented("m").x, rest) << "nothing plays at the first appearance";
    count.set(1);
    m.settle();
    std::vector<double> xs;
    for (int i = 0; i < 9; ++i) {
        m.step(1.0 / 60);
        xs.push_back(m.presented("m").x - rest);
    }
    EXPECT_NEAR(xs[3], track.value(0, 4.0 / 60), 1e-6) << "drawn values follow the track on the clock";
    // A second change 0.15 s in plays the track again from its first step.
    count.set(2);
    m.settle();
    m.step(1.0 / 60);
    EXPECT_NEAR(m.presented("m").x - rest, track.value(xs.back(), 1.0 / 60), 1.5);
    EXPECT_LT(m.presented("m").x - rest, xs.back()) << "heads left again";
    m.step(2);
    EXPECT_EQ(m.presented("m").x, rest);
    EXPECT_FALSE(m.graph->animating());
}

// A change made as a view appears, before it was ever drawn: with an
// animation (a pulse begun on appearing, by the modifier keyed on the value
// or by `withAnimation`) it moves from what the view appeared as; without
// one the first frame shows it already made.
TEST(Animation, AChangeMadeOnAppearingMovesFromWhatTheViewAppearedAs) {
    enum class Way { modifier, withAnimation, none };
    struct Pulse final : ComponentOf<Pulse> {
        Way way = Way::none;
        View body() const override {
            auto on = state<bool>(false);
            const Way w = way;
            View ring = Shape::circle().fill(Color::black()).opacity(*on ? 0.2 : 1).frame({.width = 20, .height = 20});
            if (w == Way::modifier) ring = ring.animation(Animation::linear(0.5).repeatForever(true), *on);
            return ring.onAppear([on, w] {
                if (w == Way::withAnimation) {
                    withAnimation(Animation::linear(0.5).repeatForever(true), [&] { on.set(true); });
                } else {
                    on.set(true);
                }
            });
        }
    };
    const auto opacity = [](ViewDriver& d) {
        const auto layers = d.items(DrawOp::Kind::pushLayer);
        return layers.empty() ? 1.0 : layers.back().layer.opacity;
    };
    for (const Way way : {Way::modifier, Way::withAnimation, Way::none}) {
        SCOPED_TRACE(static_cast<int>(way));
        Pulse pulse;
        pulse.way = way;
        ViewDriver d(pulse, {40, 40});
        if (way == Way::none) {
            EXPECT_NEAR(opacity(d), 0.2, 1e-9) << "the first frame shows the change made";
            d.step(1);
            EXPECT_NEAR(opacity(d), 0.2, 1e-9);
            continue;
        }
        std::vector<double> seen;
        for (int frame = 0; frame < 10; ++frame) {
            d.step(0.1);
            seen.push_back(opacity(d));
        }
        // Down from fully seen to 0.2 in half a second, then back up.
        EXPECT_NEAR(seen[1], 0.68, 0.01);
        EXPECT_NEAR(seen[4], 0.2, 0.01);
        EXPECT_NEAR(seen[7], 0.68, 0.01);
        EXPECT_NEAR(seen[9], 1.0, 0.01);
    }
}
