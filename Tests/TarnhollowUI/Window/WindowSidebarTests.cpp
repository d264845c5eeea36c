// The sidebar as a person uses it: the selected page's row, switching pages
// by click and by Command-1/2, the up-next card's reservation and its
// wording, and the account row's pages.
#include "TarnhollowUI/Window/AccountRow.h"
#include "TarnhollowUI/Window/MainWindowView.h"
#include "TarnhollowUI/Window/SidebarUpNext.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::WindowPage;
namespace views = platform::views;

bool selected(views::ViewDriver& driver, const std::string& id) {
    return (driver.element(id).traits & views::traitSelected) != 0;
}

TEST(WindowSidebar, SwitchesPagesByRowAndByCommandDigit) {
    WindowFlow w;
    w.flow->openWindow(WindowPage::today);
    WindowMount mount(MainWindowView(w.flow), {1280, 820});
    auto& d = mount.driver;
    EXPECT_TRUE(selected(d, "window-nav-today"));
    EXPECT_FALSE(selected(d, "window-nav-schedule"));
    EXPECT_TRUE(d.exists("window-page-focus-now"));

    d.click("window-nav-schedule");
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::schedule);
    EXPECT_NE(w.flow->scheduleHost(), nullptr);
    EXPECT_TRUE(d.exists("window-page-schedule"));
    EXPECT_TRUE(selected(d, "window-nav-schedule"));

    mount.driver.host().events().key(views::KeyPress{views::Key::character, "1", views::modCommand});
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::today);
    mount.driver.host().events().key(views::KeyPress{views::Key::character, "2", views::modCommand});
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::schedule);

    // Settings: neither row is selected; the account row is.
    d.click("window-settings");
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::settings);
    EXPECT_FALSE(selected(d, "window-nav-today"));
    EXPECT_FALSE(selected(d, "window-nav-schedule"));
    EXPECT_TRUE(d.exists("window-settings-page"));
    // Without an account service the account button opens the settings.
    d.click("window-account");
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::settings);
}

TEST(WindowSidebar, AHoverOnARowLeavesThePageAsItWas) {
    // The pointer moving over the navigation rows runs the sidebar's
    // bodies, not the page's: a small part of what showing the page runs.
    WindowFlow w;
    w.reserve("Figma", 16 * 60, 90);
    w.flow->openWindow(WindowPage::settings);
    WindowMount mount(MainWindowView(w.flow), {1280, 820});
    auto& d = mount.driver;
    d.step(1);
    auto& graph = d.host().graph();
    auto before = graph.evaluations();
    w.flow->openWindow(WindowPage::today);
    d.settle();
    const auto pageWork = graph.evaluations() - before;
    d.step(1);
    d.hover("window-nav-today");
    d.step(1);
    // No time passes: what runs is what the hover caused.
    before = graph.evaluations();
    d.hover("window-nav-schedule");
    d.settle();
    const auto hoverWork = graph.evaluations() - before;
    EXPECT_GT(hoverWork, 0u);
    EXPECT_LT(hoverWork * 3, pageWork) << hoverWork << " bodies for a hover, " << pageWork << " for the page";
}

TEST(WindowSidebar, UpNextNamesTheNextReservationAndLeadsToIt) {
    WindowFlow w;
    w.flow->openWindow(WindowPage::today);
    {
        WindowMount mount(MainWindowView(w.flow), {1280, 820});
        EXPECT_TRUE(says(mount.driver.element("window-up-next"), "Nothing planned"));
    }
    w.reserve("Earlier", 13 * 60, 30);  // already over
    const auto next = w.reserve("Figma", 14 * 60 + 32, 60, core::ExitMode::breaks);
    WindowMount mount(MainWindowView(w.flow), {1280, 820});
    auto& d = mount.driver;
    const auto card = d.element("window-up-next");
    EXPECT_TRUE(says(card, "Figma")) << card.dump();
    EXPECT_TRUE(says(card, "in 25 min · Breaks")) << card.dump();
    // The reservation's line (the card's lower part) is the button.
    const auto cardFrame = d.frame("window-up-next");
    d.click(views::Point{cardFrame.x + 40, cardFrame.maxY() - 20});
    d.step(1);
    EXPECT_EQ(w.flow->window().page(), WindowPage::schedule);
}

TEST(WindowSidebar, UpNextDetailCountsMinutesUpAndNamesOtherDays) {
    WindowFlow w;
    struct Case {
        std::int64_t start, days;
        core::ExitMode mode;
        std::string detail;
    };
    // Now is 14:07:00.
    const std::vector<Case> cases{
        {14 * 60 + 8, 0, core::ExitMode::easy, "in 1 min · Easy"},
        {15 * 60 + 8, 0, core::ExitMode::typing, "in 1 h 1 min · Typing"},
        {16 * 60 + 7, 0, core::ExitMode::breaks, "in 2 h · Breaks"},
        {9 * 60, 1, core::ExitMode::impossible, "Tomorrow · Impossible"},
    };
    for (const auto& c : cases) {
        const auto r = w.reserve("App", c.start, 30, c.mode, c.days);
        EXPECT_EQ(SidebarUpNext::detail(w.center(), r), c.detail);
        w.center().remove(r.id, false);
    }
}

TEST(WindowSidebar, AccountRowNamesWhoIsSignedIn) {
    EXPECT_EQ(AccountRow::avatarText(std::nullopt), "TN");
    EXPECT_EQ(AccountRow::nameText(std::nullopt), "Tarnhollow");
    core::Account nameless;
    EXPECT_EQ(AccountRow::avatarText(nameless), "?");
    EXPECT_EQ(AccountRow::nameText(nameless), "Your account");
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
