// The keys and clicks the interface hands the flow: which operation a key
// triggers and whether it was consumed, decided from the flow's state
// alone, and what a click in another application or in the main window
// closes.
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace {
// Down and right step forward, up and left back.
int stepOf(KeyPress key) { return key == KeyPress::down || key == KeyPress::right ? 1 : -1; }
}  // namespace

// The result says whether the key was consumed. The surface may use any key, the main window only
// Escape, and other windows none.
bool AppFlow::handle(KeyPress key, bool editingText, KeyWindow window) {
    switch (window) {
        case KeyWindow::surface: return surfaceKey(key, editingText);
        case KeyWindow::main: return key == KeyPress::escape && windowEscape();
        case KeyWindow::other: return false;
    }
    return false;
}

// Asks the layers from the top down: tour, open form, allowed-apps picker, scheduled tab, sheet
// menu, and last the sheet itself. The order matters, since a key consumed by one layer must not
// also act on the one beneath.
bool AppFlow::surfaceKey(KeyPress key, bool editingText) {
    ReservationLook look(*this);
    if (tour_) {
        switch (key) {
            case KeyPress::escape: return escape();
            case KeyPress::enter: tourNext(); return true;
            case KeyPress::up:
            case KeyPress::down:
                // The arrows move the cursor only at the tour's targets step, and not while text
                // is being edited.
                if (*tour_ != Tour::targets || editingText) return false;
                sheet_->moveCursor(stepOf(key));
                return true;
            default: return false;
        }
    }
    // An open form takes Escape only; other keys are reported as not consumed and do not reach the
    // sheet behind it.
    if (feedback_ || (account_ && account_->isOpen())) return key == KeyPress::escape && escape();
    if (phase_ == Phase::sheet && page_ == Page::settings && allowedPicker_->isOpen()) {
        // An empty answer means the picker has no use for the key and the checks below go on. An
        // answer of false ends here, as not consumed.
        if (auto consumed = allowedPickerKey(key)) return *consumed;
    }
    if (sheetMainShowing() && !fullScreenPreview_) {
        if (sheet_->tab() == StartSheetModel::Tab::scheduled) {
            if (key == KeyPress::escape) return escape();
            // On the scheduled tab no key but Escape and Enter does anything, so arrows and space
            // cannot change the picks of the other tab.
            if (key != KeyPress::enter) return false;
            closeSheet();
            openWindow(WindowPage::schedule);
            return true;
        }
        if (sheet_->menu()) {
            if (auto consumed = sheetMenuKey(key)) return *consumed;
        }
    }
    const bool mainPage = sheetMainShowing() && !fullScreenPreview_;
    switch (key) {
        case KeyPress::escape: return escape();
        case KeyPress::enter:
            // Enter is consumed without effect while confirming() holds, so it cannot reach
            // start().
            if (confirming()) return true;
            if (!mainPage) return false;
            start();
            return true;
        case KeyPress::up:
        case KeyPress::down:
            if (!mainPage || editingText) return false;
            sheet_->moveCursor(stepOf(key));
            return true;
        case KeyPress::left:
        case KeyPress::right:
            // The full-screen preview is asked first: left steps by -1 and right by 1, even while
            // text is being edited.
            if (fullScreenPreview_) {
                previewStep(stepOf(key));
                return true;
            }
            if (!sheetMainShowing() || editingText) return false;
            if (key == KeyPress::right) {
                sheet_->openPanel();
            } else {
                sheet_->closePanel();
            }
            return true;
        case KeyPress::backspace: return false;
        case KeyPress::space: {
            const auto cursor = sheet_->cursorRowID();
            // With a menu open, space comes through from sheetMenuKey unanswered and is turned
            // down here, so it cannot toggle the row under the menu.
            if (!mainPage || editingText || sheet_->menu() || !cursor) return false;
            clickRow(*cursor);
            return true;
        }
    }
    return false;
}

