// Reading a scenario file as a desktop starts from it: a fault (syntax, shape,
// or what the desktop would refuse, browser seeds included) is refused whole,
// named by its line; the starter desktop in the repository passes.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "DesktopSim/Scenario.h"

namespace tarnhollow::desktopsim {

void PrintTo(const ScenarioProblem& problem, std::ostream* out) {
    *out << "line " << problem.line << ": " << problem.reason;
}

namespace {

TEST(ScenarioCheck, AFaultIsNamedByItsLineAndReason) {
    struct Case {
        const char* what;
        const char* text;
        ScenarioProblem problem;
    };
    const Case cases[] = {
        {"a missing comma", "{\n  \"installed\": [\n    {\"bundleID\": \"a\"}\n    {\"bundleID\": \"b\"}\n  ]\n}",
         {4, "syntax error while parsing array - unexpected '{'; expected ']'"}},
        {"an unknown key", "{\n  \"installed\": [],\n  \"runing\": []\n}",
         {3, "unknown key \"runing\" (a scenario has installed, running, displays and permissions)"}},
        {"an entry without its identifier",
         "{\"installed\": [\n  {\"bundleID\": \"com.example.a\"},\n  {\"name\": \"B\"}\n]}",
         {3, "installed app 2: key 'bundleID' not found"}},
        {"a field of the wrong type", "{\"running\": [\n\n  {\"bundleID\": 7}]}",
         {3, "running app 1: type must be string, but is number"}},
        {"a list that is not one", "{\n\"displays\": {\"id\": 1}}", {2, "\"displays\" must be a list"}},
        {"a running app that is not installed",
         "{\"installed\": [{\"bundleID\": \"com.example.a\"}],\n \"running\": [\n  {\"bundleID\": \"com.example.a\"},\n"
         "  {\"bundleID\": \"com.example.b\"}]}",
         {4, "no installed app has the bundle identifier com.example.b"}},
        {"two displays with one id",
         "{\"displays\": [\n {\"id\": 1, \"bounds\": {\"x\": 0, \"y\": 0, \"width\": 800, \"height\": 600}},\n"
         " {\"id\": 1, \"bounds\": {\"x\": 800, \"y\": 0, \"width\": 800, \"height\": 600}}]}",
         {1, "display ids must be unique and not 0, bounds not empty"}},
        {"not an object", "\n[1, 2]", {2, "a scenario is a JSON object"}},
        {"browser tabs of the wrong type",
         "{\"installed\": [{\"bundleID\": \"com.apple.Safari\"}],\n \"running\": [\n  {\"bundleID\": "
         "\"com.apple.Safari\",\n   \"browser\": {\"windows\": [{\"tabs\": 5}]}}]}",
         {4, "bad browser description: cannot use operator[] with a numeric argument with number"}},
        {"a browser seed on an app that is not a browser",
         "{\"installed\": [{\"bundleID\": \"com.example.notes\"}],\n \"running\": [\n  {\"bundleID\": "
         "\"com.example.notes\", \"browser\": {\"windows\": []}}]}",
         {3, "com.example.notes is not a browser"}},
        {"nothing at all", "", {1, "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
                                   "a literal"}},
    };
    for (const auto& c : cases) {
        auto checked = checkScenario(c.text);
        ASSERT_FALSE(checked.has_value()) << c.what;
        EXPECT_EQ(checked.error(), c.problem) << c.what;
    }
}

TEST(ScenarioCheck, TheStarterDesktopPassesWithItsAppsAndBrowsers) {
    const std::filesystem::path starter =
        std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Sources/TarnhollowApp/Scenarios/starter.json";
    auto checked = checkScenarioFile(starter);
    ASSERT_TRUE(checked.has_value()) << describe(checked.error(), starter);
    EXPECT_EQ(checked->displays.size(), 2u);
    EXPECT_EQ(checked->pictures.size(), 2u) << "both displays show the starter picture";
    int browsers = 0;
    bool accessoryThatRefusesHide = false;
    for (const auto& running : checked->running) browsers += running.browser.has_value();
    for (const auto& app : checked->installed) {
        accessoryThatRefusesHide |=
            app.policy == platform::desktop::ActivationPolicy::accessory && app.behaviour.refusesHide;
    }
    EXPECT_EQ(browsers, 3);
    EXPECT_TRUE(accessoryThatRefusesHide);
}

TEST(ScenarioCheck, AFileThatCantBeReadHasNoLine) {
    auto checked = checkScenarioFile("/nonexistent/scenario.json");
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(describe(checked.error(), "/nonexistent/scenario.json"), "/nonexistent/scenario.json: can't be read");
}

}  // namespace
}  // namespace tarnhollow::desktopsim
