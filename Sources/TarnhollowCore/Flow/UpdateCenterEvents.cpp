// The update centre's side of the engine's news, the quiet install and the
// watch tick.
#include "TarnhollowCore/Flow/UpdateCenter.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::core {

using platform::foundation::Date;
using updatetimers::stop;

namespace {

// The break for other and any value outside the enum both reach the final return, so a failure
// that has no code of its own is still counted, as other.
ErrorCode errorCode(UpdateFailure failure) {
    switch (failure) {
        case UpdateFailure::offline: return ErrorCode::offline;
        case UpdateFailure::location: return ErrorCode::location;
        case UpdateFailure::securityCheck: return ErrorCode::securityCheck;
        case UpdateFailure::other: break;
    }
    return ErrorCode::other;
}

}  // namespace

void UpdateCenter::countFailure(UpdateFailure failure) const {
    record(TelemetryEvent{TelemetryEvent::ErrorHandled{ErrorArea::update, errorCode(failure), std::nullopt, true}});
}

bool UpdateCenter::mayCheckForUpdates() const { return !inSession(); }

// Saves the offer so that attention() and card() can show it later. A reminder belongs to one
// version: if 2.1 was snoozed and 2.2 arrives, the reminder is dropped and 2.2 isn't held back by
// it, while a repeat of 2.1 keeps its snooze.
void UpdateCenter::remember(const UpdateOffer& offer) {
    Observable::set(lastOffer_, std::optional<UpdateOffer>(offer), "lastOffer");
    UpdatePreferences copy = preferences_;
    copy.offer = offer;
    if (copy.reminder && copy.reminder->version != offer.version) copy.reminder.reset();
    save(std::move(copy));
}

// Decides whether the engine downloads now (install) or the offer is only saved for later. The
// answer depends on a running session, on the intent of the check, on automatic updates and on
// whether an install is already being waited for.
UpdateAnswer UpdateCenter::updateFound(const UpdateOffer& offer, bool asked) {
    Observable::set(lastOffer_, std::optional<UpdateOffer>(offer), "lastOffer");
    std::optional<Intent> taken;
    if (asked) {
        // An asked check uses up the intent, so the next result isn't judged by it. With no intent
        // recorded it counts as a look.
        taken = intent_.value_or(Intent::look);
        intent_.reset();
        if (check_.kind == Check::Kind::checking) Observable::set(check_, Check::idle(), "check");
    }
    const bool waiting = asked_ == Asked::install();
    // A session outranks even a requested install: the request is withdrawn and the offer saved,
    // so it can come up again once the session is over.
    if (inSession()) {
        if (waiting) Observable::set(asked_, std::optional<Asked>{}, "asked");
        stop(stall_);
        note(offer.version + " is out; a session started meanwhile, so not now");
        remember(offer);
        return UpdateAnswer::later;
    }
    // Traced: a look with automatic updates off falls through and only saves the offer; the same
    // look with them on downloads, and so does an install intent whatever the setting. A find
    // nobody asked for downloads only when an install is waiting.
    if (taken == Intent::install || (taken == Intent::look && automatic_) || waiting) {
        note(offer.version + " is out; downloading");
        Observable::set(progress_, Progress::downloading(offer, std::nullopt), "progress");
        // Remembered because a later Failed event reports on the settings card only when the
        // download began with a look there and no window request was open.
        Observable::set(downloadFromSettings_, taken == Intent::look && !asked_, "downloadFromSettings");
        if (waiting) armStall();
        return UpdateAnswer::install;
    }
    note(offer.version + " is out" + (offer.important ? " (important)" : ""));
    // attention() offers nothing while any progress is set, so a leftover one would hide the offer
    // saved on the next line.
    if (progress_.kind != Progress::Kind::none) Observable::set(progress_, Progress::none(), "progress");
    remember(offer);
    return UpdateAnswer::later;
}

// Moves the centre to "downloaded, waiting to install". The saved offer and reminder go, since
// there is nothing left to offer, and the notes are kept in incoming under the new version.
void UpdateCenter::ready(const UpdateOffer& offer) {
    Observable::set(lastOffer_, std::optional<UpdateOffer>(offer), "lastOffer");
    stop(stall_);
    intent_.reset();
    if (check_.kind == Check::Kind::checking) Observable::set(check_, Check::idle(), "check");
    // A download can still finish after the request was marked failed. Turning it back into an
    // install makes window() show the ready state instead of the old failure.
    if (asked_ && asked_->kind == Asked::Kind::failed) {
        Observable::set(asked_, std::optional<Asked>(Asked::install()), "asked");
    }
    // A repeated report of the same offer stops here, so it neither saves the preferences again
    // nor clears triedAt_, which would cut the retry pause short.
    if (progress_ == Progress::ready(offer)) return;
    note(offer.version + " downloaded; installs when Tarnhollow is quiet and you're away, or at quit");
    Observable::set(progress_, Progress::ready(offer), "progress");
    Observable::set(downloadFromSettings_, false, "downloadFromSettings");
    UpdatePreferences copy = preferences_;
    copy.offer.reset();
    copy.reminder.reset();
    // An entry already stored for this version is left as it is; one for another version is
    // replaced.
    if (!copy.incoming || copy.incoming->version != offer.version) {
        copy.incoming = WhatsNew{offer.version, offer.notes, false, std::nullopt};
    }
    save(std::move(copy));
    triedAt_.reset();
    rewatch();
}

