// What the application's key-down monitor does with a key, decided from
// plain facts about the event and the windows so that the rules can be
// tested without a desktop: send the feedback being written, run an edit
// command in the focused text field, hand one of the flow's keys to the
// flow, or let the event through.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "TarnhollowCore/Flow/KeyPress.h"

namespace tarnhollow::ui {

// The device-independent modifier keys held with an event.
struct KeyModifiers {
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    bool capsLock = false;
    bool function = false;
    bool numericPad = false;
    // A chord: a key held with Command or Control names a command rather
    // than typing its character.
    bool chord() const { return command || control; }
};

// The one reading of the desktop's modifier flags.
KeyModifiers modifiersOf(std::uint64_t flags);

enum class EditAction { paste, copy, cut, selectAll, undo, redo };

std::string_view commandName(EditAction action);

// The edit command a Command chord names, whatever else is held: V, C, X, A
// or Z, Z with Shift redo. The views never run one on their own: the
// application's key monitor runs it when `editAction` allows.
std::optional<EditAction> editShortcut(const KeyModifiers& modifiers, std::string_view charactersIgnoringModifiers);

// The edit command of a key-down, when Command alone is held (Shift allowed
// for redo) and the key window's focus edits text. Caps Lock does not stand
// in the way; Option, Control, Function and the numeric pad do.
std::optional<EditAction> editAction(const KeyModifiers& modifiers, std::string_view charactersIgnoringModifiers,
                                     bool keyWindowEditsText);

struct KeyDownFacts {
    KeyModifiers modifiers;
    std::uint16_t keyCode = 0;
    std::string_view charactersIgnoringModifiers;
    // The flow's feedback form exists and is being written.
    bool feedbackBeingWritten = false;
    // The app's key window's focus is a text view: a field being edited,
    // or a selectable text (which takes select-all and copy).
    bool keyWindowEditsText = false;
    // The event's window (or the key window without one) and whether its
    // focus edits text.
    core::KeyWindow window = core::KeyWindow::other;
    bool windowEditsText = false;
};

struct KeyDecision {
    enum class Kind { sendFeedback, edit, flowKey, pass };
    Kind kind = Kind::pass;
    std::optional<EditAction> action;   // edit
    std::optional<core::KeyPress> key;  // flowKey
    bool editingText = false;           // flowKey
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// The first rule that applies. Sending feedback consumes the event; an
// edit command consumes it when the focused view performed it; a flow key
// when the flow used it.
KeyDecision decideKeyDown(const KeyDownFacts& facts);

}  // namespace tarnhollow::ui
