#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "ViewsFixture.h"

using namespace tarnhollow::platform;
using namespace tarnhollow::platform::views;
using namespace tarnhollow::platform::views::testing;

namespace {

// Keeps a counter in view state and hands its handle out for the test.
struct Counter final : ComponentOf<Counter> {
    Counter(std::string name, State<int>* out) : name(std::move(name)), out(out) {}
    std::string name;
    State<int>* out;
    View body() const override {
        auto count = state<int>(0);
        *out = count;
        return Text(std::to_string(*count)).accessibilityIdentifier(name);
    }
};

struct Parent final : Component {
    Parent(foundation::ObservedValue<int>* key, foundation::ObservedValue<bool>* shown, State<int>* out)
        : key(key), shown(shown), out(out) {}
    foundation::ObservedValue<int>* key;
    foundation::ObservedValue<bool>* shown;
    State<int>* out;
    View body() const override {
        return VStack({Text("title " + std::to_string(key->get())), when(shown->get(), Counter("counter", out)),
                       Counter("keyed", out + 1).id(key->get() >= 10 ? "b" : "a")});
    }
};

std::string label(Mounted& m, const std::string& id) {
    auto tree = accessibilityTree(m.graph->root());
    auto* n = tree.find(id);
    return n ? n->label : "(none)";
}

TEST(Identity, StateSurvivesReevaluationAndResetsOnNewIdentity) {
    foundation::ObservedValue<int> key(1);
    foundation::ObservedValue<bool> shown(true);
    State<int> handles[2];
    Mounted m(Parent(&key, &shown, handles));
    handles[0].set(3);
    handles[1].set(4);
    m.settle();
    EXPECT_EQ(label(m, "counter"), "3");
    EXPECT_EQ(label(m, "keyed"), "4");

    key.set(2);  // the parent evaluates again; identities are unchanged
    m.settle();
    EXPECT_EQ(label(m, "counter"), "3");
    EXPECT_EQ(label(m, "keyed"), "4");

    key.set(10);  // a new explicit identity: fresh state
    m.settle();
    EXPECT_EQ(label(m, "counter"), "3");
    EXPECT_EQ(label(m, "keyed"), "0");

    shown.set(false);  // removed from its slot …
    m.settle();
    EXPECT_EQ(label(m, "counter"), "(none)");
    shown.set(true);  // … and back: a new view with fresh state
    m.settle();
    EXPECT_EQ(label(m, "counter"), "0");
}

TEST(Identity, ForEachKeepsStateWithItsItemWhenReordered) {
    foundation::ObservedValue<std::vector<int>> items(std::vector<int>{1, 2, 3});
    std::map<int, State<int>> handles;
    struct List final : Component {
        List(foundation::ObservedValue<std::vector<int>>* items, std::map<int, State<int>>* handles)
            : items(items), handles(handles) {}
        foundation::ObservedValue<std::vector<int>>* items;
        std::map<int, State<int>>* handles;
        View body() const override {
            return VStack(ForEach(
                items->get(), [](int i) { return i; },
                [this](int i) { return Counter("row" + std::to_string(i), &(*handles)[i]); }));
        }
    };
    Mounted m(List(&items, &handles));
    handles[2].set(7);
    m.settle();
    auto y = m.frame("row2").y;
    items.set({2, 3, 1});
    m.settle();
    EXPECT_EQ(label(m, "row2"), "7");
    EXPECT_LT(m.frame("row2").y, y);
}

TEST(Identity, EnvironmentFlowsDownAndOverrides) {
    struct Probe final : Component {
        explicit Probe(bool* seen) : seen(seen) {}
        bool* seen;
        View body() const override {
            *seen = environment().isEnabled;
            return Text(environment().colorScheme == ColorScheme::dark ? "dark" : "light")
                .accessibilityIdentifier("probe");
        }
    };
    bool enabled = true;
    Mounted m(View(Probe(&enabled)).disabled().colorScheme(ColorScheme::dark));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(label(m, "probe"), "dark");
}

TEST(Identity, OnChangeRunsAfterTheUpdateNotAtFirstAppearance) {
    foundation::ObservedValue<int> value(1);
    std::vector<std::pair<int, int>> changes;
    int appeared = 0;
    struct Watcher final : Component {
        Watcher(foundation::ObservedValue<int>* v, std::vector<std::pair<int, int>>* c, int* a) : v(v), c(c), a(a) {}
        foundation::ObservedValue<int>* v;
        std::vector<std::pair<int, int>>* c;
        int* a;
        View body() const override {
            auto* changes = c;
            auto* appeared = a;
            return View(Text("x"))
                .onChange<int>(v->get(), [changes](const int& o, const int& n) { changes->emplace_back(o, n); })
                .onAppear([appeared] { ++*appeared; });
        }
    };
    Mounted m(Watcher(&value, &changes, &appeared));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(appeared, 1);
    value.set(2);
    value.set(3);
    m.settle();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(appeared, 1);
}

}  // namespace
