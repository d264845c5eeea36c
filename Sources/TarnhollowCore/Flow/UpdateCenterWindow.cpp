// What the update centre shows: the update window, the what's-new panel,
// the summary offer, the settings card, and the snooze choices with the
// moments they stand for.
#include "TarnhollowCore/Flow/UpdateCenter.h"

#include "TarnhollowCore/Domain/Copy/CopyUpdates.h"

namespace tarnhollow::core {

using platform::foundation::Date;

namespace {

// Static, so the reference handed out stays valid after the call.
const UpdateOffer& emptyOffer() {
    static const UpdateOffer offer{};
    return offer;
}

}  // namespace

// The saved offer if it may be brought up now, otherwise nothing. The order of the tests is the
// rule: work in progress or an open request silences it, then automatic updates do unless this
// version is pinned, then a reminder decides alone, and only after that do importance, the notify
// setting and skipping count.
std::optional<UpdateOffer> UpdateCenter::attention(bool inSummary) const {
    if (!service_ || progress().kind != Progress::Kind::none || asked() || !preferences().offer) return std::nullopt;
    const UpdateOffer& offer = *preferences().offer;
    // The saved offer can outlast its own installation; once that version is running there is
    // nothing to offer.
    if (offer.version == service_->currentVersion()) return std::nullopt;
    if (automatic() && pinned() != offer.version) return std::nullopt;
    // A reminder for this version settles the matter in both directions. Until it is due it hides
    // even an important or pinned offer; once due it shows the offer even if notices are off or
    // the version was skipped. A reminder for another version is ignored.
    if (preferences().reminder && preferences().reminder->version == offer.version) {
        const auto& when = preferences().reminder->when;
        if (when.kind == UpdateReminder::When::Kind::afterNextSession) {
            // "After the next session" has no moment to compare with the clock, so such an offer
            // appears only in the summary and never in the window.
            return inSummary ? std::optional(offer) : std::nullopt;
        }
        return clock() >= when.moment ? std::optional(offer) : std::nullopt;
    }
    // Important and pinned offers pass over both the notify setting and a skip.
    if (offer.important || pinned() == offer.version) return offer;
    if (!preferences().notify || preferences().skipped == offer.version) return std::nullopt;
    return offer;
}

// Works out the window from the current state on each call; nothing about it is stored. It is
// empty whenever the host's moment isn't quiet. An open what's-new panel comes before any request,
// and a request before an unasked offer.
std::optional<UpdateCenter::Window> UpdateCenter::window() const {
    auto h = host();
    if (!service_ || !h || h->updateMoment() != UpdateMoment::quiet) return std::nullopt;
    if (whatsNewOpen() && preferences().whatsNew) {
        Window shown{Window::Kind::whatsNew};
        shown.news = *preferences().whatsNew;
        return shown;
    }
    // Used while a request exists but progress has no offer yet, such as between asking for an
    // install and the first download report.
    const UpdateOffer& fallback = lastOffer() ? *lastOffer() : emptyOffer();
    if (!asked()) {
        auto offer = attention(false);
        if (!offer) return std::nullopt;
        return Window{offer->important ? Window::Kind::important : Window::Kind::available, *offer};
    }
    switch (asked()->kind) {
        case Asked::Kind::relaunching:
            return Window{Window::Kind::relaunching,
                          progress().kind == Progress::Kind::none ? fallback : progress().offer};
        case Asked::Kind::install:
            if (progress().kind == Progress::Kind::downloading) {
                return Window{Window::Kind::installing, progress().offer, progress().fraction};
            }
            if (progress().kind == Progress::Kind::ready) return Window{Window::Kind::ready, progress().offer};
            // Nothing is downloading or ready yet, so the window already says installing, without
            // a fraction.
            return Window{Window::Kind::installing, fallback};
        case Asked::Kind::failed: break;
    }
    // Carries just the failure; its offer stays at the default.
    Window failed{Window::Kind::failed};
    failed.failure = asked()->failure;
    return failed;
}

// Saved notes count only while their version is the one running, so notes for an update not yet
// installed don't show.
bool UpdateCenter::showsWhatsNew() const {
    return preferences().whatsNew && service_ && preferences().whatsNew->version == service_->currentVersion();
}

// The summary's counterpart to window(): passing true also lets through an offer snoozed until
// after the next session.
std::optional<UpdateOffer> UpdateCenter::summaryOffer() const {
    auto h = host();
    if (!h || h->updateMoment() != UpdateMoment::summary) return std::nullopt;
    return attention(true);
}

bool UpdateCenter::onlyWhenYouCheck() const { return service_ && !automatic() && !preferences().notify; }

// An important update can be put off until tonight at most; the longer delays are for ordinary
// ones.
std::vector<UpdateLater> UpdateCenter::laterChoices(const UpdateOffer& offer) const {
    if (offer.important) return {UpdateLater::tonight};
    return {UpdateLater::afterNextSession, UpdateLater::tomorrowMorning, UpdateLater::inAWeek};
}

namespace {

// The moment at hour `hour` (minute and second 0) on the day of `day`.
Date atHour(const platform::foundation::Calendar& calendar, Date day, int hour) {
    auto components = calendar.components(day);
    components.hour = hour;
    components.minute = 0;
    components.second = 0;
    return calendar.date(components);
}

}  // namespace

// Turns a snooze choice into the condition that attention() tests. Days are added through the
// calendar and not as a fixed number of seconds, so the hour holds when a day is longer or shorter
// than usual.
UpdateReminder::When UpdateCenter::reminderDate(UpdateLater choice) const {
    const Date now = scheduler_->wallNow();
    const auto& calendar = wallClock_.calendar();
    switch (choice) {
        case UpdateLater::afterNextSession: return UpdateReminder::When::afterNextSession();
        case UpdateLater::tomorrowMorning: {
            // Starts from midnight today, so "tomorrow" is the next calendar day: chosen at 23:50
            // on Monday it gives Tuesday 9:00, chosen at 00:30 on Tuesday it gives Wednesday 9:00.
            Date tomorrow = calendar.addingDays(calendar.startOfDay(now), 1);
            return UpdateReminder::When::at(atHour(calendar, tomorrow, 9));
        }
        case UpdateLater::inAWeek: return UpdateReminder::When::at(calendar.addingDays(now, 7));
        case UpdateLater::tonight: break;
    }
    // Keeps "tonight" at least an hour away. At 17:59 the reminder is set for 19:00; at 18:10 it
    // becomes 19:10, and at 23:30 it falls at 00:30 the next day.
    if (calendar.components(now).hour > 17) return UpdateReminder::When::at(now + 3600);
    return UpdateReminder::When::at(atHour(calendar, now, 19));
}

// Compares calendar days, not distance: 23:59 and 00:01 are two minutes apart but not the same
// day.
bool UpdateCenter::sameDay(Date a, Date b) const {
    const auto& calendar = wallClock_.calendar();
    return calendar.startOfDay(a) == calendar.startOfDay(b);
}

std::string UpdateCenter::reminderText(const UpdateReminder::When& when) const {
    if (when.kind == UpdateReminder::When::Kind::afterNextSession) return std::string(Copy::reminderAfterSession);
    const Date now = scheduler_->wallNow();
    if (sameDay(when.moment, now)) return std::string(Copy::reminderTonight);
    // Also reached by a "tonight" chosen late: at 23:30 it lands after midnight and is worded as
    // tomorrow.
    if (sameDay(when.moment, wallClock_.calendar().addingDays(now, 1))) return std::string(Copy::reminderTomorrow);
    return Copy::reminderOn(wallClock_.day(when.moment));
}

std::string UpdateCenter::dayText(Date date) const {
    const Date now = scheduler_->wallNow();
    if (sameDay(date, now)) return std::string(Copy::today);
    if (sameDay(date, wallClock_.calendar().addingDays(now, -1))) return std::string(Copy::yesterday);
    return wallClock_.day(date);
}

// Checks from today and yesterday also pass wallClock_.string(date) to the text; older ones give
// only the day.
std::string UpdateCenter::checkedText(Date date) const {
    const Date now = scheduler_->wallNow();
    if (sameDay(date, now)) return Copy::checkedToday(wallClock_.string(date));
    if (sameDay(date, wallClock_.calendar().addingDays(now, -1))) {
        return Copy::checkedYesterday(wallClock_.string(date));
    }
    return Copy::reminderOn(wallClock_.day(date));
}

// Builds the settings card from the first state that applies: a download, a finished download, the
// latest check's outcome, a saved offer, and last the resting text for automatic or manual
// updates. Moving a block changes what hides what; a failed check, for instance, covers a saved
// offer until the check is idle again.
std::optional<UpdateCard> UpdateCenter::card() const {
    if (!service_) return std::nullopt;
    const std::string running = service_->currentVersion();
    UpdateCard card{
        Copy::appVersion(running), {}, UpdateCard::Tone::plain, UpdateCard::Control::checkNow, std::nullopt};
    // Sets all four changing fields at once, so no branch can leave a fraction or tone behind from
    // the defaults; the title stays.
    auto set = [&card](std::string line, UpdateCard::Tone tone, UpdateCard::Control control,
                       std::optional<double> progress = std::nullopt) {
        card.line = std::move(line);
        card.tone = tone;
        card.control = control;
        card.progress = progress;
        return card;
    };
    using Tone = UpdateCard::Tone;
    using Control = UpdateCard::Control;

    if (progress().kind == Progress::Kind::downloading) {
        return set(Copy::downloading(progress().offer.version, automatic() && !asked()), Tone::accent, Control::none,
                   progress().fraction);
    }
    if (progress().kind == Progress::Kind::ready) {
        const std::string& version = progress().offer.version;
        // Mirrors installIfQuiet(), which passes over the update in these two cases, so the card
        // mustn't promise an install while idle.
        if (!automatic() || heldForQuit() == version) {
            return set(Copy::installsWhenYouQuit(version), Tone::plain, Control::relaunch);
        }
        return set(Copy::installsWhenIdle(version), Tone::plain, Control::relaunch);
    }
    switch (check().kind) {
        case Check::Kind::failed:
            return set(Copy::couldnt(check().failure, check().updating), Tone::warn, Control::retry);
        case Check::Kind::elsewhere: return set(Copy::onTheWebsite(check().version), Tone::accent, Control::website);
        case Check::Kind::checking: return set(std::string(Copy::checkingForUpdates), Tone::plain, Control::spinner);
        case Check::Kind::upToDate: return set(std::string(Copy::upToDateJustNow), Tone::ok, Control::checkNow);
        case Check::Kind::idle: break;
    }
    if (preferences().offer && preferences().offer->version != running) {
        const UpdateOffer& offer = *preferences().offer;
        // Tested before the skip, the same order as in attention(), so a version both snoozed and
        // skipped is described by its reminder.
        if (preferences().reminder && preferences().reminder->version == offer.version) {
            return set(Copy::updateReminder(offer.version, reminderText(preferences().reminder->when)), Tone::accent,
                       Control::update);
        }
        // A skip doesn't hold for an important offer, which is still listed as available.
        if (preferences().skipped == offer.version && !offer.important) {
            return set(Copy::updateSkipped(offer.version), Tone::accent, Control::update);
        }
        return set(Copy::updateAvailable(offer.version), Tone::accent, Control::update);
    }
    if (automatic()) {
        if (!preferences().lastUpdated) {
            return set(std::string(Copy::updatesAutomatic()), Tone::plain, Control::checkNow);
        }
        return set(Copy::updatesAutomatic(dayText(*preferences().lastUpdated)), Tone::plain, Control::checkNow);
    }
    // With automatic updates off, the card rests on the time of the last check, or says that none
    // has been made.
    auto lastCheck = service_->lastCheck();
    if (!lastCheck) return set(std::string(Copy::notCheckedYet), Tone::plain, Control::checkNow);
    return set(Copy::upToDate(checkedText(*lastCheck)), Tone::plain, Control::checkNow);
}

}  // namespace tarnhollow::core
