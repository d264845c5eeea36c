// The session menu over a running session: the time left and the end time,
// the row that ends the session or takes a break in each difficulty, the
// feedback row only with a feedback service, the highlight that follows the
// pointer and the arrow keys, and the thumbnail of each kind of target.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Session/SessionMenuView.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::ExitMode;
namespace sheet = tarnhollow::testing::sheet;

struct MenuScene : SessionScene {
    explicit MenuScene(ExitMode mode = ExitMode::easy, bool feedback = false) {
        // The fake goes in before run(), which makes the flow from this fixture on its first use.
        if (feedback) f.feedback = std::make_shared<tarnhollow::testing::flow::FakeFeedback>();
        run(mode);
        mount(SessionMenuView(shared()), {300, 220});
    }
    // Where the accent highlight is drawn: the top of the tall accent fill
    // (the progress bar's is 4 pt high).
    std::optional<double> highlightTop() {
        // Gives the first match in drawing order. The colour is compared with the light palette,
        // so this works only for a scene mounted light, which is mount's default.
        for (const auto& op : driver->host().displayList().ops) {
            const auto* color = std::get_if<v::Color>(&op.paint);
            if (op.kind == v::DrawOp::Kind::fill && color && *color == Palette::light().accent && op.bounds.height > 20)
                return op.bounds.y;
        }
        // An empty result means no row is highlighted, which the tests check for in its own right.
        return std::nullopt;
    }
    double rowTop(const std::string& id) { return driver->frame(id).y; }
};

// The default session is 25 minutes, 1500 s, so two seconds later 1498 s are left, or 24:58.
TEST(SessionMenu, ShowsTheTimeLeftRoundedUpAndTheEndTime) {
    MenuScene s;
    EXPECT_EQ(s.label("menu-time-left"), "25:00 left");
    EXPECT_NE(s.driver->dump().find(core::Copy::until(s.flow().endsAtSessionText())), std::string::npos);
    s.advance(2);
    EXPECT_EQ(s.label("menu-time-left"), "24:58 left");
    // The clock is moved directly, not through advance(), so the test itself tells the flow to
    // look again. Rounding down would show 24:57 here.
    s.driver->clock().advance(0.4);  // 1497.6 s left still reads 24:58 once the flow looks again
    s.flow().tick();
    s.redraw();
    EXPECT_EQ(s.label("menu-time-left"), "24:58 left");
}

TEST(SessionMenu, TheEndRowFollowsTheDifficultyAndOpensTheConfirmation) {
    const struct {
        ExitMode mode;
        std::string_view title;
    } cases[] = {{ExitMode::easy, core::Copy::endSession},
                 {ExitMode::breaks, core::Copy::takeBreak},
                 {ExitMode::typing, core::Copy::endSession},
                 {ExitMode::impossible, core::Copy::endSession}};
    for (const auto& c : cases) {
        // A new scene for each difficulty, because the click below leaves the menu closed and the
        // confirmation open.
        MenuScene s(c.mode);
        const auto row = s.driver->element("menu-end").dump();
        EXPECT_NE(row.find(c.title), std::string::npos) << row;
        EXPECT_NE(row.find(core::Copy::hotKey), std::string::npos) << row;
        // This scene was made without a feedback service, so the row must be absent in every
        // difficulty.
        EXPECT_FALSE(s.driver->exists("menu-feedback"));
        s.driver->click("menu-end");
        s.redraw();
        // The impossible difficulty opens the confirmation too; the menu row does not block it.
        EXPECT_TRUE(s.flow().confirming()) << row;
        EXPECT_FALSE(s.flow().menuOpen());
    }
}

TEST(SessionMenu, TheFeedbackRowOpensTheFormWithoutAKind) {
    MenuScene s(ExitMode::easy, true);
    ASSERT_TRUE(s.driver->exists("menu-feedback"));
    s.driver->click("menu-feedback");
    s.redraw();
    // An ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(s.flow().feedback().has_value());
    EXPECT_EQ(s.flow().feedback()->stage, core::AppFlow::FeedbackSheet::Stage::choosing);
}

