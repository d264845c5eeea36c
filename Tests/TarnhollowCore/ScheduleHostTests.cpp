// The schedule page's host: editors follow the grid's selection, drafts
// turn into saved reservations in the same editor, the deletion toast and
// its undo, the toast's six seconds, moving a reservation off an overlap
// when its editor closes, refused drags, and jumping to a past block's
// next occurrence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReservationEditorFixture.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Flow/ScheduleHost.h"

using namespace tarnhollow::core;
using namespace tarnhollow::core::testing;

namespace {

struct HostFixture : EditorFixture {
    explicit HostFixture(Date start, std::vector<Reservation> list = {})
        : EditorFixture(start, std::move(list))
        , schedule(std::make_shared<ScheduleModel>(center))
        , host(schedule, source(), [this] { ++opened; }) {}

    // Lets the host's watch react.
    void turn() { advance(0.001); }
    ScheduleBlock blockOf(int number) const {
        for (const auto& block : schedule->week().blocks) {
            if (block.reservation == idOf(number)) return block;
        }
        ADD_FAILURE() << "no block for " << number;
        return {};
    }
    void select(int number) {
        schedule->select(blockOf(number));
        turn();
    }
    const Reservation& stored(int number) const {
        for (const auto& r : center.list()) {
            if (r.id == idOf(number)) return r;
        }
        static const Reservation none;
        ADD_FAILURE() << "no reservation " << number;
        return none;
    }

    int opened = 0;
    std::shared_ptr<ScheduleModel> schedule;
    ScheduleHost host;
};

TEST(ScheduleHost, EditorsFollowTheSelection) {
    HostFixture f(at(wednesday, 8, 30), {reservation(1, wednesday, 600, 60), reservation(2, wednesday, 720, 60),
                                         reservation(3, wednesday, 480, 60)});
    EXPECT_EQ(f.host.editor(), nullptr);
    f.select(1);
    ASSERT_NE(f.host.editor(), nullptr);
    EXPECT_EQ(f.host.editor()->id(), idOf(1));
    EXPECT_EQ(f.opened, 1);

    // Selecting another commits the first one's typed name.
    f.host.editor()->typeName("Morning pages");
    f.select(2);
    EXPECT_EQ(f.stored(1).name, "Morning pages");
    ASSERT_NE(f.host.editor(), nullptr);
    EXPECT_EQ(f.host.editor()->id(), idOf(2));
    EXPECT_EQ(f.opened, 2);

    f.schedule->deselect();
    f.turn();
    EXPECT_EQ(f.host.editor(), nullptr);

    // A block that has begun opens no editor and is the past block.
    f.select(2);
    f.select(3);
    EXPECT_EQ(f.host.editor(), nullptr);
    ASSERT_TRUE(f.host.pastBlock().has_value());
    EXPECT_EQ(f.host.pastBlock()->reservation, idOf(3));
    EXPECT_EQ(f.schedule->selected(), idOf(3));
}

TEST(ScheduleHost, DraftsTurnIntoReservationsInTheSameEditor) {
    HostFixture f(at(wednesday, 8));
    f.schedule->beginDrag(ScheduleModel::DragStart::create(2, 600));
    f.schedule->drag(2, 660);
    f.schedule->endDrag();
    f.turn();
    auto editor = f.host.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isCreated());
    EXPECT_EQ(editor->start(), 600);
    editor->stepEnd(1);
    EXPECT_EQ(f.schedule->newDraft()->slot, (ReservationDraft{wednesday, 600, 75}));

    editor->toggleApp("com.example.Writer");
    f.turn();
    EXPECT_EQ(f.host.editor(), editor);
    EXPECT_FALSE(f.schedule->newDraft().has_value());
    EXPECT_EQ(f.schedule->selected(), editor->id());
    EXPECT_EQ(f.opened, 1);

    // A draft closed without an app leaves the grid.
    editor->done();
    f.turn();
    EXPECT_EQ(f.host.editor(), nullptr);
    f.schedule->beginDrag(ScheduleModel::DragStart::create(3, 600));
    f.schedule->drag(3, 700);
    f.schedule->endDrag();
    f.turn();
    ASSERT_NE(f.host.editor(), nullptr);
    f.host.editor()->done();
    f.turn();
    EXPECT_FALSE(f.schedule->newDraft().has_value());
    EXPECT_EQ(f.host.editor(), nullptr);
    EXPECT_EQ(f.center.list().size(), 1u);
}

