// Whether a reserved app is installed, and opening it when its reservation
// starts (waiting up to 8 seconds for it to run). An app that already runs
// is left where it is. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "TarnhollowCore/Services/OptionalServices.h"

namespace tarnhollow::app {

class LiveReservationApps final : public core::ReservationAppService {
public:
    struct Options {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        std::function<void(const std::string&)> log;          // the app's log when empty
    };

    LiveReservationApps() : LiveReservationApps(Options{}) {}
    explicit LiveReservationApps(Options options);

    bool isInstalled(const std::string& bundleID) const override;
    core::Task<bool> open(std::string bundleID) override;

    static constexpr double launchWait = 8.0;

private:
    bool runs(const std::string& bundleID) const;

    Options options_;
};

}  // namespace tarnhollow::app
