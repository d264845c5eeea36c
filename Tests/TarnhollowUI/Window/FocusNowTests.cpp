// The focus-now page as a person uses it: searching and picking with the
// keys, the header and placeholder texts, the tile texts of browsers, the
// details pane's lengths and start, and a browser's tab checklist.
#include "TarnhollowUI/Window/FocusNowDetails.h"
#include "TarnhollowUI/Window/FocusNowView.h"
#include "TarnhollowUI/Window/MainWindowView.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::AllowedApp;
using core::WindowPage;
namespace views = platform::views;
using Phase = core::AppFlow::Phase;

struct FocusNowPage {
    WindowFlow w;
    std::unique_ptr<WindowMount> mount;
    FocusNowPage() {
        w.flow->openWindow(WindowPage::today);
        w.settle();
        mount = std::make_unique<WindowMount>(MainWindowView(w.flow), views::Size{1280, 820});
        w.settle();
        mount->driver.settle();
    }
    views::ViewDriver& d() { return mount->driver; }
    std::set<std::string> picked() { return w.flow->focusNowSelected(); }
    void key(views::Key key) {
        d().key(key);
        d().settle();
    }
    void type(const std::string& text) {
        d().type(text);
        d().settle();
    }
    views::AccessibilityNode pageNode() { return d().element("window-page-focus-now"); }
    bool says(std::string_view text) { return uitest::says(pageNode(), text); }
    std::string page() { return pageNode().dump(); }
};

TEST(FocusNow, SearchKeysPickUnpickAndTakeBack) {
    FocusNowPage page;
    EXPECT_TRUE(page.says("Pick what stays open. Everything else locks."));
    page.d().click("focus-now-search");
    // Return in an empty field picks the first of all apps in name order
    // (Calendar, though Notes was installed first), and a second Return
    // unpicks it.
    page.key(views::Key::returnKey);
    EXPECT_EQ(page.picked(), std::set<std::string>{"com.example.Calendar"});
    page.key(views::Key::returnKey);
    EXPECT_TRUE(page.picked().empty());
    page.type("no");
    EXPECT_TRUE(page.says("1 apps")) << page.page();
    page.key(views::Key::returnKey);
    EXPECT_EQ(page.picked(), std::set<std::string>{"com.example.Notes"});
    EXPECT_TRUE(page.says("Notes stays open. Everything else locks."));
    page.key(views::Key::returnKey);  // picking toggles
    EXPECT_TRUE(page.picked().empty());
    page.key(views::Key::returnKey);

    // Escape clears the query (and is consumed when already empty).
    page.key(views::Key::escape);
    EXPECT_FALSE(page.says("Matches"));
    EXPECT_TRUE(page.d().key(views::Key::escape));

    page.type("ma");
    page.key(views::Key::returnKey);
    EXPECT_EQ(page.picked(), (std::set<std::string>{"com.example.Notes", "com.example.Mail"}));
    // Delete with text deletes text; in an empty field it takes back the
    // most recent pick, one per press.
    page.key(views::Key::deleteBackward);
    page.key(views::Key::deleteBackward);
    EXPECT_EQ(page.picked().size(), 2u);
    page.key(views::Key::deleteBackward);
    EXPECT_EQ(page.picked(), std::set<std::string>{"com.example.Notes"});
    page.key(views::Key::deleteBackward);
    EXPECT_TRUE(page.picked().empty());
    page.key(views::Key::deleteBackward);
    EXPECT_TRUE(page.picked().empty());

    page.type("zzz");
    EXPECT_TRUE(page.says("No app called “zzz”."));
    page.key(views::Key::returnKey);
    EXPECT_TRUE(page.picked().empty());
}

TEST(FocusNow, TileTextsTellHowMuchOfABrowserStays) {
    FocusNowPage page;
    auto& flow = *page.w.flow;
    const AllowedApp chromeApp{"com.google.Chrome", "Chrome"}, notes{"com.example.Notes", "Notes"};
    EXPECT_EQ(FocusNowPicks::scope(flow, chromeApp, {}), "");
    flow.pickFocusNowApp(chromeApp);
    page.w.settle();
    const auto picked = flow.focusNowSelected();
    EXPECT_EQ(FocusNowPicks::scope(flow, chromeApp, picked), "whole");
    flow.pickFocusNowApp(notes);
    EXPECT_EQ(FocusNowPicks::scope(flow, notes, flow.focusNowSelected()), "");

    // Narrowed to chosen tabs (the window's front tab), then a saved page on top.
    flow.setFocusNowWhole(false, tarnhollow::testing::flow::chrome);
    page.w.settle();
    EXPECT_EQ(FocusNowPicks::of(flow).browser->bundleID, "com.google.Chrome");
    EXPECT_EQ(FocusNowPicks::scope(flow, chromeApp, flow.focusNowSelected()), "1 tab");
    flow.addFocusNowPage(*core::SavedPage::parse("docs.example.com/guide"), tarnhollow::testing::flow::chrome);
    page.w.settle();
    EXPECT_EQ(FocusNowPicks::scope(flow, chromeApp, flow.focusNowSelected()), "2 tabs");

    // The open checklist shows in the details pane; unpicking the browser
    // by its tile closes it.
    page.d().settle();
    EXPECT_TRUE(page.d().exists("browser-scope-picker"));
    FocusNowPicks::pick(flow, chromeApp);
    page.w.settle();
    EXPECT_FALSE(FocusNowPicks::of(flow).browser.has_value());
}

