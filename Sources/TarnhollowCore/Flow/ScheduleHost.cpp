/*
 * Keeps at most one current editor in line with the schedule: sync() works out the wanted target,
 * compares it with `target_`, and closes and opens editors when they differ. Closing runs in a
 * fixed order, since the name, the overlap and the undo offer all need the editor before it is let
 * go. The toast, its timer, its undo action and the editor held for undo form one state that
 * dismissToast() clears together. Editor callbacks and the timer reach the host through a weak
 * `Life`, which expires with it.
 */
#include "TarnhollowCore/Flow/ScheduleHost.h"

#include <algorithm>
#include <utility>

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowCore/Domain/ReservationRules.h"

namespace tarnhollow::core {

namespace {

using platform::dispatch::CancellationSource;
using platform::dispatch::CancellationToken;
using platform::dispatch::RunLoop;

constexpr std::int64_t step = ReservationRules::step;
// Days searched for a reservation's next occurrence.
constexpr std::int64_t searchedDays = 63;

}  // namespace

// `life_` must exist before sync(), because opening an editor hands out weak references to it. The
// first sync() picks up a selection made before the host existed; the watch handles changes from
// then on.
ScheduleHost::ScheduleHost(std::shared_ptr<ScheduleModel> schedule, Editor::Source source,
                           std::function<void()> editorOpened)
    : schedule_(std::move(schedule))
    , source_(std::move(source))
    , editorOpened_(std::move(editorOpened))
    , life_(std::make_shared<Life>(Life{this})) {
    sync();
    watch_ = ChangeWatch::start(
        std::weak_ptr<const void>(life_),
        [this] {
            wanted();
            // Read separately because wanted() returns early for a draft and then does not look at
            // the selected block. The values read here are dropped; the reads tell the watch what
            // to follow.
            schedule_->selectedBlock();
            if (const auto& open = editor()) open->saved();
            if (const auto& held = undoEditor()) {
                held->isDeleted();
                held->toast();
            }
        },
        [this] { sync(); });
}

// The sleeping task holds only a token and a weak `Life`, so it ends without touching the host.
ScheduleHost::~ScheduleHost() {
    if (toastTimer_) toastTimer_->cancel();
}

std::optional<ScheduleBlock> ScheduleHost::pastBlock() const {
    const auto& block = schedule_->selectedBlock();
    if (block && block->begins < center().now()) return block;
    return std::nullopt;
}

// A draft goes before any selection, and a block that has begun gives no editor. A selected id
// must also still be in the center's list, apart from the deleted case below.
ScheduleHost::Target ScheduleHost::wanted() const {
    if (const auto& drawn = schedule_->newDraft()) return Target::draft(drawn->id);
    const auto selected = schedule_->selected();
    if (pastBlock() || !selected) return Target::none();
    const auto& list = center().list();
    if (std::ranges::any_of(list, [&](const Reservation& r) { return r.id == *selected; })) {
        return Target::reservation(*selected);
    }
    // The editor of a reservation just deleted in it stays open for its undo.
    const auto& open = editor();
    if (open && open->isDeleted() && target_ == Target::reservation(*selected)) return Target::reservation(*selected);
    return Target::none();
}

void ScheduleHost::sync() {
    // The deletion may have been undone inside the editor itself, which makes the toast pointless.
    // While it stands, the host shows the editor's latest toast, such as a changed text.
    if (auto held = undoEditor()) {
        if (!held->isDeleted()) {
            dismissToast();
        } else if (const auto& shown = held->toast()) {
            set(toast_, *shown, "toast");
        }
    }
    if (target_.kind == Target::Kind::draft && editor_) {
        if (auto stored = editor_->saved()) {
            // The draft was saved: the same editor goes on with the stored one.
            schedule_->dropDraft();
            schedule_->setSelected(stored->id);
            // Makes the target equal to what wanted() now returns; otherwise the comparison below
            // would close the editor that has just saved.
            target_ = Target::reservation(stored->id);
        }
    }
    const Target want = wanted();
    if (want == target_) return;
    // Closing comes first because it works on the old `target_` and `editor_`. `want` was computed
    // before it, so clearing the selection there does not change what opens next.
    closeEditor();
    open(want);
}

// Builds an editor from the draft's slot or from a copy of the stored reservation, then connects
// its callbacks before it is published through setEditor().
void ScheduleHost::open(const Target& target) {
    if (target.kind == Target::Kind::none) return;
    std::weak_ptr<Life> weak = life_;
    std::shared_ptr<Editor> made;
    if (target.kind == Target::Kind::draft) {
        std::optional<ReservationDraft> slot;
        if (const auto& drawn = schedule_->newDraft()) slot = drawn->slot;
        made = std::make_shared<Editor>(std::nullopt, slot, source_);
        made->onDraftMoved = [weak](const ReservationDraft& moved) {
            if (auto life = weak.lock()) life->host->schedule_->moveDraft(moved);
        };
    } else {
        std::optional<Reservation> stored;
        for (const Reservation& r : center().list()) {
            if (r.id == target.id) stored = r;
        }
        made = std::make_shared<Editor>(stored, std::nullopt, source_);
    }
    // The editor owns this callback, so it refers to itself weakly; a strong reference would keep
    // it alive forever.
    made->onClose = [weak, self = std::weak_ptr<Editor>(made)] {
        auto life = weak.lock();
        if (!life) return;
        ScheduleHost& host = *life->host;
        // A press can reach an editor the page has already closed but not yet
        // redrawn; a reservation deleted there still gets its undo.
        if (auto stale = self.lock(); stale && stale != host.editor_) {
            host.offerUndo(stale);
            return;
        }
        // The editor is inside its own operation: let it go on a later turn.
        auto closing = host.editor_;
        // Dropped before closeEditor() resets the target. A draft left in the schedule would make
        // the next sync() open an editor for it again.
        if (host.target_.kind == Target::Kind::draft) host.schedule_->dropDraft();
        host.closeEditor();
        // The empty task only carries the last reference the host had, so the editor outlives the
        // call it is in.
        RunLoop::main().post([closing] {});
    };
    made->onMoveOverlap = [weak] {
        if (auto life = weak.lock()) life->host->resolveOverlap();
    };
    setEditor(std::move(made));
    target_ = target;
    if (editorOpened_) editorOpened_();
}

// The name is committed first, then the overlap is resolved while `editor_` still points at this
// editor. The undo offer follows, so a deletion's toast replaces any toast shown before it.
void ScheduleHost::closeEditor() {
    auto open = editor_;
    if (open && !open->isGone() && !open->isDeleted()) open->setName(open->nameField());
    resolveOverlap();
    if (open) offerUndo(open);
    // Clears the selection only if it is still the closing reservation. When the user has moved
    // from A to B, the selection is already B and must stay; a past block also stays selected for
    // its summary.
    if (target_.kind == Target::Kind::reservation && schedule_->selected() == target_.id && !pastBlock()) {
        schedule_->setSelected(std::nullopt);
    }
    setEditor(nullptr);
    target_ = Target::none();
}

void ScheduleHost::offerUndo(const std::shared_ptr<Editor>& closed) {
    if (!closed->isDeleted() || !closed->toast()) return;
    std::weak_ptr<Editor> weak = closed;
    // Must run before setUndoEditor(): showToast() begins by dismissing, which would release the
    // editor just stored. The action holds it weakly, as `undoEditor_` is what keeps it alive.
    showToast(closed->toast()->text, [weak] {
        if (auto held = weak.lock()) held->undoDelete();
    });
    setUndoEditor(closed);
}

void ScheduleHost::flush() {
    auto open = editor_;
    if (open && !open->isGone() && !open->isDeleted()) open->setName(open->nameField());
    resolveOverlap();
}

// ---- Toasts ------------------------------------------------------------------

void ScheduleHost::showToast(std::string text, std::function<void()> undo) {
    // Cancels the earlier toast's timer, which could otherwise close the new toast too soon.
    dismissToast();
    set(toast_, Toast{std::move(text), static_cast<bool>(undo)}, "toast");
    undoAction_ = std::move(undo);
    toastTimer_.emplace();
    dismissLater(life_, toastTimer_->token()).detach();
}

Task<void> ScheduleHost::dismissLater(std::weak_ptr<Life> life, CancellationToken token) {
    auto sleeping = platform::dispatch::sleepCounting(toastSeconds, token);
    const bool slept = co_await std::move(sleeping);
    // A cancelled timer must not dismiss: by the time this resumes, a newer toast may be on
    // screen.
    if (!slept || token.isCancelled()) co_return;
    if (auto alive = life.lock()) alive->host->dismissToast();
}

void ScheduleHost::dismissToast() {
    if (toastTimer_) {
        toastTimer_->cancel();
        toastTimer_.reset();
    }
    set(toast_, std::nullopt, "toast");
    undoAction_ = nullptr;
    setUndoEditor(nullptr);
}

// For a deletion the toast goes away only if the undo worked; if the reservation is still deleted,
// toast and editor remain for another try. The local reference keeps the editor alive through the
// dismissal.
void ScheduleHost::undoToast() {
    if (auto held = undoEditor_) {
        held->undoDelete();
        if (!held->isDeleted()) dismissToast();
    } else {
        // Taken out before dismissing, which clears `undoAction_`. The action runs last because it
        // may show a toast of its own, which a later dismissal would remove.
        auto action = std::move(undoAction_);
        dismissToast();
        if (action) action();
    }
    schedule_->refresh();
}

// ---- Overlaps, drags and the next occurrence -------------------------------------

void ScheduleHost::resolveOverlap() {
    if (!editor_) return;
    const auto stored = editor_->saved();
    if (!stored) return;
    const auto& calendar = center().calendar();
    const auto list = center().list();
    if (!ReservationRules::clash(*stored, list, calendar)) return;
    const Date earliest = center().now() + ReservationRules::startLead;
    std::optional<std::int64_t> found;
    Reservation moved = *stored;
    // Rounds the start up to a step: with 15, 607 begins the search at 615 and 600 at 600. The end
    // must also fit in the day, so a length of 60 in 1440 minutes gives 1380 as the last start
    // tried.
    for (std::int64_t start = (stored->start + step - 1) / step * step;
         start <= ReservationRules::minutesPerDay - stored->length; start += step) {
        moved.start = start;
        if (stored->day.at(start, calendar) < earliest) continue;
        if (ReservationRules::clash(moved, list, calendar)) continue;
        found = start;
        break;
    }
    if (!found) return;
    const bool creating = editor_->isNewReservation();
    const std::int64_t to = *found;
    const auto outcome = center().update(stored->id, true, creating, [to](Reservation& r) { r.start = to; });
    if (outcome.value != EditOutcome::Case::saved) return;
    std::weak_ptr<Life> weak = life_;
    // Copied into the undo, which may run after the editor has closed. Undoing restores only the
    // start, so other changes made meanwhile are kept.
    const Reservation before = *stored;
    const std::string time = center().wallClock().string(stored->day.at(to, calendar));
    showToast(
        "Moved \u201c" + stored->title() + "\u201d to " + time + " so it doesn't overlap", [weak, before, creating] {
            auto life = weak.lock();
            if (!life) return;
            ScheduleHost& host = *life->host;
            const auto back =
                host.center().update(before.id, true, creating, [&before](Reservation& r) { r.start = before.start; });
            // The old place may no longer be allowed. The new toast has no action, so it offers no
            // undo.
            if (back.value != EditOutcome::Case::saved) {
                host.showToast("This reservation can no longer be moved back.", nullptr);
            }
        });
    schedule_->refresh();
}

void ScheduleHost::dragEnded(const EditOutcome& outcome) {
    // Run at once instead of waiting for the watch, so the explanation goes to the editor for the
    // present selection.
    sync();
    if (outcome.value != EditOutcome::Case::saved && editor_) editor_->explain(outcome, std::nullopt);
}

void ScheduleHost::selectNextOccurrence(const ScheduleBlock& block) {
    if (!block.reservation) return;
    const auto& list = center().list();
    auto found = std::ranges::find_if(list, [&](const Reservation& r) { return r.id == *block.reservation; });
    if (found == list.end()) return;
    const auto& calendar = center().calendar();
    const Date now = center().now();
    const CalendarDay today = CalendarDay::of(now, calendar);
    std::optional<Occurrence> next;
    for (const Occurrence& occurrence : found->occurrences(today, searchedDays, calendar)) {
        // An occurrence starting exactly now still counts; one already under way is passed over.
        if (!(occurrence.start < now)) {
            next = occurrence;
            break;
        }
    }
    if (!next) return;
    // Copied before the week changes, since `block` may belong to the week being replaced.
    const UUID id = *block.reservation;
    schedule_->setWeekOffset(0);
    const CalendarDay first = schedule_->week().days.front();
    // Offset 0 above gives the base day. An occurrence 16 days after it lands on offset 16 / 7 =
    // 2.
    schedule_->setWeekOffset(static_cast<int>(first.days(CalendarDay::of(next->start, calendar)) / 7));
    for (const ScheduleBlock& shown : schedule_->week().blocks) {
        // A repeating reservation can have several blocks in one week, so the start time must
        // match as well as the id. Without a match the week stays changed and the selection is
        // left alone.
        if (shown.reservation == id && shown.begins == next->start) {
            schedule_->setSelected(id);
            schedule_->setSelectedBlock(shown);
            return;
        }
    }
}

}  // namespace tarnhollow::core