// Takes one engine event and brings the request, progress, check status, saved preferences and
// timers into line with it. Check results end up on the settings card or, if the window asked for
// an install, in the window.
void UpdateCenter::update(const UpdateEvent& event) {
    const UpdateEvent::Value& value = event.value();
    if (std::holds_alternative<UpdateEvent::Checking>(value)) {
        if (intent_ == Intent::look) Observable::set(check_, Check::checking(), "check");
    } else if (std::holds_alternative<UpdateEvent::UpToDate>(value)) {
        intent_.reset();
        UpdatePreferences copy = preferences_;
        copy.offer.reset();
        copy.reminder.reset();
        save(std::move(copy));
        if (asked_ == Asked::install()) Observable::set(asked_, std::optional<Asked>{}, "asked");
        stop(stall_);
        Observable::set(check_, Check::upToDate(), "check");
        // Stopping the earlier timer keeps it from cutting short the display of a newer result.
        // The callback looks at the kind again, so a failure or a new check that came up meanwhile
        // isn't wiped.
        stop(upToDateReset_);
        upToDateReset_ = after(upToDateShown, [](UpdateCenter& self) {
            if (self.check_.kind == Check::Kind::upToDate) self.Observable::set(self.check_, Check::idle(), "check");
        });
    } else if (std::holds_alternative<UpdateEvent::NothingNewer>(value)) {
        if (!preferences_.offer) return;
        note(preferences_.offer->version + " isn't offered any more");
        UpdatePreferences copy = preferences_;
        copy.offer.reset();
        copy.reminder.reset();
        save(std::move(copy));
        rewatch();
    } else if (const auto* checkFailed = event.as<UpdateEvent::CheckFailed>()) {
        // Copied before the reset because the choice below still needs it: a failed install
        // request is shown in the window, any other failed check on the settings card.
        auto taken = intent_;
        intent_.reset();
        note("the check failed (" + std::string(rawValue(checkFailed->failure)) + ")");
        countFailure(checkFailed->failure);
        if (taken == Intent::install && asked_ == Asked::install()) {
            stop(stall_);
            Observable::set(asked_, std::optional<Asked>(Asked::failed(checkFailed->failure)), "asked");
        } else {
            Observable::set(check_, Check::failed(checkFailed->failure, false), "check");
        }
    } else if (const auto* downloading = event.as<UpdateEvent::Downloading>()) {
        Observable::set(lastOffer_, std::optional<UpdateOffer>(downloading->offer), "lastOffer");
        Observable::set(progress_, Progress::downloading(downloading->offer, downloading->fraction), "progress");
        // Armed again with each download report while an install is waited for, so the stall time
        // counts from the latest report and not from the start.
        if (asked_ == Asked::install()) armStall();
    } else if (const auto* byItself = event.as<UpdateEvent::DownloadingByItself>()) {
        Observable::set(lastOffer_, std::optional<UpdateOffer>(byItself->offer), "lastOffer");
        Observable::set(progress_, Progress::downloading(byItself->offer, std::nullopt), "progress");
        stop(stall_);
    } else if (const auto* readyEvent = event.as<UpdateEvent::Ready>()) {
        ready(readyEvent->offer);
    } else if (const auto* failed = event.as<UpdateEvent::Failed>()) {
        stop(stall_);
        stop(relaunchTimeout_);
        note("installing failed (" + std::string(rawValue(failed->failure)) + ")");
        countFailure(failed->failure);
        // Taken before progress_ is cleared, as the offer is needed afterwards: saving it again
        // lets the user retry after the failure.
        auto offer = progress_.offerIfAny();
        Observable::set(progress_, Progress::none(), "progress");
        // The callback belongs to the install that just failed; keeping it would let a later quiet
        // moment run it.
        postponedRelaunch_ = nullptr;
        Observable::set(heldForQuit_, std::optional<std::string>{}, "heldForQuit");
        if (offer) remember(*offer);
        if (!asked_) {
            if (downloadFromSettings_) Observable::set(check_, Check::failed(failed->failure, true), "check");
        } else {
            Observable::set(asked_, std::optional<Asked>(Asked::failed(failed->failure)), "asked");
        }
        Observable::set(downloadFromSettings_, false, "downloadFromSettings");
        rewatch();
    } else if (const auto* website = event.as<UpdateEvent::OnWebsite>()) {
        Observable::set(lastOffer_, std::optional<UpdateOffer>(website->offer), "lastOffer");
        intent_.reset();
        stop(stall_);
        if (asked_ == Asked::install()) Observable::set(asked_, std::optional<Asked>{}, "asked");
        UpdatePreferences copy = preferences_;
        copy.offer.reset();
        copy.reminder.reset();
        save(std::move(copy));
        Observable::set(check_, Check::elsewhere(website->offer.version), "check");
    } else if (std::holds_alternative<UpdateEvent::Cancelled>(value)) {
        stop(stall_);
        auto offer = progress_.offerIfAny();
        Observable::set(progress_, Progress::none(), "progress");
        postponedRelaunch_ = nullptr;
        if (offer) remember(*offer);
        // A failed request stays, so the window goes on showing the failure until it is dealt
        // with; other requests end with the cancellation.
        if (asked_ && asked_->kind != Asked::Kind::failed) Observable::set(asked_, std::optional<Asked>{}, "asked");
        Observable::set(downloadFromSettings_, false, "downloadFromSettings");
        rewatch();
    }
}

