// The ports through which the core reaches the platform, and `Services`, the
// record that gathers one implementation of each. The app shell builds the
// record at start-up and hands it to the app flow, which keeps it for the
// life of the process and passes single ports on to its models.
//
// Every port is called on the main thread. A port that takes time is a
// coroutine (`Task`): its implementation works elsewhere and the caller gets
// the result back on the main thread. Ports report trouble only in their
// results (a `LaunchError`, false, none, `denied`), never by throwing.
// Ports are held by `std::shared_ptr`; an empty optional slot means the
// feature is not offered.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Problems.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Domain/Time.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::core {

using platform::dispatch::Task;

class SessionScreen;  // the observable screen model of a running session

// Why a session cannot start or a tab cannot be read: a complete sentence,
// shown to the user unchanged.
struct LaunchError {
    std::string message;

    explicit LaunchError(std::string message) : message(std::move(message)) {}

    friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

// One window to capture: its process, its title as the catalogue saw it,
// and its position among the app's windows (1 for an app's front window).
struct PreviewTarget {
    std::int32_t pid = 0;
    std::optional<std::string> title;
    std::int64_t index = 0;

    friend bool operator==(const PreviewTarget&, const PreviewTarget&) = default;
};

// A captured window picture: 8-bit RGBA pixels, rows top to bottom, no
// padding, alpha not premultiplied.
struct WindowImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const WindowImage&, const WindowImage&) = default;
};

class CatalogService {
public:
    virtual ~CatalogService() = default;
    // Everything open now; what cannot be read is simply missing.
    virtual Task<Catalog> load() = 0;
    // The saved-page form of an open tab. The default reads no more than the
    // catalogue holds: the tab's address parsed as a saved page, or
    // "This tab has no readable web address.".
    virtual Task<std::expected<SavedPage, LaunchError>> resolvePage(WindowItem window, TabItem tab);
};

class PermissionService {
public:
    virtual ~PermissionService() = default;
    // The current state, without asking the user.
    virtual BrowserAccess access(const BrowserRef& browser) = 0;
    // Asks the system (which may show its own prompt) and answers the result.
    virtual Task<BrowserAccess> request(BrowserRef browser) = 0;
    virtual void openSettings(const BrowserRef& browser) = 0;
    // The supported browsers installed, in a stable order.
    virtual std::vector<BrowserRef> installedBrowsers() = 0;
};

class PreflightService {
public:
    virtual ~PreflightService() = default;
    // What must be settled before the plan can launch; empty to launch now.
    virtual std::vector<PreflightIssue> issues(const SessionPlan& plan) = 0;
    // Tries to settle the issue; true when settled.
    virtual Task<bool> resolve(PreflightIssue issue) = 0;
};

// Implemented by the app flow; called by the running session.
class SessionEvents {
public:
    virtual ~SessionEvents() = default;
    // After every status pass: the problem the session has now (none when it
    // has none) and, with a problem, the display name of the app concerned.
    virtual void session(std::optional<SessionProblem> problem, std::optional<std::string> app) = 0;
    virtual void sessionExitHotKeyPressed() = 0;

    // A problem that concerns no app. (Implementations bring it into scope
    // with `using SessionEvents::session;`.)
    void session(std::optional<SessionProblem> problem) { session(std::move(problem), std::nullopt); }
};

// The handle a successful launch returns.
class RunningSession {
public:
    virtual ~RunningSession() = default;
    // The receiver of the session's reports, held weakly so the session never
    // keeps the flow alive; with none the reports are dropped.
    virtual std::shared_ptr<SessionEvents> events() const = 0;
    virtual void setEvents(std::weak_ptr<SessionEvents> events) = 0;
    // Begins and ends a break.
    virtual Task<void> pause() = 0;
    virtual Task<void> resume() = 0;
    // Ends the session for good, giving back everything it hid; `reason` is
    // a short text for the log.
    virtual Task<SessionStatsSummary> end(std::string reason) = 0;
    // When the session is planned to end, counted from now.
    virtual void setDeadline(double secondsFromNow) = 0;
};

