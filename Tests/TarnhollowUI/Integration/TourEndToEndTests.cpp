// The onboarding tour as a new user meets it: a first launch on a fresh
// desktop, worked only through the desktop's input and read back through
// the accessibility the app publishes. The tour runs through every step to
// its end and does not come back; the permissions card's Screen Recording is
// allowed on the desktop's own prompt and settings window, and the card sees
// the grant by its poll; the restart it offers
// while Screen Recording is asked for reopens the app on that step, as does
// a quit then, while a quit on another step starts the tour again; the demo
// gives the desktop back in its order, a floating panel under the callout; a
// skipped tour leaves nothing of the app over the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/EnvironmentScope.h"
#include "Support/TempDir.h"
#include "TarnhollowCore/Domain/Copy/CopyTour.h"
#include "TarnhollowCore/Flow/AppFlowTour.h"
#include "TarnhollowCore/Services/Telemetry.h"
#include "TarnhollowUI/Integration/AppOnDesktop.h"

namespace tarnhollow::ui {
namespace {

const char* const tourScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"}]
})";

// The demo's surface first: the scrim goes on drawing the demo's card while
// it fades out as the demo comes in.
const std::vector<std::string> tourSurfaces{"surface-tourDemo", "surface-tourScrim", "surface-tourCallout"};

class TourEndToEnd : public uitest::AppOnDesktop {
protected:
    void SetUp() override { serve(tourScenario); }

    // The tour surface that shows `id` now, or empty.
    std::string surfaceShowing(const std::string& id) {
        for (const auto& name : tourSurfaces) {
            if (shows(name, id)) return name;
        }
        return {};
    }
    // The surface showing the card of `step`: the callout, titled with the
    // step's title, for the steps that point at something; otherwise the
    // card named after the step.
    std::string showingStep(const std::string& step) {
        for (auto candidate : core::allTourSteps) {
            if (core::caseName(candidate) != step) continue;
            if (core::pointsAtSomething(candidate)) {
                const std::string title(core::Copy::tour(candidate).title);
                return shows("surface-tourCallout", "tour-callout", title) ? "surface-tourCallout" : "";
            }
        }
        // The usage-count question is the consent card's own.
        return surfaceShowing(step == "consent" ? "consent-card" : "tour-" + step);
    }
    bool waitForStep(const std::string& step, int seconds = 30) {
        return waitUntil([&] { return !showingStep(step).empty(); }, seconds);
    }
    // Presses the primary button of the card showing `step`.
    void next(const std::string& step) {
        // A surface takes presses once its entrance has settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::string surface = showingStep(step);
        ASSERT_FALSE(surface.empty()) << "no card of " << step;
        click(surface, "tour-next");
    }
    // From a first launch through the explaining steps to the permissions card.
    void walkToPermissions() {
        for (const std::string step : {"welcome", "demo", "menuBar", "targets", "duration", "strictness"}) {
            ASSERT_TRUE(waitForStep(step)) << step;
            next(step);
        }
        ASSERT_TRUE(waitForStep("permissions"));
    }
    // Clicks `id` on `surface` until `done` holds: a press the loaded
    // machine drew too late to take (the card still moving) is made again,
    // as a person would.
    bool pressUntil(const std::string& surface, const std::string& id, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            if (auto at = centre(surface, id)) clickAt(*at);
            if (waitUntil(done, 8)) return true;
        }
        return false;
    }
    // Waits until the scrim's cut-out, read through accessibility, encloses
    // the frame on the desktop `where` reads, with no more than a ring's margin.
    bool holeSettlesAround(const std::function<std::optional<platform::desktop::Rect>()>& where) {
        return waitUntil(
            [&] {
                const auto hole = frameOf("surface-tourScrim", "tour-hole");
                const auto target = where();
                if (!hole || !target) return false;
                const double slack = 1, margin = 8;
                const bool encloses = hole->x <= target->x + slack && hole->y <= target->y + slack &&
                                      hole->x + hole->width >= target->x + target->width - slack &&
                                      hole->y + hole->height >= target->y + target->height - slack;
                const bool snug =
                    hole->width <= target->width + 2 * margin && hole->height <= target->height + 2 * margin;
                return encloses && snug;
            },
            15);
    }
    // Whether any step of the tour shows.
    bool anyTourStep() {
        for (auto step : core::allTourSteps) {
            // The usage-count card may come on its own, owed after a skipped tour.
            if (step == core::TourStep::consent) continue;
            if (!showingStep(std::string(core::caseName(step))).empty()) return true;
        }
        return false;
    }
    // The app's windows on screen apart from its menu-bar item and its main
    // window (which a first launch opens too).
    int windowsOverTheDesktop() {
        platform::desktop::WindowNumber mainWindow = 0;
        if (auto entry = window("main-window")) mainWindow = (*entry)["window"].get<platform::desktop::WindowNumber>();
        int count = 0;
        for (const auto& info : desk->windowList({true, true})) {
            if (info.pid == pid && info.number != mainWindow && info.onScreen && info.alpha > 0 &&
                info.bounds.height > 40)
                ++count;
        }
        return count;
    }
};

