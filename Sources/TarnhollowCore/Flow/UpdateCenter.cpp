// The update centre's state, its start, its timers and the user's actions.
#include "TarnhollowCore/Flow/UpdateCenter.h"

namespace tarnhollow::core {

using platform::foundation::Date;
using updatetimers::stop;

// Uses `new` because `std::make_shared` cannot reach the private constructor. Shared ownership is
// required: without it `weak_from_this` is empty and no timer block would run.
std::shared_ptr<UpdateCenter> UpdateCenter::make(std::shared_ptr<UpdateService> service,
                                                 std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
                                                 UpdatePreferences preferences) {
    return std::shared_ptr<UpdateCenter>(
        new UpdateCenter(std::move(service), std::move(scheduler), std::move(wallClock), std::move(preferences)));
}

// Members are initialised in the order the class declares them, so `automatic_` and `clock_` read
// the parameters before `service_` and `scheduler_` move them away. Reordering those fields would
// break this. The service may be null; the scheduler may not.
UpdateCenter::UpdateCenter(std::shared_ptr<UpdateService> service, std::shared_ptr<Scheduler> scheduler,
                           WallClock wallClock, UpdatePreferences preferences)
    : automatic_(service ? service->automatic() : false)
    , preferences_(std::move(preferences))
    , clock_(scheduler->wallNow())
    , service_(std::move(service))
    , scheduler_(std::move(scheduler))
    , wallClock_(std::move(wallClock)) {}

std::string UpdateCenter::currentVersion() const { return service_ ? service_->currentVersion() : std::string(); }

// Without a host both this and `hostQuiet` answer false, so actions that need a host test for one
// themselves.
bool UpdateCenter::inSession() const {
    auto h = host();
    return h && h->updateMoment() == UpdateMoment::session;
}

bool UpdateCenter::hostQuiet() const {
    auto h = host();
    return h && h->updateMoment() == UpdateMoment::quiet;
}

void UpdateCenter::note(const std::string& line) const {
    if (auto h = host()) h->note("updates: " + line);
}

void UpdateCenter::record(const TelemetryEvent& event) const {
    if (auto h = host()) h->record(event);
}

// The block gets the centre as an argument instead of capturing it, so a pending timer does not
// keep it alive. The lock holds it only while the block runs.
std::shared_ptr<Cancellable> UpdateCenter::after(double seconds, std::function<void(UpdateCenter&)> block) {
    std::weak_ptr<UpdateCenter> weak = weak_from_this();
    return scheduler_->after(seconds, [weak, block = std::move(block)] {
        if (auto self = weak.lock()) block(*self);
    });
}

// An unchanged record is neither announced nor written, so callers can edit a copy and hand it
// back without comparing. Without a host the change stays in memory only.
void UpdateCenter::save(UpdatePreferences preferences) {
    if (preferences == preferences_) return;
    Observable::set(preferences_, std::move(preferences), "preferences");
    if (auto h = host()) h->saveUpdates(preferences_);
}

void UpdateCenter::start() {
    if (!service_) return;
    UpdatePreferences copy = preferences_;
    const std::string running = service_->currentVersion();
    if (copy.incoming && copy.incoming->version == running) {
        const Date now = scheduler_->wallNow();
        WhatsNew news = *copy.incoming;
        news.installedAt = now;
        copy.whatsNew = std::move(news);
        copy.incoming.reset();
        copy.lastUpdated = now;
        note("now on " + running);
    }
    if (copy.whatsNew && copy.whatsNew->version != running) copy.whatsNew.reset();
    if (copy.offer && copy.offer->version == running) copy.offer.reset();
    if (copy.reminder && (!copy.offer || copy.reminder->version != copy.offer->version)) copy.reminder.reset();
    save(std::move(copy));
    rewatch();
}

// Restarts the watch from the present state, so it must be called after a change to `automatic_`,
// a ready download or a reminder. The timer exists only while a ready version may install by
// itself or a reminder has a date.
void UpdateCenter::rewatch() {
    stop(watch_);
    const bool dated = preferences_.reminder && preferences_.reminder->when.kind == UpdateReminder::When::Kind::at;
    const bool wanted = (automatic_ && progress_.kind == Progress::Kind::ready) || dated;
    if (!wanted) return;
    std::weak_ptr<UpdateCenter> weak = weak_from_this();
    watch_ = scheduler_->every(watchInterval, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    // Sets the clock at once, since the first tick is a whole interval away.
    Observable::set(clock_, scheduler_->wallNow(), "clock");
    installIfQuiet();
}

// Each call restarts the 120 seconds. When they end, the request fails only if it is still waiting
// as `install` and nothing is ready; a request since cleared or moved on is left alone.
void UpdateCenter::armStall() {
    stop(stall_);
    stall_ = after(stallLimit, [](UpdateCenter& self) {
        if (self.asked_ != Asked::install() || self.progress_.kind == Progress::Kind::ready) return;
        self.note("the install you asked for stalled");
        self.intent_.reset();
        self.Observable::set(self.asked_, std::optional<Asked>(Asked::failed(UpdateFailure::other)), "asked");
    });
}

void UpdateCenter::checkNow() {
    if (!service_ || inSession() || check_.kind == Check::Kind::checking) return;
    stop(upToDateReset_);
    intent_ = Intent::look;
    Observable::set(check_, Check::checking(), "check");
    // Replaces the previous check's timer, which could otherwise end this check early.
    stop(checkGivesUp_);
    checkGivesUp_ = after(checkGiveUp, [](UpdateCenter& self) {
        if (self.check_.kind != Check::Kind::checking) return;
        self.note("the check never said how it ended");
        self.intent_.reset();
        self.Observable::set(self.check_, Check::idle(), "check");
    });
    // A refused check returns to idle at once. The timer left running then finds no check in
    // progress and does nothing.
    if (!service_->check()) {
        intent_.reset();
        Observable::set(check_, Check::idle(), "check");
    }
}

// Only a failure marked `updating` repeats the install; anything else starts a plain check.
void UpdateCenter::retry() {
    if (check_.kind == Check::Kind::failed && check_.updating) {
        install();
    } else {
        checkNow();
    }
}

void UpdateCenter::install() {
    auto h = host();
    if (!service_ || !h || h->updateMoment() == UpdateMoment::session) return;
    if (progress_.kind == Progress::Kind::ready) {
        relaunchNow();
        return;
    }
    // The version being downloaded wins over the remembered offer. With neither, the earlier
    // `lastOffer_` stays.
    if (progress_.kind == Progress::Kind::downloading) {
        Observable::set(lastOffer_, std::optional<UpdateOffer>(progress_.offer), "lastOffer");
    } else if (preferences_.offer) {
        Observable::set(lastOffer_, preferences_.offer, "lastOffer");
    }
    note("installing " + (lastOffer_ ? lastOffer_->version : std::string("the newest version")) + " (asked)");
    Observable::set(asked_, std::optional<Asked>(Asked::install()), "asked");
    Observable::set(pinned_, std::optional<std::string>{}, "pinned");
    Observable::set(check_, Check::idle(), "check");
    h->clearForUpdate();
    // A download already under way needs no new check. Otherwise the stall timer is armed before
    // the engine is asked, so a request that leads nowhere still ends as failed.
    if (progress_.kind == Progress::Kind::downloading) return;
    armStall();
    intent_ = Intent::install;
    if (!service_->check()) intent_.reset();
}

bool UpdateCenter::runPostponedRelaunch() {
    if (!postponedRelaunch_) return false;
    // A relaunch action runs at most once: the engine's relaunch cannot be
    // resumed twice.
    auto relaunch = std::move(postponedRelaunch_);
    // A moved-from `std::function` has an unspecified state, so it is emptied explicitly, and
    // before the call, so that a nested call finds nothing to run.
    postponedRelaunch_ = nullptr;
    relaunch();
    return true;
}

void UpdateCenter::relaunchNow() {
    auto h = host();
    if (!service_ || !h || h->updateMoment() == UpdateMoment::session) return;
    if (progress_.kind != Progress::Kind::ready) return;
    const UpdateOffer offer = progress_.offer;
    note("relaunching on " + offer.version + " (asked)");
    Observable::set(heldForQuit_, std::optional<std::string>{}, "heldForQuit");
    Observable::set(asked_, std::optional<Asked>(Asked::relaunching()), "asked");

    // Saved before the relaunch, since the process may end there; `start` in the new version turns
    // this record into what's new. A record already kept for the same version is reused with only
    // `asked` changed.
    UpdatePreferences copy = preferences_;
    WhatsNew incoming = (copy.incoming && copy.incoming->version == offer.version)
                            ? *copy.incoming
                            : WhatsNew{offer.version, offer.notes, false, std::nullopt};
    incoming.asked = true;
    copy.incoming = std::move(incoming);
    save(std::move(copy));

    h->clearForUpdate();
    if (!runPostponedRelaunch()) service_->installNow();

    stop(relaunchTimeout_);
    // If the app is still here after 30 seconds, the request goes back from relaunching to
    // `install`.
    relaunchTimeout_ = after(relaunchLimit, [](UpdateCenter& self) {
        if (self.asked_ != Asked::relaunching()) return;
        self.Observable::set(self.asked_, std::optional<Asked>(Asked::install()), "asked");
    });
}

// Clearing `asked_` also disarms a pending relaunch timeout, which acts only while the state is
// relaunching.
void UpdateCenter::relaunchWhenIQuit() {
    if (progress_.kind != Progress::Kind::ready) return;
    const std::string version = progress_.offer.version;
    Observable::set(heldForQuit_, std::optional<std::string>(version), "heldForQuit");
    Observable::set(asked_, std::optional<Asked>{}, "asked");
    note(version + " installs when you quit");
}

void UpdateCenter::later(UpdateLater choice) {
    if (!preferences_.offer) return;
    const std::string version = preferences_.offer->version;
    UpdatePreferences copy = preferences_;
    // The reminder carries the version so that `start` can drop it once the offer is a different
    // one.
    copy.reminder = UpdateReminder{version, reminderDate(choice)};
    save(std::move(copy));
    Observable::set(pinned_, std::optional<std::string>{}, "pinned");
    note(version + " later (" + std::string(name(choice)) + ")");
    rewatch();
}

void UpdateCenter::skip() {
    // An important offer cannot be skipped, only put off.
    if (!preferences_.offer || preferences_.offer->important) return;
    const std::string version = preferences_.offer->version;
    UpdatePreferences copy = preferences_;
    copy.skipped = version;
    copy.reminder.reset();
    save(std::move(copy));
    Observable::set(pinned_, std::optional<std::string>{}, "pinned");
    note(version + " skipped");
}

void UpdateCenter::getFromWebsite() {
    if (service_) service_->openDownloadPage();
    Observable::set(asked_, std::optional<Asked>{}, "asked");
    // Going to the website also puts the offer off: until tonight when important, else until
    // tomorrow morning.
    if (preferences_.offer) later(preferences_.offer->important ? UpdateLater::tonight : UpdateLater::tomorrowMorning);
}

void UpdateCenter::openWebsite() {
    if (service_) service_->openDownloadPage();
    Observable::set(check_, Check::idle(), "check");
}

void UpdateCenter::setAutomatic(bool on) {
    if (!service_ || on == automatic_) return;
    if (on) {
        // The window is read before the switch to automatic, and the version it shows is pinned
        // while that state still holds.
        if (auto shown = window(); shown && shown->kind == Window::Kind::available) {
            Observable::set(pinned_, std::optional<std::string>(shown->offer.version), "pinned");
        }
    }
    service_->setAutomatic(on);
    // Read back from the service, so the log line and the usage event report the setting it holds,
    // not the one requested.
    Observable::set(automatic_, service_->automatic(), "automatic");
    note(std::string("automatic ") + (automatic_ ? "on" : "off"));
    record(TelemetryEvent{TelemetryEvent::SettingChanged{SettingChange::autoUpdate(automatic_)}});
    rewatch();
}

void UpdateCenter::setNotify(bool on) {
    if (on == preferences_.notify) return;
    UpdatePreferences copy = preferences_;
    copy.notify = on;
    save(std::move(copy));
}

// True means the click was used up here, by closing the panel or by opening it, which needs a
// quiet host.
bool UpdateCenter::statusItemClicked() {
    if (whatsNewOpen_) {
        closeWhatsNew();
        return true;
    }
    if (showsWhatsNew() && hostQuiet()) {
        Observable::set(whatsNewOpen_, true, "whatsNewOpen");
        return true;
    }
    return false;
}

void UpdateCenter::closeWhatsNew() {
    if (!whatsNewOpen_) return;
    Observable::set(whatsNewOpen_, false, "whatsNewOpen");
    // Dropping the record on closing keeps the same news from being shown again.
    UpdatePreferences copy = preferences_;
    copy.whatsNew.reset();
    save(std::move(copy));
    if (auto h = host()) h->openSheet(SheetSource::other);
}

// An offer still due attention as the summary closes is put off until after the next session,
// replacing any other reminder. Outside the summary this does nothing.
void UpdateCenter::summaryClosing() {
    auto h = host();
    if (!h || h->updateMoment() != UpdateMoment::summary) return;
    auto offer = attention(true);
    if (!offer) return;
    const UpdateReminder wanted{offer->version, UpdateReminder::When::afterNextSession()};
    if (preferences_.reminder == wanted) return;
    UpdatePreferences copy = preferences_;
    copy.reminder = wanted;
    save(std::move(copy));
}

void UpdateCenter::clearFinishedCheck() {
    if (check_.finished()) Observable::set(check_, Check::idle(), "check");
}

}  // namespace tarnhollow::core