class SessionLauncher {
public:
    virtual ~SessionLauncher() = default;
    // Prepares and starts everything the plan needs; the session's backdrop
    // content observes `screen`. On failure nothing was started and nothing
    // is left hidden.
    virtual Task<std::expected<std::shared_ptr<RunningSession>, LaunchError>> launch(
        SessionPlan plan, std::shared_ptr<SessionScreen> screen) = 0;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual bool isEnabled() const = 0;
    // Answers the state that took effect, which the system may have refused.
    virtual bool setEnabled(bool enabled) = 0;
};

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // The saved record; the default record when nothing readable is saved.
    virtual Preferences load() = 0;
    // Writes the record; false when it could not be written (the previous
    // record then stays as it was).
    virtual bool save(const Preferences& preferences) = 0;
};

class AppDirectory {
public:
    virtual ~AppDirectory() = default;
    // The installed applications.
    virtual std::vector<AllowedApp> apps() = 0;
    // Changes whenever the list of installed apps changes.
    virtual std::int64_t installedVersion() const = 0;
    // Copies the chosen picture into the app's picture folder and answers
    // the copy's path; none when the copy failed.
    virtual Task<std::optional<std::string>> importImage(std::filesystem::path file) = 0;
    // Removes every picture in the app's picture folder but this one (all of
    // them for an empty path).
    virtual void keepOnlyImage(const std::string& path) = 0;
};

class PreviewService {
public:
    virtual ~PreviewService() = default;
    // Screen-recording access is granted now.
    virtual bool isAllowed() const = 0;
    virtual void requestAccess() = 0;
    virtual void openSettings() = 0;
    // Quits and reopens the app, which is when new access takes effect.
    virtual void relaunch() = 0;
    // The window's picture, reduced (never enlarged) to fit `maxPixels` on
    // its longer side; none when it cannot be captured, and none once
    // `cancelled` is (the caller no longer wants it).
    virtual Task<std::optional<WindowImage>> capture(PreviewTarget target, std::int64_t maxPixels,
                                                     platform::dispatch::CancellationToken cancelled) = 0;
};

struct Services {
    std::shared_ptr<CatalogService> catalog;
    std::shared_ptr<PermissionService> permissions;
    std::shared_ptr<PreflightService> preflight;
    std::shared_ptr<SessionLauncher> launcher;
    std::shared_ptr<LoginItemService> loginItem;
    std::shared_ptr<PreferencesStore> store;
    std::shared_ptr<AppDirectory> apps;
    std::shared_ptr<Scheduler> scheduler;
    WallClock wallClock;
    std::shared_ptr<PreviewService> previews;
    // Optional: empty when the feature is not offered.
    std::shared_ptr<DiagnosticsService> diagnostics;
    std::shared_ptr<FeedbackService> feedback;
    std::shared_ptr<AccountService> account;
    std::shared_ptr<UpdateService> updates;
    std::shared_ptr<ReservationAppService> reservationApps;
    std::shared_ptr<TelemetryService> telemetry;

    // Every slot given, in order; an absent optional service is passed as
    // nullptr.
    Services(std::shared_ptr<CatalogService> catalog, std::shared_ptr<PermissionService> permissions,
             std::shared_ptr<PreflightService> preflight, std::shared_ptr<SessionLauncher> launcher,
             std::shared_ptr<LoginItemService> loginItem, std::shared_ptr<PreferencesStore> store,
             std::shared_ptr<AppDirectory> apps, std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
             std::shared_ptr<PreviewService> previews, std::shared_ptr<DiagnosticsService> diagnostics,
             std::shared_ptr<FeedbackService> feedback, std::shared_ptr<AccountService> account,
             std::shared_ptr<UpdateService> updates, std::shared_ptr<ReservationAppService> reservationApps,
             std::shared_ptr<TelemetryService> telemetry);
};

}  // namespace tarnhollow::core

template <>
struct std::hash<tarnhollow::core::PreviewTarget> {
    std::size_t operator()(const tarnhollow::core::PreviewTarget& value) const noexcept;
};
