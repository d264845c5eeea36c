// The today timeline on the page: today's reservations drawn in the
// schedule's own look, and a drag of the length handle whose pointer is
// forgotten when the visible height changes.
#include <algorithm>

#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/FocusTodayTimeline.h"
#include "WindowFixture.h"

namespace tarnhollow::ui::uitest {
namespace {

namespace tv = platform::views;

// A past occurrence of today (Wednesday 16 December 2026) in the log.
core::OccurrenceRecord timelineRecord(const std::string& title, std::int64_t start,
                                      core::OccurrenceRecord::Outcome outcome) {
    core::OccurrenceRecord record;
    record.reservation = platform::foundation::UUID::random();
    record.title = title;
    record.app = core::ReservedApp{"com.example." + title, title, false};
    record.day = core::CalendarDay{2026, 12, 16};
    record.start = start;
    record.length = 60;
    record.outcome = outcome;
    return record;
}

bool timelineBar(tv::ViewDriver& d, const tv::Rect& block, const tv::Color& color) {
    return std::ranges::any_of(d.items(tv::DrawOp::Kind::fill, block), [&](const tv::DrawOp& op) {
        return op.paint == tv::Paint(color) && op.bounds.width == 3 && op.bounds.height == block.height;
    });
}

bool timelineWrites(tv::ViewDriver& d, const tv::Rect& within, const std::string& text) {
    return std::ranges::any_of(d.items(tv::DrawOp::Kind::text, within), [&](const tv::DrawOp& op) {
        return !op.text.runs.empty() && op.text.runs[0].text == text;
    });
}

double timelineOpacity(tv::ViewDriver& d, const tv::Rect& block) {
    double opacity = 1;
    for (const auto& op : d.items(tv::DrawOp::Kind::pushLayer, block)) {
        if (op.bounds.contains(block.center())) opacity = std::min(opacity, op.layer.opacity);
    }
    return opacity;
}

TEST(FocusTodayTimeline, TodaysReservationsWearTheSchedulesLook) {
    using Outcome = core::OccurrenceRecord::Outcome;
    // 14:07: a reservation missed at 12:00, one kept at 13:00, one at 15:00.
    WindowFlow w(windowFixtureMoment, [](core::Preferences& stored) {
        stored.reservationLog.records = {timelineRecord("Mail", 720, Outcome::missed),
                                         timelineRecord("Figma", 780, Outcome::kept)};
    });
    w.reserve("Xcode", 900, 60);
    w.flow->setFocusNowLength(30);
    WindowMount mount(FocusTodayTimeline(w.flow), {372, 700});
    auto& d = mount.driver;
    d.step(0.5);
    // Up to the top, where the hatched part of the day begins.
    d.scroll(tv::Point{200, 300}, tv::Point{0, 800});
    d.step(0.5);

    const auto& p = Palette::light();
    struct Look {
        std::string spoken;  // how the block is found
        tv::Color bar;
        bool saysMissed;
        double opacity;
    };
    const std::vector<Look> looks{
        {"Missed: Mail", Palette::missed(), true, 1.0},
        {"Figma", p.ink.opacity(0.3), false, 0.62},
        {"Xcode", Palette::blue(), false, 1.0},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.spoken);
        const auto block = d.find({.where = [&](const tv::AccessibilityNode& n) {
            return n.label.starts_with(look.spoken);
        }});
        ASSERT_TRUE(block.has_value()) << d.dump();
        const tv::Rect frame = block->frame;
        EXPECT_NEAR(frame.height, 45, 0.5);  // 60 minutes at 0.75 points
        // The state bar along the block's leading edge, in the state's colour.
        EXPECT_TRUE(timelineBar(d, frame, look.bar));
        EXPECT_EQ(timelineWrites(d, frame, "Missed"), look.saysMissed);
        EXPECT_NEAR(timelineOpacity(d, frame), look.opacity, 0.01);
    }
    EXPECT_TRUE(d.find({.where = [](const tv::AccessibilityNode& n) {
                   return n.label.starts_with("Figma") && n.label.ends_with(", kept");
               }}).has_value());
}

TEST(FocusTodayTimeline, AChangeOfVisibleHeightForgetsTheDraggingPointer) {
    WindowFlow w;
    w.flow->setFocusNowLength(60);
    WindowMount mount(FocusTodayTimeline(w.flow), {372, 400});
    auto& d = mount.driver;
    d.step(0.5);
    auto shown = [&] { return d.element("focus-now-length-handle").value; };
    const auto handle = d.frame("focus-now-length-handle");
    const tv::Point from{handle.x + handle.width / 2, handle.y + handle.height / 2};
    const tv::Point nearFoot{from.x, 380};  // within 48 points of the bottom edge
    d.mouseDown(from);
    d.host().events().mouseDragged(nearFoot);
    d.settle();
    // Resting near the foot, the timeline scrolls and the session grows.
    const auto before = shown();
    d.step(0.5);
    EXPECT_NE(shown(), before);

    // Taller by 20 points: the pointer still lies near the new foot, but
    // its place is forgotten, so nothing scrolls until it moves again.
    d.host().setSize({372, 420});
    d.step(0.2);
    const auto held = shown();
    d.step(0.5);
    EXPECT_EQ(shown(), held);
    EXPECT_EQ(w.flow->focusNowMinutes(), 60);  // the drag goes on

    d.host().events().mouseDragged({nearFoot.x, nearFoot.y + 2});
    d.settle();
    d.step(0.5);
    EXPECT_NE(shown(), held);
    d.mouseUp({nearFoot.x, nearFoot.y + 2});
    w.settle();
    d.settle();
    EXPECT_GT(w.flow->focusNowMinutes(), 60);
    EXPECT_EQ(shown(), core::ReservationText::spoken(w.flow->focusNowMinutes()));
}

}  // namespace
}  // namespace tarnhollow::ui::uitest
