// The today page's model: the hero card by what runs or comes next, the
// later-today and coming-up rows, and the cache that builds a week only
// when an input changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReservationCenterFixture.h"
#include "TarnhollowCore/Flow/TodayModel.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

struct TodayFixture : CenterFixture {
    TodayFixture(Date start, std::vector<Reservation> list) : CenterFixture(start, stored(std::move(list))) {}
    // Static because it runs while the base class is still being constructed, when no member of
    // the fixture may be used yet.
    static Preferences stored(std::vector<Reservation> list) {
        Preferences p;
        p.reservations = std::move(list);
        return p;
    }
    // Builds a fresh model at the fixture's current wall time, without the cache. The two flags
    // passed on are the break, off here, and whether a session has finished.
    TodayModel make(std::optional<SessionPlan> session = std::nullopt, bool finished = false) {
        return TodayModel::make({center, std::move(session), false, finished}, wallNow());
    }
};

// Two target apps, 45 minutes and a typing exit stay fixed, so tests vary only the allowed apps.
SessionPlan allowedPlan(std::vector<std::string> allowed = {}) {
    return SessionPlan({PlanTarget::app(AppItem{"com.example.Editor", "Editor"}),
                        PlanTarget::app(AppItem{"com.example.Notes", "Notes"})},
                       45, ExitMode::typing, std::move(allowed), BackdropChoice{}, {});
}

TEST(TodayModel, HeroWithoutAnythingLaterToday) {
    TodayFixture empty(at(wednesday, 9), {});
    // With no reservations and no finished session the hero is the first-run card, which has no
    // headline. Either a finished session or a reservation on another day is enough to replace it
    // with "Nothing else today".
    auto model = empty.make();
    EXPECT_EQ(model.hero.value, (decltype(model.hero.value){TodayModel::FirstRun{}}));
    EXPECT_EQ(model.hero.headline(), std::nullopt);
    EXPECT_EQ(empty.make(std::nullopt, true).hero.headline(), "Nothing else today");
    TodayFixture elsewhere(at(wednesday, 9), {reservation(1, wednesday.adding(3), 600, 30)});
    EXPECT_EQ(elsewhere.make().hero.headline(), "Nothing else today");
    EXPECT_EQ(elsewhere.make().dateLine, "Wednesday, March 12");
}

TEST(TodayModel, LaterTodayShowsThreeInOrderAndCountsTheRest) {
    // The fourth argument is the start in minutes after midnight, given out of order on purpose.
    // At 10:00:20 the 9:00 one (540) is over, leaving 10:00, 11:00, 12:00, 15:00 and 16:40: three
    // are listed and two counted.
    TodayFixture f(at(wednesday, 10, 0, 20), {reservation(1, wednesday, 900, 30), reservation(2, wednesday, 600, 30),
                                              reservation(3, wednesday, 720, 90), reservation(4, wednesday, 1000, 30),
                                              reservation(5, wednesday, 540, 30), reservation(6, wednesday, 660, 30)});
    auto model = f.make();
    ASSERT_EQ(model.laterToday.size(), 3u);
    // 10:00 began 20 seconds ago, in this minute: still later today.
    EXPECT_EQ(model.laterToday[0].reservation, idOf(2));
    EXPECT_EQ(model.laterToday[0].inText, "in 0 min");
    EXPECT_EQ(model.laterToday[1].reservation, idOf(6));
    // 11:00 is 59 minutes 40 seconds away but reads as a full hour: the seconds already gone in
    // this minute are not taken off.
    EXPECT_EQ(model.laterToday[1].inText, "in 1 h");
    EXPECT_EQ(model.laterToday[2].reservation, idOf(3));
    EXPECT_EQ(model.laterToday[2].length, "1 h 30 min");
    EXPECT_EQ(model.laterToday[2].time, f.center.wallClock().string(at(wednesday, 12)));
    EXPECT_EQ(model.laterMore, 2u);
    EXPECT_EQ(model.hero.headline(), "Editor in 0 min");

    TodayFixture soon(at(wednesday, 9, 59, 40), {reservation(1, wednesday, 600, 30)});
    // The same rule close to the start: 20 seconds ahead reads as one minute, not zero.
    EXPECT_EQ(soon.make().laterToday.at(0).inText, "in 1 min");
}

