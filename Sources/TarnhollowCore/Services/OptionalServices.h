// The ports of the optional slots of `Services`: diagnostics, feedback,
// account, updates, the apps of reservations and usage counts, plus
// `UpdateEvents`, through which the update engine reports back to the core.
//
// The app shell fills a slot only when it can offer the feature; an empty
// slot means the feature is not offered, never an error. Like the required
// ports, every call is made on the main thread and every asynchronous call
// delivers its result back on the main thread; failures come back only in
// the results.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/Account.h"
#include "TarnhollowCore/Domain/Feedback.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

using platform::dispatch::Task;

class DiagnosticsService {
public:
    virtual ~DiagnosticsService() = default;
    // The app's version as shown to the user.
    virtual std::string appVersion() const = 0;
    // Writes a diagnostics archive and answers where it was saved; none when
    // that failed. With `reveal` the saved archive is also shown.
    virtual Task<std::optional<std::string>> exportArchive(bool reveal) = 0;
};

class FeedbackService {
public:
    virtual ~FeedbackService() = default;
    // Delivers the draft. `key` identifies the draft: a retry of the same
    // draft passes the same key, so a receiver can recognise a repeat.
    virtual Task<std::expected<void, FeedbackError>> send(FeedbackDraft draft, platform::foundation::UUID key) = 0;
};

class AccountService {
public:
    virtual ~AccountService() = default;
    // The sign-in providers offered, in the order the form shows them.
    virtual std::vector<IdentityProvider> providers() const = 0;
    virtual bool offersEmailLink() const = 0;
    // The account kept from an earlier sign-in; none when signed out.
    virtual std::optional<Account> stored() = 0;
    virtual Task<std::expected<Account, AccountError>> signIn(IdentityProvider provider) = 0;
    virtual Task<std::expected<SignInLink, AccountError>> sendSignInLink(std::string email) = 0;
    // Waits until the link was used (or expired) and keeps the session; ends
    // early with `cancelled` once `cancel` is cancelled.
    virtual Task<std::expected<Account, AccountError>> awaitSignInLink(
        SignInLink link, platform::dispatch::CancellationToken cancel) = 0;
    // The account's current state; none means the session has ended.
    virtual Task<std::expected<std::optional<Account>, AccountError>> refresh() = 0;
    virtual Task<std::expected<Account, AccountError>> link(IdentityProvider provider) = 0;
    virtual Task<std::expected<SignInLink, AccountError>> changeEmail(std::string email) = 0;
    virtual Task<std::expected<SignInLink, AccountError>> addEmail(std::string email) = 0;
    // Ends the session on the server and forgets the kept one.
    virtual Task<void> signOut() = 0;
    virtual Task<std::expected<void, AccountError>> deleteAccount() = 0;
    virtual void openTerms() = 0;
    virtual void openPrivacy() = 0;
};

// Implemented by the update centre; called by the update engine on the main
// thread.
class UpdateEvents {
public:
    virtual ~UpdateEvents() = default;
    // Never while a session runs.
    virtual bool mayCheckForUpdates() const = 0;
    // `asked`: the user asked for this check.
    virtual UpdateAnswer updateFound(const UpdateOffer& offer, bool asked) = 0;
    virtual void update(const UpdateEvent& event) = 0;
    // Whether the engine may relaunch into `version` now. When not, the
    // centre keeps `relaunch` (replacing one kept before) and runs it on the
    // main thread at the next quiet moment.
    virtual bool updateMayRelaunch(const std::string& version, std::function<void()> relaunch) = 0;
};

class UpdateService {
public:
    virtual ~UpdateService() = default;
    // The receiver of the engine's reports, held weakly.
    virtual std::shared_ptr<UpdateEvents> events() const = 0;
    virtual void setEvents(std::weak_ptr<UpdateEvents> events) = 0;
    // Whether updates download and install without asking.
    virtual bool automatic() const = 0;
    virtual void setAutomatic(bool automatic) = 0;
    virtual std::string currentVersion() const = 0;
    virtual std::optional<platform::foundation::Date> lastCheck() const = 0;
    // Seconds since the user last used the keyboard or the mouse.
    virtual double secondsSinceInput() const = 0;
    // How long the user must be away before an update installs unasked.
    virtual double awayBeforeInstall() const = 0;
    // False when no check could start.
    virtual bool check() = 0;
    // Installs the downloaded update and relaunches; false when not possible now.
    virtual bool installNow() = 0;
    virtual void openDownloadPage() = 0;
};

class ReservationAppService {
public:
    virtual ~ReservationAppService() = default;
    virtual bool isInstalled(const std::string& bundleID) const = 0;
    // True when the app opened.
    virtual Task<bool> open(std::string bundleID) = 0;
};

class TelemetryService {
public:
    virtual ~TelemetryService() = default;
    // Whether usage counts have somewhere to go; nothing is sent otherwise.
    virtual bool isConfigured() const = 0;
    virtual void send(const TelemetrySignal& signal, const platform::foundation::UUID& installID) = 0;
    // Asks for the deletion of everything sent under the identifier; true
    // when the request really went out (false when, say, no mail program
    // took the draft).
    virtual bool requestDeletion(const platform::foundation::UUID& installID) = 0;
};

}  // namespace tarnhollow::core
