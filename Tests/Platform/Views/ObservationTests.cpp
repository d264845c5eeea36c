/*
 * Checks that a tracker is told of changes to the fields its work read, and that a mounted view
 * runs its body again after such a change, but not before it settles. Model reports reads and
 * changes under its own address and a field name, so a and b can be followed apart. The tests
 * count callbacks or body runs and compare the count after each mutation. The last test joins the
 * two halves: a layout run inside tracked work writes a field which that work has already read.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "ViewsFixture.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;
using namespace tarnhollow::platform::views::testing;

namespace {

// Two fields reported separately, as a core model reports them.
struct Model {
    int a() const {
        foundation::reportRead(this, "a");
        return a_;
    }
    int b() const {
        foundation::reportRead(this, "b");
        return b_;
    }
    void setA(int v) {
        // Stored before it is reported: observers are told inside the mutation, so one that reads
        // a() at once has to find the new value.
        a_ = v;
        foundation::reportChange(this, "a");
    }
    void setB(int v) {
        b_ = v;
        foundation::reportChange(this, "b");
    }
    // Reading these directly makes no report; the tests do so to look at a value without
    // subscribing to it.
    int a_ = 0, b_ = 0;
};

struct ReadsA final : Component {
    ReadsA(Model* m, int* e) : model(m), evaluations(e) {}
    Model* model;
    int* evaluations;
    View body() const override {
        ++*evaluations;
        return Text(std::to_string(model->a())).accessibilityIdentifier("a");
    }
};

TEST(Observation, TrackerSeesOnlyWhatItsWorkRead) {
    Model m;
    int told = 0;
    foundation::ObservationTracker outer([&] { ++told; });
    foundation::ObservationTracker inner([] {});
    outer.track([&] {
        m.a();
        inner.track([&] { m.b(); });  // the inner tracker's read, not the outer's
    });
    EXPECT_TRUE(outer.reads(&m, "a"));
    EXPECT_FALSE(outer.reads(&m, "b"));
    m.setB(1);
    EXPECT_EQ(told, 0);
    m.setA(1);
    m.setA(2);
    EXPECT_EQ(told, 2);  // told inside each mutation; the view layer coalesces
    // Tracking again replaces the reads of the run before. This run's read of a is hidden by
    // withoutTracking, so the earlier subscription is gone and setA(3) leaves the count at 2.
    foundation::withoutTracking([&] { outer.track([&] { foundation::withoutTracking([&] { m.a(); }); }); });
    m.setA(3);
    EXPECT_EQ(told, 2);
}

TEST(Observation, ViewReevaluatesOnlyWhenWhatItReadChanges) {
    Model m;
    int evaluations = 0;
    Mounted mounted(ReadsA(&m, &evaluations));
    ASSERT_EQ(evaluations, 1);

    m.setB(5);  // not read by the view
    mounted.settle();
    EXPECT_EQ(evaluations, 1);

    m.setA(7);
    EXPECT_EQ(evaluations, 1) << "never inside the mutation";
    mounted.settle();
    EXPECT_EQ(evaluations, 2);
    auto tree = accessibilityTree(mounted.graph->root());
    EXPECT_EQ(tree.find("a")->label, "7");
}

TEST(Observation, BurstOfChangesReevaluatesOncePerTurn) {
    Model m;
    int evaluations = 0;
    Mounted mounted(ReadsA(&m, &evaluations));
    // Mounting made the first evaluation; the five changes before the settle add one more between
    // them, so the count is 2 and not 6.
    for (int i = 1; i <= 5; ++i) m.setA(i);
    mounted.settle();
    EXPECT_EQ(evaluations, 2);
    mounted.settle();
    EXPECT_EQ(evaluations, 2) << "nothing changed since";
}

TEST(Observation, AChangeWhileTheWorkRunsIsToldWhenItEndsIfTheWorkSawTheOldValue) {
    Model m;
    int told = 0;
    foundation::ObservationTracker tracker([&] { ++told; });
    foundation::ObservationTracker inner([] {});
    struct Case {
        const char* what;
        std::function<void()> work;
        int toldAfter;
    };
    const Case cases[] = {
        {"read, then changed", [&] { m.setA(m.a() + 1); }, 1},
        {"changed, then read",
         [&] {
             // The tracker still followed a from the case before, yet this change is not told: the
             // read comes after it and sees 5, so the work holds nothing old.
             m.setA(5);
             (void)m.a();
         },
         0},
        {"read, then changed by a nested tracker's work",
         [&] {
             (void)m.a();
             inner.track([&] { m.setA(m.a() + 1); });
         },
         1},
        {"read, then changed without tracking",
         [&] {
             (void)m.a();
             // withoutTracking hides the read inside it, not the change: the work itself read a
             // just before and now holds an old value.
             foundation::withoutTracking([&] { m.setA(m.a() + 1); });
         },
         1},
        {"a field it did not read changed",
         [&] {
             (void)m.a();
             // b_ is read directly, since m.b() would make b a field the work did read.
             m.setB(m.b_ + 1);
         },
         0},
    };
    for (const auto& c : cases) {
        // The cases share one model and one tracker, and the setA that ends each case adds to the
        // count, so it starts again from 0.
        told = 0;
        tracker.track([&] {
            c.work();
            EXPECT_EQ(told, 0) << c.what << ": told inside the work";
        });
        EXPECT_EQ(told, c.toldAfter) << c.what;
        // Subscribed again after the work: a later change is told as usual.
        m.setA(m.a_ + 100);
        EXPECT_EQ(told, c.toldAfter + 1) << c.what;
    }
}

// Writes the frame of what it backs into `height` on appearance and on change.
View heightProbe(View content, Model* height) {
    // As a background the reader has the content's size, so h is the content's height cut to a
    // whole number.
    return content.background(GeometryReader([height](const GeometryProxy& proxy) {
        const int h = static_cast<int>(proxy.size.height);
        return Shape::rectangle()
            .fill(Color::clear())
            .onAppear([height, h] { height->setA(h); })
            .onChange(h, std::function<void(const int&, const int&)>(
                             [height](const int&, const int& now) { height->setA(now); }));
    }));
}

TEST(Observation, AnObserverThatLaysOutAViewSeesTheFrameItsProbeWritesThen) {
    // An observer reads a probe's last frame, then brings the view up to
    // date (its size changed): the probe writes the new frame inside that
    // work, and the observer is told so that it runs again with it.
    Model height;
    Mounted mounted(heightProbe(Shape::rectangle().fill(Color::black()), &height), {200, 10});
    ASSERT_EQ(height.a_, 10);
    int told = 0;
    foundation::ObservationTracker observer([&] { ++told; });
    int seen = -1;
    auto pass = [&] {
        observer.track([&] {
            // The read has to come before the update: the observer then holds 10 when the probe
            // writes 80. In the second pass the size is already 80, so the probe writes nothing.
            seen = height.a();
            mounted.graph->setSize({200, 80});
            mounted.graph->update();
        });
    };
    pass();
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(height.a_, 80);
    ASSERT_EQ(told, 1) << "the observer kept the old frame";
    pass();
    EXPECT_EQ(seen, 80);
    EXPECT_EQ(told, 1) << "nothing changed in the second pass";
}

}  // namespace