TEST(FocusNow, NamesAreTheLocalesConjunctionList) {
    const std::vector<AllowedApp> apps{{"a", "Notes"}, {"b", "Mail"}, {"c", "Figma"}};
    struct Case {
        std::string locale;
        std::vector<AllowedApp> apps;
        std::string names;
    };
    for (const auto& c : std::vector<Case>{{"en_US", {apps[0]}, "Notes"},
                                           {"en_US", {apps[0], apps[1]}, "Notes and Mail"},
                                           {"en_US", apps, "Notes, Mail, and Figma"},
                                           {"en_GB", apps, "Notes, Mail and Figma"},
                                           {"de_DE", apps, "Notes, Mail und Figma"},
                                           {"es_ES", {apps[0], apps[1]}, "Notes y Mail"}}) {
        EXPECT_EQ(FocusNowPicks::names(c.apps, c.locale), c.names) << c.locale;
    }
    EXPECT_EQ(FocusNowPicks::subtitle({apps[0], apps[1]}, "en_US"), "Notes and Mail stay open. Everything else locks.");
    EXPECT_EQ(FocusNowPicks::subtitle({}, "en_US"), "Pick what stays open. Everything else locks.");
}

TEST(FocusNowDetails, LengthsFollowTheClockAndTheNextReservation) {
    WindowFlow w;
    auto choices = FocusNowDetails::lengthChoices(*w.flow);
    ASSERT_EQ(choices.size(), 4u);  // no reservation later today: no "To" pill
    EXPECT_EQ(choices.back().title, "All day");
    EXPECT_EQ(choices.back().minutes, 1440 - (14 * 60 + 7));
    w.reserve("Figma", 15 * 60 + 7, 60);
    choices = FocusNowDetails::lengthChoices(*w.flow);
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[3].title, "To 3:07\u202FPM");
    EXPECT_EQ(choices[3].minutes, 60);
    w.flow->setFocusNowUntil(*choices[3].until);
    EXPECT_EQ(w.flow->focusNowMinutes(), 60);  // "1h" shows selected as well

    struct Estimate {
        std::size_t browsers;
        bool apps;
        double height;
    };
    for (const auto& e : std::vector<Estimate>{{3, true, 172}, {2, false, 80}, {0, true, 40}}) {
        EXPECT_EQ(FocusNowDetails::chipsHeight(e.browsers, e.apps), e.height);
    }
    EXPECT_EQ(FocusNowDetails::startTitle(false, Phase::idle), "Pick an app first");
    EXPECT_EQ(FocusNowDetails::startTitle(true, Phase::idle), "Start focus");
    EXPECT_EQ(FocusNowDetails::startTitle(true, Phase::session), "Locked in");
    EXPECT_EQ(FocusNowDetails::startTitle(true, Phase::permission), "Start focus");
    EXPECT_EQ(FocusNowDetails::startDetail(false, "2:37"), "");
}

// With nothing picked the placeholder is a dashed capsule as wide as its
// text and 12 points either side, at the pane's leading edge.
TEST(FocusNowDetails, ThePlaceholderIsSizedToItsText) {
    FocusNowPage page;
    std::optional<views::Rect> text;
    for (const auto& op : page.d().items(views::DrawOp::Kind::text)) {
        if (!op.text.runs.empty() && op.text.runs[0].text == "Pick the apps that stay open") text = op.rect;
    }
    ASSERT_TRUE(text);
    std::vector<views::DrawOp> dashed;
    for (const auto& op : page.d().items(views::DrawOp::Kind::stroke)) {
        if (op.stroke.dash == std::vector<double>{4, 3}) dashed.push_back(op);
    }
    ASSERT_EQ(dashed.size(), 1u);
    const auto ring = dashed.front().path.bounds();
    EXPECT_NEAR(ring.width, text->width + 24, 1);
    EXPECT_NEAR(ring.height, 36, 0.5);
    EXPECT_NEAR(dashed.front().bounds.midX(), text->midX(), 0.5);
}

TEST(FocusNowDetails, StartLaunchesTheFocusNowPlan) {
    FocusNowPage page;
    EXPECT_TRUE(page.says("Pick an app first"));
    page.w.flow->pickFocusNowApp({"com.example.Notes", "Notes"});
    page.w.flow->setFocusNowLength(30);
    page.w.settle();
    page.d().step(0.5);  // the button's change of look ends
    EXPECT_TRUE(page.says("until 2:37\u202FPM")) << page.page();
    page.d().click("focus-now-start");
    page.w.settle();
    ASSERT_EQ(page.w.f.launcher->plans.size(), 1u);
    EXPECT_EQ(page.w.f.launcher->plans.front().minutes, 30);

    // Locked in, the detail still tells the end of a session of the length
    // the page shows, begun now.
    page.w.f.answerLaunch();
    page.w.settle();
    ASSERT_EQ(page.w.flow->phase(), Phase::session);
    page.w.flow->setFocusNowLength(120);
    page.w.settle();
    page.d().step(0.5);
    EXPECT_TRUE(page.says("Locked in")) << page.page();
    EXPECT_TRUE(page.says("until 4:07\u202FPM")) << page.page();
    EXPECT_FALSE(page.says("until 2:37\u202FPM")) << page.page();
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
