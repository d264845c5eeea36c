// Usage-count consent: when the card is owed and shown, where an answer
// goes, the settings' switch and deletion request, the reports the app
// shell hands in at launch, and the quiet test that updates and quitting
// wait for.
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

bool AppFlow::consentCardShown() const { return consentCardOwed() && !tour(); }

void AppFlow::offerConsentIfNeeded() {
    if (neighbours_.usage->asked() || consentCardOwed_ || tour_ || !chosen_.tourSeen) return;
    if (phase_ == Phase::session || phase_ == Phase::onBreak) return;
    set(consentCardOwed_, true, "consentCardOwed");
}

void AppFlow::answerConsent(bool yes) {
    if (tour_ == Tour::consent) {
        neighbours_.usage->set(yes, ConsentFrom::tour);
        showTour(Tour::ready);
        return;
    }
    if (!consentCardOwed_ || tour_) return;
    neighbours_.usage->set(yes, ConsentFrom::updateCard);
    set(consentCardOwed_, false, "consentCardOwed");
}

void AppFlow::setUsageCounts(bool on) { neighbours_.usage->set(on, ConsentFrom::settings); }

void AppFlow::deleteUsageData() { neighbours_.usage->deleteMyData(); }

void AppFlow::viewedWhatIsSent() { countEvent(TelemetryEvent::PageViewed{TelemetryPage::whatIsSent}); }

void AppFlow::countCrashReports(const FlowUsageCounts::ReportReader& newerThan) { neighbours_.usage->count(newerThan); }

void AppFlow::recoveryRan(std::int64_t restored, std::int64_t failed) {
    countEvent(TelemetryEvent::RecoveryRan{restored, failed});
}

bool AppFlow::isQuiet() const {
    return phase() == Phase::idle && !(launching_ && !launching_->isDone()) && !tour() && !feedback() &&
           !(account_ && account_->isOpen()) && !previewsSetup() && !fullScreenPreview();
}

bool AppFlow::updateMayQuitNow() const { return isQuiet() && updatePort().windowLetsQuit(); }

}  // namespace tarnhollow::core