// Tells the engine whether it may relaunch at once. If not, the update is treated as ready and the
// callback is kept for installIfQuiet() to run later.
bool UpdateCenter::updateMayRelaunch(const std::string& version, std::function<void()> relaunch) {
    postponedRelaunch_ = nullptr;
    // hostQuiet() has to come first: window() is also empty when the host isn't quiet, and that
    // must not be read as "nothing in the way".
    if (hostQuiet()) {
        auto shown = window();
        if (!shown || shown->kind == Window::Kind::relaunching) return true;
    }
    note("installing " + version + " waits: it's ready, for the next quiet moment");
    UpdateOffer offer;
    // The fullest record of this version wins: the current progress, then the last offer, then a
    // bare one holding just the version.
    if (progress_.kind != Progress::Kind::none && progress_.offer.version == version) {
        offer = progress_.offer;
    } else if (lastOffer_ && lastOffer_->version == version) {
        offer = *lastOffer_;
    } else {
        offer = UpdateOffer{version, {}, false, std::nullopt};
    }
    ready(offer);
    postponedRelaunch_ = std::move(relaunch);
    // Repeated here because ready() returns early when this offer was already marked ready, and
    // would then leave the old attempt time and watch in place.
    triedAt_.reset();
    rewatch();
    return false;
}

// Installs a downloaded update without asking, provided updates are automatic, no request or
// what's-new panel is open, the version isn't held for quit, the host is quiet and the user has
// been away long enough.
void UpdateCenter::installIfQuiet() {
    if (!service_ || !automatic_ || progress_.kind != Progress::Kind::ready) return;
    const UpdateOffer& offer = progress_.offer;
    if (heldForQuit_ == offer.version || asked_ || whatsNewOpen_) return;
    const Date now = scheduler_->now();
    if (triedAt_ && now - *triedAt_ < quietRetry) return;
    const double idle = service_->secondsSinceInput();
    // Written as a negated >= so that an idle time that isn't a number also counts as "not away".
    if (!hostQuiet() || !(idle >= service_->awayBeforeInstall())) return;
    // Set before the attempt, so an install that comes to nothing isn't tried again until
    // quietRetry has passed.
    triedAt_ = now;
    // The cap keeps a huge or infinite idle time within the integer's range for the cast; 312.9 is
    // logged as 312.
    note("installing " + offer.version + " (quiet; away " +
         std::to_string(static_cast<long long>(std::trunc(std::min(idle, 1.0e15)))) + " s)");
    // A kept relaunch callback finishes an install the engine has already begun, so it goes first;
    // installNow() is for when none ran.
    if (!runPostponedRelaunch()) service_->installNow();
}

void UpdateCenter::tick() {
    // The clock moves only while a timed reminder waits, so views that read it aren't told of a
    // change on every tick for nothing. It uses wall time, as the reminder's moment does.
    if (preferences_.reminder && preferences_.reminder->when.kind == UpdateReminder::When::Kind::at) {
        Observable::set(clock_, scheduler_->wallNow(), "clock");
    }
    installIfQuiet();
}

}  // namespace tarnhollow::core
