// The catalogue of what is open: apps by their front-most window, browsers
// in table order with what their permission lets be read, and the saved-page
// form of a tab.

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopSim/InProcessDesktop.h"
#include "Platform/Dispatch/ManualClock.h"
#include "Platform/Dispatch/Task.h"
#include "TarnhollowApp/LiveCatalog.h"

namespace tarnhollow::app {
namespace {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
using core::BrowserAccess;
using core::TabItem;
using core::WindowItem;
using ::testing::ElementsAre;

class LiveCatalogTest : public ::testing::Test {
protected:
    // Returns the process ID, or 0 if the launch failed. The app is installed on the first call
    // for a bundle ID only; a second call starts another copy, and its name, windows and policy
    // arguments have no effect.
    desktop::Pid start(const std::string& bundleID, const std::string& name, std::vector<desktop::NewWindow> windows,
                       std::vector<std::string> arguments = {},
                       desktop::ActivationPolicy policy = desktop::ActivationPolicy::regular) {
        if (!desk->installedApp(bundleID)) {
            desktop::InstalledApp app;
            app.bundleID = bundleID;
            app.name = name;
            app.bundlePath = "/Applications/" + name + ".app";
            app.policy = policy;
            app.windows = std::move(windows);
            EXPECT_TRUE(desk->install(app));
        }
        auto app = desk->launch(bundleID, desktop::OpenOptions{true, std::move(arguments)});
        EXPECT_TRUE(app.has_value()) << bundleID;
        return app ? app->pid : 0;
    }
    // A window without a title by default. The size is what the tests vary, since very small
    // windows don't count.
    static desktop::NewWindow window(double width = 800, double height = 600, std::string title = {}) {
        desktop::NewWindow made;
        made.bounds = {100, 100, width, height};
        made.title = std::move(title);
        return made;
    }

    // Builds a catalogue whose permissions, tab readers and log are all answered from the
    // fixture's members, so a test sets those members before it loads. The callbacks hold this
    // fixture's address and look the values up when they are called.
    LiveCatalog catalog() {
        LiveCatalog::Options options;
        options.desktop = desk;
        // Runs the work on the spot, so no second thread touches the members the callbacks write
        // to.
        options.offload = [](std::function<void()> work) { work(); };
        options.access = [this](const std::string& bundleID) {
            auto found = access.find(bundleID);
            // A browser that a test doesn't mention counts as allowed; tests name the exceptions.
            return found == access.end() ? BrowserAccess::granted : found->second;
        };
        options.readWindows = [this](
                                  const engine::BrowserApp& browser, std::int32_t pid,
                                  double timeout) -> std::expected<std::vector<WindowItem>, LiveCatalog::ReadFailure> {
            // Notes who was read, in which process and with which time limit, such as
            // "Chrome/12/3" for process 12 and a limit of 3. Failed reads are noted too, because
            // this comes before the failure is looked up.
            reads.push_back(browser.name + "/" + std::to_string(pid) + "/" + std::to_string(static_cast<int>(timeout)));
            if (auto failure = failures.find(browser.bundleID); failure != failures.end()) {
                return std::unexpected(failure->second);
            }
            // The browser is left blank and the process ID 0: the reader doesn't say whose window
            // it is, and the catalogue has to fill both in.
            return std::vector<WindowItem>{
                WindowItem{{}, 0, "w1", 1, false, 1, {TabItem{"t1", 1, "Home", "https://example.org/", false}}}};
        };
        options.readAddresses = [this](std::int32_t, const std::string&, const std::vector<std::string>&)
            -> std::expected<std::map<std::string, std::string>, std::string> { return addresses; };
        options.log = [this](const std::string& line) { lines.push_back(line); };
        options.isAutomation = [this](std::int32_t pid) { return automated.contains(pid); };
        return LiveCatalog(std::move(options));
    }
    // Drives a task to its end by settling the clock. The bound of 100 rounds keeps a task that
    // never finishes from looping forever.
    template <class T>
    T run(dispatch::Task<T> task) {
        std::optional<T> result;
        bool done = false;
        dispatch::detail::storeResult(std::move(task), &result, &done).detach();
        for (int round = 0; round < 100 && !done; ++round) clock.settle();
        EXPECT_TRUE(done);
        return std::move(*result);
    }

