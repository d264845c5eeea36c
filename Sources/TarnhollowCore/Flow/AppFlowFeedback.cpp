// The feedback form: its stages, a kept draft for each kind, the limits
// applied on every edit, screenshots handed in by token, and sending with an
// idempotency key that a retry of the same draft reuses.
#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyAccount.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;
namespace text = platform::foundation::text;
using platform::foundation::UUID;

namespace {
// These two caps are applied by applyLimits, which editFeedback runs on each change, so longer
// input is cut back to them instead of being refused.
constexpr std::size_t messageKept = 5200;
constexpr std::size_t emailKept = 254;

// Forces a draft back into the shape its kind allows, whatever the edit did. A rating survives
// only on the feedback kind and only from 1 to 5, so a 7 is cleared, not clamped to 5. A
// screenshot survives only on a bug draft.
void applyLimits(FeedbackDraft& draft) {
    draft.message = text::prefix(draft.message, messageKept);
    draft.email = text::prefix(draft.email, emailKept);
    if (draft.kind != FeedbackKind::feedback || (draft.rating && (*draft.rating < 1 || *draft.rating > 5))) {
        draft.rating.reset();
    }
    if (draft.kind != FeedbackKind::bug) draft.screenshot.reset();
}

// Gives nothing both for a closed form and for one without a draft, so setFeedback sees those two
// as the same.
std::optional<FeedbackKind> kindOf(const std::optional<AppFlow::FeedbackSheet>& sheet) {
    if (!sheet || !sheet->draft) return std::nullopt;
    return sheet->draft->kind;
}
}  // namespace

void AppFlow::setFeedback(std::optional<FeedbackSheet> sheet) {
    // Has to be read before the new sheet replaces the old one. An edit within the same kind
    // leaves the screenshot token valid, while choosing a kind, going back to the choice or
    // closing makes it stale.
    const auto before = kindOf(feedback_);
    set(feedback_, std::move(sheet), "feedback");
    // A screenshot still loading for another draft must not land here.
    if (kindOf(feedback_) != before) screenshotLoad_ += 1;
    if (!feedback_) formClosed(WindowPage::feedback);
}

// Puts up a fresh sheet first because chooseFeedbackKind acts only in the choosing stage. Given a
// kind, the form thus goes straight to writing.
void AppFlow::openFeedback(std::optional<FeedbackKind> kind) {
    if ((phase_ != Phase::sheet && phase_ != Phase::session) || tour_ || !services_.feedback) return;
    sheet_->setPanelOpen(false);
    sheet_->dropPanelHover();
    setMenuOpen(false);
    setFeedback(FeedbackSheet{});
    if (kind) chooseFeedbackKind(*kind);
}

void AppFlow::chooseFeedbackKind(FeedbackKind kind) {
    if (!feedback_ || feedback_->stage != FeedbackSheet::Stage::choosing) return;
    auto kept = keptDrafts_.find(kind);
    // Picks up the draft editFeedback last stored for this kind, so going back or closing the form
    // loses no text.
    FeedbackDraft draft = kept != keptDrafts_.end() ? kept->second : FeedbackDraft(kind);
    setFeedback(FeedbackSheet{FeedbackSheet::Stage::writing, std::move(draft), std::nullopt});
}

// The single route for changing a draft: it works on a copy, applies the limits, stores the result
// under its kind and then shows it. The new sheet carries no error, so any edit clears an earlier
// message. Outside the writing stage nothing changes.
void AppFlow::editFeedback(const std::function<void(FeedbackDraft&)>& change) {
    if (!feedback_ || feedback_->stage != FeedbackSheet::Stage::writing || !feedback_->draft) return;
    FeedbackDraft draft = *feedback_->draft;
    change(draft);
    applyLimits(draft);
    keptDrafts_.insert_or_assign(draft.kind, draft);
    setFeedback(FeedbackSheet{FeedbackSheet::Stage::writing, std::move(draft), std::nullopt});
}

void AppFlow::rateFeedback(std::int64_t rating) {
    editFeedback([rating](FeedbackDraft& d) {
        // Choosing the current rating again takes it away: 4 and then 4 leaves no rating, 4 and
        // then 5 leaves 5.
        if (d.rating == rating) {
            d.rating.reset();
        } else {
            d.rating = rating;
        }
    });
}

void AppFlow::toggleFeedbackReply() {
    editFeedback([](FeedbackDraft& d) { d.wantsReply = !d.wantsReply; });
}

