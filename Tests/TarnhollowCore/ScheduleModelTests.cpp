// The schedule's week model: titles, heads and hour labels, when it
// rebuilds, the block texts, placing a reservation for the reserve action,
// and the drags that draw, move and resize reservations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReservationCenterFixture.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using Start = ScheduleModel::DragStart;

namespace {

// The reservations are put in the preferences before the center is built, so the model finds them
// from the start and no create call has to succeed first. The center belongs to the base, which is
// constructed before the model that refers to it.
struct ScheduleFixture : CenterFixture {
    ScheduleFixture(Date start, std::vector<Reservation> list = {})
        : CenterFixture(start, stored(std::move(list))), model(center) {}
    // Static because it runs while the base is still being constructed, before this object's own
    // members exist.
    static Preferences stored(std::vector<Reservation> list) {
        Preferences p;
        p.reservations = std::move(list);
        return p;
    }
    // Turns a reservation's number into the id of its block, which drags and past() work with. It
    // searches only the week on show and returns the first match, so a daily reservation gives
    // just one of its blocks, and a reservation outside that week gives an empty id.
    std::string blockOf(int reservation) const {
        for (const auto& block : model.week().blocks) {
            if (block.reservation == idOf(reservation)) return block.id;
        }
        return {};
    }
    ScheduleModel model;
};

TEST(ScheduleModel, TitlesHeadsAndHourLabels) {
    ScheduleFixture f(at(wednesday, 9));
    // Weeks start on Monday, so Wednesday 12 March falls in 10 to 16 March and has day index 2.
    EXPECT_EQ(f.model.title(), "10 \u2013 16 March 2025");
    ASSERT_EQ(f.model.dayHeads().size(), 7u);
    // The first flag is true for today, the second for a day already gone by: Monday has only the
    // second set, Wednesday only the first.
    EXPECT_EQ(f.model.dayHeads()[0], (ScheduleModel::DayHead{"Mon", 10, false, true}));
    EXPECT_EQ(f.model.dayHeads()[2], (ScheduleModel::DayHead{"Wed", 12, true, false}));
    EXPECT_EQ(f.model.todayIndex(), 2);
    // Minutes count from midnight, so 9:00 is 540.
    EXPECT_EQ(f.model.nowMinute(), 540);
    ASSERT_EQ(f.model.hourLabels().size(), 24u);
    // Midnight reads as 12 on this twelve-hour clock. Only the start of the label is compared,
    // which leaves the rest of its wording open.
    EXPECT_EQ(f.model.hourLabels()[0].substr(0, 2), "12");
    EXPECT_EQ(f.model.hourLabels()[13].find(":00"), std::string::npos);
    EXPECT_EQ(f.model.weekHeading(), "This week");

    struct Case {
        CalendarDay now;
        int offset;
        const char* title;
        const char* heading;
    };
    // The title names a month or year once when both ends share it. From Wednesday 24 December
    // 2025, one week on runs from 29 December to 4 January, so both years appear.
    for (const Case& c : std::vector<Case>{{{2025, 2, 26}, 0, "24 February \u2013 2 March 2025", "This week"},
                                           {{2025, 12, 24}, 1, "29 December 2025 \u2013 4 January 2026", "Next week"},
                                           {{2025, 3, 12}, -1, "3 \u2013 9 March 2025", "Last week"},
                                           {{2025, 3, 12}, 3, "31 March \u2013 6 April 2025", "In 3 weeks"}}) {
        ScheduleFixture g(at(c.now, 9));
        g.model.setWeekOffset(c.offset);
        EXPECT_EQ(g.model.title(), c.title);
        EXPECT_EQ(g.model.weekHeading(), c.heading);
    }
}

TEST(ScheduleModel, OffsetsClampAndRebuildOnlyOnChange) {
    ScheduleFixture f(at(wednesday, 9), {reservation(1, wednesday, 600, 60)});
    f.model.setWeekOffset(12);
    // Offsets are held between -1 and 8, one week back and eight ahead, so 12 becomes 8 and -5
    // becomes -1.
    EXPECT_EQ(f.model.weekOffset(), 8);
    EXPECT_FALSE(f.model.canGoForward());
    const auto rebuilds = f.model.rebuilds;
    f.model.nextWeek();
    // A step past the last week leaves the offset as it was, and without a change there is no
    // rebuild.
    EXPECT_EQ(f.model.rebuilds, rebuilds);
    f.model.setWeekOffset(-5);
    EXPECT_EQ(f.model.weekOffset(), -1);
    EXPECT_FALSE(f.model.canGoBack());
    f.model.thisWeek();
    EXPECT_TRUE(f.model.canGoBack());

    const auto changes = f.model.changeCount();
    const auto built = f.model.rebuilds;
    f.model.refresh();
    EXPECT_EQ(f.model.rebuilds, built);
    // A refresh that finds nothing new must leave the change count alone too, not only the rebuild
    // count.
    EXPECT_EQ(f.model.changeCount(), changes);
    // A new minute of the center's clock rebuilds once, on a later turn.
    f.advance(60);
    f.center.look(true);
    // Looking at the clock does not rebuild inside the call; the model reacts only once time
    // advances.
    EXPECT_EQ(f.model.rebuilds, built);
    f.advance(0.01);
    EXPECT_EQ(f.model.rebuilds, built + 1);

    // Hidden, an added reservation rebuilds nothing; shown again, at once.
    f.model.isShown = false;
    ASSERT_EQ(f.center.create(reservation(2, wednesday.adding(1), 600, 60), false), EditOutcome::saved());
    f.advance(0.01);
    EXPECT_EQ(f.model.rebuilds, built + 1);
    f.model.isShown = true;
    f.model.refresh();
    // The refresh catches up on the reservation added while hidden with a single rebuild.
    EXPECT_EQ(f.model.rebuilds, built + 2);
    EXPECT_EQ(f.model.week().blocks.size(), 2u);
}

TEST(ScheduleModel, PastTodayAndEmptiness) {
    ScheduleFixture f(at(wednesday, 9, 30), {reservation(1, wednesday, 569, 30), reservation(2, wednesday, 570, 30),
                                             reservation(3, wednesday.adding(14), 600, 30)});
    EXPECT_TRUE(f.model.past().contains(f.blockOf(1)));  // began a minute ago
    // Now is minute 570. A block is past only when it began before now, so 569 counts and a start
    // at 570 does not.
    EXPECT_FALSE(f.model.past().contains(f.blockOf(2)));
    EXPECT_FALSE(f.model.isEmpty());
    EXPECT_EQ(f.model.openingMinute(), 440);
    // Reservation 3 lies two weeks ahead, so next week has no blocks. Emptiness is judged on the
    // whole center, not on the week shown.
    f.model.setWeekOffset(1);
    EXPECT_EQ(f.model.todayIndex(), std::nullopt);
    EXPECT_TRUE(f.model.week().blocks.empty());
    EXPECT_FALSE(f.model.isEmpty());  // the center still has reservations

    ScheduleFixture none(at(wednesday, 9));
    EXPECT_TRUE(none.model.isEmpty());
}

TEST(ScheduleModel, BlockTextsOnATwentyFourHourClock) {
    const WallClock clock = WallClock::fixed("en_GB", "Europe/Berlin");
    const auto& calendar = clock.calendar();
    Reservation writing = reservation(1, monday, 540, 60, ReservationRepeat::daily(), reservedApp("Writing"));
    Reservation gym = reservation(2, monday, 570, 60, ReservationRepeat::never(), reservedApp("Gym"));
    Reservation late = reservation(3, monday.adding(1), 1380, 60, ReservationRepeat::never(), reservedApp("Late"));
    OccurrenceLog log;
    // The record is for Monday, the day the reservation itself holds. Tuesday's repeat therefore
    // carries no "Missed".
    log.record(OccurrenceRecord::of(writing, OccurrenceRecord::Outcome::missed));
    // At 8:00 none of the blocks has begun, so "Missed" can come only from the log, not from
    // comparing times.
    const Date now = at(monday, 8);
    auto week = WeekSchedule::build({writing, gym, late}, log, monday, now, std::nullopt, calendar);
    const ReservationText text(clock, now);
    // A daily reservation has a block on several days, so the lookup needs the day as well as the
    // reservation. No match gives empty texts.
    auto textOf = [&](int number, CalendarDay day) {
        for (const auto& block : week.blocks) {
            if (block.reservation == idOf(number) && week.days[static_cast<std::size_t>(block.dayIndex)] == day) {
                return ScheduleModel::text(block, week, text);
            }
        }
        return ScheduleModel::BlockText{};
    };
    // Writing runs 9:00 to 10:00 and Gym 9:30 to 10:30, so each names the other as an overlap. The
    // time range pads its hours to two digits; the short start and the spoken text do not.
    EXPECT_EQ(textOf(1, monday),
              (ScheduleModel::BlockText{"Missed \u00B7 Writing", "\u21BB 09:00\u201310:00", "9:00",
                                        "Missed: Writing, Monday 9:00 to 10:00, repeats, overlaps Gym"}));
    EXPECT_EQ(textOf(2, monday).spoken, "Gym, Monday 9:30 to 10:30, overlaps Writing");
    // 1380 plus 60 is 1440, the very end of the day. It is written as 00:00, and the block still
    // belongs to Tuesday.
    EXPECT_EQ(textOf(3, monday.adding(1)),
              (ScheduleModel::BlockText{"Late", "23:00\u201300:00", "23:00", "Late, Tuesday 23:00 to 0:00"}));
    // Touching blocks of one day do not overlap.
    EXPECT_EQ(textOf(1, monday.adding(1)).spoken, "Writing, Tuesday 9:00 to 10:00, repeats");
}

TEST(ScheduleModel, ReserveAnAppFindsTheFirstFreeWholeHour) {
    ScheduleFixture busy(at(wednesday, 8), {reservation(1, wednesday, 540, 480)});
    busy.model.reserveAnApp();
    ASSERT_TRUE(busy.model.newDraft().has_value());
    // The reservation fills 9:00 to 17:00, so the first free hour is 17:00, minute 1020. The hour
    // from 8:00 is free as well, but it begins right now and is not offered.
    EXPECT_EQ(busy.model.newDraft()->slot, (ReservationDraft{wednesday, 1020, 60}));
    // Column 2 is Wednesday. The last flag is false for a new drawing and true while a saved
    // reservation is being moved.
    EXPECT_EQ(busy.model.draft(), (ScheduleModel::Draft{2, 1020, 60, false}));

    ScheduleFixture pushed(at(wednesday, 7, 30), {reservation(1, wednesday, 555, 50)});
    pushed.model.reserveAnApp();
    // At 7:30 the free hour from 8:00 is only thirty minutes away and is passed over. The hours
    // from 9:00 and 10:00 both run into 9:15 to 10:05, which leaves 11:00, minute 660.
    EXPECT_EQ(pushed.model.newDraft()->slot.start, 660);

    ScheduleFixture lateNight(at(wednesday, 23, 10));
    lateNight.model.reserveAnApp();
    // After 23:10 the next whole hour is midnight, so the slot is minute 0 of the following day,
    // not minute 1440 of this one.
    EXPECT_EQ(lateNight.model.newDraft()->slot, (ReservationDraft{wednesday.adding(1), 0, 60}));

    ScheduleFixture sunday(at(wednesday.adding(4), 22, 30));
    sunday.model.reserveAnApp();
    // Sunday 23:00 is again just thirty minutes off, so the slot falls on Monday at 0:00. That day
    // is in the next week, and the model turns to it so that the draft can be seen.
    EXPECT_EQ(sunday.model.weekOffset(), 1);
    EXPECT_EQ(sunday.model.newDraft()->slot, (ReservationDraft{wednesday.adding(5), 0, 60}));

    // With a draft already drawn two weeks ahead, the model shows it.
    sunday.model.setWeekOffset(0);
    sunday.model.moveDraft({wednesday.adding(18), 600, 60});
    sunday.model.reserveAnApp();
    EXPECT_EQ(sunday.model.weekOffset(), 2);
    // The waiting draft is kept; no fresh slot takes its place.
    EXPECT_EQ(sunday.model.newDraft()->slot.day, wednesday.adding(18));
}

TEST(ScheduleModel, DrawingANewReservation) {
    // 13:20 on Wednesday: the first drawable quarter is 13:30.
    ScheduleFixture f(at(wednesday, 13, 20));
    struct Case {
        std::int64_t day;
        std::int64_t press;
        std::int64_t to;
        std::optional<ScheduleModel::Draft> drawn;
    };
    // A press snaps to the nearest quarter hour: 607 goes to 600 and 608 to 615. A drawing may be
    // at most 720 minutes long and ends by midnight, so a press at 1435 is held at 1425 to leave
    // room for one quarter. Dragging upwards moves the start instead: from 600 to 540 gives 540
    // with length 60.
    const std::vector<Case> cases{
        {3, 607, 780, ScheduleModel::Draft{3, 600, 180, false}},
        {3, 608, 780, ScheduleModel::Draft{3, 615, 165, false}},
        {3, 600, 1440, ScheduleModel::Draft{3, 600, 720, false}},
        {3, 1200, 1440, ScheduleModel::Draft{3, 1200, 240, false}},
        {3, 600, 540, ScheduleModel::Draft{3, 540, 60, false}},
        {3, 1435, 1440, ScheduleModel::Draft{3, 1425, 15, false}},
        {2, 840, 700, ScheduleModel::Draft{2, 810, 30, false}},  // never before 13:30 today
        {2, 800, 900, std::nullopt},                             // too early to press at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        f.model.beginDrag(Start::create(c.day, c.press));
        f.model.drag(c.day + 1, c.to);  // another column changes nothing
        // Drawing saves nothing, so the release has no outcome to report; the result waits in
        // newDraft().
        EXPECT_EQ(f.model.endDrag(), std::nullopt);
        if (c.drawn) {
            ASSERT_TRUE(f.model.newDraft().has_value());
            EXPECT_EQ(f.model.draft(), c.drawn);
            EXPECT_EQ(f.model.newDraft()->slot.day, monday.adding(c.day));
        } else {
            // The cases share one model, and the case before this one left a draft. A refused
            // press must therefore clear the old draft as well as draw none.
            EXPECT_FALSE(f.model.newDraft().has_value());
            EXPECT_FALSE(f.model.draft().has_value());
        }
    }
    f.model.beginDrag(Start::create(4, 600));
    // The press alone already shows one quarter hour, which disappears if the pointer is released
    // without a drag.
    EXPECT_EQ(f.model.draft(), (ScheduleModel::Draft{4, 600, 15, false}));
    f.model.endDrag();
    EXPECT_FALSE(f.model.newDraft().has_value());  // pressed and released without drawing
    EXPECT_FALSE(f.model.draft().has_value());
}

TEST(ScheduleModel, MovingAndResizingSaveThroughTheCenter) {
    ScheduleFixture f(at(wednesday, 8), {reservation(1, wednesday.adding(1), 600, 60, ReservationRepeat::weekly()),
                                         reservation(2, wednesday.adding(1), 840, 60, ReservationRepeat::daily()),
                                         reservation(3, wednesday.adding(2), 600, 60)});
    const std::string weekly = f.blockOf(1);
    // The block is grabbed ten minutes below its start, and that distance is kept: the pointer at
    // 640 puts the start at 630.
    f.model.beginDrag(Start::move(weekly, 610));
    EXPECT_TRUE(f.model.isMoving());
    f.model.drag(4, 640);                                                  // a column right, half an hour later
    EXPECT_EQ(f.model.draft(), (ScheduleModel::Draft{4, 630, 60, true}));  // onto reservation 3
    EXPECT_EQ(f.model.endDrag(), EditOutcome::saved());
    // A weekly reservation takes the new column as its day. Overlapping reservation 3 does not
    // stop the save.
    EXPECT_EQ(f.center.list()[0].day, wednesday.adding(2));
    EXPECT_EQ(f.center.list()[0].start, 630);
    EXPECT_EQ(f.model.selected(), idOf(1));

    const std::string daily = f.blockOf(2);
    f.model.beginDrag(Start::move(daily, 850));
    f.model.drag(5, 910);
    EXPECT_EQ(f.model.endDrag(), EditOutcome::saved());
    // A daily reservation ignores the column and takes only the new time: 910 less the ten minutes
    // above the grab point gives 900.
    EXPECT_EQ(f.center.list()[1].day, wednesday.adding(1));  // keeps its day
    EXPECT_EQ(f.center.list()[1].start, 900);

    f.model.beginDrag(Start::resize(f.blockOf(3)));
    f.model.drag(4, 610);
    // Resizing stays between 15 and 720 minutes: an end at 610 would leave 10 and gives 15, and
    // 800 is cut to 720.
    EXPECT_EQ(f.model.draft()->length, 15);
    f.model.drag(4, 600 + 800);
    EXPECT_EQ(f.model.draft()->length, 720);
    f.model.drag(4, 697);  // snaps to 11:30
    EXPECT_EQ(f.model.endDrag(), EditOutcome::saved());
    EXPECT_EQ(f.center.list()[2].length, 90);

    // Unmoved: nothing saved, the block selected.
    f.model.beginDrag(Start::move(f.blockOf(3), 620));
    EXPECT_EQ(f.model.endDrag(), std::nullopt);
    EXPECT_EQ(f.model.selected(), idOf(3));
}

TEST(ScheduleModel, RefusedPressesOnlySelect) {
    ScheduleFixture f(at(wednesday, 9, 50), {reservation(1, wednesday, 600, 60), reservation(2, wednesday, 480, 60)});
    // Already begun (past): refused.
    f.model.beginDrag(Start::resize(f.blockOf(2)));
    // A refused press still counts as a drag until the release, but shows no draft; the release
    // then only selects the block.
    EXPECT_TRUE(f.model.isDragging());
    f.model.drag(2, 600);
    EXPECT_FALSE(f.model.draft().has_value());
    EXPECT_EQ(f.model.endDrag(), std::nullopt);
    EXPECT_EQ(f.model.selected(), idOf(2));
    EXPECT_EQ(f.model.selectedBlock()->id, f.blockOf(2));

    // Frozen: may grow but not move, nor shrink.
    f.model.beginDrag(Start::move(f.blockOf(1), 610));
    EXPECT_FALSE(f.model.draft().has_value());
    f.model.drag(2, 700);
    // The start is only ten minutes away, so the move is refused at the press. The release reports
    // no outcome at all, unlike a move that is turned down when saved.
    EXPECT_EQ(f.model.endDrag(), std::nullopt);
    EXPECT_EQ(f.model.selected(), idOf(1));
    EXPECT_EQ(f.center.list()[0].start, 600);
    f.model.beginDrag(Start::resize(f.blockOf(1)));
    f.model.drag(2, 610);
    // An end at 610 would shorten the block, so the length is held at its saved 60. Growing to 690
    // gives 90 and is saved.
    EXPECT_EQ(f.model.draft()->length, 60);
    f.model.drag(2, 690);
    EXPECT_EQ(f.model.endDrag(), EditOutcome::saved());
    EXPECT_EQ(f.center.list()[0].length, 90);
}

TEST(ScheduleModel, MovingIntoThePastIsRefusedAtTheRelease) {
    ScheduleFixture f(at(wednesday, 8), {reservation(1, wednesday, 720, 30)});
    f.model.beginDrag(Start::move(f.blockOf(1), 720));
    f.model.drag(2, 480);  // to 8:00, already now
    // The drag itself is not stopped; the time is checked on release. A new start equal to now is
    // already too late, although past() does not yet count a block that begins at this minute.
    EXPECT_EQ(f.model.endDrag(), EditOutcome::of(EditOutcome::Case::inThePast));
    EXPECT_EQ(f.center.list()[0].start, 720);
    // After a refusal the draft is dropped and the stored start stays as it was.
    EXPECT_FALSE(f.model.draft().has_value());
}

}  // namespace
