// The Scripting Bridge stand-in against a simulated Chrome in a served
// desktop, read and driven the way the Chrome driver does: bulk reads, races
// between two reads, new windows and tabs from class codes, stale ids,
// delegate errors, raised exceptions and time-outs.

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopProcess.h"
#include "Platform/Desktop/DesktopClient.h"
#include "Platform/Desktop/ManagedPreferences.h"
#include "Platform/ScriptingBridge/ScriptingBridge.h"
#include "Support/ServedScenario.h"
#include "Support/TempDir.h"

namespace tarnhollow::platform::scripting {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests rely on these details: the front window has two tabs with the second current, the
// other window is private and minimized with one tab, and Notes runs without any browser state.
const char* const scenario = R"({
  "installed": [{"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"},
                {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app"}],
  "running": [{"bundleID": "com.google.Chrome", "browser": {"windows": [
      {"tabs": [{"url": "https://a.example/", "title": "A"}, {"url": "https://b.example/", "title": "B"}], "current": 2},
      {"tabs": [{"url": "https://c.example/"}], "private": true, "minimized": true}]}},
              {"bundleID": "com.example.notes"}]
})";

// Gives each test its own served desktop with an application object attached to the simulated
// Chrome. Tests read and write through app, change the simulation behind its back through
// browser(), and find reported failures in errors.
class ScriptingBridge : public ::testing::Test {
protected:
    // The order matters: the server supplies the socket the client connects to, the client lists
    // the running apps, and the process id found there attaches the application object. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        auto started = tarnhollow::testing::serveScenario(folder.path(), scenario);
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        // The poster discards whatever it is handed, so callbacks posted through it do not run.
        // The tests rely on direct calls and their return values.
        desktop = desktop::makeDesktopClient(desktop::DesktopClientOptions{.socketPath = server->socketPath().string(),
                                                                           .poster = [](std::function<void()>) {}});
        for (const auto& app : desktop->runningApps()) {
            if (app.bundleID == "com.google.Chrome") chrome = app.pid;
        }
        app = SBApplication::forProcess(chrome, desktop);
        ASSERT_NE(app, nullptr);
        // The unit is a sixtieth of a second, so this allows two seconds.
        app->setTimeout(120);
        // Errors are kept in order of arrival, which lets tests check both their number and their
        // sequence.
        app->setErrorHandler([this](const ScriptingError& error) { errors.push_back(error); });
    }

    // Sends a command to the simulated Chrome itself, bypassing the scripting layer. The op and
    // pid are filled in here, so callers pass just the action. A failed call records a test
    // failure and returns null JSON, so the test goes on.
    json browser(const json& request) {
        json full = request;
        full["op"] = "browser";
        full["pid"] = chrome;
        auto answer = desktop->automate(full.dump(), 5);
        EXPECT_TRUE(answer.has_value());
        return answer ? json::parse(*answer) : json();
    }

    // Turns a list value into strings for comparison. Booleans and numbers come out as text too,
    // so a true value reads "1".
    std::vector<std::string> texts(const SBValue& list) {
        std::vector<std::string> out;
        for (const auto& item : list.list()) out.push_back(item.description());
        return out;
    }

    // Members are destroyed in reverse order, so the application object and the client are
    // released before the server, and the server before the folder it was started in.
    tarnhollow::testing::TempDir folder;
    std::unique_ptr<desktopsim::DesktopProcess> server;
    std::shared_ptr<desktop::Desktop> desktop;
    desktop::Pid chrome = 0;
    std::shared_ptr<SBApplication> app;
    std::vector<ScriptingError> errors;
};