void AppFlow::toggleFeedbackDiagnostics() {
    editFeedback([](FeedbackDraft& d) { d.includeDiagnostics = !d.includeDiagnostics; });
}

// Each load gets a higher token and outdates the one before. If two loads hold 4 and 5, the image
// arriving with 4 is dropped by attachScreenshot, even when it arrives last.
std::int64_t AppFlow::beginScreenshotLoad() { return ++screenshotLoad_; }

void AppFlow::attachScreenshot(std::vector<std::uint8_t> data, std::int64_t token) {
    if (token != screenshotLoad_) return;
    if (!feedback_ || !feedback_->draft || feedback_->draft->kind != FeedbackKind::bug) return;
    if (!FeedbackDraft::isAcceptedImage(data)) {
        // Works on a copy of the whole sheet, so a refused image adds only the error and leaves
        // the text and any earlier screenshot alone.
        FeedbackSheet sheet = *feedback_;
        sheet.error = std::string(Copy::screenshotRefused);
        setFeedback(std::move(sheet));
        return;
    }
    editFeedback([&data](FeedbackDraft& d) { d.screenshot = std::move(data); });
}

void AppFlow::removeScreenshot() {
    editFeedback([](FeedbackDraft& d) { d.screenshot.reset(); });
}

void AppFlow::sendFeedback() {
    if (!feedback_ || feedback_->stage != FeedbackSheet::Stage::writing || !feedback_->draft) return;
    const FeedbackDraft draft = *feedback_->draft;
    if (!draft.canSend() || !services_.feedback) {
        // Only an invalid email is explained to the user; a draft that cannot be sent for another
        // reason leaves the form as it is.
        if (!draft.emailIsValid()) {
            FeedbackSheet sheet = *feedback_;
            sheet.error = std::string(Copy::feedbackEmailInvalid);
            setFeedback(std::move(sheet));
        }
        return;
    }
    // Sending an unchanged draft again after a failure reuses its key, while any difference in the
    // draft gets a new random one. The key is copied out before lastAttempt_ is replaced.
    const UUID key = lastAttempt_ && lastAttempt_->first == draft ? lastAttempt_->second : UUID::random();
    lastAttempt_.emplace(draft, key);
    // The sending stage must be set before the job starts, as runFeedbackSend drops an answer that
    // finds the form in any other stage.
    setFeedback(FeedbackSheet{FeedbackSheet::Stage::sending, draft, std::nullopt});
    FlowJob::start(runFeedbackSend(weak_from_this(), draft, key));
}

dispatch::Task<void> AppFlow::runFeedbackSend(std::weak_ptr<AppFlow> weak, FeedbackDraft draft, UUID key) {
    std::shared_ptr<FeedbackService> service;
    // The flow is held only long enough to take the service, so a slow send does not keep it
    // alive.
    if (auto flow = weak.lock()) service = flow->services_.feedback;
    if (!service) co_return;
    const auto result = co_await service->send(draft, key);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    // The form may have been closed, or the flow destroyed, during the wait. The answer is then
    // ignored, and the kept draft and its key stay as they were.
    if (!flow || !flow->feedback_ || flow->feedback_->stage != FeedbackSheet::Stage::sending) co_return;
    if (!flow->lastAttempt_ || flow->lastAttempt_->second != key) co_return;
    if (!result) {
        // Returns to writing with the same draft and the service's message. lastAttempt_ is left
        // in place so that a retry finds its key.
        flow->setFeedback(FeedbackSheet{FeedbackSheet::Stage::writing, draft, result.error().message()});
        co_return;
    }
    flow->countEvent(TelemetryEvent::FeedbackSent{draft.kind, draft.rating, draft.includeDiagnostics});
    // After success both the kept draft and the key go, so writing the same words again counts as
    // a new message with a new key.
    flow->keptDrafts_.erase(draft.kind);
    flow->lastAttempt_.reset();
    flow->setFeedback(FeedbackSheet{FeedbackSheet::Stage::sent, draft, std::nullopt});
}

void AppFlow::feedbackBack() {
    if (!feedback_) return;
    switch (feedback_->stage) {
        case FeedbackSheet::Stage::writing: setFeedback(FeedbackSheet{}); return;
        // Back does nothing while a send is under way.
        case FeedbackSheet::Stage::sending: return;
        case FeedbackSheet::Stage::choosing:
        case FeedbackSheet::Stage::sent: closeFeedback(); return;
    }
}

void AppFlow::closeFeedback() {
    if (feedback_) setFeedback(std::nullopt);
}

}  // namespace tarnhollow::core
