// The reservation editor against a real reservation center: creating from a
// draft, the pipeline's refusals and kept attempts, access near the start
// and while running, delete and undo, Done, day and time choices, repeats,
// the app picker and allowed apps, browser tabs, the summary sentence, the
// difficulty and skipping.
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReservationEditorFixture.h"
#include "Support/LocaleScope.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;
using Access = ReservationEditorModel::Access;
using EditorField = ReservationEditorModel::Field;
using RepeatKind = ReservationEditorModel::RepeatOption::Kind;

namespace {

// Expected both as a notice after a refused change and as the detail of the lock banner, in the
// hour before a saved reservation starts.
const std::string frozenText(Copy::reservationFrozen);
// The counterpart once the session has begun. The editor swaps from the frozen text to this one
// without being reopened.
const std::string runningText(Copy::reservationRunning);

// Both sources of a new slot go through here: one handed in by the caller, which is rounded to
// quarter hours, and the editor's own default when none is given. The cases sit on the edges of
// each rule.
TEST(ReservationEditor, NewDraftSlotsAreRounded) {
    struct Case {
        Date now;
        std::optional<ReservationDraft> given;
        ReservationDraft expected;
    };
    // Start and length round to the nearest 15 minutes: 7 goes to 0, 8 to 15, 22 to 15, 23 to 30.
    // A length that would round to 0 is raised to 15, and 730 is cut to the longest allowed, 720.
    // Start 1439 rounds up to 1440, which wraps to 0 on the same day. With no slot given, 22:58
    // still gets 23:00, but at 22:59:30 that is under a minute away, so the default becomes 6:00
    // the next day.
    const std::vector<Case> cases{
        {at(wednesday, 9), ReservationDraft{wednesday, 7, 7}, {wednesday, 0, 15}},
        {at(wednesday, 9), ReservationDraft{wednesday, 8, 60}, {wednesday, 15, 60}},
        {at(wednesday, 9), ReservationDraft{wednesday, 1439, 730}, {wednesday, 0, 720}},
        {at(wednesday, 9), ReservationDraft{wednesday, 600, 22}, {wednesday, 600, 15}},
        {at(wednesday, 9), ReservationDraft{wednesday, 600, 23}, {wednesday, 600, 30}},
        {at(wednesday, 9, 0, 30), std::nullopt, {wednesday, 555, 60}},
        {at(wednesday, 22, 58), std::nullopt, {wednesday, 1380, 60}},
        {at(wednesday, 22, 59, 30), std::nullopt, {wednesday.adding(1), 360, 60}},
    };
    for (const Case& c : cases) {
        EditorFixture f(c.now);
        auto editor = f.editor(std::nullopt, c.given);
        const Reservation& r = editor->current();
        EXPECT_EQ((ReservationDraft{r.day, r.start, r.length}), c.expected);
        EXPECT_TRUE(editor->isNewReservation());
        EXPECT_TRUE(editor->appPickerOpen());
        EXPECT_FALSE(editor->isCreated());
        EXPECT_EQ(editor->title(), "");
        EXPECT_EQ(editor->sentence(), Copy::sentenceNoApp);
        EXPECT_EQ(editor->headsUpLine(), "");
    }
    // A saved reservation opens with its tabs wanted exactly when it has pages.
    EditorFixture f(at(wednesday, 9));
    // The second argument of reservedApp marks Safari as a browser, which is what lets it carry
    // pages. The reservation helper's default app, used for the second one below, is Editor.
    Reservation withPages = reservation(1, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Safari", true));
    withPages.pages = {*SavedPage::parse("example.org/a")};
    EXPECT_TRUE(f.editor(withPages)->wantsTabs());
    EXPECT_FALSE(f.editor(reservation(2, wednesday, 600, 60))->wantsTabs());
}

// One editor is followed through its whole life, so each block relies on the state the one before
// left: draft, created, deleted, restored, closed. The closes counter runs on to the end and is
// compared as a running total.
TEST(ReservationEditor, ScriptedSessionFromDraftToDone) {
    EditorFixture f(at(wednesday, 9));
    auto editor = f.editor(std::nullopt, ReservationDraft{wednesday, 600, 60});
    std::vector<ReservationDraft> moves;
    int closes = 0;
    // Reports the slot of a draft that is not in the center yet, so that whoever shows it can
    // follow. Both callbacks are set before the first edit, so no early report is missed.
    editor->onDraftMoved = [&](const ReservationDraft& slot) { moves.push_back(slot); };
    editor->onClose = [&] { ++closes; };

    // Typing alone leaves the text as it is; commitName is what takes it over, trimmed to "Deep
    // work". The name is no part of the slot, so no move is reported.
    editor->typeName("  Deep work ");
    editor->commitName();
    EXPECT_TRUE(moves.empty());
    // 11:00 to 12:30, so the reported draft holds start 660 and length 90, not the end.
    editor->setTimes(660, 750);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (ReservationDraft{wednesday, 660, 90}));
    // Setting the times it already has is no change, so the host does not hear of the same slot
    // twice.
    editor->setTimes(660, 750);
    EXPECT_EQ(moves.size(), 1u);
    // Until an app is picked the reservation lives in the editor alone. The status stays ready
    // because nothing has been sent to the center, so there is nothing to call saved or refused.
    EXPECT_TRUE(f.center.list().empty());
    EXPECT_EQ(editor->status(), ReservationEditorModel::SaveStatus::ready);

    // The first app creates it, name and slot included.
    editor->toggleApp("com.example.Writer");
    ASSERT_TRUE(editor->isCreated());
    ASSERT_EQ(f.center.list().size(), 1u);
    EXPECT_EQ(f.center.list()[0].name, "Deep work");
    EXPECT_EQ(f.center.list()[0].start, 660);
    EXPECT_EQ(editor->statusText(), "Saved");
    EXPECT_EQ(editor->title(), "Deep work");
    EXPECT_EQ(editor->kind(), "One-off reservation");
    EXPECT_EQ(editor->subtitle(),
              f.center.text().dayButton(wednesday) + " · " + f.clock(wednesday, 660) + " – " + f.clock(wednesday, 750));
    // The first app became the main one; a second goes to additionalApps, while pickedApps counts
    // both.
    editor->toggleApp("com.example.Notes");
    EXPECT_EQ(f.center.list()[0].additionalApps, std::vector<ReservedApp>{reservedApp("Notes")});
    EXPECT_EQ(editor->pickedApps().size(), 2u);

    // Deleting takes the reservation out of the center and closes the view, but the model lives on
    // with a copy for undo. A deletion made here is told by isDeleted; isGone stays false.
    editor->deleteReservation();
    EXPECT_TRUE(f.center.list().empty());
    EXPECT_TRUE(editor->isDeleted());
    EXPECT_FALSE(editor->isGone());
    EXPECT_EQ(editor->toast(), (ReservationEditorModel::Toast{"Deleted \u201cDeep work\u201d", true}));
    EXPECT_EQ(closes, 1);
    editor->setDifficulty(ExitMode::typing);  // only the held copy changes
    EXPECT_TRUE(f.center.list().empty());
    // Undo creates the reservation again from the held copy, which is why the difficulty set after
    // the deletion comes back with it.
    editor->undoDelete();
    ASSERT_EQ(f.center.list().size(), 1u);
    EXPECT_EQ(f.center.list()[0].difficulty, ExitMode::typing);
    EXPECT_EQ(editor->toast(), std::nullopt);
    EXPECT_FALSE(editor->isDeleted());

    // The name is typed but not committed: done has to commit it itself, or the old name would
    // still be in the center. The second done finds the editor closed and must not call onClose
    // again, so closes goes from 1 to 2 and not to 3.
    editor->typeName("   ");
    editor->done();
    editor->done();
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(editor->isClosed());
    EXPECT_EQ(f.center.list()[0].name, std::nullopt);  // blanks store no name

    // A draft never created has nothing to delete.
    auto fresh = f.editor(std::nullopt);
    // It shares the counter with the first editor, so an unwanted close of the fresh draft would
    // show as 3.
    fresh->onClose = [&] { ++closes; };
    fresh->deleteReservation();
    EXPECT_EQ(closes, 2);
}

// Undo is a create like another and can be refused for an overlap. The editor must then keep its
// copy, so that undo can still work once the time is free.
TEST(ReservationEditor, UndoFailsWhileAnotherTookTheTime) {
    EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)});
    auto editor = f.editing(1);
    editor->deleteReservation();
    // 10:30 to 11:30 covers the second half of the deleted 10:00 to 11:00, which the center allows
    // because that reservation is gone from its list.
    ASSERT_EQ(
        f.center.create(reservation(2, wednesday, 630, 60, ReservationRepeat::never(), reservedApp("Gym")), false),
        EditOutcome::saved());
    // The failed undo replaces the toast with the reason and offers no undo button, yet leaves the
    // editor in its deleted state with the copy intact.
    editor->undoDelete();
    ASSERT_TRUE(editor->toast().has_value());
    EXPECT_EQ(editor->toast()->text, "Editor can\u2019t come back. Overlaps Gym, " + f.clock(wednesday, 630) + " to " +
                                         f.clock(wednesday, 690) + ".");
    EXPECT_FALSE(editor->toast()->canUndo);
    EXPECT_TRUE(editor->isDeleted());
    // With Gym removed the same call succeeds, which shows that the earlier refusal used nothing
    // up.
    f.center.remove(idOf(2), false);
    editor->undoDelete();
    EXPECT_FALSE(editor->isDeleted());
    EXPECT_EQ(f.center.list().size(), 1u);
}