TEST_F(ScriptingBridge, BulkReadsGiveOneValuePerElement) {
    // This refers to the windows and is not a snapshot. Asking it for a key reads that key from
    // all of them at once.
    SBValue windows = app->valueForKey("windows");
    ASSERT_TRUE(windows.isElementArray());
    SBValue ids = windows.valueForKey("id");
    ASSERT_EQ(ids.list().size(), 2u);
    // Values follow window order, so position 0 in each list describes the same window.
    EXPECT_THAT(texts(windows.valueForKey("minimized")), ElementsAre("0", "1"));
    EXPECT_THAT(texts(windows.valueForKey("mode")), ElementsAre("normal", "incognito"));
    // Tab indexes start at 1. The second window names no current tab in the scenario and reports
    // its single tab, 1.
    EXPECT_THAT(texts(windows.valueForKey("activeTabIndex")), ElementsAre("2", "1"));
    SBValue bounds = windows.valueForKey("bounds");
    ASSERT_TRUE(bounds.list()[0].isRect());
    EXPECT_GT(bounds.list()[0].rect().width, 0);

    SBValue front = windows.objectWithID(ids.list()[0]);
    SBValue tabs = front.valueForKey("tabs");
    EXPECT_THAT(texts(tabs.valueForKey("URL")), ElementsAre("https://a.example/", "https://b.example/"));
    EXPECT_THAT(texts(tabs.valueForKey("title")), ElementsAre("A", "B"));
    SBValue active = front.valueForKey("activeTab");
    ASSERT_TRUE(active.isObject());
    // The front window's current tab is number 2, which is index 1 in the zero-based list.
    EXPECT_EQ(active.valueForKey("id").description(), texts(tabs.valueForKey("id"))[1]);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ScriptingBridge, AHookBetweenTwoReadsChangesTheSecond) {
    SBValue windows = app->valueForKey("windows");
    SBValue tabs = windows.objectWithID(windows.valueForKey("id").list()[0]).valueForKey("tabs");
    // After the next read the person opens a tab in the front window.
    browser({{"do", "hook"}, {"after", 1}, {"action", {{"do", "open"}, {"url", "https://d.example/"}}}});
    // The hook fires after this read, so this list still has the old tabs and the next one has one
    // more.
    auto first = texts(tabs.valueForKey("id"));
    auto second = texts(tabs.valueForKey("id"));
    EXPECT_EQ(first.size() + 1, second.size());

    browser({{"do", "hook"},
             {"after", 1},
             {"action", {{"do", "open"}, {"url", "https://e.example/"}, {"newWindow", true}}}});
    // Both arguments are the same expression, read twice. C++ does not fix which is evaluated
    // first, so the check asks just for a difference, which holds either way.
    EXPECT_NE(texts(windows.valueForKey("id")), texts(windows.valueForKey("id")));
}

TEST_F(ScriptingBridge, NewElementsFromClassCodesStandForWhatWasMade) {
    SBValue windows = app->valueForKey("windows");
    // The new element is not yet a window. Adding it to the array below creates one, and from then
    // on the same value refers to the real window.
    SBValue window = app->newElement(fourCC("cwin"), {});
    windows.addObject(window);
    EXPECT_EQ(windows.count(), 3u);
    // The new window arrives at the front, so index 0 now means this one and no longer the
    // scenario's first window.
    EXPECT_EQ(window.valueForKey("id").description(), windows.objectAtIndex(0).valueForKey("id").description());
    // A new window already has an active tab, so its address is set there and no tab is added.
    window.valueForKey("activeTab").setValueForKey("URL", SBValue::of("https://new.example/"));

    SBValue tab = app->newElement(fourCC("CrTb"), {{"URL", SBValue::of("https://second.example/")}});
    window.valueForKey("tabs").addObject(tab);
    EXPECT_THAT(texts(window.valueForKey("tabs").valueForKey("URL")),
                ElementsAre("https://new.example/", "https://second.example/"));
    // Adding a tab also makes it the active one: the second of two, counted from 1.
    EXPECT_EQ(window.valueForKey("activeTabIndex").integerValue(), 2);

    // The mode is passed as a creation property, so the window is incognito from the start.
    SBValue incognito = app->newElement(fourCC("cwin"), {{"mode", SBValue::of("incognito")}});
    windows.addObject(incognito);
    EXPECT_EQ(incognito.valueForKey("mode").text(), "incognito");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ScriptingBridge, AClosedWindowsIdIsNoLongerFound) {
    SBValue windows = app->valueForKey("windows");
    // The id is read before closing, because it is needed afterwards to show that the window has
    // gone from the list.
    SBValue id = windows.valueForKey("id").list()[0];
    // The reference is bound to the id and not to a position. After closing, it fails instead of
    // sliding on to the window that moved up.
    SBValue window = windows.objectWithID(id);
    ASSERT_TRUE(window.respondsTo("close"));
    window.close();
    EXPECT_THAT(texts(windows.valueForKey("id")), ::testing::Not(::testing::Contains(id.description())));
    // Reading from the closed window gives an empty value and reports through the error handler.
    // It does not raise.
    EXPECT_TRUE(window.valueForKey("minimized").isNone());
    // Exactly one error, so closing the window and listing the remaining ids reported none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, -1728);
    EXPECT_EQ(errors[0].description(), "Error Domain=NSOSStatusErrorDomain Code=-1728 \"Can't get object.\"");
}

