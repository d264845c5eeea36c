#include "TarnhollowUI/Panels/SurfaceKeys.h"

#include <cctype>

namespace tarnhollow::ui {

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

std::optional<EditAction> editAction(const KeyModifiers& m, std::string_view characters, bool keyWindowEditsText) {
    // Caps Lock is left out with Shift: a shortcut typed with Caps Lock on
    // still edits.
    if (!m.command || m.option || m.control || m.function || m.numericPad) return std::nullopt;
    if (!keyWindowEditsText || characters.size() != 1) return std::nullopt;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(characters[0])));
    if (m.shift) return c == 'z' ? std::optional(EditAction::redo) : std::nullopt;
    switch (c) {
        case 'v': return EditAction::paste;
        case 'c': return EditAction::copy;
        case 'x': return EditAction::cut;
        case 'a': return EditAction::selectAll;
        case 'z': return EditAction::undo;
        default: return std::nullopt;
    }
}

KeyDecision decideKeyDown(const KeyDownFacts& f) {
    const auto& m = f.modifiers;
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
    return {KeyDecision::Kind::flowKey, std::nullopt, key, f.windowEditsText};
}

}  // namespace tarnhollow::ui
