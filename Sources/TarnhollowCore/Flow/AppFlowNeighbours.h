// What the app flow needs of the models around it: the reservation centre,
// the update centre, the usage-count centre, the schedule page and the
// account panel. Each is a
// narrow port of exactly the calls the flow makes, so the flow can be driven
// with recording fakes, and each centre is wired in through a small adapter
// over its own model. An absent port behaves as a centre with nothing to do:
// no reservation is starting or shown, no update card is due, counts are
// dropped, no schedule page exists, no account panel opens.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/Reservation.h"
#include "TarnhollowCore/Domain/ReservationSettings.h"
#include "TarnhollowCore/Domain/TelemetryPreferences.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Flow/TelemetryCenter.h"
#include "TarnhollowCore/Services/Services.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

class ScheduleHost;

// The flow's side of the reservation centre.
class FlowReservations {
public:
    virtual ~FlowReservations() = default;
    // A reservation's session has been asked for and has not begun or failed.
    virtual bool isStarting() const = 0;
    virtual void reservationStarted() = 0;
    virtual void reservationDidNotStart(const std::string& reason) = 0;
    // The centre's look at the time.
    virtual void evaluate() = 0;
    // The menu-bar text about the next reservation; none when none is near.
    virtual std::optional<std::string> badge() const = 0;
    // The moment of the centre's last look (monotonic).
    virtual Date now() const = 0;
    virtual const WallClock& wallClock() const = 0;
    // The settings of all reservations; each writes its field and saves.
    virtual void setAllowSkip(bool allow) = 0;
    virtual void setAllowSnooze(bool allow) = 0;
    virtual void setHeadsUpLead(HeadsUpLead lead) = 0;
    virtual void setAfterSleep(AfterSleep choice) = 0;
};

// The flow's side of the update centre.
class FlowUpdates {
public:
    virtual ~FlowUpdates() = default;
    // Closes an open what's-new card or opens a due one; true when it did.
    virtual bool statusItemClicked() = 0;
    // The summary card is about to close or be replaced.
    virtual void summaryClosing() = 0;
    // Forgets a finished check's answer (a check under way is kept).
    virtual void clearCheckResult() = 0;
    virtual bool hasService() const = 0;
    virtual void checkNow() = 0;
    // The update window is absent or relaunching into the new version.
    virtual bool windowLetsQuit() const = 0;
};

// The flow's side of the usage-count centre; never fails towards the caller.
class FlowUsageCounts {
public:
    // Answers whether the record was written.
    using Save = std::function<bool(const TelemetryPreferences&)>;

    virtual ~FlowUsageCounts() = default;
    // At launch: completes the consent record (its first-launch date) and
    // hands it to `save` when that changed it.
    virtual void begin(Save save) = 0;
    virtual void record(const TelemetryEvent& event) = 0;
    // The user was asked for consent already.
    virtual bool asked() const = 0;
    virtual void set(bool on, ConsentFrom from) = 0;
    virtual void deleteMyData() = 0;
    using ReportReader = std::function<std::vector<CrashReport>(Date)>;
    virtual void count(const ReportReader& reader) = 0;
};

// The flow's side of the schedule page's host (the week calendar and the
// reservation editor beside it). The flow makes one when the main window
// first shows the schedule page and drops it when the window closes.
class FlowSchedule {
public:
    virtual ~FlowSchedule() = default;
    // The page is shown; the schedule rebuilds only while it is.
    virtual bool isShown() const = 0;
    virtual void setShown(bool shown) = 0;
    // Rebuilds the shown week when its inputs changed.
    virtual void refresh() = 0;
    // Commits the open editor's pending edit and settles its overlaps.
    virtual void flush() = 0;
    // This week, no gesture or draft, the given reservation selected.
    virtual void show(const std::optional<platform::foundation::UUID>& reservation) = 0;
    // Starts a new reservation draft at an upcoming whole hour.
    virtual void reserveAnApp() = 0;
    // Escape in the main window on the schedule page: steps back through an
    // open editor's pickers and then finishes the editor. False when no
    // editor is open.
    virtual bool escape() = 0;
    // The page's host (the week model, the open editor and the toast) the
    // schedule interface draws; none for a stand-in without one.
    virtual std::shared_ptr<ScheduleHost> host() const { return nullptr; }
};

// What the reservation editor reads through the flow. Each function holds
// the flow weakly and answers empty (or a failure) once it is gone.
struct ScheduleSources {
    std::function<std::vector<ReservedApp>()> openApps;
    std::function<std::int64_t()> openVersion;
    std::function<std::vector<ReservedApp>()> installedApps;
    std::function<std::int64_t()> installedVersion;
    std::function<std::vector<TabItem>(const ReservedApp&)> openTabs;
    std::function<std::vector<WindowItem>(const ReservedApp&)> openWindows;
    std::function<platform::dispatch::Task<std::expected<SavedPage, LaunchError>>(WindowItem, TabItem)> resolvePage;
    std::function<void(const ReservedApp&)> allowTabs;
    std::function<std::vector<AllowedApp>()> alwaysAllowed;
    std::function<std::vector<AllowedApp>()> allowableApps;
    std::function<void()> editAlways;
    // Run each time the host opens the editor.
    std::function<void()> editorOpened;
};

// Makes the schedule page's host over the sources.
using ScheduleHostMaker = std::function<std::shared_ptr<FlowSchedule>(ScheduleSources)>;

// Where an account panel was opened from.
enum class AccountOrigin { settings };

// The flow's side of the account panel, which lives beside the flow.
class FlowAccount {
public:
    virtual ~FlowAccount() = default;
    virtual bool isOpen() const = 0;
    // A sign-in with a provider is under way.
    virtual bool isWaiting() const = 0;
    // Opens a panel from the settings when none is open.
    virtual void open() = 0;
    // Opens a fresh panel, replacing an open one, and refreshes the account.
    virtual void openForm(AccountOrigin origin) = 0;
    // Changes where an open panel counts as opened from.
    virtual void setOrigin(AccountOrigin origin) = 0;
    // Refreshes the signed-in account in the background; nothing when
    // signed out or while a refresh runs.
    virtual void refresh() = 0;
    // Hears each usage-count event of the panel (failed sign-ins).
    virtual void setRecord(std::function<void(const TelemetryEvent&)> record) = 0;
    // Abandons a sign-in under way and closes the panel.
    virtual void close() = 0;
    // The panel's back step, which may close it.
    virtual void back() = 0;
    // Told whenever the panel closes, whoever closed it.
    virtual void setClosed(std::function<void()> closed) = 0;
};

}  // namespace tarnhollow::core