    dispatch::ManualClock clock;
    std::shared_ptr<desktopsim::InProcessDesktop> desk = desktopsim::makeInProcessDesktop();
    std::map<std::string, BrowserAccess> access;
    std::map<std::string, LiveCatalog::ReadFailure> failures;
    // Starts as a successful, empty reading; a test can put an error in its place.
    std::expected<std::map<std::string, std::string>, std::string> addresses;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::set<std::int32_t> automated;  // copies started for automation, as their arguments would say
};

// Eight windows in seven apps, of which three apps are listed. Panel, Layered, Finder and Helper
// each break one rule: window size, window level, the system's own app, and activation policy.
TEST_F(LiveCatalogTest, AppsByTheirFrontMostWindowWithoutPanelsOrTheSystemsOwn) {
    const auto notes = start("com.example.Notes", "Notes", {window(800, 600, "Shopping"), window(500, 400)});
    const auto away = start("com.example.Away", "Away", {window()});
    // Takes Away's window off the screen, but leaves the app running and its window in existence.
    for (const auto& each : desk->windowList(desktop::WindowListOptions{false, true})) {
        if (each.pid == away) {
            ASSERT_TRUE(desk->setWindowOnScreen(each.number, false));
        }
    }
    // Each window is too small on one side alone: the first by its width of 99.5, the second by
    // its height of 79. Either side must be enough to leave it out.
    start("com.example.Panel", "Panel", {window(99.5, 600), window(300, 79)});
    desktop::NewWindow layered = window();
    // A level other than the normal one marks a window that floats over others, which isn't one to
    // choose an app by.
    layered.level = 3;
    start("com.example.Layered", "Layered", {layered});
    start("com.apple.finder", "Finder", {window()});
    start("com.example.Helper", "Helper", {window()}, {}, desktop::ActivationPolicy::accessory);
    // Started last, so its window is in front of the others and the app must come first in the
    // list.
    const auto editor = start("com.example.Editor", "Editor", {window(800, 600, "Draft")});

    // The catalogue here is a temporary that lives until the end of this whole statement. The task
    // is run within the same statement, so the catalogue is still there while it loads.
    const auto found = run(catalog().load());
    EXPECT_TRUE(found.browsers.empty());
    // Front-most first; a window off screen still counts, after those on screen.
    ASSERT_EQ(found.apps.size(), 3u);
    EXPECT_EQ(found.apps[0], (core::AppItem{"com.example.Editor", "Editor", 1, "Draft", editor}));
    // The count covers both windows, but the title is that of the front one, "Shopping"; the
    // window without a title is behind it.
    EXPECT_EQ(found.apps[1], (core::AppItem{"com.example.Notes", "Notes", 2, "Shopping", notes}));
    // An empty window title becomes no title at all, not an empty text.
    EXPECT_EQ(found.apps[2], (core::AppItem{"com.example.Away", "Away", 1, std::nullopt, away}));
}

// The list follows the browser table (Chrome, Safari, Firefox), while they were started as
// Firefox, Safari, Chrome. Being listed and being read are separate: Safari appears in the list
// with its window count although its tabs may not be read.
TEST_F(LiveCatalogTest, BrowsersInTableOrderReadOnlyWhenAllowed) {
    const auto firefox = start("org.mozilla.firefox", "Firefox", {window()});
    const auto safari = start("com.apple.Safari", "Safari", {window()});
    // This first copy of Chrome is marked as started for automation. The next line starts a second
    // copy with its own process ID, and that one must be listed.
    automated.insert(start("com.google.Chrome", "Google Chrome", {}));
    const auto chrome = start("com.google.Chrome", "Google Chrome", {});
    access["com.apple.Safari"] = BrowserAccess::notDetermined;

    const auto found = run(catalog().load());
    ASSERT_EQ(found.browsers.size(), 3u) << "the automation copy of Chrome is left out";
    EXPECT_EQ(found.browsers[0].browser.bundleID, "com.google.Chrome");
    EXPECT_EQ(found.browsers[0].pid, chrome);
    // Chrome was started without windows on the desktop, so the count is 0, yet it is still read,
    // and the one window the reader returns is kept.
    EXPECT_EQ(found.browsers[0].windowCount, 0) << "listed without a counted window";
    ASSERT_EQ(found.browsers[0].windows.size(), 1u);
    // The browser's short name from the table, not the installed name "Google Chrome". This and
    // the process ID were blank in what the reader returned.
    EXPECT_EQ(found.browsers[0].windows[0].browser.name, "Chrome");
    EXPECT_EQ(found.browsers[0].windows[0].pid, chrome);
    // Compared as a whole to show that a browser awaiting permission has its access and window
    // count set, but no windows and no unreadable mark.
    EXPECT_EQ(found.browsers[1],
              (core::BrowserListing{
                  {"com.apple.Safari", "Safari", "Safari"}, safari, BrowserAccess::notDetermined, 1, {}, false}));
    EXPECT_EQ(found.browsers[2].pid, firefox);
    EXPECT_EQ(found.browsers[2].windows.size(), 1u);
    // Safari, not allowed yet, is never read.
    EXPECT_THAT(reads,
                ElementsAre("Firefox/" + std::to_string(firefox) + "/3", "Chrome/" + std::to_string(chrome) + "/3"));
    // Browsers are not listed a second time among the ordinary apps, though they have windows like
    // any other.
    EXPECT_TRUE(found.apps.empty());
}

TEST_F(LiveCatalogTest, ABrowserThatCannotBeReadIsUnreadableOrDenied) {
    start("com.google.Chrome", "Google Chrome", {window()});
    start("com.apple.Safari", "Safari", {window()});
    // The flag after the text says whether the failure was a refusal. Chrome's false leads to
    // "unreadable" with its access unchanged; Safari's true turns its access into denied, although
    // it was granted when the read began.
    failures["com.google.Chrome"] = {"timed out", false};
    failures["com.apple.Safari"] = {"not allowed (-1743)", true};
    const auto found = run(catalog().load());
    ASSERT_EQ(found.browsers.size(), 2u);
    EXPECT_TRUE(found.browsers[0].unreadable);
    EXPECT_EQ(found.browsers[0].access, BrowserAccess::granted);
    EXPECT_FALSE(found.browsers[1].unreadable);
    EXPECT_EQ(found.browsers[1].access, BrowserAccess::denied);
    // In the order they were read: Safari's window is the front one.
    EXPECT_THAT(lines, ElementsAre("couldn't read Safari's tabs: not allowed (-1743)",
                                   "couldn't read Chrome's tabs: timed out"));
}

// Which message a tab without a page gets depends on whether its address was hidden. A visible
// address that is no web page gives noPage; a hidden one that can't be turned into a web page
// gives noAccess.
TEST_F(LiveCatalogTest, ATabsSavedPageOrWhyItCannotBeKept) {
    // The browser's name in the window matters here, since it appears in the message about access;
    // the process ID is arbitrary because the address reader of this fixture ignores it.
    const WindowItem firefox{{"org.mozilla.firefox", "Firefox", "Firefox"}, 40, "w1", 1, false, 1, {}};
    const std::string noPage = "This tab has no web page to keep open.";
    const std::string noAccess =
        "Can\u2019t read Firefox\u2019s tab. Allow Tarnhollow under Accessibility, or choose Whole app.";
    struct Case {
        const char* what;
        TabItem tab;
        std::expected<std::map<std::string, std::string>, std::string> read;
        std::expected<core::SavedPage, core::LaunchError> result;
    };
    const std::map<std::string, std::string> none;
    // For hidden tabs, the address is looked up by the tab's own ID, "t". A reading that holds
    // just "u" is therefore as good as none, and "about:config" is found but is not a web page;
    // both end like a failed reading. The tabs that aren't hidden get an empty reading, so their
    // result must come from the tab itself.
    for (const auto& c : std::vector<Case>{
             {"a web page", TabItem{"t", 1, "", "https://www.example.com/a/c", false}, none,
              *core::SavedPage::parse("https://www.example.com/a/c")},
             {"a blank tab", TabItem{"t", 1, "", "about:blank", false}, none,
              std::unexpected(core::LaunchError(noPage))},
             {"an empty address", TabItem{"t", 1, "", "", false}, none, std::unexpected(core::LaunchError(noPage))},
             {"hidden, read", TabItem{"t", 1, "", "", true},
              std::map<std::string, std::string>{{"t", "https://example.org/x"}},
              *core::SavedPage::parse("https://example.org/x")},
             {"hidden, unreadable", TabItem{"t", 1, "", "", true}, std::unexpected(std::string("no")),
              std::unexpected(core::LaunchError(noAccess))},
             {"hidden, not a web page", TabItem{"t", 1, "", "", true},
              std::map<std::string, std::string>{{"t", "about:config"}}, std::unexpected(core::LaunchError(noAccess))},
             {"hidden, another tab read", TabItem{"t", 1, "", "", true},
              std::map<std::string, std::string>{{"u", "https://example.org/"}},
              std::unexpected(core::LaunchError(noAccess))},
         }) {
        // Must be set before the call below, because the reader returns whatever this member holds
        // at that moment.
        addresses = c.read;
        EXPECT_EQ(run(catalog().resolvePage(firefox, c.tab)), c.result) << c.what;
    }
}

TEST(LiveCatalogListing, EngineCatalogueBecomesTheCataloguesWindows) {
    // One visible tab and one whose address is hidden, so that the hidden mark is seen to survive
    // the conversion together with the empty title and address.
    engine::BrowserWindowInfo window{
        "w7", 2, true, true, 2, {{"a", 1, "Home", "https://example.org/", false}, {"b", 2, "", "", true}}};
    const auto read = LiveCatalog::listed(std::vector<engine::BrowserWindowInfo>{window});
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 1u);
    // The browser stays blank and the process ID 0, as the engine's window carries neither; the
    // other values are taken over one by one.
    EXPECT_EQ((*read)[0],
              (WindowItem{{},
                          0,
                          "w7",
                          2,
                          true,
                          2,
                          {TabItem{"a", 1, "Home", "https://example.org/", false}, TabItem{"b", 2, "", "", true}}}));

    // A failure keeps both its text and its notAllowed flag; loading relies on that flag to tell a
    // denied browser from an unreadable one.
    const auto refused = LiveCatalog::listed(std::unexpected(engine::BrowserCatalogError{"not allowed (-1743)", true}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().description, "not allowed (-1743)");
    EXPECT_TRUE(refused.error().notAllowed);
}

}  // namespace
}  // namespace tarnhollow::app
