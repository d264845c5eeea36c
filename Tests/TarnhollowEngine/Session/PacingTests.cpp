#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarnhollowEngine/Session/Pacing.h"

namespace tarnhollow::engine {
namespace {

// An engine moment `seconds` after an arbitrary origin.
EngineMoment at(double seconds) { return momentAfter(5'000'000'000'000, seconds); }

using Request = ActivationPacing::Request;
constexpr auto gentle = Request::gentle;
constexpr auto forced = Request::forced;

struct PacingStep {
    double time;
    bool otherInFront;
};

// Runs the steps and answers (time, request) for every step that asked for one.
std::vector<std::pair<double, Request>> requests(ActivationPacing& pacing, const std::vector<PacingStep>& steps) {
    std::vector<std::pair<double, Request>> made;
    for (const auto& step : steps) {
        if (auto request = pacing.next(step.otherInFront, at(step.time))) made.emplace_back(step.time, *request);
    }
    return made;
}

std::vector<PacingStep> intrusion(double from, double to, double every = 0.25) {
    std::vector<PacingStep> steps;
    for (double t = from; t <= to + 1e-9; t += every) steps.push_back({t, true});
    return steps;
}

TEST(ActivationPacingTests, AppKeepingTheFrontAnsweredEachSecondForcedEveryFifth) {
    ActivationPacing pacing;
    // Passes four times a second: only whole seconds answer.
    EXPECT_EQ(requests(pacing, intrusion(0, 12.75)), (std::vector<std::pair<double, Request>>{{0, gentle},
                                                                                              {1, gentle},
                                                                                              {2, forced},
                                                                                              {3, gentle},
                                                                                              {4, gentle},
                                                                                              {5, gentle},
                                                                                              {6, gentle},
                                                                                              {7, forced},
                                                                                              {8, gentle},
                                                                                              {9, gentle},
                                                                                              {10, gentle},
                                                                                              {11, gentle},
                                                                                              {12, forced}}));
}

TEST(ActivationPacingTests, TargetBackInFrontRestartsWaitKeepsLastForcedRequest) {
    struct Case {
        std::string name;
        std::vector<PacingStep> steps;
        std::vector<std::pair<double, Request>> expected;
    };
    auto join = [](std::vector<PacingStep> a, const std::vector<PacingStep>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto first = join(intrusion(0, 2), {{2.5, false}});
    const std::vector<Case> cases{
        // At 6 the new intrusion has lasted two seconds, but the last forced
        // request was at 2.
        {"LastForcedHoldsTheNextBack",
         join(first, intrusion(4, 7)),
         {{0, gentle}, {1, gentle}, {2, forced}, {4, gentle}, {5, gentle}, {6, gentle}, {7, forced}}},
        // Long after the last forced request, a new intrusion still needs two seconds.
        {"NewIntrusionNeedsTwoSeconds",
         join(first, intrusion(10, 12)),
         {{0, gentle}, {1, gentle}, {2, forced}, {10, gentle}, {11, gentle}, {12, forced}}},
        // The target in front answers nothing and a request just before still paces the next.
        {"TargetInFrontAnswersNothing", {{0, true}, {0.5, false}, {0.75, true}, {1, true}}, {{0, gentle}, {1, gentle}}},
    };
    for (const auto& c : cases) {
        ActivationPacing pacing;
        EXPECT_EQ(requests(pacing, c.steps), c.expected) << c.name;
    }

    ActivationPacing pacing;
    requests(pacing, first);
    EXPECT_EQ(pacing.notFrontSince, std::nullopt);
    EXPECT_EQ(pacing.lastForced, at(2));
}

TEST(QuitWaitTests, WaitsThreeSecondsForAQuittingAppAndForgetsWhenItStops) {
    struct Step {
        double time;
        bool dying;
        bool ready;
    };
    const std::vector<Step> steps{
        {0, true, false},   {1, true, false},   {2.9, true, false},
        {3, true, true},     // three seconds since it was first seen quitting; the wait ends
        {3.5, true, false},  // a later wait starts afresh
        {4, false, true},    // stopped quitting: ready at once, and the start is forgotten
        {5, true, false},   {7.9, true, false}, {8, true, true},
    };
    QuitWait wait;
    for (const auto& step : steps) {
        EXPECT_EQ(wait.ready(step.dying, at(step.time)), step.ready) << "at " << step.time;
    }
    EXPECT_EQ(wait.since, std::nullopt);
}

TEST(RateBreakerTests, RefusesAttemptsTooSoonAndAfterItsCount) {
    RateBreaker breaker(3.0, 3);
    struct Step {
        double time;
        bool allowed;
    };
    // Every allowed attempt is made.
    const std::vector<Step> steps{{0, true},   {2.9, false}, {3, true},   {4, false},
                                  {6.5, true}, {9.5, false}, {100, false}};
    for (const auto& step : steps) {
        EXPECT_EQ(breaker.allows(at(step.time)), step.allowed) << "at " << step.time;
        if (step.allowed) breaker.record(at(step.time));
    }
    EXPECT_EQ(breaker.count, 3);
    EXPECT_TRUE(breaker.exhausted());

    // The engine's relaunch breaker: 5 attempts, 3 seconds apart.
    RateBreaker relaunch;
    EXPECT_EQ(relaunch, RateBreaker(3.0, 5));
    EXPECT_TRUE(relaunch.allows(0));  // the distant past is long enough ago even at the clock's origin
}

TEST(PacingClockTests, SecondsBetweenAndMomentAfterAreExactAndSaturate) {
    EXPECT_EQ(secondsBetween(at(1), at(3.5)), 2.5);
    EXPECT_EQ(secondsBetween(at(3.5), at(1)), -2.5);
    EXPECT_GT(secondsBetween(distantPast, at(0)), 1e9);
    EXPECT_GT(secondsBetween(std::numeric_limits<EngineMoment>::min(), std::numeric_limits<EngineMoment>::max()), 1e9);
    EXPECT_EQ(momentAfter(at(0), 0.25) - at(0), 250'000'000);
    EXPECT_EQ(momentAfter(std::numeric_limits<EngineMoment>::max() - 10, 1.0),
              std::numeric_limits<EngineMoment>::max());
    EXPECT_EQ(momentAfter(distantPast, -1e12), std::numeric_limits<EngineMoment>::min());
}

}  // namespace
}  // namespace tarnhollow::engine
