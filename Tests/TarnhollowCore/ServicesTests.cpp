/*
 * Checks what the service interfaces do for implementers that override little, and the rule for a
 * launch at login. Small structs supply the required functions, and the calls then go through the
 * inherited defaults. Coroutine results are unwrapped by blocking, while the login rule is a table
 * of inputs with their expected answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/LoginLaunch.h"
#include "TarnhollowCore/Services/Services.h"

using namespace tarnhollow::core;
namespace dispatch = tarnhollow::platform::dispatch;

namespace {

// A catalogue port that reads no more than the catalogue holds, so it keeps
// the default saved-page reading.
struct CatalogOnly final : CatalogService {
    Task<Catalog> load() override { co_return Catalog{}; }
};

TEST(CatalogService, DefaultPageReadingParsesTheTabsAddress) {
    CatalogOnly catalog;
    TabItem tab;
    tab.url = "https://Docs.Example.org/guide/setup.html";
    // Blocks until the coroutine ends, so the test can look at the value or the error directly.
    auto page = dispatch::blockOn(catalog.resolvePage(WindowItem{}, tab));
    ASSERT_TRUE(page.has_value());
    // The host comes back in lower case; the rest of the address is unchanged.
    EXPECT_EQ(page->url, "https://docs.example.org/guide/setup.html");
    EXPECT_EQ(page->scope, Scope::page);

    for (const char* address : {"", "about:blank"}) {
        tab.url = address;
        auto failed = dispatch::blockOn(catalog.resolvePage(WindowItem{}, tab));
        ASSERT_FALSE(failed.has_value()) << address;
        EXPECT_EQ(failed.error(), LaunchError("This tab has no readable web address."));
    }
}

TEST(SessionEvents, AProblemWithoutAnAppReachesTheFullReport) {
    struct Recorder final : SessionEvents {
        using SessionEvents::session;
        std::vector<std::pair<std::optional<SessionProblem>, std::optional<std::string>>> reports;
        void session(std::optional<SessionProblem> problem, std::optional<std::string> app) override {
            reports.emplace_back(problem, app);
        }
        void sessionExitHotKeyPressed() override {}
    };
    Recorder recorder;
    SessionEvents& events = recorder;
    // Through the base reference, the one-argument call lands in the two-argument override with
    // the app left empty.
    events.session(SessionProblem::notResponding());
    // An absent problem is still a report: it counts towards the three below.
    events.session(std::nullopt);
    recorder.session(SessionProblem::keepsClosing(), "Editor");
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[0],
              std::make_pair(std::optional(SessionProblem::notResponding()), std::optional<std::string>()));
    EXPECT_FALSE(recorder.reports[1].first.has_value());
    EXPECT_EQ(recorder.reports[2].second, "Editor");
}

TEST(LoginLaunch, AtLoginWhenMarkedOrWithinTheGraceOfTheLoginSession) {
    struct Case {
        bool marked;
        std::optional<double> age;
        bool atLogin;
    };
    // Unmarked launches count from age 0 up to but not including 120: 119.9 passes, 120 does not.
    // Negative, absent, NaN and infinite ages fail. The mark decides alone, even at 5000 or NaN.
    const std::vector<Case> cases{
        {false, 0, true},           {false, 119.9, true},         {false, 120, false},
        {false, -1, false},         {false, std::nullopt, false}, {false, std::nan(""), false},
        {false, INFINITY, false},   {true, std::nullopt, true},   {true, 5000, true},
        {true, std::nan(""), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginLaunch::isAtLogin(c.marked, c.age), c.atLogin)
            << c.marked << " " << (c.age ? std::to_string(*c.age) : "absent");
    }
}

}  // namespace
