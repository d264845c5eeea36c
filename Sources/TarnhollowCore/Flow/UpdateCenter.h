// The update policy: the observable model between the update engine (the
// optional `UpdateService`) and the rest of the app (its `UpdateHost`, the
// app flow). It keeps what the interface shows about updates (the settings
// card, the update window, the what's-new panel, the line on the session
// summary), turns the user's clicks into requests to the engine, remembers
// offers, reminders, skipped versions and what's new across launches, and
// hears the engine's news through `UpdateEvents`.
//
// The one rule: while the host's moment is `session`, nothing is checked,
// installed or relaunched and no window shows. A downloaded version the
// user did not ask for goes in by itself only when updates are automatic,
// the app is quiet and the user has been away long enough.
//
// Main thread only. Create it with `make` (timers and the engine hold it
// weakly); the host is held weakly too and asked afresh at each use.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Scheduler.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

// What the app is doing, as the update centre sees it.
enum class UpdateMoment { session, summary, busy, quiet };

class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    virtual UpdateMoment updateMoment() const = 0;
    // Stores the update state in the preferences (persisting a change).
    virtual void saveUpdates(const UpdatePreferences& preferences) = 0;
    virtual void openSheet(SheetSource source) = 0;
    // Closes the start sheet or the session summary before an install.
    virtual void clearForUpdate() = 0;
    // One log line; the centre's begin with "updates: ".
    virtual void note(const std::string& line) = 0;
    virtual void record(const TelemetryEvent& event) = 0;
};

namespace updatetimers {
// Cancels a timer and forgets it.
inline void stop(std::shared_ptr<Cancellable>& timer) {
    if (timer) timer->cancel();
    timer.reset();
}
}  // namespace updatetimers

class UpdateCenter final : public Observable, public UpdateEvents, public std::enable_shared_from_this<UpdateCenter> {
public:
    // The last check the user asked for.
    struct Check {
        enum class Kind { idle, checking, upToDate, elsewhere, failed };
        Kind kind = Kind::idle;
        std::string version;                           // elsewhere
        UpdateFailure failure = UpdateFailure::other;  // failed
        bool updating = false;                         // failed: a download from settings failed

        static Check idle() { return {}; }
        static Check checking() { return {Kind::checking}; }
        static Check upToDate() { return {Kind::upToDate}; }
        static Check elsewhere(std::string version) { return {Kind::elsewhere, std::move(version)}; }
        static Check failed(UpdateFailure failure, bool updating) { return {Kind::failed, {}, failure, updating}; }
        bool finished() const { return kind == Kind::upToDate || kind == Kind::elsewhere || kind == Kind::failed; }
        friend bool operator==(const Check&, const Check&) = default;
    };

    // The download as the engine reports it.
    struct Progress {
        enum class Kind { none, downloading, ready };
        Kind kind = Kind::none;
        UpdateOffer offer;
        std::optional<double> fraction;

        static Progress none() { return {}; }
        static Progress downloading(UpdateOffer offer, std::optional<double> fraction) {
            return {Kind::downloading, std::move(offer), fraction};
        }
        static Progress ready(UpdateOffer offer) { return {Kind::ready, std::move(offer), std::nullopt}; }
        std::optional<UpdateOffer> offerIfAny() const {
            if (kind == Kind::none) return std::nullopt;
            return offer;
        }
        friend bool operator==(const Progress&, const Progress&) = default;
    };

    // What the user asked for in the update window and waits on.
    struct Asked {
        enum class Kind { install, relaunching, failed };
        Kind kind = Kind::install;
        UpdateFailure failure = UpdateFailure::other;

        static Asked install() { return {}; }
        static Asked relaunching() { return {Kind::relaunching}; }
        static Asked failed(UpdateFailure failure) { return {Kind::failed, failure}; }
        friend bool operator==(const Asked&, const Asked&) = default;
    };

    enum class Intent { look, install };

    // The state of the update window.
    struct Window {
        enum class Kind { available, important, installing, ready, relaunching, failed, whatsNew };
        Kind kind = Kind::available;
        UpdateOffer offer;
        std::optional<double> fraction;                // installing
        UpdateFailure failure = UpdateFailure::other;  // failed
        WhatsNew news;                                 // whatsNew

        friend bool operator==(const Window&, const Window&) = default;
    };

    static constexpr double watchInterval = 60;
    static constexpr double checkGiveUp = 60;
    static constexpr double stallLimit = 120;
    static constexpr double relaunchLimit = 30;
    static constexpr double upToDateShown = 3;
    static constexpr double quietRetry = 1800;

    static std::shared_ptr<UpdateCenter> make(std::shared_ptr<UpdateService> service,
                                              std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
                                              UpdatePreferences preferences);

