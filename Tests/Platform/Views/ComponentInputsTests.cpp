/*
 * Counts how often component bodies run, to check that a child whose inputs compare equal is left
 * alone when its parent evaluates again, while a change in its inputs, its own state, a model it
 * read or the environment does run it. The list builds three comparable rows and one row holding a
 * closure. The rows count through pointers into the test, which makes one change at a time,
 * settles the driver and compares how far the counters grew.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Views.h"

namespace tarnhollow::platform::views {
namespace {

// Counts its body's runs; its inputs compare.
struct CountedRowInputs {
    int number = 0;
    int* runs = nullptr;
    // Null in a row that reads no model, so a change of the model leaves that row alone.
    foundation::ObservedValue<int>* watched = nullptr;
    // Pointers compare by address, so a growing run count does not make the inputs unequal.
    friend bool operator==(const CountedRowInputs&, const CountedRowInputs&) = default;
};
struct CountedRow final : ComponentWith<CountedRow, CountedRowInputs> {
    using ComponentWith::ComponentWith;
    View body() const override {
        ++*runs;
        auto pressed = state<bool>(false);
        const bool dark = environment().colorScheme == ColorScheme::dark;
        const std::string text = std::to_string(number) + (*pressed ? "!" : "") + (dark ? " dark" : "") +
                                 (watched ? " " + std::to_string(watched->get()) : "");
        return Text(text)
            .onTapGesture([pressed] { pressed.set(true); })
            .accessibilityIdentifier("row-" + std::to_string(number));
    }
};

// The same without comparable inputs (a closure among them).
struct ClosureRowInputs {
    int number = 0;
    int* runs = nullptr;
    // std::function has no comparison between two closures, so no defaulted equality could cover
    // this member.
    std::function<void()> action;
};
struct ClosureRow final : ComponentWith<ClosureRow, ClosureRowInputs> {
    using ComponentWith::ComponentWith;
    View body() const override {
        ++*runs;
        return Text(std::to_string(number));
    }
};

// Three rows under a list whose own state (which row is lit) changes.
struct LitList final : Component {
    foundation::ObservedValue<int>* lit;
    foundation::ObservedValue<int>* watched;
    int* rowRuns;
    int* closureRuns;
    View body() const override {
        std::vector<View> rows;
        // With `lit` at 1 the numbers are 0, 11, 2; with `lit` at 0 they are 10, 1, 2. Going from
        // one to the other alters the first two rows and leaves the third equal.
        for (int i = 0; i < 3; ++i) {
            // Only the lit row's number changes.
            rows.push_back(CountedRow({.number = i + (lit->get() == i ? 10 : 0),
                                       .runs = rowRuns,
                                       .watched = i == 2 ? watched : nullptr}));
        }
        rows.push_back(ClosureRow({.number = 9, .runs = closureRuns, .action = [] {}}));
        return VStack(rows);
    }
};

TEST(ComponentInputs, EqualInputsInTheSameEnvironmentDoNotRunTheBodyAgain) {
    foundation::ObservedValue<int> lit(-1), watched(0);
    int rowRuns = 0, closureRuns = 0;
    LitList list;
    list.lit = &lit;
    list.watched = &watched;
    list.rowRuns = &rowRuns;
    list.closureRuns = &closureRuns;
    ViewDriver d(list, {200, 200});
    ASSERT_EQ(rowRuns, 3);
    ASSERT_EQ(closureRuns, 1);

    struct Step {
        const char* what;
        std::function<void()> change;
        int rowRuns, closureRuns;
    };
    // The steps share one driver, and each starts from what the one before left. The click on
    // "row-1" relies on the light having moved to row 0: while row 1 was lit its identifier was
    // "row-11".
    const Step steps[] = {
        {"one row lit: only it runs", [&] { lit.set(1); }, 1, 1},
        {"the light moves: the two rows it left and reached", [&] { lit.set(0); }, 2, 1},
        {"a model a row read changes: that row alone", [&] { watched.set(5); }, 1, 0},
        {"a row's own state changes: that row alone", [&] { d.click("row-1"); }, 1, 0},
        {"the environment changes: all of them",
         [&] {
             EnvironmentValues dark;
             dark.colorScheme = ColorScheme::dark;
             d.host().setEnvironment(dark);
         },
         3, 1},
    };
    for (const auto& step : steps) {
        // The counters are not reset between steps, so each step is judged by the difference.
        const int rowsBefore = rowRuns, closuresBefore = closureRuns;
        step.change();
        d.settle();
        EXPECT_EQ(rowRuns - rowsBefore, step.rowRuns) << step.what;
        EXPECT_EQ(closureRuns - closuresBefore, step.closureRuns) << step.what;
    }
    // What the rows show is what they would show had every body run.
    EXPECT_EQ(d.element("row-10").label, "10 dark");
    // The "!" set by the click is still there after the environment ran the body again.
    EXPECT_EQ(d.element("row-1").label, "1! dark");
    EXPECT_EQ(d.element("row-2").label, "2 dark 5");
}

}  // namespace
}  // namespace tarnhollow::platform::views
