// The main window as the app flow sees it: which page it shows, the page to
// go back to when a form page closes, whether it is on screen, and a counter
// whose every change asks the window to come to the front. Only the flow's
// window operations change it; the window's controller follows it.
#pragma once

#include <cstdint>

#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Telemetry.h"

namespace tarnhollow::core {

enum class WindowPage { today, schedule, settings, feedback, account };

// The usage-count page of the same name.
constexpr TelemetryPage telemetryPage(WindowPage page) {
    switch (page) {
        case WindowPage::today: return TelemetryPage::today;
        case WindowPage::schedule: return TelemetryPage::schedule;
        case WindowPage::settings: return TelemetryPage::settings;
        case WindowPage::feedback: return TelemetryPage::feedback;
        case WindowPage::account: return TelemetryPage::account;
    }
    return TelemetryPage::today;
}

constexpr bool isFormPage(WindowPage page) { return page == WindowPage::feedback || page == WindowPage::account; }

class WindowState final : public Observable {
public:
    bool isOpen() const { return read(isOpen_, "isOpen"); }
    WindowPage page() const { return read(page_, "page"); }
    WindowPage returnPage() const { return read(returnPage_, "returnPage"); }
    // Only its changes matter.
    std::int64_t raised() const { return read(raised_, "raised"); }

private:
    friend class AppFlow;

    bool isOpen_ = false;
    WindowPage page_ = WindowPage::today;
    WindowPage returnPage_ = WindowPage::today;
    std::int64_t raised_ = 0;
};

}  // namespace tarnhollow::core
