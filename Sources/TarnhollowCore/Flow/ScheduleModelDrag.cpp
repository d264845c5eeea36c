// Drags on the week grid: drawing a new reservation, moving and resizing
// one in quarter-hour steps, the draft block with its clash flag, and the
// save through the center at the release.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TarnhollowCore/Domain/Overloaded.h"
#include "TarnhollowCore/Domain/ReservationRules.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"

namespace tarnhollow::core {

namespace {

constexpr std::int64_t quarter = 15;
// One quarter before midnight, 1440 - 15, so that even the shortest slot fits in the day.
constexpr std::int64_t latestStart = 1425;
constexpr std::int64_t day = 1440;
// Twelve hours, the longest span a create or resize drag can draw.
constexpr std::int64_t longestSpan = 720;

// To the nearest quarter hour, halves away from zero.
std::int64_t snap(std::int64_t minute) {
    // The division must be in floating point to round: 22 gives 15 and 23 gives 30, while an
    // integer division would cut both to 15.
    return quarter * static_cast<std::int64_t>(std::lround(static_cast<double>(minute) / quarter));
}

}  // namespace

// Works from the origin and not from the last slot, so no rounding adds up and dragging back to
// the start gives the origin again. Changes nothing itself.
std::optional<ScheduleModel::Slot> ScheduleModel::Gesture::slotTo(std::int64_t toDay, std::int64_t minute) const {
    return std::visit(Overloaded{
                          [&](const Create& create) -> std::optional<Slot> {
                              // Dragging upwards stops at the earliest quarter that may still be
                              // reserved.
                              std::int64_t q = std::max(snap(minute), create.earliest);
                              q = std::clamp(q, create.anchor - longestSpan, create.anchor + longestSpan);
                              // A pointer past midnight ends the slot at midnight: anchor 1380 and
                              // q 1470 give a length of 60.
                              if (q > day) return Slot{origin.day, create.anchor, day - create.anchor};
                              std::int64_t length = std::abs(q - create.anchor);
                              // Works in both directions: anchor 600 and q 540 give start 540,
                              // length 60. With q on the anchor the length is 0 and becomes one
                              // quarter.
                              return Slot{origin.day, std::min(q, create.anchor), length < 16 ? quarter : length};
                          },
                          [&](const Move& move) -> std::optional<Slot> {
                              // The grabbed point stays under the pointer: start 600, grabbed at
                              // 630, pointer at 700 gives 670, snapped to 675. Only the start is
                              // kept within the day; the end may pass midnight.
                              const std::int64_t start = std::clamp<std::int64_t>(
                                  snap(origin.start + minute - move.grabMinute), 0, latestStart);
                              // The column moves by the distance dragged, not to toDay itself,
                              // because a grabbed continuation lies one column after its origin.
                              const std::int64_t column = move.movesDay ? origin.day + toDay - grabbedDay : origin.day;
                              return Slot{column, start, origin.length};
                          },
                          [&](const Resize& resize) -> std::optional<Slot> {
                              // Minutes are counted from the origin day. A reservation from 1380
                              // whose continuation is dragged to minute 60 ends at 60 + 1440 =
                              // 1500, so its length is 120. toDay plays no part.
                              const std::int64_t end = snap(minute + (grabbedDay - origin.day) * day);
                              const std::int64_t length =
                                  std::max({quarter, resize.shortest, std::min(end - origin.start, longestSpan)});
                              return Slot{origin.day, origin.start, length};
                          },
                          [](const Refused&) -> std::optional<Slot> { return std::nullopt; },
                      },
                      kind);
}

void ScheduleModel::beginDrag(const DragStart& start) {
    // Every press first ends an earlier gesture and drops the new draft, also when it then moves
    // or resizes a reservation.
    stopDragging();
    setDraft(std::nullopt);
    setNewDraft(std::nullopt);
    const Date soonest = center_.now() + ReservationRules::startLead;
    switch (start.kind) {
        case DragStart::Kind::create: {
            const std::int64_t anchor = std::min(snap(start.minute), latestStart);
            const CalendarDay columnDay = week_.days.front().adding(start.day);
            std::optional<std::int64_t> earliest;
            // Looks for the first quarter not before the soonest start, no further than the
            // pressed one. With 10:05 as the soonest, a press at 11:00 finds 10:15; a press at
            // 10:00 finds nothing and the gesture stays refused.
            for (std::int64_t m = 0; m <= anchor; m += quarter) {
                if (columnDay.at(m, calendar()) >= soonest) {
                    earliest = m;
                    break;
                }
            }
            const Slot origin{start.day, anchor, quarter};
            Gesture gesture{Refused{}, start.day, origin, origin, std::nullopt, false};
            if (earliest) gesture.kind = Create{anchor, *earliest};
            gesture_ = gesture;
            setSelected(std::nullopt);
            set(isDragging_, true, "isDragging");
            if (earliest) show(gesture.slot);
            return;
        }
        case DragStart::Kind::move: {
            auto found = editable(start.block);
            // A frozen reservation cannot be moved at all, though the resize below still lets it
            // grow.
            if (!found || ReservationRules::isFrozen(found->second, center_.now(), calendar())) {
                refuse(start.block);
                return;
            }
            const auto kind = found->second.repeats.kind();
            // With any other repeat the drag changes only the time of day and the block stays in
            // its column.
            const bool movesDay = kind == ReservationRepeat::Kind::never || kind == ReservationRepeat::Kind::weekly;
            begin(Move{found->second, start.minute, movesDay}, found->first, found->second);
            set(isDragging_, true, "isDragging");
            return;
        }
        case DragStart::Kind::resize: {
            auto found = editable(start.block);
            if (!found) {
                refuse(start.block);
                return;
            }
            const bool frozen = ReservationRules::isFrozen(found->second, center_.now(), calendar());
            // With its present length as the shortest, a frozen reservation can be made longer but
            // not shorter.
            begin(Resize{found->second, frozen ? found->second.length : quarter}, found->first, found->second);
            set(isDragging_, true, "isDragging");
            return;
        }
    }
}

// Gives the block with a copy of its reservation from the center's list, so the gesture keeps its
// own state if the list changes meanwhile. Empty when the block has begun, is not upcoming, is
// running or has no reservation in the list.
std::optional<std::pair<ScheduleBlock, Reservation>> ScheduleModel::editable(const std::string& blockID) const {
    auto block = firstBlock(blockID);
    if (!block || block->state != ScheduleBlock::State::upcoming || past().contains(blockID) || !block->reservation) {
        return std::nullopt;
    }
    if (center_.isRunning(*block->reservation)) return std::nullopt;
    for (const Reservation& reservation : center_.list()) {
        if (reservation.id == *block->reservation) return std::pair{*block, reservation};
    }
    return std::nullopt;
}

// A refused press is still a gesture: drag() ignores it, and endDrag() selects the block as a
// click would.
void ScheduleModel::refuse(const std::string& blockID) {
    auto block = firstBlock(blockID);
    gesture_ = Gesture{Refused{block ? block->reservation : std::nullopt}, 0, Slot{}, Slot{}, blockID, false};
    set(isDragging_, true, "isDragging");
}

void ScheduleModel::begin(std::variant<Create, Move, Resize, Refused> kind, const ScheduleBlock& block,
                          const Reservation& reservation) {
    // A continuation is the part after midnight, so its reservation starts one column earlier. For
    // a continuation in column 0 this is -1, the day before the shown week.
    const std::int64_t originDay = block.isContinuation() ? block.dayIndex - 1 : block.dayIndex;
    const Slot origin{originDay, reservation.start, reservation.length};
    const bool moving = std::holds_alternative<Move>(kind);
    // Set before show(), which reads the gesture and the dragged block; otherwise it would draw an
    // untitled new reservation.
    gesture_ = Gesture{std::move(kind), block.dayIndex, origin, origin, block.id, false};
    set(draggedBlock_, block.id, "draggedBlock");
    set(isMoving_, moving, "isMoving");
    show(origin);
}

void ScheduleModel::drag(std::int64_t toDay, std::int64_t minute) {
    if (!gesture_) return;
    auto slot = gesture_->slotTo(toDay, minute);
    if (!slot) return;
    const auto* create = std::get_if<Create>(&gesture_->kind);
    // Tells a drawn slot from a click. Dragging from the anchor to one quarter later gives the
    // same 15-minute slot as the press, so comparing slots would miss it.
    const bool drawn = create && snap(minute) != create->anchor;
    // Pointer moves within the same quarter end here and cost no clash check.
    if (*slot == gesture_->slot && drawn == gesture_->drawn) return;
    gesture_->slot = *slot;
    gesture_->drawn = drawn;
    show(*slot);
}

std::optional<EditOutcome> ScheduleModel::endDrag() {
    if (!gesture_) return std::nullopt;
    // A copy, because stopDragging() resets gesture_.
    const Gesture gesture = *gesture_;
    stopDragging();
    const bool changed = gesture.slot != gesture.origin || gesture.drawn;
    if (const auto* refused = std::get_if<Refused>(&gesture.kind)) {
        setSelected(refused->reservation);
        setSelectedBlock(firstBlock(gesture.blockID));
        setDraft(std::nullopt);
        return std::nullopt;
    }
    if (std::holds_alternative<Create>(gesture.kind)) {
        // A click on free space leaves nothing behind. A drawn slot becomes the new draft, and
        // nothing is saved through the center yet.
        if (changed) {
            place(gesture.slot);
        } else {
            setDraft(std::nullopt);
        }
        return std::nullopt;
    }
    // The refused and create cases have returned above, so only a move or a resize is left and
    // std::get cannot throw.
    const Reservation& reservation = std::holds_alternative<Move>(gesture.kind)
                                         ? std::get<Move>(gesture.kind).reservation
                                         : std::get<Resize>(gesture.kind).reservation;
    setDraft(std::nullopt);
    setSelected(reservation.id);
    setSelectedBlock(firstBlock(gesture.blockID));
    // A press without a change only selects the block.
    if (!changed) return std::nullopt;
    const CalendarDay columnDay = week_.days.front().adding(gesture.slot.day);
    // Checked again at the release, because time has passed since the press. Nothing is saved in
    // this case.
    if (columnDay.at(gesture.slot.start, calendar()) < center_.now() + ReservationRules::startLead) {
        return EditOutcome::of(EditOutcome::Case::inThePast);
    }
    const std::int64_t moved = gesture.slot.day - gesture.origin.day;
    const Slot slot = gesture.slot;
    auto outcome = center_.update(reservation.id, true, false, [&](Reservation& r) {
        // Shifts by the columns dragged instead of taking the column's date, since the day stored
        // in a repeating reservation can differ from the occurrence shown. From column 1 to column
        // 3 is two days later.
        r.day = r.day.adding(moved);
        r.start = slot.start;
        r.length = slot.length;
    });
    // Shows the result at once instead of waiting for the watch's later turn.
    refresh();
    return outcome;
}

// Leaves draft_ as it is; callers clear or replace it.
void ScheduleModel::stopDragging() {
    gesture_.reset();
    set(isDragging_, false, "isDragging");
    set(draggedBlock_, std::nullopt, "draggedBlock");
    set(isMoving_, false, "isMoving");
}

// Turns the column into a calendar day, so the draft keeps its date when another week is shown.
void ScheduleModel::place(const Slot& slot) {
    setNewDraft(
        NewDraft{UUID::random(), ReservationDraft{week_.days.front().adding(slot.day), slot.start, slot.length}});
    drawNewDraft();
}

void ScheduleModel::drawNewDraft() {
    if (!newDraft_) {
        setDraft(std::nullopt);
        return;
    }
    auto found = std::ranges::find(week_.days, newDraft_->slot.day);
    // Outside the shown week only the drawing goes; newDraft_ stays and is drawn again when its
    // week returns.
    if (found == week_.days.end()) {
        setDraft(std::nullopt);
        return;
    }
    show(Slot{found - week_.days.begin(), newDraft_->slot.start, newDraft_->slot.length});
}

void ScheduleModel::show(const Slot& slot) {
    const CalendarDay columnDay = week_.days.front().adding(slot.day);
    Reservation candidate;
    const Move* move = gesture_ ? std::get_if<Move>(&gesture_->kind) : nullptr;
    const Resize* resize = gesture_ ? std::get_if<Resize>(&gesture_->kind) : nullptr;
    if (move || resize) {
        candidate = move ? move->reservation : resize->reservation;
        // The reservation keeps its id and repeat and is shifted as endDrag() would save it, so
        // the clash check matches the later result.
        candidate.day = candidate.day.adding(slot.day - gesture_->origin.day);
    } else {
        candidate.id = draftID_;
        candidate.day = columnDay;
        candidate.firstDay = columnDay;
    }
    candidate.start = slot.start;
    candidate.length = slot.length;
    ++clashChecks;
    const bool clashes = ReservationRules::clash(candidate, center_.list(), calendar()).has_value();
    setDraft(Draft{slot.day, slot.start, slot.length, clashes});

    // Empty for a new draft, and also when a rebuild has removed the dragged block; the title is
    // then left empty.
    auto dragged = firstBlock(draggedBlock_);
    std::string title;
    if (dragged) {
        if (auto found = texts_.find(dragged->id); found != texts_.end()) title = found->second.title;
    }
    const ReservationText words(center_.wallClock(), center_.now());
    set(draftText_, basic(title, slot.start, slot.length, columnDay, dragged ? dragged->repeats : false, words),
        "draftText");
}

}  // namespace tarnhollow::core