TEST_F(TourEndToEnd, RunsEveryStepSeesTheGrantAndDoesNotComeBack) {
    launch();
    ASSERT_TRUE(waitForStep("welcome")) << "the tour did not open at first launch";
    next("welcome");
    ASSERT_TRUE(waitForStep("demo"));
    EXPECT_EQ(surfaceShowing("tour-demo"), "surface-tourDemo");
    next("demo");
    ASSERT_TRUE(waitForStep("menuBar"));
    EXPECT_TRUE(holeSettlesAround([&] {
        return std::optional<platform::desktop::Rect>(frameOf("tarnhollow-status-item"));
    })) << "the ring is off the menu-bar item";
    next("menuBar");
    ASSERT_TRUE(waitForStep("targets"));
    // The list fills with rows after the sheet opens: the ring follows it.
    ASSERT_TRUE(waitOn("surface-sheet", "target-*", [](const json* row) { return row != nullptr; }));
    EXPECT_TRUE(holeSettlesAround([&] { return frameOf("surface-sheet", "sheet-list"); }))
        << "the ring is off the sheet's list";
    next("targets");
    for (const std::string step : {"duration", "strictness"}) {
        ASSERT_TRUE(waitForStep(step)) << step;
        next(step);
    }
    ASSERT_TRUE(waitForStep("permissions"));
    const std::string permissions = surfaceShowing("tour-permissions");
    EXPECT_FALSE(shows(permissions, "tour-allow-previews", "Allowed ✓"));
    // "Allow": the desktop asks in its own prompt, naming the app, and opens
    // its settings at Screen Recording, where the person switches the app on.
    ASSERT_TRUE(pressUntil(permissions, "tour-allow-previews",
                           [&] { return desktopElement("prompt-open-settings").has_value(); }))
        << "the desktop showed no prompt";
    EXPECT_TRUE(desktopElement("permission-prompt", "“Tarnhollow” would like to record this computer’s screen and audio."));
    pressDesktopElement("prompt-open-settings");
    ASSERT_TRUE(waitUntil([&] { return !desktopElement("prompt-open-settings"); })) << "the prompt stayed";
    ASSERT_TRUE(waitForDesktopElement("settings-switch:*", "Tarnhollow")) << "no switch for the app in the settings";
    auto appSwitch = desktopElement("settings-switch:*", "Tarnhollow");
    EXPECT_TRUE(desktopElement("settings-page-screenRecording")->node.value("selected", false));
    EXPECT_EQ(appSwitch->node.value("value", ""), "0");
    EXPECT_FALSE(shows(permissions, "tour-allow-previews", "Allowed ✓"));
    clickAt(appSwitch->centre());
    EXPECT_EQ(desktopElement("settings-switch:*", "Tarnhollow")->node.value("value", ""), "1");
    // The desktop asks to quit and reopen the app; the person goes on with "Later".
    ASSERT_TRUE(waitForDesktopElement("quit-later", "Later")) << "no quit alert";
    pressDesktopElement("quit-later");
    EXPECT_TRUE(waitUntil([&] { return !desktopElement("quit-later"); })) << "the alert stayed";
    // The card sees the grant within its poll.
    EXPECT_TRUE(waitFor(permissions, "tour-allow-previews", "Allowed ✓", 10));
    pressDesktopElement("settings-close");
    EXPECT_TRUE(waitUntil([&] { return !desktopElement("settings-close"); })) << "the settings window stayed";
    next("permissions");
    ASSERT_TRUE(waitForStep("limits"));
    EXPECT_TRUE(shows(showingStep("limits"), "tour-limit-1"));
    next("limits");
    ASSERT_TRUE(waitForStep("consent"));
    // Answering the usage-count question moves the tour on to its end.
    const std::string consent = showingStep("consent");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    click(consent, "consent-no");
    ASSERT_TRUE(waitForStep("ready"));
    next("ready");
    EXPECT_TRUE(waitUntil([&] { return !anyTourStep(); }, 10)) << "the tour stayed on screen";

    quit();
    launch();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(anyTourStep()) << "a finished tour came back";
}