TEST_F(ScriptingBridge, MisuseRaisesAndWrongTypesFailThroughTheDelegate) {
    SBValue windows = app->valueForKey("windows");
    // An index out of range is a caller's mistake and raises an exception, while errors from the
    // application go to the handler. With two windows the valid indexes are 0 and 1, as the
    // message states.
    auto raised = catchException([&] { windows.objectAtIndex(5); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(*raised, "NSRangeException: index 5 beyond bounds [0 .. 1]");
    EXPECT_FALSE(catchException([&] { windows.objectAtIndex(1); }).has_value());
    EXPECT_THAT(catchException([&] { SBValue::of("text").valueForKey("id"); }).value_or(""),
                HasSubstr("NSUnknownKeyException"));

    // Text where a boolean belongs is refused with -1700. The call itself returns normally.
    windows.objectAtIndex(0).setValueForKey("minimized", SBValue::of("yes"));
    // The front window has two tabs, so index 9 names none and gives -1719.
    windows.objectAtIndex(0).setValueForKey("activeTabIndex", SBValue::of(9));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, -1700);
    EXPECT_EQ(errors[1].code, -1719);
}

TEST_F(ScriptingBridge, RefusalsAndHangsComeBackWithTheirNumbers) {
    // An unknown process id gives a null pointer, so callers must check before using the result.
    EXPECT_EQ(SBApplication::forProcess(999999, desktop), nullptr);
    for (const auto& running : desktop->runningApps()) {
        if (running.bundleID == "com.example.notes") {
            // Attaching succeeds because Notes is running. The failure, -600, comes with the first
            // read.
            auto notes = SBApplication::forProcess(running.pid, desktop);
            ASSERT_NE(notes, nullptr);
            std::vector<int> codes;
            // A separate list keeps these codes out of the fixture's errors, whose count is
            // checked below.
            notes->setErrorHandler([&](const ScriptingError& error) { codes.push_back(error.code); });
            EXPECT_TRUE(notes->valueForKey("windows").valueForKey("id").isNone());
            EXPECT_THAT(codes, ElementsAre(-600));
        }
    }
    desktop->automate(
        json{{"op", "browserPermissions"}, {"permissions", {{"automation", {{"default", "denied"}}}}}}.dump(), 5);
    // The application object was attached before permission was denied, yet the read fails. An
    // object that worked earlier can therefore be refused later.
    EXPECT_TRUE(app->valueForKey("windows").valueForKey("id").isNone());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].description(), HasSubstr("-1743"));

    // Permission is granted again so that the hang is the sole cause of the next failure.
    desktop->automate(
        json{{"op", "browserPermissions"}, {"permissions", {{"automation", {{"default", "granted"}}}}}}.dump(), 5);
    browser({{"do", "knobs"}, {"knobs", {{"hung", true}}}});
    app->setTimeout(12);  // a fifth of a second
    // The simulated Chrome does not answer, so the read gives up after the shortened time-out and
    // reports -1712.
    EXPECT_TRUE(app->valueForKey("windows").valueForKey("id").isNone());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].code, -1712);
    browser({{"do", "knobs"}, {"knobs", {{"hung", false}}}});
    // The same object works again once the hang ends, with no need to attach anew.
    EXPECT_EQ(app->valueForKey("windows").valueForKey("id").list().size(), 2u);
}

TEST_F(ScriptingBridge, PermissionQueriesAndManagedPreferencesComeFromTheDesktop) {
    // Replaces the simulated permissions and policies. A fatal check inside a lambda leaves just
    // the lambda, so the test would carry on after a failed call.
    auto configure = [&](const char* permissions) {
        ASSERT_TRUE(
            desktop->automate(json{{"op", "browserPermissions"}, {"permissions", json::parse(permissions)}}.dump(), 5));
    };
    configure(R"({"automation": {"default": "notDetermined", "promptAnswer": "denied"},
                  "managedPreferences": {"com.google.Chrome": {"IncognitoModeAvailability": 2}}})");
    // The last argument says whether the person may be asked. With false, an undecided permission
    // is reported as -1744 and stays undecided.
    EXPECT_EQ(determinePermissionToAutomate(desktop, "com.google.Chrome", false), -1744);
    // With true, the question is put and the configured answer, denied, comes back as -1743.
    EXPECT_EQ(determinePermissionToAutomate(desktop, "com.google.Chrome", true), -1743);
    // The same call as the first, now with a different result, because the answer was remembered.
    EXPECT_EQ(determinePermissionToAutomate(desktop, "com.google.Chrome", false), -1743);
    // This bundle id is not among the running apps, so the result is -600 and not a permission
    // state.
    EXPECT_EQ(determinePermissionToAutomate(desktop, "com.google.Chrome.canary", false), -600);
    EXPECT_EQ(desktop::copyManagedValue(desktop, "IncognitoModeAvailability", "com.google.Chrome"), json(2));
    // Policies are looked up by the exact bundle id. Sharing a prefix with a managed app is not
    // enough, and the result is null.
    EXPECT_TRUE(desktop::copyManagedValue(desktop, "IncognitoModeAvailability", "com.google.Chrome.beta").is_null());
}

}  // namespace
}  // namespace tarnhollow::platform::scripting