// Access has three levels here: open, frozen within the hour before the start, when changes may
// only make the reservation longer or stricter, and running, when the end, the difficulty, the
// name and deletion are refused.
TEST(ReservationEditor, AccessNearTheStartAndWhileRunning) {
    struct Case {
        Date now;
        Access access;
        std::optional<std::string> banner;
    };
    // Starts at 10:00, snoozed to 10:05.
    Reservation snoozed = reservation(1, wednesday, 600, 60, ReservationRepeat::daily());
    snoozed.snoozed = true;
    for (const Case& c : std::vector<Case>{{at(wednesday, 9, 4), Access::open, std::nullopt},
                                           {at(wednesday, 9, 5), Access::frozen, "Starts in 60m."},
                                           {at(wednesday, 10, 4, 30), Access::frozen, "Starts in 0m."}}) {
        EditorFixture f(c.now, {snoozed});
        auto editor = f.editing(1);
        EXPECT_EQ(editor->access(), c.access);
        auto banner = editor->lockBanner();
        // An open editor has no banner at all, so the missing banner is turned into a missing
        // title before comparing.
        EXPECT_EQ(banner ? std::optional(banner->title) : std::nullopt, c.banner);
    }

    // Thirty minutes before a plain 10:00 start, well inside the frozen hour. The same editor is
    // kept through the start further down.
    EditorFixture f(at(wednesday, 9, 30), {reservation(1, wednesday, 600, 60, ReservationRepeat::daily())});
    auto editor = f.editing(1);
    ASSERT_EQ(editor->access(), Access::frozen);
    EXPECT_EQ(editor->lockBanner()->detail, frozenText);
    EXPECT_TRUE(editor->canEdit(EditorField::end));
    EXPECT_FALSE(editor->canEdit(EditorField::start));
    EXPECT_FALSE(editor->canEdit(EditorField::deletion));
    EXPECT_FALSE(editor->canStepDay());
    // The list of ends begins at the present one, 11:00, so a shorter session is not even offered.
    EXPECT_EQ(editor->endOptions().front(), 660);
    // The refused step leaves the stored start at 600, while the step of the end goes through: 60
    // minutes become 75.
    editor->stepStart(1);
    EXPECT_EQ(f.center.list()[0].start, 600);
    editor->stepEnd(1);
    EXPECT_EQ(f.center.list()[0].length, 75);
    editor->setDifficulty(ExitMode::breaks);
    // After the move to breaks, the easier first choice is switched off, while the one now held
    // and a later one stay enabled.
    const auto choices = editor->difficultyChoices();
    EXPECT_FALSE(choices[0].enabled);
    EXPECT_TRUE(choices[1].enabled && choices[1].selected && choices[3].enabled);
    // The call is made although the choice is disabled: the model has to refuse by itself and not
    // lean on the view. The center keeps breaks.
    editor->setDifficulty(ExitMode::easy);
    EXPECT_EQ(editor->noticeText(), frozenText);
    EXPECT_EQ(editor->statusText(), "Not saved");
    EXPECT_EQ(f.center.list()[0].difficulty, ExitMode::breaks);
    // Deletion is the easiest way out of a reservation, so it is refused as well, and the editor
    // must not pass into its deleted state.
    editor->deleteReservation();
    EXPECT_EQ(f.center.list().size(), 1u);
    EXPECT_FALSE(editor->isDeleted());

    // A start takes three steps: the clock moves to 10:00, the host reports a session, and the
    // center is told. The host's moment is set first so that it is in place when the center is
    // told.
    f.advanceTo(at(wednesday, 10));
    f.host->moment = ReservationMoment::session(false);
    f.center.reservationStarted();
    ASSERT_EQ(editor->access(), Access::running);
    // 675 is 11:15, the end as extended above, not the 11:00 it was saved with.
    EXPECT_EQ(editor->lockBanner()->title, "Running until " + f.clock(wednesday, 675));
    EXPECT_FALSE(editor->canEdit(EditorField::end));
    // A stricter difficulty, still possible while frozen, is now refused too.
    EXPECT_TRUE(std::ranges::none_of(editor->difficultyChoices(), [](const auto& c) { return c.enabled; }));
    editor->setName("Renamed");
    EXPECT_EQ(editor->noticeText(), runningText);
    editor->deleteReservation();
    EXPECT_EQ(editor->noticeText(), runningText);

    // Created in this editor, it stays open however near its start.
    EditorFixture g(at(wednesday, 9));
    auto made = g.editor(std::nullopt, ReservationDraft{wednesday, 570, 30});
    made->toggleApp("com.example.Writer");
    EXPECT_EQ(made->access(), Access::open);
    made->stepStart(1);
    EXPECT_EQ(g.center.list()[0].start, 585);
}