TEST_F(TourEndToEnd, RestartingForPreviewsReopensTheAppOnThePermissionsStep) {
    launchFromBundle();
    walkToPermissions();
    const std::string permissions = surfaceShowing("tour-permissions");
    const std::string waiting(core::Copy::waitingForYou);
    ASSERT_TRUE(pressUntil(permissions, "tour-allow-previews",
                           [&] { return shows(permissions, "tour-allow-previews", waiting); }));
    // The person refuses the desktop's prompt and closes its settings.
    ASSERT_TRUE(waitForDesktopElement("prompt-deny"));
    pressDesktopElement("prompt-deny");
    ASSERT_TRUE(waitForDesktopElement("settings-close"));
    pressDesktopElement("settings-close");
    // Not allowed after six seconds, the card offers to restart the app.
    ASSERT_TRUE(waitFor(permissions, "tour-restart", {}, 20)) << "no offer to restart";
    ASSERT_TRUE(pressUntil(permissions, "tour-restart", [&] { return !shows(permissions, "tour-restart"); }))
        << "the app did not quit";
    const bool reopened = waitForReopen();
    if (!reopened) printLog();
    ASSERT_TRUE(reopened) << "the app was not opened again";
    // The copy it opened shows the tour where it was, and sees the grant
    // made in the desktop's store by its poll.
    ASSERT_TRUE(waitForStep("permissions")) << "the tour did not resume";
    ctl({"permission", std::to_string(pid), "screenRecording", "granted"});
    EXPECT_TRUE(waitFor(surfaceShowing("tour-permissions"), "tour-allow-previews", "Allowed ✓", 10));
    EXPECT_FALSE(shows("surface-tourScrim", "tour-welcome"));
}

// The desktop's own words in the person's language come from its tables, a
// test's own here in German; switching Screen Recording on for the running
// app brings the desktop's quit alert, whose Quit & Reopen opens it again.
TEST_F(TourEndToEnd, TheDesktopsScreenRecordingWindowsSpeakItsTablesAndQuitAndReopenReopensTheApp) {
    testing::TempDir tables;
    auto table = [&](const std::string& name, const json& strings) {
        std::filesystem::create_directories((tables.path() / name).parent_path());
        std::ofstream(tables.path() / name) << json{{"en", {{"unused", "-"}}}, {"de", strings}}.dump();
    };
    table("Prompts/Localizable.loctable", {{"message.title.formatter.screencapture", "%@ m\u00F6chte aufnehmen."}});
    table("Prompts/SecurityWarning.loctable", {{"933.title", "Einstellungen \u00F6ffnen"}});
    table("PrivacySettings/Localizable.loctable",
          {{"SCREEN_CAPTURE_HEADER", "Bildschirmaufnahme"},
           {"SCREEN_CAPTURE_QUIT_ALLOW_TITLE", "%@ nimmt erst nach einem Neustart auf."},
           {"QUIT_APP", "Beenden & neu \u00F6ffnen"},
           {"QUIT_LATER", "Sp\u00E4ter"}});
    // The desktop and the app both speak the person's German.
    testing::EnvironmentScope german("LANGUAGE", "de_DE");
    server.reset();
    desk.reset();
    serve(tourScenario, tables.path());
    if (HasFatalFailure()) return;
    launchEnvironment.emplace_back("LANGUAGE", "de_DE");
    launchFromBundle();
    walkToPermissions();
    if (HasFatalFailure()) return;
    const std::string permissions = surfaceShowing("tour-permissions");
    ASSERT_TRUE(pressUntil(permissions, "tour-allow-previews", [&] { return desktopElement("prompt-open-settings").has_value(); }));
    EXPECT_TRUE(desktopElement("permission-prompt", "Tarnhollow m\u00F6chte aufnehmen.").has_value());
    EXPECT_EQ(desktopElement("prompt-open-settings")->node.value("label", ""), "Einstellungen \u00F6ffnen");
    EXPECT_EQ(desktopElement("prompt-deny")->node.value("label", ""), "Deny") << "a key the table lacks";
    pressDesktopElement("prompt-open-settings");
    ASSERT_TRUE(waitForDesktopElement("settings-switch:io.velmorra.tarnhollow*")) << "the app has no switch";
    EXPECT_TRUE(desktopElement("privacy-settings", "Bildschirmaufnahme").has_value());

    // The person switches it on: the desktop asks to quit and reopen.
    pressDesktopElement("settings-switch:io.velmorra.tarnhollow*");
    ASSERT_TRUE(waitForDesktopElement("quit-reopen", "Beenden & neu \u00F6ffnen")) << "no quit alert";
    EXPECT_TRUE(desktopElement("quit-alert", "Tarnhollow nimmt erst nach einem Neustart auf.").has_value());
    EXPECT_TRUE(desktopElement("quit-later", "Sp\u00E4ter").has_value());
    pressDesktopElement("quit-reopen");
    const bool reopened = waitForReopen();
    if (!reopened) printLog();
    ASSERT_TRUE(reopened) << "the app was not opened again";
    EXPECT_TRUE(waitForStep("permissions")) << "the reopened app lost the tour's place";
}