TEST(ScheduleHost, DeletionToastUndoesAndExpires) {
    HostFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)});
    f.select(1);
    auto editor = f.host.editor();
    editor->deleteReservation();
    f.turn();
    EXPECT_EQ(f.host.editor(), nullptr);  // its onClose closed the panel
    ASSERT_TRUE(f.host.toast().has_value());
    EXPECT_EQ(*f.host.toast(), (ScheduleHost::Toast{"Deleted \u201cEditor\u201d", true}));
    f.host.undoToast();
    EXPECT_EQ(f.center.list().size(), 1u);
    EXPECT_EQ(f.host.toast(), std::nullopt);

    // Unanswered, a toast goes after six seconds; a newer one gets its own six.
    f.host.showToast("First", nullptr);
    f.advance(4);
    f.host.showToast("Second", nullptr);
    f.advance(5.9);
    ASSERT_TRUE(f.host.toast().has_value());
    EXPECT_EQ(f.host.toast()->text, "Second");
    EXPECT_FALSE(f.host.toast()->canUndo);
    f.advance(0.2);
    EXPECT_EQ(f.host.toast(), std::nullopt);
}

// A press that reaches an editor the page closed but has not yet redrawn
// (a click on the grid, then a fast one on the old panel's Delete) still
// offers the deletion's undo, and the undo brings the reservation back.
TEST(ScheduleHost, DeletingInAnEditorAlreadyClosedStillOffersItsUndo) {
    HostFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)});
    f.select(1);
    auto stale = f.host.editor();
    f.schedule->deselect();
    f.turn();
    ASSERT_EQ(f.host.editor(), nullptr);

    stale->deleteReservation();
    f.turn();
    EXPECT_TRUE(f.center.list().empty());
    ASSERT_TRUE(f.host.toast().has_value());
    EXPECT_EQ(*f.host.toast(), (ScheduleHost::Toast{"Deleted \u201cEditor\u201d", true}));
    f.host.undoToast();
    f.turn();
    EXPECT_EQ(f.center.list().size(), 1u);
    EXPECT_EQ(f.host.toast(), std::nullopt);
}

TEST(ScheduleHost, ClosingMovesAReservationOffAnOverlap) {
    HostFixture f(at(wednesday, 8),
                  {reservation(1, wednesday, 630, 30),
                   reservation(2, wednesday, 600, 60, ReservationRepeat::never(), reservedApp("Gym"))});
    f.select(1);
    f.schedule->deselect();
    f.turn();
    EXPECT_EQ(f.stored(1).start, 660);
    ASSERT_TRUE(f.host.toast().has_value());
    EXPECT_EQ(f.host.toast()->text,
              "Moved \u201cEditor\u201d to " + f.clock(wednesday, 660) + " so it doesn't overlap");
    EXPECT_TRUE(f.host.toast()->canUndo);
    f.host.undoToast();
    EXPECT_EQ(f.stored(1).start, 630);
    EXPECT_EQ(f.host.toast(), std::nullopt);

    // The editor's own move goes through the host.
    f.select(1);
    f.host.editor()->moveToNextFreeSlot();
    EXPECT_EQ(f.stored(1).start, 660);
    // Gone meanwhile: moving back is refused.
    f.center.remove(idOf(1), false);
    f.host.undoToast();
    ASSERT_TRUE(f.host.toast().has_value());
    EXPECT_EQ(f.host.toast()->text, "This reservation can no longer be moved back.");

    // No later quarter hour fits: nothing moves and nothing is said.
    HostFixture g(at(wednesday, 8),
                  {reservation(1, wednesday, 630, 30),
                   reservation(2, wednesday, 600, 840, ReservationRepeat::never(), reservedApp("Gym"))});
    g.select(1);
    g.host.flush();
    EXPECT_EQ(g.stored(1).start, 630);
    EXPECT_EQ(g.host.toast(), std::nullopt);
}

TEST(ScheduleHost, RefusedDragsAreExplainedInTheOpenEditor) {
    HostFixture f(at(wednesday, 8), {reservation(1, wednesday, 600, 60)});
    f.select(1);
    f.host.dragEnded(EditOutcome::of(EditOutcome::Case::tooFarAhead));
    EXPECT_EQ(f.host.editor()->noticeText(), std::string(Copy::tooFarAhead()));
    f.host.dragEnded(EditOutcome::saved());
    EXPECT_EQ(f.host.editor()->noticeText(), std::string(Copy::tooFarAhead()));
}

TEST(ScheduleHost, PastBlockJumpsToItsNextOccurrence) {
    HostFixture f(at(wednesday, 12), {reservation(1, wednesday, 540, 60, ReservationRepeat::weekly())});
    f.center.look(true);
    f.schedule->refresh();
    ScheduleBlock past;
    for (const auto& block : f.schedule->week().blocks) past = block;
    f.host.selectNextOccurrence(past);
    EXPECT_EQ(f.schedule->weekOffset(), 1);
    ASSERT_TRUE(f.schedule->selectedBlock().has_value());
    EXPECT_EQ(f.schedule->selectedBlock()->begins, at(wednesday.adding(7), 9));
    f.turn();
    ASSERT_NE(f.host.editor(), nullptr);
    EXPECT_EQ(f.host.editor()->id(), idOf(1));
}

}  // namespace