// For a saved reservation the editor shows what was tried, while the center keeps the last
// accepted value. The two differ until the next change that is saved.
TEST(ReservationEditor, RefusedChangesStayOnScreenUntilASave) {
    EditorFixture f(at(wednesday, 9), {reservation(1, wednesday, 660, 60)});
    auto editor = f.editing(1);
    // Day and times are set to what they already are. Neither may count as a change or reach the
    // center, so the status stays ready and does not turn to saved.
    const auto changes = editor->changeCount();
    editor->setDay(wednesday);
    editor->setTimes(660, 720);
    EXPECT_EQ(editor->changeCount(), changes);
    EXPECT_EQ(editor->status(), ReservationEditorModel::SaveStatus::ready);

    // On this Wednesday the last day on offer is 60 days ahead, so 70 is beyond it.
    editor->setDay(wednesday.adding(70));
    EXPECT_EQ(editor->noticeText(), std::string(Copy::tooFarAhead()));
    EXPECT_EQ(editor->day(), wednesday.adding(70));  // the attempt shows
    EXPECT_EQ(f.center.list()[0].day, wednesday);
    EXPECT_EQ(editor->statusText(), "Not saved");
    // An accepted change clears the notice and brings screen and center together again.
    editor->setDay(wednesday.adding(1));
    EXPECT_EQ(f.center.list()[0].day, wednesday.adding(1));
    EXPECT_EQ(editor->noticeText(), std::nullopt);
    EXPECT_EQ(editor->statusText(), "Saved");

    // Yesterday is refused with a text of its own, and the center keeps the day from the last
    // accepted change, tomorrow, not the original Wednesday.
    editor->setDay(wednesday.adding(-1));
    EXPECT_EQ(editor->noticeText(), std::string(Copy::timeHasPassed));
    EXPECT_EQ(f.center.list()[0].day, wednesday.adding(1));

    // The texts are asked for directly, without causing each outcome in a center. A saved outcome
    // gives an empty text.
    EXPECT_EQ(editor->message(EditOutcome::saved()), "");
    EXPECT_EQ(editor->message(EditOutcome::of(EditOutcome::Case::invalid)), Copy::repeatNeverRuns);
    EXPECT_EQ(editor->message(EditOutcome::of(EditOutcome::Case::notFound)), Copy::reservationEnded);
}

// The window runs from today to the Sunday that closes the ninth week, counting the present week
// as the first.
TEST(ReservationEditor, DayWindowsAndDayTexts) {
    struct Case {
        CalendarDay today;
        std::size_t days;
        CalendarDay last;
    };
    // From Monday, March 10, that is 9 times 7 or 63 days, ending May 11. On Saturday the 15th
    // five days are used up and 58 are left, on Sunday the 16th 57, and the last day is the same.
    // It moves on only when a new week begins.
    for (const Case& c : std::vector<Case>{
             {monday, 63, {2025, 5, 11}}, {{2025, 3, 16}, 57, {2025, 5, 11}}, {{2025, 3, 15}, 58, {2025, 5, 11}}}) {
        EditorFixture f(at(c.today, 9));
        auto editor = f.editor(std::nullopt);
        const auto& days = editor->dayOptions();
        ASSERT_EQ(days.size(), c.days);
        EXPECT_EQ(days.front(), c.today);
        EXPECT_EQ(days.back(), c.last);
    }
    // A past day of its own is sorted into place.
    EditorFixture f(at(wednesday, 9));
    // Its day, two days ago, lies outside the window. Without the extra entry the list would have
    // no row for the day the reservation is on.
    auto past = f.editor(reservation(1, wednesday.adding(-2), 600, 60));
    EXPECT_EQ(past->dayOptions().front(), wednesday.adding(-2));
    EXPECT_EQ(past->dayOptions()[1], wednesday);
    // A day just behind today gets no word such as "Today" but its number and short name.
    EXPECT_EQ(past->dayButton(), f.center.text().dayName(wednesday.adding(-2)));
    EXPECT_EQ(past->dayButton(), "10 Mon");

    auto editor = f.editor(std::nullopt, ReservationDraft{wednesday, 600, 60});
    EXPECT_EQ(editor->dayButton(), "Today");
    // The button uses words for today and tomorrow and the dated name from the day after. The
    // label in the list gives both, since it is read among other dates.
    editor->stepDay(1);
    EXPECT_EQ(editor->dayButton(), "Tomorrow");
    EXPECT_EQ(editor->dayLabel(wednesday.adding(1)), "Tomorrow, 13 Thu");
    editor->stepDay(1);
    EXPECT_EQ(editor->dayButton(), "14 Fri");
    EXPECT_EQ(editor->dayStepperTitle(), f.center.text().dayButton(wednesday.adding(2)));
}

// An end past midnight is kept as minutes from the start day's midnight, so it can exceed 1440.
// The texts turn it back into a time of day and mark that it belongs to the next day.
TEST(ReservationEditor, TimesStepRoundAndReadPastMidnight) {
    EditorFixture f(at(wednesday, 9));
    auto editor = f.editor(std::nullopt, ReservationDraft{wednesday, 1380, 90});
    // Stepping the start carries the end along: 23:00 for 90 minutes becomes 1395 to 1485, and
    // 1485 less 1440 is 0:45 on the next day.
    editor->stepStart(1);
    EXPECT_EQ(editor->start(), 1395);
    EXPECT_EQ(editor->end(), 1485);
    EXPECT_EQ(editor->timeButton(editor->end()), f.clock(wednesday, 45) + " +1");
    // Midnight at the end already belongs to the next day, while 1439 is the last minute without a
    // mark.
    EXPECT_EQ(editor->timeButton(1440), f.clock(wednesday, 0) + " +1");
    EXPECT_EQ(editor->timeLabel(1440), f.clock(wednesday, 0) + " (next day)");
    EXPECT_EQ(editor->timeLabel(1439), f.clock(wednesday, 1439));
    // 1425 is 23:45, the last quarter hour a session can start in.
    editor->setTimes(1425, 1485);
    editor->stepStart(1);
    EXPECT_EQ(editor->start(), 1425);  // nothing later is left in the day

    // Ending at 9:00 after a start at 10:00 gets the refusal for length, as the 23 hours to the
    // next day's 9:00 would. This draft keeps its old start, unlike the refused day of the saved
    // reservation above, which stays on screen.
    editor->setTimes(600, 540);
    EXPECT_EQ(editor->noticeText(), std::string(Copy::tooLong()));
    EXPECT_EQ(editor->start(), 1425);
    // Start and end are rounded each for itself: 608 goes up to 615, 667 down to 660. Rounding the
    // length of 59 to 60 instead would have ended at 675.
    editor->setTimes(608, 667);
    EXPECT_EQ(editor->start(), 615);
    EXPECT_EQ(editor->end(), 660);
    // 96 quarter hours make a day of starts. The ends depend on the start: 48 quarters, from 15
    // minutes to 12 hours after it, so the last is 615 plus 720.
    EXPECT_EQ(editor->startOptions().size(), 96u);
    EXPECT_EQ(editor->endOptions().size(), 48u);
    EXPECT_EQ(editor->endOptions().back(), 615 + 720);

    // At the shortest length, 15 minutes, a step back leaves the end where it is.
    editor->setTimes(600, 615);
    editor->stepEnd(-1);
    EXPECT_EQ(editor->end(), 615);
    // 10:00 to 22:00 is exactly the 720 minutes allowed. One more step is refused with the notice,
    // and the end stays.
    editor->setTimes(600, 1320);
    editor->stepEnd(1);
    EXPECT_EQ(editor->end(), 1320);
    EXPECT_EQ(editor->noticeText(), std::string(Copy::tooLong()));
}

