// The coordinator of the main window's schedule page: it follows the week
// grid's selection and opens and closes reservation editors to match (a
// selected reservation, a new one being drawn, nothing for a block that has
// already begun), shows the page's toast for 6 seconds with an optional
// undo, keeps the editor of a just-deleted reservation alive so the toast
// can still bring it back, and when an editor closes commits its name and
// moves its reservation off an overlap to the first later free quarter hour
// of its day, offering to move it back.
//
// It watches the selection, the center's list and the editors through a
// `ChangeWatch` and brings the editor in line once per batch of changes on
// a later main-loop turn. The toast's timer counts time the machine sleeps.
// Main thread only; every callback and task holds the host weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Flow/ChangeWatch.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"
#include "TarnhollowCore/Flow/ScheduleModel.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core {

class ScheduleHost final : public Observable {
public:
    using UUID = platform::foundation::UUID;
    using Editor = ReservationEditorModel;
    using Toast = ReservationEditorModel::Toast;

    static constexpr double toastSeconds = 6;

    // `editorOpened` runs each time an editor opens (the app flow refreshes
    // its app catalogue there).
    ScheduleHost(std::shared_ptr<ScheduleModel> schedule, Editor::Source source, std::function<void()> editorOpened);
    ~ScheduleHost() override;

    ScheduleModel& schedule() const { return *schedule_; }
    // Observed.
    const std::shared_ptr<Editor>& editor() const { return read(editor_, "editor"); }
    const std::optional<Toast>& toast() const { return read(toast_, "toast"); }
    // The selected block when it has already begun (shown as a summary,
    // never edited).
    std::optional<ScheduleBlock> pastBlock() const;

    // Commits the open editor's name and resolves its overlap.
    void flush();
    void showToast(std::string text, std::function<void()> undo);
    void dismissToast();
    void undoToast();
    // After a move or resize on the grid; a refusal is explained in the
    // open editor.
    void dragEnded(const EditOutcome& outcome);
    // Shows the week of the block's reservation's next occurrence and
    // selects it there.
    void selectNextOccurrence(const ScheduleBlock& block);

private:
    struct Target {
        enum class Kind { none, reservation, draft };
        Kind kind = Kind::none;
        UUID id;
        static Target none() { return {}; }
        static Target reservation(UUID id) { return {Kind::reservation, id}; }
        static Target draft(UUID id) { return {Kind::draft, id}; }
        friend bool operator==(const Target& a, const Target& b) {
            return a.kind == b.kind && (a.kind == Kind::none || a.id == b.id);
        }
    };
    struct Life {
        ScheduleHost* host;
    };

    ReservationCenter& center() const { return *source_.center; }
    Target wanted() const;
    void sync();
    void open(const Target& target);
    void closeEditor();
    // Offers the undo of a reservation deleted in `closed`, if it was.
    void offerUndo(const std::shared_ptr<Editor>& closed);
    void resolveOverlap();
    void setEditor(std::shared_ptr<Editor> editor) { set(editor_, std::move(editor), "editor"); }
    void setUndoEditor(std::shared_ptr<Editor> editor) { set(undoEditor_, std::move(editor), "undoEditor"); }
    const std::shared_ptr<Editor>& undoEditor() const { return read(undoEditor_, "undoEditor"); }
    static Task<void> dismissLater(std::weak_ptr<Life> life, platform::dispatch::CancellationToken token);

    std::shared_ptr<ScheduleModel> schedule_;
    std::shared_ptr<Editor> editor_;
    std::optional<Toast> toast_;
    std::shared_ptr<Editor> undoEditor_;
    std::function<void()> undoAction_;
    std::optional<platform::dispatch::CancellationSource> toastTimer_;
    Editor::Source source_;
    std::function<void()> editorOpened_;
    Target target_;
    std::shared_ptr<Life> life_;
    std::shared_ptr<ChangeWatch> watch_;
};

}  // namespace tarnhollow::core
