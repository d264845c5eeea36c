// The break card (its countdown rounded up, the breaks left, the way back)
// and the summary card (headline and minutes, the details that fold and
// unfold, the two ways on); neither draws anything without its value.
#include <gtest/gtest.h>

#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Session/BreakCard.h"
#include "TarnhollowUI/Session/SessionViewFixture.h"
#include "TarnhollowUI/Session/SummaryCard.h"

namespace tarnhollow::ui::uitest {
namespace {

using core::ExitMode;
using Phase = core::AppFlow::Phase;
namespace Copy = core::Copy;

// Each scene drives the shared session flow to the phase it needs and only then mounts the card,
// so a test starts from a card drawn for that phase. The tests act through clicks, the clock or
// the flow itself, then redraw or step before they read the result from the flow and from what the
// card shows.
struct BreakScene : SessionScene {
    BreakScene() {
        confirmOver(ExitMode::breaks);
        flow().takeBreak();
        tarnhollow::testing::flow::settle();
        mount(BreakCard(shared()), {300, 260});
    }
};

TEST(BreakCard, CountsDownTheBreakAndGoesBackToFocus) {
    BreakScene s;
    ASSERT_EQ(s.flow().phase(), Phase::onBreak);
    EXPECT_EQ(s.label("break-time"), "5:00");
    // 4:59.8 is left after this, which still reads 5:00 because the countdown rounds up; rounding
    // down would show 4:59.
    s.driver->clock().advance(0.2);
    s.flow().tick();
    s.redraw();
    EXPECT_EQ(s.label("break-time"), "5:00");
    // With the 0.2 seconds above, 61.2 seconds have gone and 238.8 are left, rounded up to 239, or
    // 3:59.
    s.advance(61);
    EXPECT_EQ(s.label("break-time"), "3:59");
    // A session in this mode has two breaks, so one is left while the first runs.
    EXPECT_NE(s.driver->dump().find(Copy::breakNote(1)), std::string::npos);
    s.driver->click("back-to-focus");
    s.redraw();
    EXPECT_EQ(s.flow().phase(), Phase::session);
    EXPECT_FALSE(s.driver->exists("break-card"));
}

// The session is running but no break was taken; an empty display list means that not even a
// background is drawn.
TEST(BreakCard, WithoutABreakNothingIsDrawn) {
    SessionScene s;
    s.run(ExitMode::breaks);
    s.mount(BreakCard(s.shared()), {300, 260});
    EXPECT_TRUE(s.driver->host().displayList().ops.empty());
}

struct SummaryScene : SessionScene {
    // A 45-minute session ended early after `minutes`.
    explicit SummaryScene(std::int64_t minutes = 12) {
        confirmOver(ExitMode::easy, 45);
        // The clock moves while the confirmation is open, so the default 12 minutes count towards
        // the 45 and give "12 of 45 min".
        advance(static_cast<double>(minutes) * 60);
        flow().confirmEnd();
        tarnhollow::testing::flow::settle();
        mount(SummaryCard(shared()), {340, 480});
    }
    bool has(const std::string& text) { return driver->dump().find(text) != std::string::npos; }
};

TEST(SummaryCard, ShowsHowItWentAndFoldsItsDetails) {
    SummaryScene s;
    ASSERT_EQ(s.flow().phase(), Phase::summary);
    EXPECT_TRUE(s.has(std::string(core::words::sessionEndedEarly)));
    EXPECT_EQ(s.label("summary-big"), "12 of 45 min");
    const auto lines = s.flow().summary()->handled();
    // Without a line, front() below would be undefined and the loop over the lines would check
    // nothing.
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(s.has(lines.front()));

    s.driver->click("summary-details");
    s.driver->step(1);
    EXPECT_TRUE(s.flow().summaryDetailsOpen());
    for (const auto& line : lines) EXPECT_TRUE(s.has(line)) << line;
    EXPECT_TRUE(s.driver->exists("summary-handled"));
    // Measured while unfolded, to prove later that folding shrinks the card as well as removing
    // its text.
    const double open = s.driver->frame("summary").height;

    // The middle of the row counts as the row.
    const auto row = s.driver->frame("summary-details");
    s.driver->click(v::Point{row.midX(), row.midY()});
    s.driver->step(1);
    EXPECT_FALSE(s.flow().summaryDetailsOpen());
    EXPECT_FALSE(s.has(lines.front()));
    EXPECT_FALSE(s.driver->exists("summary-handled"));
    EXPECT_LT(s.driver->frame("summary").height, open);
}

TEST(SummaryCard, DoneAndStartAnotherLeaveTheSummary) {
    {
        SummaryScene s;
        s.driver->click("summary-done");
        s.redraw();
        EXPECT_EQ(s.flow().phase(), Phase::idle);
        EXPECT_FALSE(s.driver->exists("summary"));
    }
    // Done has already left the summary in the first scene, so the other button needs a fresh one.
    SummaryScene s;
    s.driver->click("start-another");
    s.redraw();
    EXPECT_EQ(s.flow().phase(), Phase::sheet);
    EXPECT_FALSE(s.flow().summary().has_value());
}

TEST(SummaryCard, WithoutASummaryNothingIsDrawn) {
    SessionScene s;
    s.mount(SummaryCard(s.shared()), {340, 300});
    EXPECT_TRUE(s.driver->host().displayList().ops.empty());
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
