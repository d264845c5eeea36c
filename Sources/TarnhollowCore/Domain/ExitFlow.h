// The early-exit state of one running session: the emergency chord's arming,
// the exit confirmation, the typing challenge and the breaks left.
//
// A plain value the app flow keeps for the session and replaces on each
// change. It reads no clock: every question that depends on time takes the
// moment. Whether the session may end through the safety exit is the app
// flow's, not this value's.
#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/Rules.h"

namespace tarnhollow::core {

using Date = platform::foundation::Date;

class ExitFlow {
public:
    // The outcome of one press of the emergency chord.
    enum class Press {
        armed,    // first press: armed for ExitRules::armWindow
        confirm,  // second press within the window: the confirmation opened
        summon,   // the confirmation was already open: bring it to the front
    };

    explicit ExitFlow(ExitMode mode) : mode_(mode) {}

    ExitMode mode() const { return mode_; }
    std::optional<Date> armedUntil() const { return armedUntil_; }
    bool confirming() const { return confirming_; }
    const std::string& typed() const { return typed_; }
    bool typeError() const { return typeError_; }
    int breaksLeft() const { return breaksLeft_; }

    // Armed until strictly before `armedUntil`.
    bool isArmed(Date at) const;
    Press hotKey(Date at);
    // Opens the confirmation other than by the chord (the session menu).
    void openConfirm();
    void closeConfirm();
    // Takes the challenge field's whole new text: accepted while it is a
    // beginning of the passage that grew by at most two characters; anything
    // else (a paste, a wrong character) clears the text and marks an error.
    void type(const std::string& text);
    bool typingComplete() const;
    bool canTakeBreak() const;
    // Grants a break from the open confirmation of a `breaks` session.
    bool takeBreak();
    // Whether the open confirmation lets the session end now.
    bool mayEnd() const;

    friend bool operator==(const ExitFlow&, const ExitFlow&) = default;

private:
    ExitMode mode_;
    std::optional<Date> armedUntil_;
    bool confirming_ = false;
    std::string typed_;
    bool typeError_ = false;
    int breaksLeft_ = ExitRules::breaksPerSession;
};

}  // namespace tarnhollow::core
