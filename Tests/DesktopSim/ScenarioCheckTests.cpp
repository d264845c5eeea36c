// Reading a scenario file as a desktop starts from it: a fault (syntax, shape,
// or what the desktop would refuse, browser seeds included) is refused whole,
// named by its line; the starter desktop in the repository passes.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopSim/Scenario.h"
#include "Support/FilledPipe.h"
#include "Support/TempDir.h"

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
        {"an empty list of displays", "{\"installed\": [],\n \"displays\": []}",
         {2, "a desktop needs at least one display"}},
        {"nothing at all", "", {1, "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
                                   "a literal"}},
    };
    for (const auto& c : cases) {
        auto checked = checkScenario(c.text);
        ASSERT_FALSE(checked.has_value()) << c.what;
        EXPECT_EQ(checked.error(), c.problem) << c.what;
    }
}

// A display's id and a window's level in a scenario are read by the one
// checked conversion: a spelling that is no whole number in range is refused
// by name, never cast into some other display or level.
TEST(ScenarioCheck, NumbersThatAreNotWholeOrOutOfRangeAreRefused) {
    struct Field {
        const char* what;
        std::string before, after;
        std::vector<std::string> refused;
    };
    const Field fields[] = {
        {"a display's id", R"({"displays": [{"id": )", R"(, "bounds": {"x": 0, "y": 0, "width": 80, "height": 60}}]})",
         {"1e300", "4294967297", "2.5", "-1", "\"7\""}},
        {"a window's level", R"({"installed": [{"bundleID": "com.example.a", "windows": [{"level": )", "}]}]}",
         {"1e300", "2.5", "\"7\""}},
    };
    for (const auto& field : fields) {
        for (const auto& spelling : field.refused) {
            const std::string text = field.before + spelling + field.after;
            auto checked = checkScenario(text);
            ASSERT_FALSE(checked.has_value()) << field.what << ": " << text;
            EXPECT_NE(checked.error().reason.find("must be a whole number"), std::string::npos)
                << field.what << ": " << spelling << ": " << checked.error().reason;
        }
    }
}

TEST(ScenarioCheck, LinesAreFoundFarDownALongFile) {
    std::string text = "{\"installed\": [\n";
    constexpr int apps = 3000;
    for (int i = 0; i < apps; ++i) text += "  {\"bundleID\": \"com.example.app" + std::to_string(i) + "\"},\n";
    text += "  {\"bundleID\": \"com.example.last\"}],\n\"running\": [\n{\"bundleID\": \"com.example.app7\"},\n";
    text += "{\"bundleID\": \"com.example.gone\"}]}";
    auto checked = checkScenario(text);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(),
              (ScenarioProblem{apps + 5, "no installed app has the bundle identifier com.example.gone"}));
    text.pop_back();  // cut short: the fault is on the last line
    checked = checkScenario(text);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().line, apps + 5);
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

// The benchmarks' crowded desktop (Benchmarks/Scenarios/crowded.py writes
// it): the starter's apps and browsers among 60 apps with 300 windows.
TEST(ScenarioCheck, TheCrowdedDesktopPassesWithSixtyAppsAndThreeHundredWindows) {
    const std::filesystem::path crowded =
        std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Benchmarks/Scenarios/crowded.json";
    auto checked = checkScenarioFile(crowded);
    ASSERT_TRUE(checked.has_value()) << describe(checked.error(), crowded);
    EXPECT_EQ(checked->displays.size(), 2u);
    EXPECT_EQ(checked->pictures.size(), 2u);
    EXPECT_EQ(checked->installed.size(), 60u);
    EXPECT_EQ(checked->running.size(), 60u);
    std::size_t windows = 0;
    for (const auto& app : checked->installed) windows += app.windows.size();
    for (const auto& running : checked->running) {
        if (running.browser) windows += running.browser->value("windows", nlohmann::json::array()).size();
    }
    EXPECT_EQ(windows, 300u);
    EXPECT_EQ(checked->running.back().bundleID, "com.example.notes") << "Notes starts last, in front";
}