TEST(SessionMenu, TheHighlightFollowsThePointerAndTheArrowKeys) {
    MenuScene s(ExitMode::easy, true);
    // Row positions are taken once, up front: moving the highlight is not expected to move the
    // rows.
    const double end = s.rowTop("menu-end"), feedback = s.rowTop("menu-feedback");
    EXPECT_EQ(s.highlightTop(), std::nullopt);

    s.driver->hover("menu-end");
    // The -1 stands in for a missing highlight, so the check fails instead of reading an empty
    // optional.
    EXPECT_NEAR(s.highlightTop().value_or(-1), end, 0.5);  // from outside: at once
    // Assistive tools read the highlight as the selected row.
    EXPECT_TRUE(s.driver->element("menu-end").traits & v::traitSelected);
    EXPECT_FALSE(s.driver->element("menu-feedback").traits & v::traitSelected);
    s.driver->hover("menu-feedback");
    // Short enough to catch the highlight between the rows. The two checks below need it to have
    // left the first row and not yet reached the second, so a jump would fail one of them.
    s.driver->step(0.05);
    const double moving = s.highlightTop().value_or(-1);
    EXPECT_GT(moving, end + 0.5);  // slides
    EXPECT_LT(moving, feedback - 0.5);
    s.driver->step(1);
    EXPECT_NEAR(s.highlightTop().value_or(-1), feedback, 0.5);
    // With the pointer gone no row stays highlighted, so the arrow keys below start from nothing.
    s.driver->leave();
    s.driver->step(1);
    EXPECT_EQ(s.highlightTop(), std::nullopt);

    // With nothing highlighted, Down picks the first row. The returned true means the menu took
    // the key.
    EXPECT_TRUE(s.driver->key(v::Key::downArrow));
    s.driver->step(1);
    EXPECT_NEAR(s.highlightTop().value_or(-1), end, 0.5);
    // The first press moves from the end row to the feedback row; the second finds no row below
    // and must not wrap round to the top.
    s.driver->key(v::Key::downArrow);
    s.driver->key(v::Key::downArrow);  // stays on the last row
    s.driver->step(1);
    EXPECT_NEAR(s.highlightTop().value_or(-1), feedback, 0.5);
    EXPECT_TRUE(s.driver->element("menu-feedback").traits & v::traitSelected);
    EXPECT_FALSE(s.driver->element("menu-end").traits & v::traitSelected);
    s.driver->key(v::Key::upArrow);
    s.driver->step(1);
    EXPECT_NEAR(s.highlightTop().value_or(-1), end, 0.5);
    // Return acts on the highlighted row, here the end row, so it leads to the same confirmation
    // as a click.
    EXPECT_TRUE(s.driver->key(v::Key::returnKey));
    s.redraw();
    EXPECT_TRUE(s.flow().confirming());
}

TEST(SessionMenu, WithoutARunningSessionNothingIsDrawn) {
    SessionScene s;
    s.mount(SessionMenuView(s.shared()), {300, 220});
    EXPECT_FALSE(s.driver->exists("session-menu"));
    // Not even a background may be drawn, so the whole display list has to be empty.
    EXPECT_TRUE(s.driver->host().displayList().ops.empty());
}

TEST(SessionMenu, TheThumbnailShowsTheFirstTargetsIconOrItsPagesTint) {
    using core::PlanTarget;
    const core::BrowserRef chrome = sheet::chrome;
    // The expected tint is worked out from the bare host by the same tintFor the view's colours
    // use, so the rows name hosts, not colours.
    const auto tint = [](const char* host) { return RowThumbnail::Kind(RowThumbnail::Web{tintFor(host)}); };
    const auto icon = [](const std::string& id) { return RowThumbnail::Kind(RowThumbnail::App{id}); };
    core::WindowItem withTab = sheet::window("7", {sheet::tab("t1", "https://www.news.example/a")});
    // With no tab there is no page to take a tint from, so the browser's own icon is expected. The
    // same goes for a pages target with an empty list.
    core::WindowItem empty = sheet::window("8", {});
    const struct {
        const char* name;
        PlanTarget target;
        RowThumbnail::Kind kind;
    } cases[] = {
        {"app", PlanTarget::app(core::AppItem{"com.example.Notes", "Notes", 1, std::nullopt, 300}),
         icon("com.example.Notes")},
        {"tabs", PlanTarget::browserTabs(withTab, {core::ChosenTab{withTab.tabs[0]}}), tint("news.example")},
        {"window with a tab", PlanTarget::browserWindow(withTab), tint("news.example")},
        {"window without a tab", PlanTarget::browserWindow(empty), icon(chrome.bundleID)},
        {"whole browser", PlanTarget::browserWhole(chrome), icon(chrome.bundleID)},
        {"pages", PlanTarget::browserPages(chrome, {core::SavedPage{"https://docs.example/x"}}), tint("docs.example")},
        {"pages without a page", PlanTarget::browserPages(chrome, {}), icon(chrome.bundleID)},
    };
    for (const auto& c : cases) {
        const auto kind = menuThumbnail(c.target);
        // An ASSERT, because std::get below throws when the two variants hold different
        // alternatives.
        ASSERT_EQ(kind.index(), c.kind.index()) << c.name;
        if (const auto* web = std::get_if<RowThumbnail::Web>(&kind)) {
            EXPECT_EQ(web->color, std::get<RowThumbnail::Web>(c.kind).color) << c.name;
        } else {
            EXPECT_EQ(std::get<RowThumbnail::App>(kind).bundleID, std::get<RowThumbnail::App>(c.kind).bundleID)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