TEST_F(TourEndToEnd, AQuitMidTourBeginsAgainUnlessItWasAskingForPreviews) {
    launch();
    ASSERT_TRUE(waitForStep("welcome"));
    next("welcome");
    ASSERT_TRUE(waitForStep("demo"));
    quit();
    // Quit on an explaining step, the tour is not over: it begins again.
    launch();
    walkToPermissions();
    const std::string permissions = surfaceShowing("tour-permissions");
    const std::string waiting(core::Copy::waitingForYou);
    ASSERT_TRUE(pressUntil(permissions, "tour-allow-previews",
                           [&] { return shows(permissions, "tour-allow-previews", waiting); }));
    // Quit while Screen Recording is asked for, it comes back on that step.
    quit();
    launch();
    EXPECT_TRUE(waitForStep("permissions")) << "the tour did not resume on its permissions step";
    EXPECT_FALSE(shows("surface-tourScrim", "tour-welcome"));
}

// A desktop with a helper's floating panel (an accessory app that never
// comes to the front) over Notes and Mail.
const char* const helperScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 100, "y": 100, "width": 800, "height": 600}, "title": "Notes"}]},
    {"bundleID": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app",
     "windows": [{"bounds": {"x": 500, "y": 300, "width": 900, "height": 600}, "title": "Inbox"}]},
    {"bundleID": "com.example.clipboard", "name": "Clipboard Helper",
     "bundlePath": "/Applications/Clipboard Helper.app", "policy": "accessory",
     "windows": [{"bounds": {"x": 1000, "y": 60, "width": 320, "height": 460}, "level": 3, "title": "Clipboard"}]}],
  "running": [{"bundleID": "com.example.notes"}, {"bundleID": "com.example.mail"},
              {"bundleID": "com.example.clipboard", "activates": false}]
})";

class TourDemoEndToEnd : public TourEndToEnd {
protected:
    void SetUp() override { serve(helperScenario); }
    // Every window on screen, front to back, as the window server lists it
    // (levels included), with the app's own surfaces left out.
    std::vector<platform::desktop::WindowNumber> desktopOrder() {
        std::vector<platform::desktop::WindowNumber> order;
        platform::desktop::WindowNumber mainWindow = 0;
        if (auto entry = window("main-window")) mainWindow = (*entry)["window"].get<platform::desktop::WindowNumber>();
        for (const auto& info : desk->windowList({true, true})) {
            if (!info.onScreen || info.alpha <= 0) continue;
            if (info.pid == pid && info.number != mainWindow) continue;
            order.push_back(info.number);
        }
        return order;
    }
};

TEST_F(TourDemoEndToEnd, TheDemoGivesTheDesktopBackInItsOrder) {
    launch();
    ASSERT_TRUE(waitForStep("welcome"));
    const auto before = desktopOrder();
    ASSERT_GE(before.size(), 3u);
    next("welcome");
    ASSERT_TRUE(waitForStep("demo"));
    next("demo");
    ASSERT_TRUE(waitForStep("menuBar"));
    // Once the demo has faded, every window stands where it stood.
    EXPECT_TRUE(waitUntil([&] { return desktopOrder() == before; }, 10))
        << "the desktop came back in another order";
    // The callout lies over the helper's floating panel.
    const auto callout = element("tour-callout");
    ASSERT_TRUE(callout.has_value());
    std::vector<platform::desktop::WindowNumber> all;
    platform::desktop::WindowNumber helper = 0;
    for (const auto& info : desk->windowList({true, true})) {
        all.push_back(info.number);
        if (info.title == "Clipboard") helper = info.number;
    }
    ASSERT_NE(helper, 0u);
    EXPECT_LT(std::ranges::find(all, callout->number), std::ranges::find(all, helper));
}

TEST_F(TourEndToEnd, ASkippedTourLeavesNothingOverTheDesktop) {
    launch();
    ASSERT_TRUE(waitForStep("welcome"));
    // A press the loaded machine drew too late to take is pressed again, as a person would.
    for (int tries = 0; tries < 3 && !showingStep("welcome").empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (auto at = centre("surface-tourScrim", "tour-other")) clickAt(*at);  // "Skip tour"
        waitUntil([&] { return showingStep("welcome").empty(); }, 5);
    }
    EXPECT_TRUE(waitUntil([&] { return !anyTourStep() && windowsOverTheDesktop() == 0; }, 30))
        << "something of the tour stayed over the desktop";
    EXPECT_FALSE(hidden("com.example.mail"));

    quit();
    launch();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(anyTourStep()) << "a skipped tour came back";
}

}  // namespace
}  // namespace tarnhollow::ui
