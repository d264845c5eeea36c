/*
 * Turns modifier flags and key facts into one decision about a key-down. decideKeyDown() tries
 * sending feedback, then an edit command, then a flow key, and otherwise lets the event pass. It
 * only reports the choice; carrying it out is left to the caller.
 */
#include "TarnhollowUI/Panels/SurfaceKeys.h"

#include <cctype>

#include "Platform/Desktop/ScreenTypes.h"

namespace tarnhollow::ui {

KeyModifiers modifiersOf(std::uint64_t flags) {
    namespace flag = platform::desktop::modifierFlag;
    return {.command = (flags & flag::command) != 0,
            .shift = (flags & flag::shift) != 0,
            .option = (flags & flag::option) != 0,
            .control = (flags & flag::control) != 0,
            .capsLock = (flags & flag::capsLock) != 0,
            .function = (flags & flag::function) != 0,
            .numericPad = (flags & flag::numericPad) != 0};
}

std::string_view commandName(EditAction action) {
    switch (action) {
        case EditAction::paste: return "paste";
        case EditAction::copy: return "copy";
        case EditAction::cut: return "cut";
        case EditAction::selectAll: return "selectAll";
        case EditAction::undo: return "undo";
        case EditAction::redo: return "redo";
    }
    return "";
}

std::optional<EditAction> editShortcut(const KeyModifiers& m, std::string_view characters) {
    // Empty text, and a character that takes several bytes, match no shortcut.
    if (!m.command || characters.size() != 1) return std::nullopt;
    // Shift or Caps Lock may deliver "Z" for "z". The cast matters because tolower() is undefined
    // for a negative char.
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(characters[0])));
    switch (c) {
        case 'v': return EditAction::paste;
        case 'c': return EditAction::copy;
        case 'x': return EditAction::cut;
        case 'a': return EditAction::selectAll;
        case 'z': return m.shift ? EditAction::redo : EditAction::undo;
        default: return std::nullopt;
    }
}

std::optional<EditAction> editAction(const KeyModifiers& m, std::string_view characters, bool keyWindowEditsText) {
    // Caps Lock is left out with Shift: a shortcut typed with Caps Lock on
    // still edits.
    if (m.option || m.control || m.function || m.numericPad || !keyWindowEditsText) return std::nullopt;
    // Command-Shift-V still names paste at this point, so the Shift test below has to reject it.
    const auto action = editShortcut(m, characters);
    // Shift only turns undo into redo.
    if (m.shift && action != EditAction::redo) return std::nullopt;
    return action;
}

KeyDecision decideKeyDown(const KeyDownFacts& f) {
    const auto& m = f.modifiers;
    // Stricter than editAction(): even Caps Lock stops Command-Enter from sending feedback.
    const bool commandAlone =
        m.command && !m.shift && !m.option && !m.control && !m.capsLock && !m.function && !m.numericPad;
    const auto key = core::keyPress(f.keyCode);
    if (commandAlone && key == core::KeyPress::enter && f.feedbackBeingWritten) {
        return {KeyDecision::Kind::sendFeedback};
    }
    if (auto action = editAction(m, f.charactersIgnoringModifiers, f.keyWindowEditsText)) {
        return {KeyDecision::Kind::edit, action};
    }
    if (!key) return {};
    // Modifiers are not checked for flow keys, so Command-Enter with no feedback being written
    // arrives here as a plain enter.
    return {KeyDecision::Kind::flowKey, std::nullopt, key, f.windowEditsText};
}

}  // namespace tarnhollow::ui
