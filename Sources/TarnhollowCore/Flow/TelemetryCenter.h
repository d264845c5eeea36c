// The usage-count centre: the user's consent, the random install identifier
// counts go under, the one path by which every usage event is sent, the
// request to delete what was sent, and the counting of new crash and hang
// reports at launch.
//
// `record` sends only when counts are on, an install identifier exists and
// a usage-count service is present and configured; otherwise the event is
// dropped (never queued). Every change of the consent record goes through
// one step: a changed copy is handed to `save` and taken in only when that
// wrote it, so a refused save leaves the consent as it was saved. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TarnhollowCore/Domain/TelemetryPreferences.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

// One saved crash, hang or diagnostics report as the report reader lists
// it: the file name (time stamp, dash, kind, extension), the time stamp read
// from it, and the contents (read only for names holding "crash").
struct CrashReport {
    std::string name;
    platform::foundation::Date date;
    std::vector<std::uint8_t> contents;

    // The usage event the report stands for; none for reports not counted
    // (processor, disk-write and other diagnostics).
    std::optional<TelemetryEvent> event() const;
    // The Mach exception number of a crash report's first crash diagnostic;
    // none when the contents are not laid out as expected.
    std::optional<std::int64_t> machException() const;

    friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

class TelemetryCenter final : public Observable {
public:
    using Clock = std::function<platform::foundation::Date()>;
    // Answers whether the record was written.
    using Save = std::function<bool(const TelemetryPreferences&)>;
    // Lists the reports made after the given date (it may list older ones).
    using ReportReader = std::function<std::vector<CrashReport>(platform::foundation::Date)>;

    TelemetryCenter(TelemetryPreferences preferences, std::shared_ptr<TelemetryService> service, Clock wallNow);

    // How a changed record is persisted; does nothing until set.
    Save save = [](const TelemetryPreferences&) { return true; };

    const TelemetryPreferences& preferences() const { return read(preferences_, "preferences"); }
    bool isOn() const { return preferences().on; }
    bool asked() const { return preferences().asked; }
    const std::optional<platform::foundation::UUID>& installID() const { return preferences().installID; }
    // A service is present and configured; consent plays no part.
    bool canSend() const;
    // The identifier of the last deletion request since start-up, until
    // counts are turned off.
    const std::optional<platform::foundation::UUID>& deletedID() const { return read(deletedID_, "deletedID"); }
    // The identifier of the last deletion request whose e-mail could not be
    // opened (the request did not go out), until a request goes out or
    // counts are turned off.
    const std::optional<platform::foundation::UUID>& unsentDeletionID() const {
        return read(unsentDeletionID_, "unsentDeletionID");
    }

    // Fills in the first launch when missing.
    void begin();
    void record(const TelemetryEvent& event);
    // The user's answer. Turning on makes an identifier when none exists
    // and, coming from off, starts counting reports from now and records
    // the consent; turning off drops the identifier.
    void set(bool on, ConsentFrom from);
    // Asks for deletion of what was sent under the current identifier and,
    // when the request really went out, starts a fresh identifier and
    // answers true. When it did not, the identifier stays, is kept as
    // `unsentDeletionID` for the user to quote, and the answer is false.
    bool deleteMyData();
    // Counts the reports made since the last look, oldest first, once each.
    void count(const ReportReader& reader);

private:
    // False when the record changed and `save` refused it.
    bool update(TelemetryPreferences changed);

    TelemetryPreferences preferences_;
    std::optional<platform::foundation::UUID> deletedID_;
    std::optional<platform::foundation::UUID> unsentDeletionID_;
    std::shared_ptr<TelemetryService> service_;
    Clock wallNow_;
};

}  // namespace tarnhollow::core