// The day can be stepped when it decides when the reservation runs: without a repeat, or weekly,
// where moving the day moves the weekday. The other rules settle the days themselves.
TEST(ReservationEditor, DayStepperFollowsTheRepeatRule) {
    struct Case {
        ReservationRepeat rule;
        bool steps;
        const char* title;
    };
    // The custom rule names Wednesday alone and so runs like the weekly one, yet it cannot be
    // stepped: the kind of rule decides, not the days it gives.
    const std::vector<Case> cases{
        {ReservationRepeat::weekly(), true, "Wednesdays"},
        {ReservationRepeat::daily(), false, "Every day"},
        {ReservationRepeat::weekdays(), false, "Mon to Fri"},
        {ReservationRepeat::custom(CustomRepeat::make({4}, 1)), false, "Chosen days"},
    };
    for (const Case& c : cases) {
        EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60, c.rule)});
        auto editor = f.editing(1);
        EXPECT_EQ(editor->canStepDay(), c.steps);
        EXPECT_EQ(editor->dayStepperTitle(), c.title);
        // Called for the rules that cannot step as well, to prove that the model ignores it even
        // if a view leaves the button active.
        editor->stepDay(1);
        EXPECT_EQ(f.center.list()[0].day, c.steps ? wednesday.adding(1) : wednesday);
    }
}

TEST(ReservationEditor, OverlapsShowAndMoveToTheNextFreeTime) {
    // The two overlap from the outset: 10:30 to 11:00 lies inside Gym's 10:00 to 11:00.
    EditorFixture f(at(wednesday, 8),
                    {reservation(1, wednesday, 630, 30),
                     reservation(2, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Gym"))});
    auto editor = f.editing(1);
    const std::string overlap = "Overlaps Gym, " + f.clock(wednesday, 600) + " to " + f.clock(wednesday, 660) + ".";
    // The overlap shows as soon as the editor opens, before anything is changed or refused.
    EXPECT_EQ(editor->noticeText(), overlap);
    // The move keeps the length and takes the first start that fits, 11:00, where Gym ends.
    // Touching ends are no overlap, and the saved move clears the notice.
    editor->moveToNextFreeSlot();
    EXPECT_EQ(f.center.list()[0].start, 660);
    EXPECT_EQ(f.center.list()[0].length, 30);
    EXPECT_EQ(editor->noticeText(), std::nullopt);

    // An overlap on another day names that day, in lower case.
    editor->setDay(wednesday.adding(1));
    ASSERT_EQ(f.center.create(
                  reservation(3, wednesday.adding(2), 0, 30, ReservationRepeat::never(), reservedApp("Late")), true),
              EditOutcome::saved());
    // Thursday 23:45 to Friday 0:15 runs into Late, which starts at Friday 0:00. The overlap is
    // found across midnight, and since it lies on another day than the one being edited, the
    // sentence has to name it.
    editor->setTimes(1425, 1440 + 15);
    EXPECT_EQ(editor->noticeText(),
              "Overlaps Late, 14 fri " + f.clock(wednesday, 0) + " to " + f.clock(wednesday, 30) + ".");
    // The occurrence is made up and in no list: the text comes from the occurrence alone.
    EXPECT_EQ(editor->clashText(Occurrence{idOf(9), reservedApp("Gone"), at(wednesday, 10), at(wednesday, 11)}),
              "Overlaps Gone, today " + f.clock(wednesday, 600) + " to " + f.clock(wednesday, 660) + ".");

    // Nothing free until midnight: refused, nothing moves.
    EditorFixture g(at(wednesday, 8),
                    {reservation(1, wednesday, 630, 30),
                     reservation(2, wednesday, 600, 720, ReservationRepeat::never(), reservedApp("Gym")),
                     reservation(4, wednesday, 1320, 120, ReservationRepeat::never(), reservedApp("Night"))});
    auto stuck = g.editing(1);
    stuck->moveToNextFreeSlot();
    EXPECT_EQ(stuck->noticeText(), std::string(Copy::noFreeTimeThatDay));
    EXPECT_EQ(g.center.list()[0].start, 630);

    // A free start less than a minute ahead is skipped; an owner's move wins.
    EditorFixture h(at(wednesday, 9, 59, 30), {reservation(1, wednesday, 615, 30)});
    auto soon = h.editor(std::nullopt, ReservationDraft{wednesday, 600, 30});
    soon->moveToNextFreeSlot();
    EXPECT_EQ(soon->start(), 645);
    int moves = 0;
    soon->onMoveOverlap = [&] { ++moves; };
    soon->moveToNextFreeSlot();
    EXPECT_EQ(moves, 1);
}

// The day part of the overlap sentence is lowered by Unicode's rules, so a
// day written in another script or with letters beyond ASCII is lowered too.
TEST(ReservationEditor, TheOverlapsDayIsLowercasedInEveryLanguage) {
    // A week ahead, so that the sentence needs the weekday's name and not the word for today or
    // tomorrow.
    const CalendarDay nextWednesday = wednesday.adding(7);
    // The capital letter here lies outside ASCII, so lowering byte by byte would leave it as it
    // was. The locale also sets the order: number first in Turkish, weekday first in Greek.
    const std::pair<const char*, std::string> cases[] = {
        {"tr_TR", "19 \u00e7ar"},
        {"el_GR", "\u03c4\u03b5\u03c4 19"},
    };
    for (const auto& [locale, dayPart] : cases) {
        EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 630, 30)}, locale);
        auto editor = f.editing(1);
        ASSERT_TRUE(editor) << locale;
        // The name as the center writes it, before lowering, is printed on failure, to tell a
        // wrong day name from wrong lowering.
        EXPECT_EQ(editor->clashText(
                      Occurrence{idOf(9), reservedApp("Gone"), at(nextWednesday, 10), at(nextWednesday, 11)}),
                  "Overlaps Gone, " + dayPart + " " + f.clock(nextWednesday, 600) + " to " +
                      f.clock(nextWednesday, 660) + ".")
            << locale << ": " << f.center.text().dayName(nextWednesday);
    }
}