    void setHost(std::weak_ptr<UpdateHost> host) { host_ = std::move(host); }

    // Observed state.
    bool automatic() const { return read(automatic_, "automatic"); }
    const Check& check() const { return read(check_, "check"); }
    const Progress& progress() const { return read(progress_, "progress"); }
    const UpdatePreferences& preferences() const { return read(preferences_, "preferences"); }
    platform::foundation::Date clock() const { return read(clock_, "clock"); }
    const std::optional<Asked>& asked() const { return read(asked_, "asked"); }
    bool whatsNewOpen() const { return read(whatsNewOpen_, "whatsNewOpen"); }
    const std::optional<std::string>& heldForQuit() const { return read(heldForQuit_, "heldForQuit"); }
    const std::optional<std::string>& pinned() const { return read(pinned_, "pinned"); }
    const std::optional<UpdateOffer>& lastOffer() const { return read(lastOffer_, "lastOffer"); }
    bool downloadFromSettings() const { return read(downloadFromSettings_, "downloadFromSettings"); }

    bool available() const { return service_ != nullptr; }
    std::string currentVersion() const;

    // User actions.
    void start();
    void checkNow();
    void retry();
    void install();
    void relaunchNow();
    void relaunchWhenIQuit();
    void later(UpdateLater choice);
    void skip();
    void getFromWebsite();
    void openWebsite();
    void setAutomatic(bool on);
    void setNotify(bool on);
    bool statusItemClicked();
    void closeWhatsNew();
    void summaryClosing();
    // The start sheet opened: a finished check returns to idle.
    void clearFinishedCheck();

    // What the interface shows.
    std::optional<Window> window() const;
    bool showsWhatsNew() const;
    std::optional<UpdateOffer> summaryOffer() const;
    std::optional<UpdateCard> card() const;
    bool onlyWhenYouCheck() const;
    std::vector<UpdateLater> laterChoices(const UpdateOffer& offer) const;
    UpdateReminder::When reminderDate(UpdateLater choice) const;

    // The engine's news.
    bool mayCheckForUpdates() const override;
    UpdateAnswer updateFound(const UpdateOffer& offer, bool asked) override;
    void update(const UpdateEvent& event) override;
    bool updateMayRelaunch(const std::string& version, std::function<void()> relaunch) override;

    // Tries the quiet install (also run by every watch tick).
    void installIfQuiet();

private:
    UpdateCenter(std::shared_ptr<UpdateService> service, std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
                 UpdatePreferences preferences);

    std::shared_ptr<UpdateHost> host() const { return host_.lock(); }
    bool inSession() const;
    bool hostQuiet() const;
    void note(const std::string& line) const;
    void record(const TelemetryEvent& event) const;
    void countFailure(UpdateFailure failure) const;

    void save(UpdatePreferences preferences);
    void rewatch();
    void armStall();
    void tick();
    void remember(const UpdateOffer& offer);
    void ready(const UpdateOffer& offer);
    // Runs a kept relaunch once, then forgets it; false when none is kept.
    bool runPostponedRelaunch();

    std::optional<UpdateOffer> attention(bool inSummary) const;
    std::string reminderText(const UpdateReminder::When& when) const;
    std::string dayText(platform::foundation::Date date) const;
    std::string checkedText(platform::foundation::Date date) const;
    bool sameDay(platform::foundation::Date a, platform::foundation::Date b) const;

    // A one-shot timer whose block gets the centre, when it still exists.
    std::shared_ptr<Cancellable> after(double seconds, std::function<void(UpdateCenter&)> block);

    // Observed.
    bool automatic_ = false;
    Check check_;
    Progress progress_;
    UpdatePreferences preferences_;
    platform::foundation::Date clock_;
    std::optional<Asked> asked_;
    bool whatsNewOpen_ = false;
    std::optional<std::string> heldForQuit_;
    std::optional<std::string> pinned_;
    std::optional<UpdateOffer> lastOffer_;
    bool downloadFromSettings_ = false;

    std::weak_ptr<UpdateHost> host_;
    std::shared_ptr<UpdateService> service_;
    std::shared_ptr<Scheduler> scheduler_;
    WallClock wallClock_;

    std::optional<Intent> intent_;
    std::shared_ptr<Cancellable> watch_;
    std::shared_ptr<Cancellable> upToDateReset_;
    std::shared_ptr<Cancellable> checkGivesUp_;
    std::shared_ptr<Cancellable> relaunchTimeout_;
    std::shared_ptr<Cancellable> stall_;
    std::optional<platform::foundation::Date> triedAt_;
    std::function<void()> postponedRelaunch_;
};

}  // namespace tarnhollow::core
