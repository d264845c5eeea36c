// The session launcher: the plan as the engine's configuration, the display
// of the session's windows, the session lock, the Firefox addresses it reads
// before a launch, and what a failed launch leaves behind.

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SessionShellFixture.h"

namespace tarnhollow::app {
namespace {

using apptest::SessionShellFixture;
using core::BrowserRef;
using core::ChosenTab;
using core::PlanTarget;
using core::SavedPage;
using core::Scope;
using core::TabItem;
using core::WindowItem;
using engine::BrowserApp;
using engine::BrowserLock;
using engine::EngineTarget;
using engine::LockedPage;
using engine::StartPage;

// The first string is the id the launcher goes by. These two come out as BrowserApp::firefox() and
// BrowserApp::chrome() in the expected locks, while an id it doesn't know keeps the names given in
// the plan.
const BrowserRef firefox{"org.mozilla.firefox", "Firefox", "Firefox"};
const BrowserRef chrome{"com.google.Chrome", "Chrome", "Google Chrome"};

// The title is built from the index, so index 3 gives "Title 3"; expected LockedPage values below
// depend on that. A hidden tab is one whose address has to be read before a launch.
TabItem tab(std::string id, std::int64_t index, std::string url, bool hidden = false) {
    return TabItem{std::move(id), index, "Title " + std::to_string(index), std::move(url), hidden};
}

WindowItem windowOf(const BrowserRef& browser, std::int32_t pid, std::string windowID, std::vector<TabItem> tabs) {
    return WindowItem{browser, pid, std::move(windowID), 1, false, 1, std::move(tabs)};
}

// One plan holds a target of each kind, so a single comparison checks both how each kind is
// translated and that the plan's order survives.
TEST(EngineLauncherRules, PlanBecomesTheEngineConfigurationInPlanOrder) {
    const BrowserRef unknown{"com.example.Browser", "Browsy", "Browsy Deluxe"};
    // The fragment lets the scopes cut differently: section keeps everything up to "/docs/guide/",
    // and page keeps "setup.html" but drops "#top". Both Chrome tabs have this address, so only
    // their scope can explain different prefixes.
    const std::string page = "https://docs.example.org/docs/guide/setup.html#top";
    core::SessionPlan plan(
        {PlanTarget::app(core::AppItem{"com.example.Notes", "Notes", 1, std::nullopt, 300}),
         PlanTarget::browserTabs(
             windowOf(chrome, 100, "7", {tab("t1", 1, page), tab("t2", 3, page)}),
             {ChosenTab{tab("t1", 1, page), Scope::section}, ChosenTab{tab("t2", 3, page), Scope::page}}),
         PlanTarget::browserWindow(windowOf(unknown, 400, "w1", {})), PlanTarget::browserWhole(firefox),
         PlanTarget::browserPages(unknown, {SavedPage{"https://www.example.com/a/c", Scope::section}})},
        25, core::ExitMode::typing, {"com.example.Mail", "com.example.Chat"}, core::BackdropChoice{}, {});

    for (bool dryRun : {false, true}) {
        const auto config = EngineLauncher::configuration(plan, dryRun, "/opt/Tarnhollow");
        // An id the launcher doesn't know is treated as a Chromium browser and carries its own
        // three names along.
        const BrowserApp unknownApp{"com.example.Browser", "Browsy", "Browsy Deluxe", engine::BrowserFamily::chromium};
        // A browser chosen whole becomes a plain app target, like Notes. A window without chosen
        // tabs becomes a whole-window lock, and saved pages become a browserFront target, which
        // needs no pid or window id.
        const std::vector<EngineTarget> expected{
            EngineTarget::app("com.example.Notes"),
            EngineTarget::browserTab(
                BrowserLock{BrowserApp::chrome(),
                            100,
                            "7",
                            {LockedPage{"t1", 1, page, "https://docs.example.org/docs/guide/", "Title 1"},
                             LockedPage{"t2", 3, page, "https://docs.example.org/docs/guide/setup.html", "Title 3"}}}),
            EngineTarget::browserTab(BrowserLock::wholeWindow(unknownApp, 400, "w1")),
            EngineTarget::app("org.mozilla.firefox"),
            EngineTarget::browserFront(unknownApp,
                                       {StartPage{"https://www.example.com/a/c", "https://www.example.com/a/",
                                                  StartPage::Scope::section, "example.com/a/c"}}),
        };
        EXPECT_EQ(config.targets, expected);
        // The plan lists Mail before Chat, but the allowed apps are a set, so their order carries
        // no meaning here, unlike that of the targets.
        EXPECT_EQ(config.allowed, (std::set<std::string>{"com.example.Chat", "com.example.Mail"}));
        EXPECT_EQ(config.dryRun, dryRun);
        // Pids 100 and 400 travel inside their own locks; the configuration's single browserPID
        // stays empty even though the plan names running windows.
        EXPECT_EQ(config.browserPID, std::nullopt);
        EXPECT_EQ(config.relaunchAfterCrash, "/opt/Tarnhollow");
    }
}

// The value is compared as a whole string, neither parsed as a number nor trimmed: "11", " 1" and
// "true" all leave the session real. A null pointer stands for an unset variable.
TEST(EngineLauncherRules, DryRunOnlyWhenTheVariableIsExactlyOne) {
    for (const auto& [value, dry] : std::vector<std::pair<const char*, bool>>{
             {nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"true", false}, {"11", false}, {" 1", false}}) {
        EXPECT_EQ(EngineLauncher::isDryRun(value), dry) << (value ? value : "(unset)");
    }
}

TEST(EngineLauncherRules, ScreenOfTheLargestWindowByItsLargestShare) {
    using engine::Rect;
    // The two displays meet at x = 1000 without overlapping, so the area a frame has on each can
    // be worked out from its x range alone.
    const platform::desktop::Display left{1, {0, 0, 1000, 800}};
    const platform::desktop::Display right{2, {1000, 0, 1000, 800}};
    struct Case {
        const char* what;
        std::vector<Rect> frames;
        std::optional<std::uint32_t> display;
    };
    // Frame area picks the window first: 400 by 300 and 300 by 400 are both 120000, so the earlier
    // frame wins. Then the overlap picks the display: x 900 to 1300 has 100 points on the left and
    // 300 on the right, giving display 2, while 800 to 1200 has 200 on each and falls to the
    // earlier one.
    for (const auto& c : std::vector<Case>{
             {"no frames", {}, std::nullopt},
             {"on the right", {{1100, 100, 400, 300}}, 2},
             {"the largest window decides", {{100, 100, 100, 100}, {1100, 100, 400, 300}}, 2},
             {"equal areas: the first frame", {{100, 100, 400, 300}, {1100, 100, 300, 400}}, 1},
             {"spanning: more of it on the right", {{900, 100, 400, 300}}, 2},
             {"spanning evenly: the earlier display", {{800, 100, 400, 300}}, 1},
             {"on no display: the first", {{5000, 5000, 100, 100}}, 1},
         }) {
        // Only the id is compared, with "no display" kept as an empty optional, so a missing
        // result can't be mistaken for a display.
        const auto found = EngineLauncher::screenFor(c.frames, {left, right});
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.display) << c.what;
    }
    // Falling back to the first display needs a display to exist; with none, even a valid frame
    // gives no result.
    EXPECT_EQ(EngineLauncher::screenFor({{0, 0, 10, 10}}, {}), std::nullopt);
}

// Tab "a" is hidden and has no address, so it depends on the map of read addresses, keyed by tab
// id. Tab "b" already has one and needs no entry.
TEST(EngineLauncherRules, ReadAddressesFillHiddenTabsAndEveryTabNeedsAWebPage) {
    const std::vector<ChosenTab> tabs{ChosenTab{tab("a", 1, "", true), Scope::site},
                                      ChosenTab{tab("b", 2, "https://example.org/x"), Scope::page}};
    auto filled = EngineLauncher::withAddresses("Firefox", tabs, {{"a", "HTTP://Example.org/Start"}});
    ASSERT_TRUE(filled.has_value());
    // Filling in an address also clears the hidden flag, while title and scope stay. The address
    // is kept exactly as read, so the check for a web page has to accept a scheme in capitals.
    EXPECT_EQ((*filled)[0], (ChosenTab{TabItem{"a", 1, "Title 1", "HTTP://Example.org/Start", false}, Scope::site}));
    EXPECT_EQ((*filled)[1], tabs[1]);

    const std::string refusal = "A Firefox tab you chose has no web page. Pick your tabs again.";
    // Having an entry in the map isn't enough. A blank page, a local file and an empty address
    // each refuse the whole selection, even though tab "b" is fine.
    for (const std::string address : {"about:blank", "file:///home/me/notes.txt", ""}) {
        auto refused = EngineLauncher::withAddresses("Firefox", tabs, {{"a", address}});
        ASSERT_FALSE(refused.has_value()) << address;
        EXPECT_EQ(refused.error().message, refusal);
    }
    // A visible address is checked too.
    auto visible = EngineLauncher::withAddresses("Firefox", {ChosenTab{tab("c", 1, "about:newtab"), Scope::page}}, {});
    EXPECT_FALSE(visible.has_value());
}

// ---- Launching ---------------------------------------------------------------------

class EngineLaunchTest : public SessionShellFixture {
protected:
    // Only the first tab changes with the parameter: hidden, it has an empty address and forces a
    // read. The second is visible either way, so a reader asked for more than "f1" would show up
    // in the recorded reads.
    core::SessionPlan firefoxPlan(bool hidden = true) {
        const auto first = tab("f1", 1, hidden ? "" : "https://example.org/a", hidden);
        const auto second = tab("f2", 2, "https://example.org/b/c");
        return planOf({PlanTarget::browserTabs(windowOf(firefox, firefoxPID, "w9", {first, second}),
                                               {ChosenTab{first, Scope::site}, ChosenTab{second, Scope::section}})});
    }
    // Member initialisers run after the base class is built and before the test body, so Firefox
    // is already running when firefoxPlan() puts its pid into a window.
    platform::desktop::Pid firefoxPID = launchApp("org.mozilla.firefox");
};

// The plan has a hidden tab, so a launch that got past the lock would call the reader. Empty reads
// therefore prove that the lock is tried first. The held lock has to stay in scope until the
// launch has returned.
TEST_F(EngineLaunchTest, LockHeldElsewhereRefusesAtOnceWithoutReadingTabs) {
    auto held = engine::InstanceLock::acquire(lockPath.string());
    ASSERT_TRUE(held.has_value());
    auto result = launch(firefoxPlan());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Another Tarnhollow session is running (maybe tarnhollow in Terminal). End it first.");
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(guards.made.empty());
}

TEST_F(EngineLaunchTest, UnopenableLockFileSaysWhy) {
    // A regular file stands where the path needs a directory, so opening the lock below it fails
    // with ENOTDIR, and the system's text for that error ends up in the message.
    std::ofstream(temp / "file") << "x";
    lockPath = temp / "file" / "session.lock";
    auto result = launch(planOf({notesTarget()}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "Tarnhollow can\u2019t start a session: its lock file can\u2019t be opened (Not a directory).");
}

TEST_F(EngineLaunchTest, HiddenAddressesAreReadOnceAndLockedWithTheirScope) {
    readAnswer = std::map<std::string, std::string>{{"f1", "https://read.example.org/page"}};
    auto session = started(firefoxPlan());
    ASSERT_TRUE(session);
    ASSERT_EQ(reads.size(), 1u);
    // A read is addressed by pid and window id joined with a slash, and asks only for the hidden
    // tab's id.
    EXPECT_EQ(reads[0], (std::pair<std::string, std::vector<std::string>>{std::to_string(firefoxPID) + "/w9", {"f1"}}));
    ASSERT_EQ(guards.made.size(), 1u);
    ASSERT_EQ(guards.made[0]->preparedLocks.size(), 1u);
    // The scope is applied to the address that was read, not to the empty one in the plan: site
    // cuts "/page" back to the root of read.example.org. Section keeps "/b/" of the second
    // address.
    EXPECT_EQ(guards.made[0]->preparedLocks[0],
              (std::vector<BrowserLock>{BrowserLock{
                  BrowserApp::firefox(),
                  firefoxPID,
                  "w9",
                  {LockedPage{"f1", 1, "https://read.example.org/page", "https://read.example.org/", "Title 1"},
                   LockedPage{"f2", 2, "https://example.org/b/c", "https://example.org/b/", "Title 2"}}}}));
    // The session holds the lock until it ends.
    EXPECT_FALSE(lockIsFree());
    ASSERT_EQ(islandsMade.size(), 1u);
    // The plan was built without minutes or an exit mode, so these are the values planOf falls
    // back to; TabSessionTest passes 40 and breaks instead.
    EXPECT_EQ(islandsMade[0].level, "Easy");
    EXPECT_EQ(islandsMade[0].minutes, 25);
    EXPECT_EQ(islandsMade[0].screen, screen);
    EXPECT_EQ(watcher->relaunches, (std::vector<std::optional<std::string>>{"/opt/Tarnhollow"}));
    (void)run(session->end("done"));
    EXPECT_TRUE(lockIsFree());
}

TEST_F(EngineLaunchTest, VisibleAddressesNeedNoReader) {
    auto session = started(firefoxPlan(false));
    ASSERT_TRUE(session);
    EXPECT_TRUE(reads.empty());
}

// Every case uses a plan with a hidden tab, so the launch takes the lock and then fails while
// getting the address. It has to give the lock back on each of these ways out.
TEST_F(EngineLaunchTest, FailedReadingReleasesTheLockAndStartsNothing) {
    const std::string cannotRead =
        "Can\u2019t read Firefox\u2019s tabs. Allow Tarnhollow under Accessibility, or lock the whole app.";
    struct Case {
        const char* what;
        ReadResult answer;
        bool reader;
        std::string message;
    };
    // A failing reader and a missing one give the same advice, and the reader's own error text
    // isn't shown. A blank tab is read successfully and fails only at the web page check, hence
    // its different message.
    for (const auto& c : std::vector<Case>{
             {"the reader fails", std::unexpected(std::string("couldn't read the address of a Firefox tab")), true,
              cannotRead},
             {"a blank tab", std::map<std::string, std::string>{{"f1", "about:blank"}}, true,
              "A Firefox tab you chose has no web page. Pick your tabs again."},
             {"no reader here", {}, false, cannotRead},
         }) {
        readAnswer = c.answer;
        auto chosen = options();
        // Clearing the callback is what makes the third case; its empty answer is never asked for.
        if (!c.reader) chosen.readAddresses = nullptr;
        auto result = run(EngineLauncher::make(chosen)->launch(firefoxPlan(), screen));
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
        // Checked inside the loop because a lock left behind by one case would make the next
        // launch fail with the message about another session.
        EXPECT_TRUE(lockIsFree()) << c.what;
    }
    // These lists have collected over all three launches, so being empty covers each case at once.
    EXPECT_TRUE(guards.made.empty());
    EXPECT_TRUE(islandsMade.empty());
    EXPECT_TRUE(backdrops.empty());
}

TEST_F(EngineLaunchTest, EngineRefusalIsShownUnchangedAndLeavesNothing) {
    auto result =
        launch(planOf({PlanTarget::app(core::AppItem{"com.example.Missing", "Missing", 1, std::nullopt, 0})}));
    ASSERT_FALSE(result.has_value());
    // The engine's own text has to arrive without a prefix or rewording. The lock is already taken
    // when the engine refuses, so the launcher must release it here as well.
    EXPECT_EQ(result.error().message, "Can\u2019t find the app com.example.Missing.");
    EXPECT_TRUE(lockIsFree());
    EXPECT_TRUE(islandsMade.empty());
    EXPECT_TRUE(backdrops.empty());
}

// Notes sits between the two Firefox entries, so merging has to work by browser and not just on
// neighbours.
TEST_F(EngineLaunchTest, SavedPagesOfOneBrowserReachTheEngineAsOneTarget) {
    auto session = started(
        planOf({PlanTarget::browserPages(firefox, {SavedPage{"https://a.example.org/x", Scope::page}}), notesTarget(),
                PlanTarget::browserPages(firefox, {SavedPage{"https://b.example.org/", Scope::site}})}));
    ASSERT_TRUE(session);
    ASSERT_EQ(guards.made.size(), 1u);
    ASSERT_EQ(guards.made[0]->preparedPages.size(), 1u);
    // One prepared list with two pages shows that the second entry was added to the first, neither
    // dropped nor prepared separately. Firefox doesn't appear among the app targets, which hold
    // Notes alone.
    EXPECT_EQ(guards.made[0]->preparedPages[0].size(), 2u);
    EXPECT_EQ(session->engine()->appTargets(), (std::vector<std::string>{notes}));
}

}  // namespace
}  // namespace tarnhollow::app