TEST(TodayModel, ContinuationsAndTheWeeksEndStayOutOfTheLists) {
    // Began yesterday at 23:00 and runs past midnight.
    TodayFixture f(at(wednesday, 0, 30), {reservation(1, wednesday.adding(-1), 1380, 120, ReservationRepeat::never())});
    TodayModel::Inputs inputs{f.center, std::nullopt, false, false};
    auto model = TodayModel::make(inputs, f.wallNow());
    EXPECT_TRUE(model.laterToday.empty());
    EXPECT_TRUE(model.comingUp.empty());

    std::vector<Reservation> later;
    // Numbers 1 to 3 fall on Thursday to Saturday and 4 to 6 all on Sunday, a minute apart so that
    // their order is settled. Coming up holds five rows, so the last is number 5 and number 6 is
    // left out.
    for (int n = 1; n <= 6; ++n) later.push_back(reservation(n, wednesday.adding(n <= 3 ? n : 4), 540 + n, 30));
    TodayFixture week(at(wednesday, 9), later);
    auto rows = week.make().comingUp;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].day, "Tomorrow");
    EXPECT_EQ(rows[0].length, "30 min");
    EXPECT_EQ(rows[4].reservation, idOf(5));

    // Today is Sunday and the reservation is on Monday. Though it is tomorrow, it lies in the next
    // week, and the list stops at the end of this one.
    TodayFixture sunday(at(wednesday.adding(4), 9), {reservation(1, wednesday.adding(5), 600, 30)});
    EXPECT_TRUE(sunday.make().comingUp.empty());
}

TEST(TodayModel, RunningCardForAPlanAndForAReservedSession) {
    TodayFixture f(at(wednesday, 9), {reservation(1, wednesday, 600, 60)});
    // Notes is both a target and an allowed app. It appears once among the app IDs and is not
    // counted again in the blocked line, so only Music makes up the "1 allowed".
    auto model = f.make(allowedPlan({"com.example.Notes", "com.example.Music"}));
    auto* running = std::get_if<TodayModel::RunningNow>(&model.hero.value);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->title, allowedPlan().title());
    EXPECT_EQ(running->detail, "45 minutes \u00B7 Typing");
    EXPECT_EQ(running->appIDs,
              (std::vector<std::string>{"com.example.Editor", "com.example.Notes", "com.example.Music"}));
    EXPECT_EQ(running->blockedLine, "Editor, Notes and 1 allowed \u00B7 everything else locked");
    EXPECT_EQ(running->endLabel, "End early \u00B7 Typing");
    EXPECT_EQ(model.laterToday.size(), 1u);  // the reservation still comes later
    EXPECT_EQ(std::get<TodayModel::RunningNow>(f.make(allowedPlan()).hero.value).blockedLine,
              "Every other app is locked");

    f.advanceTo(at(wednesday, 10));
    f.center.look(true);  // due: it begins
    ASSERT_TRUE(f.center.isStarting());
    // The order matters: the look makes the due reservation start, the host then reports a running
    // session, and reservationStarted tells the centre that the start succeeded. Only after that
    // does the card describe the reservation.
    f.host->moment = ReservationMoment::session(true);
    f.center.reservationStarted();
    f.advanceTo(at(wednesday, 10, 15));
    // The same plan is passed as before, yet title and times now come from the reservation: 10:00
    // plus 60 minutes gives 11:00, not the plan's 45 minutes.
    model = f.make(allowedPlan());
    running = std::get_if<TodayModel::RunningNow>(&model.hero.value);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->title, "Editor");
    EXPECT_EQ(running->detail, f.center.wallClock().string(at(wednesday, 10)) + " \u2013 " +
                                   f.center.wallClock().string(at(wednesday, 11)) + " \u00B7 Typing");
    EXPECT_TRUE(model.laterToday.empty());
}

TEST(TodayModel, CacheBuildsAgainOnlyWhenTheKeyChanges) {
    TodayFixture f(at(wednesday, 9), {reservation(1, wednesday, 600, 60)});
    f.center.look(true);
    TodayModelCache cache;
    TodayModel::Inputs inputs{f.center, allowedPlan(), false, false};
    const TodayModel* first = &cache.get(inputs);
    // Copied as a string because the pointer leads into the cache, whose model may be replaced by
    // a later get.
    const std::string before = first->laterToday.at(0).inText;
    f.advance(20);  // a look within the same minute
    f.center.look(true);
    // 9:00:20 is still the minute of the first look, so the key is unchanged and the same model
    // comes back.
    EXPECT_EQ(&cache.get(inputs), first);
    EXPECT_EQ(cache.get(inputs).laterToday.at(0).inText, before);

    TodayModel::Inputs onBreak{f.center, allowedPlan(), true, false};
    // The break flag is part of the key. Without it the cache would go on showing the running card
    // from before the break.
    EXPECT_NE(TodayModel::key(onBreak), TodayModel::key(inputs));
    EXPECT_TRUE(std::get<TodayModel::RunningNow>(cache.get(onBreak).hero.value).onBreak);
    f.advance(60);
    f.center.look(true);
    // 20 + 60 seconds have passed, so it is 9:01:20. The new minute changes the key, and the text
    // counts from 9:01 to 10:00.
    EXPECT_EQ(cache.get(inputs).laterToday.at(0).inText, "in 59 min");
}

}  // namespace
