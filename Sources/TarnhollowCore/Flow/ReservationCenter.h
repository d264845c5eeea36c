// The one live owner of the user's reservations: the list, the reservation
// settings and the occurrence log. It validates and applies every edit,
// persists all three through its host, follows the wall clock by looks,
// shows the heads-up card near a start and asks its host (the app flow) to
// begin a reservation's session at its time.
//
// The center has no clock of its own. `look` brings it up to date (the time,
// missing apps, occurrences missed or slept through, what the app is doing),
// starts a due reservation or picks the card, and arms one wake timer for the
// next look: at most a minute away, a second while a countdown shows, and
// exactly at each moment the next occurrence changes stage. Every event that
// can change what is due should cause a look: the host's phase changes, the
// center's own edits and answers, and the system's sleep (`willSleep`), wake
// (`didWake`), clock, time-zone, day and screen-lock changes (`evaluate`,
// `setScreenLocked`).
//
// Every time is judged on the scheduler's wall clock (`wallNow`). Main
// thread only. The host is held weakly; without one nothing is saved, logged
// or counted and the app counts as free.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/OccurrenceLog.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/ReservationSettings.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowCore/Domain/Reservations.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Scheduler.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

// What the app is doing, as far as starting a reservation goes.
struct ReservationMoment {
    enum class Case {
        session,  // a focus session runs; `canSwitch`: it may end early for a reservation
        free,     // nothing a start would disturb
        open,     // the start sheet is open; a due reservation waits for an answer
        busy,     // starting or ending a session, the tour, shutting down
    };
    Case value = Case::free;
    bool canSwitch = false;

    static ReservationMoment session(bool canSwitch) { return {Case::session, canSwitch}; }
    static ReservationMoment free() { return {Case::free, false}; }
    static ReservationMoment open() { return {Case::open, false}; }
    static ReservationMoment busy() { return {Case::busy, false}; }

    friend bool operator==(const ReservationMoment&, const ReservationMoment&) = default;
};

// The result of an edit.
struct EditOutcome {
    enum class Case { clash, saved, frozen, running, tooFarAhead, inThePast, invalid, notFound };
    Case value = Case::saved;
    // With `clash`: the other reservation's occurrence it runs into.
    std::optional<Occurrence> clashWith;

    static EditOutcome saved() { return {Case::saved, std::nullopt}; }
    static EditOutcome clash(Occurrence with) { return {Case::clash, std::move(with)}; }
    static EditOutcome of(Case value) { return {value, std::nullopt}; }

    friend bool operator==(const EditOutcome&, const EditOutcome&) = default;
};

// What the center needs of the app (the app flow implements it).
class ReservationHost {
public:
    virtual ~ReservationHost() = default;
    virtual ReservationMoment reservationMoment() const = 0;
    // Persist list, log and settings together.
    virtual void saveReservations(const std::vector<Reservation>& reservations, const OccurrenceLog& log,
                                  const ReservationSettings& settings) = 0;
    // Start a session for the reservation of this many minutes; report back
    // through `reservationStarted` or `reservationDidNotStart`.
    virtual void beginReservation(const Reservation& reservation, std::int64_t minutes) = 0;
    // End the running session early so a due reservation can start.
    virtual void endSessionForReservation() = 0;
    virtual void note(const std::string& line) = 0;
    // Count one usage event.
    virtual void record(const TelemetryEvent& event) = 0;
};

class ReservationCenter final : public Observable {
public:
    using UUID = platform::foundation::UUID;
    using Calendar = platform::foundation::Calendar;

    // The heads-up card on show.
    struct HeadsUp {
        struct Kind {
            enum class Case { sessionRunning, couldNotStart, countdown, missingApp, sheetOpen };
            Case value = Case::countdown;
            bool canSwitch = false;  // sessionRunning
            std::string reason;      // couldNotStart

            static Kind sessionRunning(bool canSwitch) { return {Case::sessionRunning, canSwitch, {}}; }
            static Kind couldNotStart(std::string reason) { return {Case::couldNotStart, false, std::move(reason)}; }
            static Kind countdown() { return {Case::countdown, false, {}}; }
            static Kind missingApp() { return {Case::missingApp, false, {}}; }
            static Kind sheetOpen() { return {Case::sheetOpen, false, {}}; }

            friend bool operator==(const Kind&, const Kind&) = default;
        };

        Reservation reservation;  // as it was when the card was made
        Date start;               // of the occurrence, snooze included
        Kind kind;
        bool canSnooze = false;

        // The cards that warn rather than announce.
        bool warns() const { return kind.value == Kind::Case::couldNotStart || kind.value == Kind::Case::missingApp; }

        friend bool operator==(const HeadsUp&, const HeadsUp&) = default;
    };

    // An edit of a reservation in place.
    using Edit = std::function<void(Reservation&)>;

    ReservationCenter(const Preferences& stored, std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
                      std::shared_ptr<ReservationAppService> apps);
    ~ReservationCenter() override;

    void setHost(std::weak_ptr<ReservationHost> host) { host_ = std::move(host); }

    // Observed.
    const std::vector<Reservation>& list() const { return read(list_, "list"); }
    const ReservationSettings& settings() const { return read(settings_, "settings"); }
    const OccurrenceLog& log() const { return read(log_, "log"); }
    // The time of the last look, and its whole minutes since 1970 (which
    // change at most once a minute).
    Date now() const { return read(now_, "now"); }
    std::int64_t minute() const { return read(minute_, "minute"); }
    const std::optional<HeadsUp>& headsUp() const { return read(headsUp_, "headsUp"); }
    // Bundle identifiers of reserved apps found not installed.
    const std::set<std::string>& missing() const { return read(missing_, "missing"); }
    bool screenLocked() const { return read(screenLocked_, "screenLocked"); }
    // Every change looks again; while locked nothing starts.
    void setScreenLocked(bool locked);

