/*
 * Checks the helpers around the app flow: when a started job runs, how the app search filters and
 * orders, which raw values name tour steps, and what makes two allowed apps equal. The job test
 * turns the main run loop by hand, so it can look at the state before any turn and again after
 * several. The search tests reduce each result to its names, which makes order, filtering and the
 * removal of repeated bundles visible in one comparison. Searches that don't set a locale share
 * one constant list of apps.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Dispatch/RunLoop.h"
#include "Support/LocaleScope.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Flow/FlowJob.h"
#include "TarnhollowCore/Flow/FocusNowModel.h"

using namespace tarnhollow::core;

namespace {

// Keeps order and repeats, so comparing the result checks the ranking as well as which apps were
// found.
std::vector<std::string> names(const std::vector<AllowedApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.name);
    return out;
}

// The bundle com.example.notes is listed twice, so a search has to keep Notes and drop Notes Copy.
// App 10 stands before App 9 because a plain character order would leave it there; only comparing
// 9 and 10 as numbers swaps them.
const std::vector<AllowedApp> installed{
    {"com.example.notes", "Notes"},      {"com.example.keynote", "Keynote"},
    {"com.example.notes", "Notes Copy"}, {"com.example.obsidian", "Obsidian Notes"},
    {"com.example.app10", "App 10"},     {"com.example.app9", "App 9"},
    {"com.example.zed", "zed"},          {"com.example.cafe", "Caf\u00e9 Menu"},
};

// A job never runs inside the call that starts it; one started ahead takes
// its turn before the work already posted to the main loop (the views'
// answer to the same click), a plain one after it.
TEST(FlowJob, StartsOnALaterTurnAheadOfPostedWorkOrBehindIt) {
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "ahead" : "plain");
        std::vector<std::string> order;
        auto& loop = tarnhollow::platform::dispatch::RunLoop::main();
        // Posted before the job is started, so a plain job queues behind it and only one started
        // ahead can overtake it.
        loop.post([&] { order.push_back("posted"); });
        // The vector is a parameter and not a capture: the coroutine's frame keeps its parameters,
        // while captures would live in the lambda object, which is gone after this statement,
        // before the job runs.
        auto body = [](std::vector<std::string>& out) -> tarnhollow::platform::dispatch::Task<void> {
            out.push_back("job");
            co_return;
        }(order);
        const FlowJob job = ahead ? FlowJob::startAhead(std::move(body)) : FlowJob::start(std::move(body));
        EXPECT_TRUE(order.empty());
        EXPECT_FALSE(job.isDone());
        // Several turns are drained so that the job and the posted work have both finished before
        // the order is compared.
        for (int turn = 0; turn < 4; ++turn) loop.drain();
        EXPECT_EQ(order,
                  ahead ? (std::vector<std::string>{"job", "posted"}) : (std::vector<std::string>{"posted", "job"}));
        EXPECT_TRUE(job.isDone());
    }
}

TEST(FocusNowModel, EmptyQueryKeepsEachBundleOnceSortedByName) {
    EXPECT_EQ(
        names(FocusNowModel::matches(installed, "")),
        (std::vector<std::string>{"App 9", "App 10", "Caf\u00e9 Menu", "Keynote", "Notes", "Obsidian Notes", "zed"}));
    // A query of nothing but white space is trimmed to an empty one and so lists every bundle.
    EXPECT_EQ(FocusNowModel::matches(installed, " \n"), FocusNowModel::matches(installed, ""));
}

TEST(FocusNowModel, QueryFiltersAndPutsPrefixMatchesFirst) {
    // Trimmed and in lower case the query is "note". Notes begins with it and comes first; Keynote
    // and Obsidian Notes merely contain it and follow in name order.
    EXPECT_EQ(names(FocusNowModel::matches(installed, "  NOTE ")),
              (std::vector<std::string>{"Notes", "Keynote", "Obsidian Notes"}));
    EXPECT_EQ(names(FocusNowModel::matches(installed, "caf\u00e9")), (std::vector<std::string>{"Caf\u00e9 Menu"}));
    EXPECT_TRUE(FocusNowModel::matches(installed, "cafe").empty());  // accents count
    EXPECT_TRUE(FocusNowModel::matches(installed, "xyz").empty());
    EXPECT_TRUE(FocusNowModel::matches({}, "a").empty());
}

// Names compared in lower case a whole character at a time, ordered as the
// person's locale orders them.
TEST(FocusNowModel, SearchAndOrderFollowThePersonsLocale) {
    struct Case {
        const char* locale;
        std::vector<std::string> apps;
        std::string query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        // A name written with a combining accent still begins with the query.
        {"de_DE", {"Mein \u00dcberblick", "U\u0308bersicht"}, "\u00fcber", {"U\u0308bersicht", "Mein \u00dcberblick"}},
        {"sv_SE", {"\u00d6l", "Zoo", "apple"}, "", {"apple", "Zoo", "\u00d6l"}},
        {"de_DE", {"\u00d6l", "Zoo", "apple"}, "", {"apple", "\u00d6l", "Zoo"}},
        {"fr_FR", {"Writer", "\u00c9crire"}, "", {"\u00c9crire", "Writer"}},
    };
    for (const Case& c : cases) {
        // Has to live until the search is done, since the expected order depends on the locale:
        // Swedish puts Öl after Zoo, German before it.
        tarnhollow::testing::LocaleScope locale(c.locale);
        std::vector<AllowedApp> apps;
        // The name goes into the bundle identifier so that no two apps of a case are merged as one
        // bundle.
        for (const auto& name : c.apps) apps.push_back({"com.example." + name, name});
        EXPECT_EQ(names(FocusNowModel::matches(apps, c.query)), c.found) << c.locale << " \"" << c.query << "\"";
    }
}

TEST(TourStep, RawValuesAndGroups) {
    // Raw values 0 to 9 have no gap and survive the round trip; 10 and -1, just outside, name no
    // step.
    for (std::int64_t raw = 0; raw < 10; ++raw) EXPECT_EQ(rawValue(*tourStepFromRawValue(raw)), raw);
    EXPECT_EQ(allTourSteps.front(), TourStep::welcome);
    EXPECT_EQ(allTourSteps.back(), TourStep::ready);
    EXPECT_FALSE(tourStepFromRawValue(10));
    EXPECT_FALSE(tourStepFromRawValue(-1));
    EXPECT_TRUE(onSheet(TourStep::duration));
    EXPECT_FALSE(onSheet(TourStep::menuBar));
    EXPECT_TRUE(pointsAtSomething(TourStep::menuBar));
    EXPECT_FALSE(pointsAtSomething(TourStep::permissions));
}

// The identity leaves the name out while equality compares it, so a renamed app keeps its id but
// counts as a changed value.
TEST(AllowedApp, SameIdentityButUnequalWithDifferentNames) {
    AllowedApp a{"com.example.notes", "Notes"};
    AllowedApp b{"com.example.notes", "Notes 2"};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

}  // namespace
