// The Safari script texts run for real under the osascript stand-in against a
// simulated Safari in a served desktop: reads, a new session window, a tab
// sent back, restored windows, the worker protocol, and the platform's errors.

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "Platform/System/Spawn.h"
#include "Support/ProcessHelpers.h"
#include "Support/TempDir.h"
#include "TarnhollowEngine/Browsers/BrowserScripts.h"
#include "TarnhollowEngine/Fakes/ServedDesktop.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace tarnhollow::engine {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace scripts = BrowserScripts;
namespace sys = platform::system;

// Two windows whose order and counts the tests rely on. The front one shows its second tab, since
// "current" counts from 1, so the news page is the front page. The other starts minimized. Its
// single tab and the news tab carry no title.
const char* const safariScenario = R"({
  "installed": [{"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"}],
  "running": [{"bundleID": "com.apple.Safari", "browser": {"windows": [
      {"tabs": [{"url": "https://mail.example.net/inbox", "title": "Inbox"}, {"url": "https://news.example.org/"}],
       "current": 2},
      {"tabs": [{"url": "https://video.example.com/watch"}], "minimized": true}]}}]
})";

// The djb2-with-XOR signature of tab i, computed here from its definition.
std::string signature(const std::vector<std::string>& origins, std::size_t i) {
    // Worked example: for origins {"a", "b"} and i = 0 just "b" is hashed. 5381 * 33 = 177573, XOR
    // 98 gives 177607; times 33 and XOR 1 gives 5861030, so the result is "2:0:5861030".
    std::uint32_t h = 5381;
    for (std::size_t j = 0; j < origins.size(); ++j) {
        // A tab's own origin stays out of its signature, so the text depends on the other tabs,
        // the tab count and the position. A tab that wanders to another site therefore keeps its
        // signature while those of its neighbours change.
        if (j == i) continue;
        // The unsigned char keeps bytes above 127 from being sign-extended before the XOR, and the
        // 32-bit unsigned h wraps on overflow by definition.
        for (unsigned char c : origins[j]) h = (h * 33) ^ c;
        // Closes one origin before the next begins; without it {"ab", "c"} and {"a", "bc"} would
        // feed the same bytes to the hash.
        h = (h * 33) ^ 1;
    }
    return std::to_string(origins.size()) + ":" + std::to_string(i) + ":" + std::to_string(h);
}

// Text with n separators gives n + 1 parts, empty ones included: "a||b" gives "a", "" and "b", and
// "" gives one empty part. The field counts and fixed field numbers checked below depend on empty
// fields being kept.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Gives each test a simulated desktop of its own and points child processes at it. The environment
// variable and the osascript path belong to the whole test process, so TearDown has to put both
// back.
class SafariScripts : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a
        // started desktop and a positive pid for granted.
        ASSERT_TRUE(desktop.started());
        // Copied into a string before setenv, because changing the environment may invalidate the
        // pointer getenv returned.
        previousDesktop = std::getenv("TARNHOLLOW_DESKTOP") ? std::getenv("TARNHOLLOW_DESKTOP") : "";
        ::setenv("TARNHOLLOW_DESKTOP", desktop.socketPath().c_str(), 1);
        setOSAScriptTool(tarnhollow::testing::builtExecutable("Tarnhollow.app/bin/osascript").string());
        pid = desktop.pidOf("com.apple.Safari");
        ASSERT_GT(pid, 0);
    }
    void TearDown() override {
        setOSAScriptTool(std::nullopt);
        // An empty saved value stands for a variable that was not set, so it is removed rather
        // than set to nothing.
        if (previousDesktop.empty()) {
            ::unsetenv("TARNHOLLOW_DESKTOP");
        } else {
            ::setenv("TARNHOLLOW_DESKTOP", previousDesktop.c_str(), 1);
        }
    }

    // Puts Safari's pid in front of the given arguments, because the scripts read their target
    // process from argv[0]. What a test lists as its first argument is thus argv[1] in the script.
    ScriptResult run(const std::string& text, std::vector<std::string> arguments = {}, double timeout = 10) {
        arguments.insert(arguments.begin(), std::to_string(pid));
        return runOSA(text, arguments, timeout);
    }
    // Reads the browser's state from the desktop itself, not through a script, so the scripts'
    // effects are checked independently. Parsing is told not to throw: bad output becomes a
    // discarded value. The check is an EXPECT because the fatal ASSERT macros can't be used in a
    // function that returns a value.
    json state() {
        auto shown = desktop.control({"browser-state", std::to_string(pid)});
        EXPECT_EQ(shown.status, 0) << shown.output;
        return json::parse(shown.output, nullptr, false);
    }
    // The ASSERT leaves just this helper; a test whose command failed is marked as failed but runs
    // on.
    void ctl(const std::vector<std::string>& words) {
        auto done = desktop.control(words);
        ASSERT_EQ(done.status, 0) << done.output;
    }

    // GoogleTest builds a new fixture object for each test, so windows opened, closed or hung in
    // one test are unknown to the next.
    testing::ServedDesktop desktop{safariScenario};
    std::string previousDesktop;
    platform::desktop::Pid pid = 0;
};