// The rule is changed step by step on one saved reservation, and most results are read back from
// the center, so a change that stayed on screen only would be noticed.
TEST(ReservationEditor, RepeatChoicesAndCustomRules) {
    EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)});
    auto editor = f.editing(1);
    // This list is kept and used again below, after the rule has changed; its entries stand for a
    // choice, while their selected marks show the state at this moment.
    const auto options = editor->repeatOptions();
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[3].label, "Every week on Wednesday");
    EXPECT_TRUE(options[0].selected);
    EXPECT_EQ(editor->repeatSummary(), "Does not repeat");

    // The last option opens a custom rule that starts from the reservation's own weekday, so it
    // has a day to run on from the first moment.
    editor->select(options[4]);
    const auto days = editor->customDays();
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[0].name, "Monday");
    EXPECT_EQ(days[2].letter, "W");
    // Weekday numbers count from Sunday as 1, so 4 is Wednesday, while the list shows Monday
    // first. Position and number must not be mixed up: Wednesday stands at index 2.
    for (const auto& day : days) EXPECT_EQ(day.on, day.weekday == 4);
    EXPECT_EQ(editor->repeatSummary(), "Every week on Wed");
    EXPECT_EQ(editor->kind(), "Repeating reservation");
    // A rule with no weekday would never run, so switching off the last one has no effect.
    editor->toggleWeekday(4);  // the only weekday stays
    EXPECT_EQ(editor->repeatSummary(), "Every week on Wed");

    // Sunday has the lowest number but is written last, in the order of the week shown.
    editor->setCustom(CustomRepeat::make({1, 2}, 1));
    EXPECT_EQ(editor->repeatSummary(), "Every week on Mon, Sun");
    editor->setCustom(CustomRepeat::make({2, 5}, 2, 5));
    EXPECT_EQ(editor->repeatSummary(), "Every 2 weeks on Mon, Thu \u00b7 5 sessions");
    EXPECT_TRUE(editor->sentence().starts_with("Every 2 weeks on Mon, Thu \u00b7 5 sessions at "));

    // What is expected of the stored rule after an action. The steps build on each other, so their
    // order matters.
    struct Step {
        std::function<void(ReservationEditorModel&)> action;
        std::int64_t everyWeeks;
        std::optional<std::int64_t> endAfter;
        std::optional<CalendarDay> endOn;
    };
    const CalendarDay end{2025, 4, 30};
    // Weeks go from 2 to 1 and stop there. An end date drops the session count, and stepping
    // sessions then does nothing, as there is no count to step. Setting a count keeps the date
    // beside it, and counts are held within 1 to 99: 150 becomes 99, 0 becomes 1.
    const std::vector<Step> steps{
        {[](auto& e) { e.stepEveryWeeks(-1); }, 1, 5, std::nullopt},
        {[](auto& e) { e.stepEveryWeeks(-1); }, 1, 5, std::nullopt},
        {[](auto& e) { e.stepSessions(1); }, 1, 6, std::nullopt},
        {[&](auto& e) { e.setEndsOn(end); }, 1, std::nullopt, end},
        {[](auto& e) { e.stepSessions(1); }, 1, std::nullopt, end},
        {[](auto& e) { e.setEndsAfterSessions(3); }, 1, 3, end},
        {[](auto& e) { e.setEndsAfterSessions(150); }, 1, 99, end},
        {[](auto& e) { e.setEndsAfterSessions(0); }, 1, 1, end},
    };
    for (const Step& s : steps) {
        s.action(*editor);
        // Read anew from the center after each step, since the rule returned is that of the
        // moment.
        auto rule = f.center.list()[0].custom();
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->everyWeeks, s.everyWeeks);
        EXPECT_EQ(rule->endAfter, s.endAfter);
        EXPECT_EQ(rule->endOn, s.endOn);
    }
    // 8 weeks is the upper limit, as 1 is the lower.
    editor->setCustom(CustomRepeat::make({2}, 8));
    editor->stepEveryWeeks(1);
    EXPECT_EQ(f.center.list()[0].custom()->everyWeeks, 8);
    // Without an end date the date field starts from the reservation's own day at noon. The day is
    // read from the center and not taken as Wednesday, because a rule for Mondays does not run on
    // the day this began with.
    EXPECT_EQ(editor->customEndDate(), f.center.list()[0].day.at(720, f.calendar));

    editor->select(options[1]);
    EXPECT_EQ(editor->repeatSummary(), "Every day");
    const auto changes = editor->changeCount();
    // Choosing what is already chosen counts as no change.
    editor->select(editor->repeatOptions()[1]);
    EXPECT_EQ(editor->changeCount(), changes);
}

// A weekday's letter is the first whole character of its short name: in
// Hindi a consonant with its vowel sign.
TEST(ReservationEditor, ACustomDaysLetterIsAWholeCharacter) {
    EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)}, "hi_IN");
    auto editor = f.editing(1);
    editor->select(editor->repeatOptions()[4]);
    std::vector<std::string> letters;
    for (const auto& day : editor->customDays()) letters.push_back(day.letter);
    // Monday comes first. Friday and Saturday begin with the same consonant and differ only in the
    // vowel sign, so cutting after the first code point would make them look alike.
    EXPECT_EQ(letters, (std::vector<std::string>{"\u0938\u094b", "\u092e\u0902", "\u092c\u0941", "\u0917\u0941",
                                                 "\u0936\u0941", "\u0936", "\u0930"}));
}

TEST(ReservationEditor, ADraftGivenARepeatRuleGoesToTheFirstDayItRuns) {
    // What the center would do when the draft is made, done to the draft at
    // once: its slot moves (and the host hears of it) to where it will run.
    struct Case {
        std::string name;
        CalendarDay day;
        ReservationRepeat rule;
        CalendarDay expected;
    };
    const CalendarDay saturday = wednesday.adding(3);
    // From Saturday the 15th, weekdays lead to Monday the 17th, five days after this Wednesday.
    // From Sunday the 16th, weekday 3, Tuesday, leads to the 18th. The last two already stand on a
    // day their rule runs on and must not move.
    const std::vector<Case> cases{
        {"Saturday on weekdays", saturday, ReservationRepeat::weekdays(), wednesday.adding(5)},
        {"Sunday on Tuesdays", saturday.adding(1), ReservationRepeat::custom(CustomRepeat::make({3}, 1)),
         wednesday.adding(6)},
        {"Saturday every day", saturday, ReservationRepeat::daily(), saturday},
        {"Wednesday on weekdays", wednesday, ReservationRepeat::weekdays(), wednesday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f(at(wednesday, 9));
        auto editor = f.editor(std::nullopt, ReservationDraft{c.day, 900, 90});
        std::vector<ReservationDraft> moves;
        editor->onDraftMoved = [&](const ReservationDraft& slot) { moves.push_back(slot); };
        editor->setRepeat(c.rule);
        EXPECT_EQ(editor->current().day, c.expected);
        std::vector<ReservationDraft> heard;
        // One report when the day moves, with start and length untouched, and none when it does
        // not.
        if (c.day != c.expected) heard.push_back({c.expected, 900, 90});
        EXPECT_EQ(moves, heard);
        // Made, it runs where the draft stood.
        editor->toggleApp("com.example.Writer");
        ASSERT_EQ(f.center.list().size(), 1u);
        EXPECT_EQ(f.center.list()[0].day, c.expected);
    }
}

// The picker's list, its search, the hint below the field and the two ways Escape works, on a
// draft whose picker is open from the start.
TEST(ReservationEditor, AppPickerRowsAndHints) {
    EditorFixture f(at(wednesday, 8));
    for (const char* name : {"Sage", "Pisa", "Atlas", "Zed", "Kite", "Loom", "Byte", "Quill", "Vista"}) {
        f.installed.push_back(reservedApp(name));
    }
    f.installed.push_back(reservedApp("Music"));  // always allowed: never offered
    auto editor = f.editor(std::nullopt, ReservationDraft{wednesday, 600, 60});
    auto rows = editor->appRows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].app.name, "Atlas");
    EXPECT_EQ(std::ranges::count_if(rows, [](const auto& row) { return row.app.name == "Safari"; }), 1);
    EXPECT_EQ(std::ranges::count_if(rows, [](const auto& row) { return row.app.name == "Music"; }), 0);

    // Safari and Sage begin with "sa" and come first, in order of name; Pisa only contains it and
    // follows, though it would sort ahead of them.
    editor->setAppQuery("sa");
    rows = editor->appRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].app.name, "Safari");
    EXPECT_EQ(rows[1].app.name, "Sage");
    EXPECT_EQ(rows[2].app.name, "Pisa");
    EXPECT_EQ(rows[0].detail, "whole");
    // The hint names what Return will do to the first row, so it has to agree with pickFirstApp.
    EXPECT_EQ(editor->appSearchHint(), "3 matches. Return adds Safari.");
    editor->setAppQuery("atla");
    EXPECT_EQ(editor->appSearchHint(), "1 matches. Return adds Atlas.");
    // Atlas is the only match; picking it creates the reservation. The query stays, so the hint
    // turns to removal: a second Return would take the app out again.
    editor->pickFirstApp();
    EXPECT_TRUE(editor->isCreated());
    EXPECT_EQ(editor->appSearchHint(), "1 matches. Return removes Atlas.");
    // The text is quoted as typed, trailing blank included.
    editor->setAppQuery("xyz ");
    EXPECT_EQ(editor->appSearchHint(), "No app called \u201cxyz \u201d.");
    // Escape in the search field clears the query and leaves the picker open; escape on the editor
    // then closes the picker.
    editor->pickerEscape();
    EXPECT_EQ(editor->appQuery(), "");
    EXPECT_TRUE(editor->appPickerOpen());
    editor->escape();
    EXPECT_FALSE(editor->appPickerOpen());
}