// The starter desktop's windows as a person's would lie: the helper that
// cannot be hidden sits as a palette does, at the side of a display, clear of
// every other app's window (browser windows included) and of the display's
// centre, so that its mask in a session covers neither a chosen window nor
// what the backdrop shows in the middle.
TEST(ScenarioCheck, TheStarterHelperSitsAtADisplaysSideClearOfEveryWindow) {
    using platform::graphics::Rect;
    const std::filesystem::path starter =
        std::filesystem::path(TARNHOLLOW_SOURCE_DIR) / "Sources/TarnhollowApp/Scenarios/starter.json";
    auto checked = checkScenarioFile(starter);
    ASSERT_TRUE(checked.has_value()) << describe(checked.error(), starter);
    std::vector<Rect> helpers, others;
    for (const auto& app : checked->installed) {
        const bool helper = app.policy == platform::desktop::ActivationPolicy::accessory && app.behaviour.refusesHide;
        for (const auto& window : app.windows) (helper ? helpers : others).push_back(window.bounds);
    }
    for (const auto& running : checked->running) {
        if (!running.browser) continue;
        for (const auto& window : running.browser->at("windows")) {
            const auto& b = window.at("bounds");
            others.push_back({b.at("x").get<double>(), b.at("y").get<double>(), b.at("width").get<double>(),
                              b.at("height").get<double>()});
        }
    }
    ASSERT_FALSE(helpers.empty());
    constexpr double margin = 24;
    for (const auto& helper : helpers) {
        const auto display =
            std::ranges::find_if(checked->displays, [&](const auto& d) { return d.bounds.contains(helper); });
        ASSERT_NE(display, checked->displays.end()) << "the helper's window lies on one display";
        const Rect& screen = display->bounds;
        EXPECT_TRUE(helper.x - screen.x <= margin || screen.maxX() - helper.maxX() <= margin)
            << "the helper's window at a side of its display";
        EXPECT_FALSE(helper.contains(screen.center())) << "the display's centre stays clear";
        for (const auto& other : others) {
            EXPECT_FALSE(helper.intersects(other)) << "a window under the helper at " << other.x << ", " << other.y;
        }
    }
}

TEST(ScenarioCheck, AFileThatCantBeReadHasNoLine) {
    auto checked = checkScenarioFile("/nonexistent/scenario.json");
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(describe(checked.error(), "/nonexistent/scenario.json"), "/nonexistent/scenario.json: can't be read");
}

// Only a regular file within the limit is read, and the reason names the
// limit: a device could be endless, and a file far larger than any real
// scenario is refused before it is read.
TEST(ScenarioCheck, OnlyARegularFileWithinTheLimitIsRead) {
    testing::TempDir folder;
    std::filesystem::create_directory(folder / "folder.json");
    {
        // Sparse: over the limit without the disk holding it.
        const int fd = ::open((folder / "huge.json").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(maximumScenarioBytes) + 1), 0);
        ::close(fd);
    }
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {"/dev/null", "is not a regular file"},
        {folder / "folder.json", "is not a regular file"},
        {folder / "huge.json", "is larger than 16 MB, the most a scenario may be"},
    };
    for (const auto& [file, reason] : cases) {
        auto checked = checkScenarioFile(file);
        ASSERT_FALSE(checked.has_value()) << file;
        EXPECT_EQ(checked.error(), (ScenarioProblem{0, reason})) << file;
    }
}

TEST(ScenarioCheck, APipeIsRefusedWithoutReadingIt) {
    testing::TempDir folder;
    auto pipe = std::make_unique<testing::FilledPipe>(folder / "pipe.json", "{}");
    ASSERT_TRUE(pipe->made());
    auto checking = std::async(std::launch::async, [&] { return checkScenarioFile(folder / "pipe.json"); });
    // A read that waits for the pipe's end would wait for ever: after a
    // generous bound the pipe is closed so that the test ends either way.
    if (checking.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the check waited on the pipe";
        pipe.reset();
    }
    auto checked = checking.get();
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), (ScenarioProblem{0, "is not a regular file"}));
    if (pipe) {
        EXPECT_TRUE(pipe->untouched());
    }
}

}  // namespace
}  // namespace tarnhollow::desktopsim