// Three outcomes: true for consumed, false for not consumed, and empty to let surfaceKey carry on
// with the key, as for left, right and space.
std::optional<bool> AppFlow::allowedPickerKey(KeyPress key) {
    switch (key) {
        case KeyPress::escape: return allowedPicker_->escape();
        case KeyPress::enter: allowedPicker_->allowHighlighted(); return true;
        case KeyPress::up:
        case KeyPress::down: allowedPicker_->moveHighlight(stepOf(key)); return true;
        case KeyPress::backspace: return allowedPicker_->removeLast();
        default: return std::nullopt;
    }
}

std::optional<bool> AppFlow::sheetMenuKey(KeyPress key) {
    const bool wheel = sheet_->customWheelOpen();
    switch (key) {
        case KeyPress::escape:
            // With the wheel open, Escape acts on the wheel alone, and closing the menu takes
            // another press.
            if (wheel) {
                sheet_->toggleCustomWheel();
            } else {
                sheet_->closeMenu();
            }
            return true;
        case KeyPress::enter:
            // Enter confirms the wheel if it is open, otherwise chooses the highlighted item, and
            // with no highlight just closes the menu.
            if (wheel) {
                sheet_->confirmWheel();
            } else if (const auto item = sheet_->menuHighlight()) {
                chooseMenuItem(*item);
            } else {
                sheet_->closeMenu();
            }
            return true;
        case KeyPress::up:
        case KeyPress::down:
            if (wheel) {
                // The wheel is told whether to go up, while the menu highlight takes a signed step
                // in which up is -1.
                sheet_->stepWheel(key == KeyPress::up);
            } else {
                sheet_->moveMenuHighlight(stepOf(key));
            }
            return true;
        case KeyPress::left:
        // Consumed without effect, so the side panel does not open or close behind the menu.
        case KeyPress::right: return true;
        case KeyPress::backspace:
        case KeyPress::space: return std::nullopt;
    }
    return std::nullopt;
}

// A form shown in the window takes Escape before the schedule page does. Without a schedule host
// the key is not consumed.
bool AppFlow::windowEscape() {
    if (formIsInWindow()) return escape();
    if (window_->page_ == WindowPage::schedule && scheduleHost_) return scheduleHost_->escape();
    return false;
}

void AppFlow::clickedOutside(double madeSecondsAgo) {
    ReservationLook look(*this);
    if (tour_) return;
    // Only the feedback form closes and the sheet stays; a click beside the account panel closes
    // the sheet, unless a sign-in is under way.
    if (feedbackOverSheet()) {
        closeFeedback();
        return;
    }
    if (accountOverSheet()) {
        if (!account_->isWaiting()) closeSheet();
        return;
    }
    switch (phase_) {
        case Phase::sheet:
            if (!fullScreenPreview_) closeSheet();
            return;
        case Phase::permission:
            if (permission_ &&
                (permission_->step == Permission::Step::waiting || permission_->step == Permission::Step::denied)) {
                return;
            }
            // Ignores a click made before the permission was answered but delivered after it. With
            // the answer 2 seconds old, a click made 3 seconds ago is skipped, and one made 1
            // second ago closes the sheet.
            if (permissionAnsweredAt_ && services_.scheduler->now() - *permissionAnsweredAt_ < madeSecondsAgo) return;
            closeSheet();
            return;
        case Phase::preflight: closeSheet(); return;
        case Phase::session:
            if (menuOpen_) setMenuOpen(false);
            return;
        case Phase::idle:
        case Phase::starting:
        case Phase::onBreak:
        case Phase::ending:
        case Phase::summary: return;
    }
}

// Narrower than clickedOutside: it acts in the sheet phase only, so a permission or preflight step
// stays open.
void AppFlow::clickedInMainWindow() {
    ReservationLook look(*this);
    if (phase_ != Phase::sheet || tour_ || fullScreenPreview_) return;
    if (account_ && account_->isOpen() && account_->isWaiting()) return;
    closeSheet();
}

}  // namespace tarnhollow::core
