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
        a_ = v;
        foundation::reportChange(this, "a");
    }
    void setB(int v) {
        b_ = v;
        foundation::reportChange(this, "b");
    }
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
    for (int i = 1; i <= 5; ++i) m.setA(i);
    mounted.settle();
    EXPECT_EQ(evaluations, 2);
    mounted.settle();
    EXPECT_EQ(evaluations, 2) << "nothing changed since";
}

}  // namespace
