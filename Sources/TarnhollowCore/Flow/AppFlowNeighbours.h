// What the app flow needs of the models around it: the reservation centre,
// the update centre, the usage-count centre and the schedule page. Each is a
// narrow port of exactly the calls the flow makes, so the flow can be driven
// with recording fakes, and each centre is wired in through a small adapter
// over its own model. An absent port behaves as a centre with nothing to do:
// no reservation is starting or shown, no update card is due, counts are
// dropped, no schedule page exists.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/TelemetryPreferences.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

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
};

// The flow's side of the usage-count centre; never fails towards the caller.
class FlowUsageCounts {
public:
    using Save = std::function<void(const TelemetryPreferences&)>;

    virtual ~FlowUsageCounts() = default;
    // At launch: completes the consent record (its first-launch date) and
    // hands it to `save` when that changed it.
    virtual void begin(Save save) = 0;
    virtual void record(const TelemetryEvent& event) = 0;
};

// The flow's side of the schedule page's host, once the page exists.
class FlowSchedule {
public:
    virtual ~FlowSchedule() = default;
    // Rebuilds the shown week when its inputs changed.
    virtual void refresh() = 0;
    // Commits an edit in progress.
    virtual void flush() = 0;
};

// The main window pages the flow opens from these operations.
class FlowWindow {
public:
    virtual ~FlowWindow() = default;
    virtual void openSchedule() = 0;
};

}  // namespace tarnhollow::core