TEST_F(SafariScripts, BaselineListsWindowsInOrderLeavingOneOut) {
    // The argument names the window to leave out; the empty text matches none, so both windows are
    // listed.
    auto all = run(scripts::safariBaseline, {""});
    ASSERT_TRUE(all.ok) << all.error;
    json windows = json::parse(all.output)["windows"];
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]["minimized"], false);
    EXPECT_EQ(windows[1]["minimized"], true);

    // Window ids are JSON strings in this reply but numbers in state(), hence get<std::string>
    // here and get<int> in the tests that read the state.
    auto rest = run(scripts::safariBaseline, {windows[0]["id"].get<std::string>()});
    ASSERT_TRUE(rest.ok) << rest.error;
    // Compares the whole entry, so leaving one window out must not alter what is reported about
    // the other.
    EXPECT_EQ(json::parse(rest.output)["windows"], json::array({windows[1]}));
}

TEST_F(SafariScripts, OpenMakesOneWindowWithThePagesFirstInFront) {
    auto opened =
        run(scripts::safariOpen(), {R"(["https://a.example/x","https://b.example/","https://c.example/"])", "1"});
    ASSERT_TRUE(opened.ok) << opened.error;
    auto fields = split(opened.output, '|');
    ASSERT_EQ(fields.size(), 3u);
    std::vector<std::string> origins{"https://a.example", "https://b.example", "https://c.example"};
    EXPECT_EQ(fields[1], signature(origins, 0) + "," + signature(origins, 1) + "," + signature(origins, 2));
    EXPECT_EQ(fields[2], "https://a.example/x");

    // The new window has to be the first in the state, ahead of the two from the scenario.
    json front = state()["windows"][0];
    EXPECT_EQ(std::to_string(front["id"].get<int>()), fields[0]);
    EXPECT_EQ(front["current"], 1);
    ASSERT_EQ(front["tabs"].size(), 3u);
    EXPECT_EQ(front["tabs"][2]["url"], "https://c.example/");
}

TEST_F(SafariScripts, EnforceSendsBackATabThatLeftItsPage) {
    // Read before the session window opens, because that window then takes index 0.
    const int userWindow = state()["windows"][0]["id"].get<int>();
    auto opened = run(scripts::safariOpen(), {R"(["https://a.example/","https://b.example/"])", "1"});
    ASSERT_TRUE(opened.ok) << opened.error;
    auto fields = split(opened.output, '|');
    const std::string window = fields[0];
    // An inner list made up of pairs that start with a string becomes a JSON object, so each page
    // is {"prefix": ..., "fallback": ...}; json::array keeps the outer list an array.
    const json pages = json::array({{{"prefix", "https://a.example/"}, {"fallback", "https://a.example/"}},
                                    {{"prefix", "https://b.example/"}, {"fallback", "https://b.example/"}}});
    // Taken after opening for the tab ids, which the navigate command needs and the open reply
    // doesn't carry. Index 1 is the tab behind the front one.
    json session = state()["windows"][0];
    ctl({"browser-navigate", std::to_string(pid), window, std::to_string(session["tabs"][1]["id"].get<int>()),
         "https://elsewhere.example/away"});

    // The signatures come out of the open script as comma-separated text and go into this one as a
    // JSON array, so they are split and dumped again.
    auto pass = run(scripts::safariEnforce(),
                    {window, pages.dump(), "1", json(split(fields[1], ',')).dump(), "0", "", "", "0", "", "-1"});
    ASSERT_TRUE(pass.ok) << pass.error;
    auto reply = split(pass.output, '|');
    // Checked fatally, because the lines below index the reply up to field 13.
    ASSERT_EQ(reply.size(), 15u) << pass.output;
    EXPECT_EQ(reply[0], "OK");
    EXPECT_EQ(reply[1], window);
    EXPECT_EQ(reply[2], "2");
    // This field arrives percent-encoded, whereas field 14 of the second pass below is a plain
    // address.
    EXPECT_EQ(reply[9], "https%3A%2F%2Felsewhere.example%2Faway");  // sent back
    EXPECT_EQ(reply[13], "1");                                      // the reset page
    // The user's open window was minimized; the one already minimized is among the others.
    json now = state();
    EXPECT_EQ(now["windows"][0]["tabs"][1]["url"], "https://b.example/");
    EXPECT_EQ(split(reply[4], ',').size(), 2u);
    EXPECT_EQ(reply[3], std::to_string(userWindow));

    // The front tab leaving is a reset that names where it went.
    ctl({"browser-navigate", std::to_string(pid), window, std::to_string(now["windows"][0]["tabs"][0]["id"].get<int>()),
         "https://elsewhere.example/front"});
    // Takes the signatures from field 5 of the previous reply, not the ones the open script gave:
    // one pass's reply is the next pass's input.
    auto again = run(scripts::safariEnforce(),
                     {window, pages.dump(), "1", json(split(reply[5], ',')).dump(), "0", "", "", "0", "", "-1"});
    ASSERT_TRUE(again.ok) << again.error;
    auto second = split(again.output, '|');
    // The tab behind was sent back under "OK"; the same departure by the front tab answers
    // "RESET".
    EXPECT_EQ(second[0], "RESET");
    EXPECT_EQ(second[14], "https://elsewhere.example/front");
}

TEST_F(SafariScripts, EnforceWithoutItsWindowAnswersOpenOrMissing) {
    const std::string pages = R"([{"prefix":"https://a.example/","fallback":"https://a.example/"}])";
    // With no window id and "1" as the third argument the answer is OPEN with "none" for the id.
    // An id that no window has, with "0", answers MISSING and repeats the id. Both runs succeed as
    // scripts, so a caller learns the outcome from the first field and not from ok.
    auto open = run(scripts::safariEnforce(), {"", pages, "1", "", "0", "", "", "0", "", "-1"});
    ASSERT_TRUE(open.ok) << open.error;
    EXPECT_THAT(open.output, StartsWith("OPEN|none|0|"));
    auto missing = run(scripts::safariEnforce(), {"424242", pages, "0", "", "0", "", "", "0", "", "-1"});
    ASSERT_TRUE(missing.ok) << missing.error;
    EXPECT_THAT(missing.output, StartsWith("MISSING|424242|0|"));
}

TEST_F(SafariScripts, RestoreBringsBackMinimizedWindowsExceptKeptOnes) {
    json before = state();
    const std::string minimized = std::to_string(before["windows"][1]["id"].get<int>());
    // The argument names a window to keep minimized and the output counts the windows brought
    // back. Keeping the single minimized one gives "0". The "1" from the next run also proves that
    // this one left it alone.
    auto kept = run(scripts::safariRestore, {minimized});
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(kept.output, "0");
    auto restored = run(scripts::safariRestore, {""});
    ASSERT_TRUE(restored.ok) << restored.error;
    EXPECT_EQ(restored.output, "1");
    // Held in a variable because, before C++23, a range-for over state()["windows"] would refer
    // into a temporary already destroyed when the loop starts.
    const json after = state();
    for (const auto& window : after["windows"]) EXPECT_FALSE(window["minimized"].get<bool>());
}

TEST_F(SafariScripts, OneShotTextsActOnTheFrontWindow) {
    auto front = run(scripts::safariFrontPage);
    ASSERT_TRUE(front.ok) << front.error;
    const std::string window = std::to_string(state()["windows"][0]["id"].get<int>());
    // The second tab is current, so its address is reported, not the first tab's.
    EXPECT_EQ(front.output, window + "|https://news.example.org/");
    auto listed = run(scripts::safariCatalog);
    ASSERT_TRUE(listed.ok) << listed.error;
    json catalog = json::parse(listed.output);
    ASSERT_EQ(catalog.size(), 2u);
    // Whole-object equality: a tab in the catalog has a title and an address and no further keys.
    EXPECT_EQ(catalog[0]["tabs"][0], (json{{"title", "Inbox"}, {"url", "https://mail.example.net/inbox"}}));
    EXPECT_EQ(catalog[0]["current"], 2);
    auto closed = run(scripts::safariCloseWindow, {window});
    ASSERT_TRUE(closed.ok) << closed.error;
    EXPECT_EQ(state()["windows"].size(), 1u);
    // Closing the same id twice must fail, because the id no longer leads to a window.
    auto again = run(scripts::safariCloseWindow, {window});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "execution error: Error: Can't get object. (-1728)");
}

TEST_F(SafariScripts, RefusedAutomationCarriesMinus1743) {
    // This process joins as the app; the runner's scripts are its Apple events.
    ASSERT_TRUE(desktop.client()->registerSelf({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow"}));
    // The grant is matched by controller and target, so the controller has to be the identifier
    // this process registered with just above.
    ctl({"browser-permissions",
         R"({"automation": {"grants": [{"controller": "io.velmorra.tarnhollow", "target": "com.apple.Safari", "state": "denied"}]}})"});
    auto refused = run(scripts::safariBaseline, {""});
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.error, HasSubstr("(-1743)"));
    EXPECT_THAT(refused.error, HasSubstr("Not authorized to send Apple events to Safari."));
}

TEST_F(SafariScripts, FirstUseAsksThroughThePromptOnce) {
    ASSERT_TRUE(desktop.client()->registerSelf({.bundleID = "io.velmorra.tarnhollow", .name = "Tarnhollow"}));
    // Permission starts undecided and the simulated user answers the prompt with a refusal.
    ctl({"browser-permissions", R"({"automation": {"default": "notDetermined", "promptAnswer": "denied"}})"});
    // Both runs fail with the same code, the first through the prompt's answer and the second
    // through the remembered refusal. Just the number of prompts tells them apart.
    EXPECT_THAT(run(scripts::safariActivate).error, HasSubstr("-1743"));
    EXPECT_THAT(run(scripts::safariActivate).error, HasSubstr("-1743"));
    auto prompts = desktop.control({"browser-prompts"});
    EXPECT_EQ(json::parse(prompts.output).size(), 1u) << prompts.output;
}

TEST_F(SafariScripts, HungSafariTimesOutAtTheCallersLimitAndDesktopServes) {
    ctl({"browser-knobs", std::to_string(pid), R"({"hung": true})"});
    // Overrides the helper's 10 seconds; the limit appears in the error text with one decimal.
    auto hung = run(scripts::safariBaseline, {""}, 1.0);
    EXPECT_FALSE(hung.ok);
    EXPECT_EQ(hung.error, "timed out after 1.0 s");
    // Waking the same Safari and asking again shows that the abandoned request blocks neither it
    // nor the desktop.
    ctl({"browser-knobs", std::to_string(pid), R"({"hung": false})"});
    EXPECT_TRUE(run(scripts::safariBaseline, {""}).ok);
}

TEST_F(SafariScripts, BadInputGivesThePlatformsErrors) {
    struct Case {
        const char* body;
        const char* error;
    };
    // The bodies cover a pid with no process, an unknown window id, an index beyond the two
    // windows, text where a boolean belongs, and an error the script throws itself, which gets
    // -2700.
    const Case cases[] = {
        {"return Application(999999).windows.id();", "Error: Application isn't running. (-600)"},
        {"return app.windows.byId(424242).name();", "Error: Can't get object. (-1728)"},
        {"return app.windows[7].name();", "Error: Invalid index. (-1719)"},
        {"app.windows[0].miniaturized = 'yes'; return 1;", "Error: Can't convert types. (-1700)"},
        {"throw new Error('the script gave up');", "Error: the script gave up (-2700)"},
    };
    for (const auto& c : cases) {
        // Each body runs with app already bound to the simulated Safari.
        auto result = run(std::string("function run(argv) { var app = Application(Number(argv[0])); ") + c.body + " }");
        EXPECT_FALSE(result.ok) << c.body;
        EXPECT_EQ(result.error, std::string("execution error: ") + c.error) << c.body;
    }
    // Here the script itself never returns, unlike the hung browser above, and the same kind of
    // limit ends it.
    auto endless = run("function run(argv) { for (;;) {} }", {}, 0.5);
    EXPECT_EQ(endless.error, "timed out after 0.5 s");
    EXPECT_TRUE(run(scripts::safariBaseline, {""}).ok);
}

TEST_F(SafariScripts, WorkerAnswersRequestLinesOneAfterAnother) {
    // Builds one program from the separate scripts: a table from names to functions, the loop that
    // reads requests, then the functions. The table may name functions that come later because
    // JavaScript hoists function declarations.
    std::string program = "ObjC.import(\"Foundation\");\nconst workerFunctions = { ";
    bool first = true;
    for (const auto& [name, text] : scripts::workerFunctions()) {
        program += (first ? "" : ", ") + ("\"" + name + "\": " + name);
        first = false;
    }
    program += " };\n" + std::string(scripts::workerRunner);
    for (const auto& [name, text] : scripts::workerFunctions()) {
        std::string renamed = text;
        // The texts all define run(argv) and would replace one another in a single program, so
        // each gets its own name. 18 is the length of "function run(argv)". A text without it
        // would make find return npos and replace throw std::out_of_range.
        renamed.replace(renamed.find("function run(argv)"), 18, "function " + name + "(argv)");
        program += renamed + "\n";
    }
    auto child = sys::spawnProcess(sys::SpawnOptions{.path = osaScriptTool(),
                                                     .arguments = {"-l", "JavaScript", "-e", program},
                                                     .input = sys::Stdio::pipe,
                                                     .output = sys::Stdio::pipe,
                                                     .error = sys::Stdio::inherit});
    ASSERT_TRUE(child.has_value()) << child.error();
    const std::string p = std::to_string(pid);
    const std::string requests = "{\"f\":\"safariBaseline\",\"a\":[\"" + p + "\",\"\"]}\n" +
                                 "{\"f\":\"nothingHere\",\"a\":[]}\n" + "{\"f\":\"safariOpen\",\"a\":[\"" + p +
                                 "\",\"[\\\"https://caf\\u00e9.example/\\ud83d\\ude00\\\"]\",\"0\"]}\n" +
                                 "{\"f\":\"safariRestore\",\"a\":[\"999999\",\"\"]}\n";
    // Written in one go before anything is read, which works because these few hundred bytes fit
    // in the pipe. Closing the input then tells the worker that no more requests follow, so that
    // reading its output to the end can finish.
    ASSERT_EQ(::write(child->input, requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
    ::close(child->input);
    auto lines = split(tarnhollow::testing::readAll(child->output), '\n');
    ::close(child->output);
    sys::waitForExit(child->pid);
    // Four replies, and usually an empty fifth part after the last newline.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(json::parse(lines[0])["ok"], true);
    // The failed second request doesn't stop the ones after it, and replies keep the order of the
    // requests. Worker errors lack the "execution error: " prefix of the one-shot runs.
    EXPECT_EQ(json::parse(lines[1]), (json{{"ok", false}, {"err", "Error: no function nothingHere"}}));
    json opened = json::parse(lines[2]);
    EXPECT_THAT(opened["out"].get<std::string>(), HasSubstr("|https://caf\u00e9.example/\U0001F600"));
    EXPECT_EQ(json::parse(lines[3])["err"], "Error: Application isn't running. (-600)");
}

}  // namespace
}  // namespace tarnhollow::engine
