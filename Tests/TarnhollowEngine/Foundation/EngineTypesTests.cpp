/*
 * Checks the value types the engine shares: the browser table, start-page prefixes, site names,
 * targets, status and the sentences shown for problems. These are plain functions and comparisons,
 * so the tests need no fixture state and no order among themselves. The prefix rules run as a
 * parameterised table, where one address gives an expected prefix for each of the three scopes.
 */
#include <gtest/gtest.h>

#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {
namespace {

TEST(BrowserTableTests, LookupIsExactAndFamiliesParseOnlyTheirRawText) {
    EXPECT_EQ(BrowserApp::all().size(), 9u);
    EXPECT_EQ(BrowserApp::all().front(), BrowserApp::chrome());
    EXPECT_EQ(BrowserApp::all().back(), BrowserApp::firefoxNightly());
    EXPECT_EQ(BrowserApp::with(std::string("com.google.Chrome")), BrowserApp::chrome());
    EXPECT_EQ(BrowserApp::with(std::string("org.mozilla.nightly")), BrowserApp::firefoxNightly());
    // Identifiers match by exact case, so a lower-case "chrome" is a different one. Empty and
    // absent identifiers find nothing either.
    EXPECT_FALSE(BrowserApp::with(std::string("com.google.chrome")));
    EXPECT_FALSE(BrowserApp::with(std::string("")));
    EXPECT_FALSE(BrowserApp::with(std::nullopt));

    EXPECT_EQ(browserFamilyFromText("chromium"), BrowserFamily::chromium);
    EXPECT_FALSE(browserFamilyFromText("Chromium"));
    // A round trip through the text form, so a family whose two conversions disagree is caught.
    for (auto family : {BrowserFamily::chromium, BrowserFamily::safari, BrowserFamily::firefox}) {
        EXPECT_EQ(browserFamilyFromText(toText(family)), family);
    }
}

// An address, followed by the prefix expected for each scope from narrowest to widest.
struct PrefixCase {
    std::string url;
    std::string page;
    std::string section;
    std::string site;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// PrefixCase. Failures then show the address instead of raw bytes.
void PrintTo(const PrefixCase& c, std::ostream* out) { *out << c.url; }

class StartPagePrefixTests : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(StartPagePrefixTests, EachScopeGivesItsPrefix) {
    const auto& c = GetParam();
    EXPECT_EQ(prefixFor(StartPage::Scope::page, c.url), c.page);
    EXPECT_EQ(prefixFor(StartPage::Scope::section, c.url), c.section);
    EXPECT_EQ(prefixFor(StartPage::Scope::site, c.url), c.site);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StartPagePrefixTests,
    ::testing::Values(
        PrefixCase{"https://host:8080/a/b/page.html?q=1#top", "https://host:8080/a/b/page.html?q=1",
                   "https://host:8080/a/b/", "https://host:8080/"},
        PrefixCase{"https://host/a", "https://host/a", "https://host/", "https://host/"},
        PrefixCase{"https://host/a/", "https://host/a/", "https://host/", "https://host/"},
        PrefixCase{"https://host/a/b/", "https://host/a/b/", "https://host/a/", "https://host/"},
        PrefixCase{"https://host", "https://host", "https://host/", "https://host/"},
        PrefixCase{"https://host/x#one#two", "https://host/x", "https://host/", "https://host/"},
        // User parts are dropped from the root.
        PrefixCase{"http://me:pw@host/a/b", "http://me:pw@host/a/b", "http://host/a/", "http://host/"},
        // Not web addresses: everything before the first "#", whatever the scope.
        PrefixCase{"file:///Users/me/a.html#x", "file:///Users/me/a.html", "file:///Users/me/a.html",
                   "file:///Users/me/a.html"},
        PrefixCase{"about:blank#x", "about:blank", "about:blank", "about:blank"},
        PrefixCase{"https:///empty-host", "https:///empty-host", "https:///empty-host", "https:///empty-host"},
        // An address the strict parser refuses stays whole.
        PrefixCase{"https://host/a b/c", "https://host/a b/c", "https://host/a b/c", "https://host/a b/c"}));

TEST(StartPageTests, WithScopeSetsThePrefix) {
    const auto page = StartPage::withScope("https://host/a/b?x#y", StartPage::Scope::section, "Docs");
    // Query and fragment are gone before the path is cut at its last slash, so "/a/b" leaves
    // "/a/".
    EXPECT_EQ(page.prefix, "https://host/a/");
    EXPECT_EQ(page.scope, StartPage::Scope::section);
    EXPECT_EQ(page.name, "Docs");
}

TEST(WebSiteTests, SiteIsTheLowerCasedHostWithoutWww) {
    EXPECT_EQ(webSite("HTTPS://WWW.Example.COM/path"), "example.com");
    // User and port stay part of the site, and the host ends at the "?" even without a slash
    // before it.
    EXPECT_EQ(webSite("http://user@host:81?q"), "user@host:81");
    // Another scheme or an empty host gives no site at all, not an empty string.
    EXPECT_FALSE(webSite("ftp://host/"));
    EXPECT_FALSE(webSite("https://"));
    EXPECT_FALSE(webSite("https:///path"));
}

TEST(EngineTargetTests, DerivedBundleAndBrowser) {
    const auto lock = BrowserLock::wholeWindow(BrowserApp::safari(), 42, "7");
    EXPECT_TRUE(lock.isWholeWindow());
    const auto tab = EngineTarget::browserTab(lock);
    // The target holds no identifier of its own in this case; it comes from the lock's browser.
    EXPECT_EQ(tab.bundleID(), "com.apple.Safari");
    EXPECT_EQ(tab.browser(), BrowserApp::safari());
    const auto app = EngineTarget::app("com.example.Editor");
    EXPECT_EQ(app.bundleID(), "com.example.Editor");
    // An identifier that is not in the browser table leaves the target without a browser.
    EXPECT_FALSE(app.browser());
    const auto front = EngineTarget::browserFront(BrowserApp::firefox(), {});
    EXPECT_EQ(front.bundleID(), "org.mozilla.firefox");

    const auto config = EngineConfig::withTarget(app, {"com.example.Music"}, false);
    ASSERT_EQ(config.targets.size(), 1u);
    // With a single target in the list, target() gives that one back.
    EXPECT_EQ(config.target(), app);
}

TEST(EngineStatusTests, EqualityCoversEveryField) {
    EngineStatus a;
    a.targetFrames = {Rect{0, 0, 100, 50}};
    EngineStatus b = a;
    EXPECT_EQ(a, b);
    // One number inside one frame differs, so equality has to reach into the list and not just
    // compare its length.
    b.targetFrames[0].width = 101;
    EXPECT_NE(a, b);
    // Copying again undoes the frame change, so the next difference comes from the problem alone.
    b = a;
    b.problem = EngineProblem::targetReopening();
    EXPECT_NE(a, b);
    // Both problems are now of the same kind and differ only in the site they carry, so that
    // detail must count too.
    a.problem = EngineProblem::browserPageKeptLeaving("a.com");
    b.problem = EngineProblem::browserPageKeptLeaving("b.com");
    EXPECT_NE(a, b);
}

TEST(EngineProblemTests, SentencesAsWritten) {
    const std::string app = "Safari";
    // The site comes from the problem itself and the app's name from the argument, so one problem
    // can be worded for any app.
    EXPECT_EQ(EngineProblem::browserPageKeptLeaving("news.site").text(app),
              "news.site kept sending the page away, so Tarnhollow hid Safari to keep the lock.");
    EXPECT_EQ(EngineProblem::targetReopening().text(app), "Safari was closed. Opening it again\u2026");
    EXPECT_EQ(EngineProblem::targetKeepsClosing().text(app),
              "Safari keeps closing, so Tarnhollow stopped reopening it.");
    EXPECT_EQ(EngineProblem::browserNotAllowed().text(app),
              "Safari is hidden because Tarnhollow isn\u2019t allowed to control it. End the session, then allow it "
              "in System Settings \u203A Privacy & Security \u203A Automation.");
    EXPECT_EQ(EngineProblem::browserNotResponding().text(app),
              "Safari isn\u2019t responding. It stays hidden until it does.");
    EXPECT_EQ(EngineProblem::browserSafetyStop().text(app),
              "Tarnhollow stopped trying to show Safari (it kept closing or quitting), so Safari stays hidden for the "
              "rest of the session.");
}

TEST(EngineTypesTests, TabWindowIDAndHashing) {
    EXPECT_EQ(tabWindowID("com.apple.Safari", 0), "com.apple.Safari/0");
    EXPECT_EQ(tabWindowID("org.mozilla.firefox", 12), "org.mozilla.firefox/12");
    std::hash<BrowserApp> hash;
    // Equal values must hash alike. One side comes from the constant and the other from a lookup,
    // so the hash cannot depend on where the value was obtained.
    EXPECT_EQ(hash(BrowserApp::chrome()), hash(*BrowserApp::with(std::string("com.google.Chrome"))));
    // Unequal values may share a hash in general; this only shows that these two do not.
    EXPECT_NE(hash(BrowserApp::chrome()), hash(BrowserApp::chromeBeta()));
}

}  // namespace
}  // namespace tarnhollow::engine
