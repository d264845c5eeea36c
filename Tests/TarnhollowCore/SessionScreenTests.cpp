/*
 * Checks the values derived from the backdrop's properties, the sample built from a user's
 * settings, and how the screen reports changes. Props are a plain value: tests copy them, alter
 * fields and hand them back through setProps. A setter given the value already stored tells
 * observers nothing, while a new value is told by its field name. The last test runs a view-like
 * reader against the same notices.
 */
#include "TarnhollowCore/Flow/SessionScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include "ViewWatch.h"

namespace tarnhollow::core {
namespace {

BackdropProps withTasks(std::vector<SessionTask> tasks) {
    // Starts from the demonstration so the other fields are filled in and the tasks alone vary.
    BackdropProps props = BackdropProps::demonstration();
    props.tasks = std::move(tasks);
    return props;
}

TEST(BackdropProps, DerivedValues) {
    BackdropProps props;
    // Minutes round up and do not fall below 1: 60 gives 1, 60.5 gives 2, and 1935 / 60 = 32.25
    // gives 33. NaN counts as 1, and infinity is held to a finite value that fits the integer.
    for (auto [remaining, minutes] : std::vector<std::pair<double, std::int64_t>>{{0, 1},
                                                                                  {59.5, 1},
                                                                                  {60, 1},
                                                                                  {60.5, 2},
                                                                                  {61, 2},
                                                                                  {1935, 33},
                                                                                  {-30, 1},
                                                                                  {NAN, 1},
                                                                                  {INFINITY, 1'000'000'000'000'000}}) {
        props.remaining = remaining;
        EXPECT_EQ(props.minutesLeft(), minutes) << remaining;
    }
    // A plain min and max may let NaN through, so it has its own case and becomes 0.
    for (auto [fraction, clamped] : std::vector<std::pair<double, double>>{{-0.2, 0}, {0.5, 0.5}, {1.7, 1}, {NAN, 0}}) {
        props.fraction = fraction;
        EXPECT_DOUBLE_EQ(props.clampedFraction(), clamped) << fraction;
    }

    const auto mixed = withTasks({{"a", true}, {"b", false}, {"c", false}});
    // The index of the first task not done; with all done, or no tasks, there is none.
    EXPECT_EQ(mixed.currentTaskIndex(), 1u);
    EXPECT_EQ(mixed.tasksDone(), 1);
    EXPECT_FALSE(withTasks({{"a", true}, {"b", true}}).currentTaskIndex());
    EXPECT_FALSE(withTasks({}).currentTaskIndex());
    EXPECT_EQ(withTasks(sampleSessionTasks()).tasksDone(), 1);
}

TEST(BackdropProps, SampleUsesTheUsersSettings) {
    Preferences preferences;
    // Indexes out of range wrap: 4 lands on entry 1 and, further down, -1 on entry 2, as in a list
    // of three.
    preferences.quoteIndex = 4;
    // An empty intent is replaced by the sample sentence; a filled one, tried below, is kept.
    preferences.intent = "";
    preferences.ownImagePath = "/pictures/lake.png";
    preferences.ownText = "Breathe";
    auto sample = BackdropProps::sample(BackdropKind::quote, preferences);
    EXPECT_EQ(sample.kind, BackdropKind::quote);
    EXPECT_EQ(sample.quote, Quote::all()[1]);
    EXPECT_EQ(sample.intent, "Finish the Week 2 exercises");
    EXPECT_EQ(sample.imagePath, "/pictures/lake.png");
    EXPECT_EQ(sample.text, "Breathe");
    EXPECT_EQ(sample.tasks, sampleSessionTasks());
    EXPECT_EQ(sample.time, "32:15");
    // 1935 seconds are 32 minutes and 15 seconds, in step with the time text above.
    EXPECT_EQ(sample.remaining, 1935);

    preferences.quoteIndex = -1;
    preferences.intent = "Ship the release";
    sample = BackdropProps::sample(BackdropKind::intent, preferences);
    EXPECT_EQ(sample.quote, Quote::all()[2]);
    EXPECT_EQ(sample.intent, "Ship the release");
}

TEST(SessionScreen, StartsWithTheDemonstrationAndTellsOnlyRealChanges) {
    SessionScreen screen;
    EXPECT_EQ(screen.props().kind, BackdropKind::liquid);
    EXPECT_EQ(screen.props().until, "10:26");
    EXPECT_DOUBLE_EQ(screen.props().fraction, 0.28);
    EXPECT_EQ(screen.props().quote, Quote::at(0));
    EXPECT_FALSE(screen.props().imagePath);
    EXPECT_FALSE(screen.active());

    std::vector<std::string> told;
    auto watch = screen.observe([&](std::string_view field) { told.emplace_back(field); });
    auto props = screen.props();
    props.time = "32:14";
    props.remaining = 1934;
    screen.setProps(props);
    screen.setProps(props);
    // No message and not hidden are the starting values, so neither this call nor
    // setTargetHidden(false) is told.
    screen.setMessage(std::nullopt);
    screen.setMessage("Chrome is not responding.");
    screen.setMessage("Chrome is not responding.");
    screen.setTargetHidden(false);
    screen.setActive(true);
    screen.setActive(true);
    EXPECT_EQ(told, (std::vector<std::string>{"props", "message", "active"}));
}

TEST(SessionScreen, AViewReadingTheScreenSeesEveryChangeItTells) {
    SessionScreen screen;
    // Reads all four fields; the four changes below then give one rerun apiece.
    testing::ViewWatch watch(screen, [&] {
        (void)screen.props();
        (void)screen.message();
        (void)screen.targetHidden();
        (void)screen.active();
    });
    auto props = screen.props();
    props.time = "1:00";
    screen.setProps(props);
    screen.setMessage("Chrome is not responding.");
    screen.setTargetHidden(true);
    screen.setActive(true);
    EXPECT_EQ(watch.reruns, 4);
    EXPECT_TRUE(watch.unread.empty()) << ::testing::PrintToString(watch.unread);
}

}  // namespace
}  // namespace tarnhollow::core
