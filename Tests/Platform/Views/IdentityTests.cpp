/*
 * Checks when view state is carried from one evaluation to the next and when it starts afresh:
 * through parent updates, new ids, other component types in the same slot, removal and reordering.
 * It also covers environment values and change callbacks. The components read observed values and
 * write handles or results through pointers into the test, so what they point at must outlive the
 * mounted view. After a change the tests settle the view before reading labels from its
 * accessibility tree.
 */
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
        // The 0 is used when this identity has no state yet; later runs get the stored value. The
        // handle is written out on every run, so after a reset the test holds the one for the
        // fresh state.
        auto count = state<int>(0);
        *out = count;
        return Text(std::to_string(*count)).accessibilityIdentifier(name);
    }
};

// `out` must point at two handles or more: the first is for the conditional counter, the second
// for the keyed one. Keys 1 and 2 both give the id "a", so going between them evaluates the parent
// without changing an identity; 10 gives "b".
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

// Builds the tree anew on each call, so it reflects the latest settled state. An absent element
// gives "(none)", which keeps a vanished view distinct from one with an empty label.
std::string label(Mounted& m, const std::string& id) {
    auto tree = accessibilityTree(m.graph->root());
    auto* n = tree.find(id);
    return n ? n->label : "(none)";
}

TEST(Identity, StateSurvivesReevaluationAndResetsOnNewIdentity) {
    foundation::ObservedValue<int> key(1);
    foundation::ObservedValue<bool> shown(true);
    // Declared before the mounted view because the bodies fill them while it is being constructed.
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

// Keeps a number in view state, starting at `initial`; one type per tag, so
// that two tags are two different components.
template <int Tag>
struct Holder final : ComponentOf<Holder<Tag>> {
    explicit Holder(int initial) : initial(initial) {}
    int initial;
    View body() const override {
        // The base class depends on Tag, so the member has to be reached through `this`, and
        // `template` tells the parser that the angle bracket opens a template argument list.
        auto value = this->template state<int>(initial);
        return Text(std::to_string(*value)).accessibilityIdentifier("held");
    }
};

// Keeps a string where the holders keep an int, so taking over a predecessor's stored state would
// give it a value of the wrong type.
struct TextHolder final : ComponentOf<TextHolder> {
    View body() const override {
        auto value = state<std::string>("seven");
        return Text(*value).accessibilityIdentifier("held");
    }
};

// Carries nothing: the overlay modifier needs a preference type, and the slot's content ignores
// the value.
struct NoPreference {
    using Value = int;
    static Value defaultValue() { return 0; }
    static void reduce(Value&, Value) {}
};

// One slot whose view `which` chooses: in a stack, or as the content of a
// preference overlay (which puts its content in place without a list).
struct SlotSwapper final : Component {
    SlotSwapper(foundation::ObservedValue<int>* which, bool inOverlay) : which(which), inOverlay(inOverlay) {}
    foundation::ObservedValue<int>* which;
    bool inOverlay;
    View body() const override {
        View chosen;
        // Cases 0 and 1 share a type and differ by id; the others differ by type and have no id.
        switch (which->get()) {
            case 0: chosen = Holder<1>(42).id("a"); break;
            case 1: chosen = Holder<1>(5).id("b"); break;
            case 2: chosen = Holder<2>(7); break;
            case 3: chosen = Holder<3>(8); break;
            default: chosen = TextHolder(); break;
        }
        if (!inOverlay) return VStack({chosen});
        // Captured by value, so the closure does not depend on a local of this body.
        return View(Text("base")).overlayPreferenceValue<NoPreference>([chosen](const int&) { return chosen; });
    }
};

TEST(Identity, AnotherComponentTypeOrIdInTheSlotGetsItsOwnState) {
    for (bool inOverlay : {false, true}) {
        SCOPED_TRACE(inOverlay ? "preference overlay" : "stack");
        foundation::ObservedValue<int> which(0);
        Mounted m(SlotSwapper(&which, inOverlay));
        EXPECT_EQ(label(m, "held"), "42");
        // Each step puts a view of another identity in the slot: the same
        // type under another id, then other component types, the last one
        // keeping a state of another type.
        const std::pair<int, std::string> steps[] = {{1, "5"}, {2, "7"}, {3, "8"}, {4, "seven"}, {0, "42"}};
        // Each holder starts from a different value, so state left over would show: going from 0
        // to 1 must give "5", and "42" would mean the old state was kept. The last step returns
        // from the string state to an int one.
        for (const auto& [next, shown] : steps) {
            which.set(next);
            m.settle();
            EXPECT_EQ(label(m, "held"), shown) << "after choosing " << next;
        }
    }
}

TEST(Identity, DisablingAndEnablingKeepsTheViewsState) {
    // `disabled(flag)` is one modifier whatever the flag, so the view under
    // it keeps its identity while the flag flips.
    struct Switchable final : Component {
        Switchable(foundation::ObservedValue<bool>* off, State<int>* out) : off(off), out(out) {}
        foundation::ObservedValue<bool>* off;
        State<int>* out;
        View body() const override { return Counter("counter", out).disabled(off->get()); }
    };
    foundation::ObservedValue<bool> off(false);
    State<int> handle;
    Mounted m(Switchable(&off, &handle));
    handle.set(5);
    // Both directions are tried, since an identity could be lost on disabling or on enabling
    // again.
    for (bool next : {true, false}) {
        off.set(next);
        m.settle();
        EXPECT_EQ(label(m, "counter"), "5") << "disabled " << next;
    }
}

TEST(Identity, ForEachKeepsStateWithItsItemWhenReordered) {
    foundation::ObservedValue<std::vector<int>> items(std::vector<int>{1, 2, 3});
    // A map keeps its elements in place as others are added, so the address given to one row stays
    // valid while later rows insert theirs.
    std::map<int, State<int>> handles;
    struct List final : Component {
        List(foundation::ObservedValue<std::vector<int>>* items, std::map<int, State<int>>* handles)
            : items(items), handles(handles) {}
        foundation::ObservedValue<std::vector<int>>* items;
        std::map<int, State<int>>* handles;
        View body() const override {
            // The second argument gives the id, here the item itself, so state follows the number
            // and not its position.
            return VStack(ForEach(
                items->get(), [](int i) { return i; },
                [this](int i) { return Counter("row" + std::to_string(i), &(*handles)[i]); }));
        }
    };
    Mounted m(List(&items, &handles));
    handles[2].set(7);
    m.settle();
    // Taken before the reorder: item 2 goes from second place to first, so its row must end up
    // higher while still showing 7.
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
    // Starts true, so the false expected below has to come from the probe's body.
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
            // Copied to locals so that the closures hold plain pointers and not `this`, and do not
            // depend on the component value living on.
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
    // Two sets before one settle give a single callback from 1 to 3; the 2 in between is not
    // reported.
    value.set(3);
    m.settle();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(appeared, 1);
}

}  // namespace
