/*
 * Walks an early exit from the armed chord to the open confirmation, and from there to a break or
 * an end, as the session's mode allows. Opening disarms the chord; closing wipes the typed text
 * and its error but leaves the break count alone. `type`, `takeBreak` and `mayEnd` do nothing or
 * refuse while no confirmation is open.
 */
#include "TarnhollowCore/Domain/ExitFlow.h"

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

bool ExitFlow::isArmed(Date at) const { return armedUntil_ && at < *armedUntil_; }

ExitFlow::Press ExitFlow::hotKey(Date at) {
    if (confirming_) return Press::summon;
    if (isArmed(at)) {
        armedUntil_.reset();
        confirming_ = true;
        return Press::confirm;
    }
    // Also reached when an earlier arming has run out, so a late second press starts a new window
    // instead of confirming.
    armedUntil_ = at + ExitRules::armWindow;
    return Press::armed;
}

void ExitFlow::openConfirm() {
    armedUntil_.reset();
    confirming_ = true;
}

void ExitFlow::closeConfirm() {
    confirming_ = false;
    typed_.clear();
    typeError_ = false;
}

void ExitFlow::type(const std::string& text) {
    if (!confirming_ || mode_ != ExitMode::typing) return;
    namespace unicode = platform::foundation::text;
    auto grown = unicode::characterCount(text);
    auto had = unicode::characterCount(typed_);
    // Compared after normalization: a canonically equal spelling of the same
    // characters is the same text.
    bool isBeginning = ExitRules::passage.starts_with(unicode::normalizedNFC(text));
    // With 3 characters held, a text of 5 may pass but one of 6 may not. An empty text passes both
    // tests, so deleting everything also clears the error.
    if (grown <= had + ExitRules::maxCharactersPerKeystroke && isBeginning) {
        typed_ = text;
        typeError_ = false;
        return;
    }
    typed_.clear();
    typeError_ = true;
}

bool ExitFlow::typingComplete() const {
    return platform::foundation::text::normalizedNFC(typed_) == ExitRules::passage;
}

bool ExitFlow::canTakeBreak() const { return mode_ == ExitMode::breaks && breaksLeft_ > 0; }

bool ExitFlow::takeBreak() {
    if (!confirming_ || !canTakeBreak()) return false;
    --breaksLeft_;
    closeConfirm();
    return true;
}

bool ExitFlow::mayEnd() const {
    if (!confirming_) return false;
    switch (mode_) {
        case ExitMode::easy: return true;
        case ExitMode::typing: return typingComplete();
        case ExitMode::breaks:
        case ExitMode::impossible: return false;
    }
    return false;
}

}  // namespace tarnhollow::core
