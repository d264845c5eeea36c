/*
 * Checks when an Observable tells its observers about a change, how an observation ends, and that
 * reads and changes also reach the platform's ObservationTracker. The small model sends each read,
 * replacement and edit through the base class together with the field's name, and that name is
 * what observers receive. Observers count or collect what they are told, so silence can be checked
 * as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "TarnhollowCore/Observable.h"

using namespace tarnhollow::core;

namespace {

// The name passed with a field has to be the same for reading and changing it, since tracking
// matches the two by it.
class Model : public Observable {
public:
    void setName(std::string value) { set(name_, std::move(value), "name"); }
    void append(int value) {
        // Changes the list in place without comparing old and new, unlike set(), which stays
        // silent for an equal value.
        edit(
            items_, [&](auto& items) { items.push_back(value); }, "items");
    }
    void replaceItems(std::vector<int> value) { set(items_, std::move(value), "items"); }
    const std::string& name() const { return read(name_, "name"); }
    const std::vector<int>& items() const { return read(items_, "items"); }

private:
    std::string name_;
    std::vector<int> items_;
};

TEST(Observable, EqualValuesAreSilentChangesAndEditsNotify) {
    Model model;
    std::vector<std::string> told;
    auto observation = model.observe([&](std::string_view field) { told.emplace_back(field); });

    model.setName("a");
    model.setName("a");
    model.replaceItems({});  // equal to the empty list
    model.append(1);
    model.append(1);             // an edit in place always tells
    model.replaceItems({1, 1});  // equal after the edits
    model.setName("b");
    // Of the seven calls four tell: the first setName, both appends and the last setName.
    EXPECT_EQ(told, (std::vector<std::string>{"name", "items", "items", "name"}));
    EXPECT_EQ(model.changeCount(), 4u);
}

TEST(Observable, ObservationsEndWithTheirHandleAndMayCancelWhileTold) {
    Model model;
    int first = 0;
    int second = 0;
    // Declared before the first observer, whose callback refers to it, and filled in only
    // afterwards.
    Observation secondObservation;
    auto firstObservation = model.observe([&](std::string_view) {
        ++first;
        secondObservation.cancel();  // cancelling another observer mid-notification
    });
    secondObservation = model.observe([&](std::string_view) { ++second; });
    model.setName("x");
    model.setName("y");
    EXPECT_EQ(first, 2);
    // Whether the second observer still hears the first change is left open; it must not hear the
    // next one.
    EXPECT_LE(second, 1);

    {
        // The handle's end of scope ends the observation, so the change below must not raise the
        // count.
        auto scoped = model.observe([&](std::string_view) { ++second; });
    }
    int before = second;
    model.setName("z");
    EXPECT_EQ(second, before);

    Observation outlives;
    {
        Model shortLived;
        outlives = shortLived.observe([](std::string_view) {});
    }
    outlives.cancel();  // the model is gone: nothing to do, nothing breaks
}

TEST(Observable, ReadsAndChangesReachTheViewLayersObservation) {
    Model model;
    int told = 0;
    tarnhollow::platform::foundation::ObservationTracker tracker([&] { ++told; });
    // Only the name is read while tracking, so a change to the items goes untold.
    tracker.track([&] { (void)model.name(); });
    model.append(1);  // a field the tracked work never read
    EXPECT_EQ(told, 0);
    model.setName("a");
    model.setName("a");  // equal: silent
    EXPECT_EQ(told, 1);
}

}  // namespace
