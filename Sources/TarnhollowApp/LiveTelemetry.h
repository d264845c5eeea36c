// Hands usage-count signals to the usage-count collector and opens the
// deletion e-mail. The app identifier comes from TNTelemetryAppID (trimmed;
// none when missing, not text or empty), the test mark from
// TNTelemetryTestMode (true unless it is false), the collector's address
// from TNTelemetryURL (https, or http to a loopback host; a build default
// otherwise). Nothing is set up before the first signal; signals are posted
// one by one on a serial queue, and failures stay here.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Dispatch/Queue.h"
#include "TarnhollowApp/Bundle.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

class LiveTelemetry final : public core::TelemetryService {
public:
    // Opens an address in the user's programs; true when one took it.
    using Opener = std::function<bool(const std::string& address)>;
    // Runs `program` (empty: the PATH's xdg-open) on the address; true when
    // it started. It is reaped on the shared pool, never waited for.
    static Opener defaultOpener(std::filesystem::path program = {});

    explicit LiveTelemetry(const Bundle& bundle, Opener open = defaultOpener());

    const std::optional<std::string>& appID() const { return appID_; }
    bool testMode() const { return testMode_; }
    const std::string& collector() const { return collector_; }

    bool isConfigured() const override { return appID_.has_value(); }
    void send(const core::TelemetrySignal& signal, const platform::foundation::UUID& installID) override;
    bool requestDeletion(const platform::foundation::UUID& installID) override;

    // The mail draft address of a deletion request.
    static std::string deletionAddress(const platform::foundation::UUID& installID);
    // The JSON body of one signal.
    std::string body(const core::TelemetrySignal& signal, const platform::foundation::UUID& installID) const;

    // Waits until the signals handed over so far were posted (tests).
    void flush();

private:
    std::optional<std::string> appID_;
    bool testMode_ = true;
    std::string collector_;
    bool started_ = false;
    Opener open_;
    std::shared_ptr<platform::dispatch::SerialQueue> queue_;
};

}  // namespace tarnhollow::app