// Names are searched in lower case a whole character at a time, and ordered
// as the person's locale orders names, whatever their case.
TEST(ReservationEditor, TheAppPickerSearchesAndOrdersNamesAsThePersonsLocaleDoes) {
    struct Case {
        const char* locale;
        std::vector<std::string> installed;
        std::string query;
        std::vector<std::string> rows;
    };
    // An "e" followed by a combining accent: two code points that show as one letter. The cases
    // below look for it both by the composed letter and by a plain "e".
    const std::string cafeDecomposed = "Cafe\u0301 Noir";
    const std::vector<Case> cases{
        {"de_DE", {"Notes", "\u00dcbersicht"}, "\u00fcber", {"\u00dcbersicht"}},
        {"de_DE", {"Notes", "\u00dcbersicht"}, " \u00dcBER ", {"\u00dcbersicht"}},
        {"fr_FR", {"Writer", "\u00c9crire", "agenda"}, "", {"agenda", "\u00c9crire", "Writer"}},
        {"sv_SE", {"Zebra", "\u00c5ngstr\u00f6m", "Atlas"}, "", {"Atlas", "Zebra", "\u00c5ngstr\u00f6m"}},
        {"de_DE", {"Zebra", "\u00c5ngstr\u00f6m", "Atlas"}, "", {"\u00c5ngstr\u00f6m", "Atlas", "Zebra"}},
        // A name typed with a combining accent is found by the composed letter,
        // and a plain "e" finds no "é".
        {"fr_FR", {cafeDecomposed, "Cafeti\u00e8re"}, "caf\u00e9", {cafeDecomposed}},
        {"fr_FR", {cafeDecomposed, "Cafeti\u00e8re"}, "cafe", {"Cafeti\u00e8re"}},
        // Names that begin with the query first, then those that contain it.
        {"sv_SE", {"M\u00f6rk", "\u00d6l", "Zoo"}, "\u00f6", {"\u00d6l", "M\u00f6rk"}},
    };
    for (const Case& c : cases) {
        // Declared before the fixture and the editor, so the locale is in force while they are
        // built and is undone only after both are destroyed, before the next case begins.
        tarnhollow::testing::LocaleScope locale(c.locale);
        EditorFixture f(at(wednesday, 8));
        // The fixture brings apps of its own; they would turn up between the expected names.
        f.open.clear();
        f.installed.clear();
        for (const auto& name : c.installed) f.installed.push_back(reservedApp(name));
        auto editor = f.editor(std::nullopt, ReservationDraft{wednesday, 600, 60});
        editor->setAppQuery(c.query);
        std::vector<std::string> names;
        for (const auto& row : editor->appRows()) names.push_back(row.app.name);
        EXPECT_EQ(names, c.rows) << c.locale << " \"" << c.query << "\"";
    }
}

