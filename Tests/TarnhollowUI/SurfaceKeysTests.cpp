/*
 * Exercises the two decisions made for a key press on a surface: `editAction` maps modifiers and
 * characters to a text-editing command, and `decideKeyDown` weighs a whole set of facts and
 * returns one decision. Both are called as plain functions on values, so no window or event loop
 * is needed. The second table includes facts that more than one rule could claim, which pins the
 * order in which the rules are tried.
 */
#include <gtest/gtest.h>

#include "TarnhollowUI/Panels/SurfaceKeys.h"

using namespace tarnhollow::ui;
using tarnhollow::core::KeyPress;
using tarnhollow::core::KeyWindow;

namespace {

constexpr KeyModifiers command{.command = true};
constexpr KeyModifiers commandShift{.command = true, .shift = true};
constexpr KeyModifiers commandCaps{.command = true, .capsLock = true};

TEST(SurfaceKeys, EditShortcutsInTextFields) {
    struct Case {
        KeyModifiers modifiers;
        const char* characters;
        bool editsText;
        std::optional<EditAction> expected;
    };
    // Caps lock must not count as shift: command with caps lock and "V" still pastes, while
    // command-shift-"v" does nothing. Redo accepts "z" and "Z", since shift and caps lock together
    // can give the lower-case letter. Any further modifier (option, control, function, numeric
    // pad) cancels the shortcut, and so does focus outside a text field.
    const Case cases[] = {
        {command, "v", true, EditAction::paste},
        {command, "c", true, EditAction::copy},
        {command, "x", true, EditAction::cut},
        {command, "a", true, EditAction::selectAll},
        {command, "z", true, EditAction::undo},
        {commandShift, "z", true, EditAction::redo},
        {commandShift, "Z", true, EditAction::redo},
        {commandShift, "v", true, std::nullopt},
        {commandCaps, "V", true, EditAction::paste},
        {{.command = true, .shift = true, .capsLock = true}, "z", true, EditAction::redo},
        {{.command = true, .option = true}, "v", true, std::nullopt},
        {{.command = true, .control = true}, "v", true, std::nullopt},
        {{.command = true, .function = true}, "v", true, std::nullopt},
        {{.command = true, .numericPad = true}, "v", true, std::nullopt},
        {{}, "v", true, std::nullopt},
        {command, "v", false, std::nullopt},
        {command, "q", true, std::nullopt},
        {command, "", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editAction(c.modifiers, c.characters, c.editsText), c.expected) << c.characters;
}

TEST(SurfaceKeys, FirstRuleThatAppliesDecides) {
    using Kind = KeyDecision::Kind;
    struct Case {
        const char* name;
        KeyDownFacts facts;
        KeyDecision expected;
    };
    // Key codes 36 and 76 both arrive at the flow as `enter`. The first two rows differ only in
    // `feedbackBeingWritten`, which turns command-return from a flow key into sending; adding
    // shift in the third row turns it back. The last value of a flow-key decision follows
    // `windowEditsText`, as the two escape rows show. An empty expected decision means that no
    // rule claimed the key.
    const Case cases[] = {
        {"command-return while writing feedback",
         {.modifiers = command, .keyCode = 36, .feedbackBeingWritten = true, .window = KeyWindow::surface},
         {Kind::sendFeedback}},
        {"command-return otherwise goes to the flow",
         {.modifiers = command, .keyCode = 36, .window = KeyWindow::surface},
         {Kind::flowKey, std::nullopt, KeyPress::enter, false}},
        {"command-shift-return is not sending",
         {.modifiers = commandShift, .keyCode = 76, .feedbackBeingWritten = true},
         {Kind::flowKey, std::nullopt, KeyPress::enter, false}},
        {"paste in a text field",
         {.modifiers = command, .keyCode = 9, .charactersIgnoringModifiers = "v", .keyWindowEditsText = true},
         {Kind::edit, EditAction::paste}},
        {"escape in a surface",
         {.keyCode = 53, .window = KeyWindow::surface},
         {Kind::flowKey, std::nullopt, KeyPress::escape, false}},
        {"escape in a text field",
         {.keyCode = 53, .window = KeyWindow::surface, .windowEditsText = true},
         {Kind::flowKey, std::nullopt, KeyPress::escape, true}},
        {"a key the flow does not handle", {.keyCode = 12, .charactersIgnoringModifiers = "q"}, {}},
        {"command-q", {.modifiers = command, .keyCode = 12, .charactersIgnoringModifiers = "q"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(decideKeyDown(c.facts), c.expected) << c.name;
}

}  // namespace