    const WallClock& wallClock() const { return wallClock_; }
    const Calendar& calendar() const { return wallClock_.calendar(); }
    Date currentTime() const { return scheduler_->wallNow(); }
    // The reservation whose current occurrence starts first.
    std::optional<Reservation> next() const;
    bool isFrozen(const Reservation& reservation) const;
    // The reservation whose session runs, while the host says a session runs.
    std::optional<UUID> runningID() const;
    bool isRunning(const UUID& id) const { return runningID() == id; }
    bool canSkip(const Reservation& reservation) const;

    // Settings: each writes its field and saves; snooze and lead look again.
    void setAllowSkip(bool allow);
    void setAllowSnooze(bool allow);
    void setHeadsUpLead(HeadsUpLead lead);
    void setAfterSleep(AfterSleep choice);

    // Editing. `creating` (the editor is still setting the reservation up)
    // lifts the frozen rule.
    EditOutcome create(Reservation reservation, bool allowOverlap);
    EditOutcome update(const UUID& id, bool allowOverlap, bool creating, const Edit& edit);
    // Undo of a delete: the overlaps it had when it was removed are accepted.
    EditOutcome restore(const Reservation& reservation);
    // Refused silently while its session runs or, unless creating, frozen.
    void remove(const UUID& id, bool creating);
    // Skips the next occurrence of a repeating reservation, once a week.
    void skip(const UUID& id);

    // The look. Callers pass true except the wake timer.
    void look(bool checkingApps);
    // A look with a fresh installed-apps check (clock, zone or day changes).
    void evaluate() { look(true); }
    // The system is about to sleep.
    void willSleep();
    // The system (or its screens) woke: the sleep ends now; then a look.
    void didWake();

    // The card's answers.
    void snooze();
    void startNow();
    void dismissHeadsUp();

    // Texts for the interface.
    std::optional<std::string> badge() const;
    ReservationText text() const { return ReservationText(wallClock_, now()); }
    std::vector<Reservation> all() const;
    std::vector<Reservation> glance() const;
    std::int64_t glanceMore() const;

    // The start hand-shake with the host.
    bool isStarting() const { return starting_.has_value(); }
    void reservationStarted();
    void reservationDidNotStart(const std::string& reason);

private:
    struct Warning {
        UUID reservation;
        bool lastHour = false;
        friend auto operator<=>(const Warning&, const Warning&) = default;
    };
    struct Life {
        ReservationCenter* center;
    };
    using Validated = std::variant<Reservation, EditOutcome>;

    std::shared_ptr<ReservationHost> host() const { return host_.lock(); }
    ReservationMoment moment() const;
    void note(const std::string& line) const;
    void count(TelemetryEvent::Value event) const;
    void countChange(ReservationAction action, const Reservation& reservation) const;
    void countFired(ReservationFiring firing) const;
    void setNow(Date now);
    void setList(std::vector<Reservation> list);

    Validated validate(Reservation edited, const std::optional<Reservation>& replacing, Date at, bool allowOverlap,
                       bool creating, const std::vector<Reservation>& against) const;
    void save();
    // Applies one change to the settings and saves them; `relook` when the
    // change alters what the reservations show or when they fire.
    void changeSettings(const std::function<void(ReservationSettings&)>& change, bool relook);
    void conclude(const Reservation& reservation, OccurrenceRecord::Outcome outcome);
    std::optional<Reservation> concluded(const Reservation& reservation, OccurrenceRecord::Outcome outcome);
    void forgetOccurrence(const UUID& id);
    static bool cannotOccur(const Reservation& reservation);

    bool appsCheckIsStale() const;
    void checkInstalled();
    void letGoOfWhatSleepSwallowed();
    void letGo(const std::function<bool(const Reservation&)>& predicate);
    void letGoOfMissed();
    void schedule(const Occurrence& occurrence);
    std::optional<HeadsUp> card(const Reservation& next, const Occurrence& occurrence, ReservationStage stage,
                                const ReservationMoment& moment, bool installed) const;
    void begin(const Reservation& next, const Occurrence& occurrence);

    // Observed.
    std::vector<Reservation> list_;
    ReservationSettings settings_;
    OccurrenceLog log_;
    Date now_;
    std::int64_t minute_ = 0;
    std::optional<HeadsUp> headsUp_;
    std::set<std::string> missing_;
    bool screenLocked_ = false;

    std::weak_ptr<ReservationHost> host_;
    std::shared_ptr<Scheduler> scheduler_;
    WallClock wallClock_;
    std::shared_ptr<ReservationAppService> apps_;
    std::shared_ptr<Cancellable> wake_;
    std::optional<Date> asleepSince_;
    std::optional<Date> wokeAt_;
    std::optional<UUID> pending_;
    std::set<UUID> answered_;
    std::optional<UUID> starting_;
    std::optional<UUID> sessionOf_;
    std::map<UUID, std::string> failed_;
    std::optional<Date> appsCheckedAt_;
    std::set<Warning> warned_;
    // The other reservations in the list when one was removed, so that its
    // undo accepts the overlaps it already had.
    std::map<UUID, std::set<UUID>> removedAmong_;
    std::shared_ptr<Life> life_;
};

}  // namespace tarnhollow::core