// The main app keeps its pages in pages, the further ones in browserPages under their identifier.
// Whenever an app changes its place, its pages must change with it.
TEST(ReservationEditor, AddingRemovingAndChoosingTheMainApp) {
    EditorFixture f(at(wednesday, 8));
    Reservation r = reservation(1, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Writer"));
    r.additionalApps = {reservedApp("Safari", true), reservedApp("Notes")};
    r.browserPages["com.example.Safari"] = {*SavedPage::parse("example.org/a")};
    ASSERT_EQ(f.center.create(r, true), EditOutcome::saved());
    auto editor = f.editing(1);

    editor->toggleApp("com.example.Notes");  // removes a further app
    EXPECT_EQ(f.center.list()[0].additionalApps.size(), 1u);
    // Safari becomes the main app and its page moves from browserPages to pages. Left behind, it
    // would belong to no further app, and Safari would count as reserved whole.
    editor->removeApp("com.example.Writer");  // the next app moves up with its pages
    EXPECT_EQ(f.center.list()[0].app, reservedApp("Safari", true));
    EXPECT_EQ(f.center.list()[0].pages.size(), 1u);
    EXPECT_TRUE(f.center.list()[0].browserPages.empty());
    // A reservation needs an app, so this is ignored without a notice, unlike the duplicate at the
    // end, which the center refuses.
    editor->removeApp("com.example.Safari");  // the last app stays
    EXPECT_EQ(f.center.list()[0].apps().size(), 1u);
    EXPECT_EQ(editor->notice(), std::nullopt);

    // Picking the main app changes it alone: the further apps stay, and its
    // pages go with an app that is no browser.
    editor->toggleApp("com.example.Notes");
    editor->pickApp("com.example.Writer");
    EXPECT_EQ(editor->notice(), std::nullopt);
    EXPECT_EQ(f.center.list()[0].app, reservedApp("Writer"));
    EXPECT_EQ(f.center.list()[0].additionalApps, std::vector<ReservedApp>{reservedApp("Notes")});
    EXPECT_TRUE(f.center.list()[0].pages.empty());
    // An identifier the editor knows no app for is ignored.
    editor->pickApp("com.example.Unknown");
    EXPECT_EQ(f.center.list()[0].app, reservedApp("Writer"));
    // One of the further apps would then be named twice: the center refuses
    // it, and the editor says so.
    editor->pickApp("com.example.Notes");
    EXPECT_NE(editor->notice(), std::nullopt);
    EXPECT_EQ(f.center.list()[0].app, reservedApp("Writer"));
    EXPECT_EQ(f.center.list()[0].additionalApps, std::vector<ReservedApp>{reservedApp("Notes")});
}

// Two lists meet here: the apps allowed in every reservation, which this editor only shows, and
// the entries of this one, which it changes.
TEST(ReservationEditor, AllowedAppsOnTopOfTheAlwaysAllowed) {
    EditorFixture f(at(wednesday, 8),
                    {reservation(1, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Writer"))});
    // Writer is now both the main app and always allowed. As the main app it is not counted again,
    // so the text says "1 app", which is Music.
    f.always.push_back({"com.example.Writer", "Writer"});
    auto editor = f.editing(1);
    EXPECT_EQ(editor->allowedCountText(), "1 app");
    editor->allow({"com.example.Music", "Music"});    // already always allowed
    editor->allow({"com.example.Writer", "Writer"});  // the main app
    EXPECT_TRUE(f.center.list()[0].allowedApps.empty());
    // The picker's allow ends in the same stored list as the editor's own.
    editor->allowPicker().allow({"com.example.Slack", "Slack"});
    editor->allow({"com.example.Mail", "Mail"});
    editor->allow({"com.example.Mail", "Mail"});
    EXPECT_EQ(f.center.list()[0].allowedApps.size(), 2u);
    // Only an equal entry counts as allowed already: the same app under
    // another name is one more entry.
    editor->allow({"com.example.Mail", "Mail Beta"});
    EXPECT_EQ(f.center.list()[0].allowedApps.size(), 3u);
    // Removal goes by identifier, so both entries for Mail go at once. Slack is left, and adding
    // Mail again makes two, which with Music give the three rows.
    editor->disallow("com.example.Mail");
    editor->allow({"com.example.Mail", "Mail"});
    const auto rows = editor->allowedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ReservationEditorModel::AllowedRow{{"com.example.Music", "Music"}, true}));
    EXPECT_FALSE(rows[1].isAlways);
    EXPECT_EQ(editor->allowedCountText(), "3 apps");
    // The chips show this reservation's own entries, so Music is missing among them.
    EXPECT_EQ(editor->allowPicker().chips().size(), 2u);
    editor->disallow("com.example.Slack");
    // Music comes from the shared list, not from this reservation, so it cannot be taken away
    // here.
    editor->disallow("com.example.Music");
    EXPECT_EQ(f.center.list()[0].allowedApps, (std::vector<AllowedApp>{{"com.example.Mail", "Mail"}}));
    // The sentence names the main app and does not depend on the entries: Mail is still allowed at
    // this point.
    EXPECT_EQ(editor->noAllowedText(), "Nothing else. Only Writer stays usable.");
    editor->editAlways();
    EXPECT_EQ(f.editAlwaysCalls, 1);
}

// Identifier, pid and window ID are fixed because they form the key of a ticked tab: tab "1"
// becomes com.example.Safari/42/w1/1.
WindowItem browserWindow(std::vector<TabItem> tabs) {
    WindowItem window;
    window.browser = {"com.example.Safari", "Safari", "Safari"};
    window.pid = 42;
    window.windowID = "w1";
    window.tabs = std::move(tabs);
    return window;
}

// An ordinary tab, whose address is known at once. The last field is true for tabs that hide
// theirs; those are built by hand in the next test.
TabItem tab(std::string id, std::string title, std::string url) {
    return TabItem{std::move(id), 1, std::move(title), std::move(url), false};
}

// A browser is reserved either whole or by chosen pages. Chosen pages with none picked is a state
// the editor can show but not leave through done, and it warns about it.
TEST(ReservationEditor, BrowserScopeTabsAndTheWarning) {
    EditorFixture f(at(wednesday, 8),
                    {reservation(1, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Safari", true))});
    // Tabs 1 and 2 show the same page and tab 3 has no title, for the checks on duplicate rows and
    // on the title taken from the host.
    f.windows = {browserWindow({tab("1", "News", "https://www.news.example.com/today"),
                                tab("2", "Again", "https://www.news.example.com/today"),
                                tab("3", "", "https://docs.example.org/")})};
    auto editor = f.editing(1);
    EXPECT_TRUE(editor->wholeApp());
    EXPECT_EQ(editor->tabCountText(), "Every window");
    editor->setScope(false);
    EXPECT_EQ(editor->tabCountText(), "No tabs yet");
    EXPECT_TRUE(editor->showsTabWarning());
    EXPECT_EQ(editor->sentence(), "Pick the tabs to keep open in Safari.");
    // Done is refused with the warning and the editor stays open, so the missing choice can be
    // made.
    editor->done();
    EXPECT_EQ(editor->noticeText(), std::string(Copy::tabWarning));
    EXPECT_FALSE(editor->isClosed());

    const WindowItem window = f.windows[0];
    editor->toggleTab(window.tabs[0], window);
    EXPECT_EQ(editor->tabCountText(), "1 tab");
    EXPECT_FALSE(editor->showsTabWarning());
    EXPECT_EQ(f.center.list()[0].pages.size(), 1u);
    // Two tabs show the same page: the first is ticked, the page listed once.
    EXPECT_EQ(editor->browserSelectedKeys(), std::set<std::string>{"com.example.Safari/42/w1/1"});
    const auto rows = editor->tabRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].detail, "news.example.com");
    EXPECT_EQ(rows[1].title, "docs.example.org");

    // Unticking the last page keeps it stored but shows it unticked.
    editor->toggleTab(window.tabs[1], window);
    // The click is on the other tab with the same page, and it unticks that page: what counts is
    // the address, not the tab clicked.
    EXPECT_EQ(f.center.list()[0].pages.size(), 1u);
    EXPECT_TRUE(editor->browserSelectedKeys().empty());
    EXPECT_TRUE(editor->showsTabWarning());
    EXPECT_EQ(editor->noticeText(), std::string(Copy::tabWarning));
    // Going back to the whole app drops the kept page from the center too, and with it the
    // warning.
    editor->setScope(true);
    EXPECT_TRUE(f.center.list()[0].pages.empty());
    EXPECT_EQ(editor->tabCountText(), "Every window");
    EXPECT_FALSE(editor->showsTabWarning());

    EXPECT_FALSE(editor->addPage("localhost"));
    EXPECT_EQ(editor->noticeText(), std::string(Copy::notAWebsite));
    // Adding a page by hand switches from the whole app to chosen tabs by itself. The page is open
    // in no window, so its row comes last, with the text as typed for a title.
    EXPECT_TRUE(editor->addPage("blog.example.net/post"));
    EXPECT_TRUE(editor->wantsTabs());
    const auto typed = editor->tabRows().back();
    EXPECT_EQ(typed.title, "blog.example.net/post");
    EXPECT_TRUE(typed.on);
    // A page already there is reported as accepted and stored once.
    EXPECT_TRUE(editor->addPage("blog.example.net/post"));
    EXPECT_EQ(f.center.list()[0].pages.size(), 1u);
}

// Reading a hidden address takes time, so clicks are queued. Were each applied when its address is
// known, the quick ones would overtake the slow one.
TEST(ReservationEditor, QuickTabClicksApplyInClickOrder) {
    EditorFixture f(at(wednesday, 8),
                    {reservation(1, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Safari", true))});
    // The first tab hides its address: the browser takes 2 seconds to tell.
    TabItem hidden{"1", 1, "slow", "", true};
    f.windows = {browserWindow(
        {hidden, tab("2", "Two", "https://two.example.org/"), tab("3", "Three", "https://three.example.org/x")})};
    f.slowTabs["1"] = 2;
    auto editor = f.editing(1);
    editor->setScope(false);
    const WindowItem window = f.windows[0];
    // Tabs 2 and 3 have their addresses but wait behind the first, so all three are pending and
    // nothing is stored yet.
    for (const TabItem& t : window.tabs) editor->toggleTab(t, window);
    EXPECT_EQ(editor->pendingTabCount(), 3);
    // Closing now would lose the clicks still waiting, so done asks to try again.
    editor->done();
    EXPECT_EQ(editor->noticeText(), "Reading tab addresses. Try Done again in a moment.");
    EXPECT_TRUE(f.center.list()[0].pages.empty());

    bool finished = false;
    // The editor and the flag are parameters, not captures: the lambda object is gone at the end
    // of this statement, while the coroutine still waits. Parameters are kept in the coroutine's
    // own frame, and what these two refer to outlives it here.
    [](ReservationEditorModel& e, bool& flag) -> Task<void> {
        co_await e.finishResolvingTabs();
        flag = true;
    }(*editor, finished)
                                                     .detach();
    f.advance(2);
    // A little more than the 2 seconds, to get past the very moment the address is due.
    f.advance(0.01);
    EXPECT_TRUE(finished);
    EXPECT_EQ(editor->pendingTabCount(), 0);
    std::vector<std::string> stored;
    for (const auto& page : f.center.list()[0].pages) stored.push_back(page.url);
    // The first is the address read for the slow tab. The second goes through SavedPage::parse, so
    // the test does not settle how the address of a bare host is written.
    EXPECT_EQ(stored, (std::vector<std::string>{"https://slow.example.org/read",
                                                SavedPage::parse("https://two.example.org/")->url,
                                                "https://three.example.org/x"}));
    EXPECT_EQ(editor->browserSelectedKeys().size(), 3u);  // the read address counts again

    // An address the browser cannot tell is refused with its reason; a
    // click on a closed editor changes nothing.
    f.slowTabs["4"] = 2;
    // This one fails only after its 2 seconds, so there is time to open and close a second editor
    // on the same reservation meanwhile.
    editor->toggleTab(TabItem{"4", 1, "broken", "", true}, window);
    auto other = f.editing(1);
    other->done();
    ASSERT_TRUE(other->isClosed());
    other->toggleTab(TabItem{"5", 1, "later", "", true}, window);
    f.advance(2.01);
    EXPECT_EQ(editor->noticeText(), "This tab has no readable web address.");
    EXPECT_EQ(editor->pendingTabCount(), 0);
    EXPECT_EQ(other->pendingTabCount(), 0);
    EXPECT_EQ(f.center.list()[0].pages.size(), 3u);
}

// Two summaries: a daily reservation with a single app, then one with several apps, tabs and an
// end past midnight.
TEST(ReservationEditor, SummarySentenceAndHeadsUpLine) {
    EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 570, 60, ReservationRepeat::daily())});
    // Without this the apps allowed everywhere would join the list of those that stay open.
    f.always.clear();
    // The lead is a setting of the center. The editor reads it anew for each line, so the changes
    // below show without reopening: 9:30 less one minute is 569, less five is 565.
    f.center.setHeadsUpLead(HeadsUpLead::oneMinute);
    auto one = f.editing(1);
    EXPECT_EQ(one->sentence(), "Every day at " + f.clock(wednesday, 570) + ", Tarnhollow opens Editor. Until " +
                                   f.clock(wednesday, 630) + " only Editor stay open, and everything else locks.");
    EXPECT_EQ(one->headsUpLine(), "Heads-up at " + f.clock(wednesday, 569) + ", a minute before it starts.");
    f.center.setHeadsUpLead(HeadsUpLead::fiveMinutes);
    EXPECT_EQ(one->headsUpLine(), "Heads-up at " + f.clock(wednesday, 565) + ", 5 minutes before it starts.");
    f.center.setHeadsUpLead(HeadsUpLead::off);
    EXPECT_EQ(one->headsUpLine(), "Heads-up is off.");

    // 23:30 for 60 minutes ends at minute 30 of the next day, which the sentence gives as a plain
    // time of day. Three pages for Safari become "3 chosen tabs", while the other apps are named
    // alone.
    f.always = {{"com.example.Music", "Music"}};
    Reservation three =
        reservation(2, wednesday.adding(1), 1410, 60, ReservationRepeat::never(), reservedApp("Writer"));
    three.additionalApps = {reservedApp("Safari", true), reservedApp("Notes")};
    three.browserPages["com.example.Safari"] = {*SavedPage::parse("a.example.org/1"),
                                                *SavedPage::parse("a.example.org/2"),
                                                *SavedPage::parse("a.example.org/3")};
    three.allowedApps = {{"com.example.Music", "Music"}};
    ASSERT_EQ(f.center.create(three, true), EditOutcome::saved());
    auto editor = f.editing(2);
    EXPECT_EQ(editor->sentence(), "Tomorrow, 13 Thu at " + f.clock(wednesday, 1410) +
                                      ", Tarnhollow opens Writer, Safari with 3 chosen tabs, and Notes. Until " +
                                      f.clock(wednesday, 30) +
                                      " only Writer, Safari, Notes, Music, and Music stay open, and everything "
                                      "else locks.");
}

// At 8:00 the one at 9:00 is exactly an hour away and thus frozen, while those at 10:00 and 14:00
// are open. This decides which of them can be made easier.
TEST(ReservationEditor, DifficultyForAllAndSkipping) {
    EditorFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60, ReservationRepeat::weekly()),
                                       reservation(2, wednesday, 540, 60), reservation(3, wednesday, 840, 60)});
    auto editor = f.editing(1);
    // With the same difficulty everywhere there is nothing to pass on, so the label is absent
    // until one reservation differs.
    EXPECT_EQ(editor->difficultyForAllLabel(), std::nullopt);
    editor->setDifficulty(ExitMode::typing);
    EXPECT_EQ(editor->difficultyDetail(), "Type a passage with no mistakes to end early.");
    EXPECT_EQ(editor->difficultyForAllLabel(), "Use Typing for all 3 sessions");
    // The one at 9:00 starts within the hour but gets stricter: it changes.
    editor->useDifficultyForAll();
    EXPECT_EQ(editor->toast(), (ReservationEditorModel::Toast{"All 3 sessions now use Typing.", false}));
    EXPECT_EQ(editor->difficultyForAllLabel(), std::nullopt);
    // Back to easy, the 9:00 reservation refuses and keeps typing, while the others change. One
    // refusal does not stop the rest, and the toast counts it.
    editor->setDifficulty(ExitMode::easy);
    editor->useDifficultyForAll();
    EXPECT_EQ(editor->toast()->text, "1 of 3 sessions could not change. Those that start soon can only get harder.");
    EXPECT_EQ(f.center.list()[1].difficulty, ExitMode::typing);
    EXPECT_EQ(f.center.list()[2].difficulty, ExitMode::easy);

    EXPECT_EQ(editor->skipLabel(), "Skip the next one");
    EXPECT_EQ(editor->skipDetail(), "1 left this week");
    // Skipping can be switched off in the center; the editor asks each time, so turning it on
    // again is enough.
    f.center.setAllowSkip(false);
    EXPECT_FALSE(editor->canSkipNext());
    f.center.setAllowSkip(true);
    ASSERT_TRUE(editor->canSkipNext());
    // A skipped weekly reservation moves on to its next date, seven days later, and uses up the
    // one skip of this week.
    editor->skipNext();
    EXPECT_EQ(f.center.list()[0].day, wednesday.adding(7));
    EXPECT_EQ(editor->toast()->text, "Next one skipped: Today " + f.clock(wednesday, 600) + ".");
    EXPECT_EQ(editor->skipDetail(), "0 left this week");
    EXPECT_FALSE(editor->canSkipNext());
    // The following Monday at 8:00 begins a new week. Once the center has looked at the clock, the
    // allowance is back to one.
    f.advanceTo(at(monday.adding(7), 8));
    f.center.look(true);
    EXPECT_EQ(editor->skipDetail(), "1 left this week");
}

}  // namespace
