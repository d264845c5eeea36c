// What makes the reservation centre look again at what is due, and the
// reserve hot key. `ReservationTriggers` listens, for the life of the app,
// to the desktop's sleep, wake and screen-lock notifications and to the
// system's clock, time-zone and day changes, and tells the centre: sleep →
// `willSleep`, wake → `didWake`, clock, zone and day → `evaluate`, lock and
// unlock → `setScreenLocked`. It also holds Option-Command-R, which opens the
// schedule with a new reservation.
//
// `SystemChanges` is where clock, zone and day changes come from. On Linux
// (`LinuxSystemChanges`): a wall-clock timer file descriptor armed with
// "cancel on set", which the kernel wakes whenever the clock is set; a watch
// on the zone setting (/etc/localtime and /etc/timezone, through their
// folder, since tools replace the files rather than write them); and a timer
// for the next local midnight, set again after every change.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "TarnhollowEngine/Foundation/HotKey.h"

namespace tarnhollow::core {
class AppFlow;
}

namespace tarnhollow::app {

// The receiver of the triggers: the flow's reservation centre and its
// reserve action.
class ReservationSignals {
public:
    virtual ~ReservationSignals() = default;
    virtual void willSleep() = 0;
    virtual void didWake() = 0;
    virtual void evaluate() = 0;
    virtual void setScreenLocked(bool locked) = 0;
    virtual void reserveAnApp() = 0;
};

// The flow's centre, reached while the flow lives; nothing once it is gone.
std::shared_ptr<ReservationSignals> flowSignals(std::weak_ptr<core::AppFlow> flow);

class SystemChanges {
public:
    enum class Change { clock, timeZone, day };
    using Handler = std::function<void(Change)>;

    virtual ~SystemChanges() = default;
    virtual void start(Handler handler) = 0;
    virtual void stop() = 0;
};

class LinuxSystemChanges final : public SystemChanges {
public:
    struct Options {
        // The zone setting's files; a change to any of them is a zone change.
        std::vector<std::filesystem::path> zoneFiles{"/etc/localtime", "/etc/timezone"};
        // The wall clock and calendar the midnight is found with.
        std::function<platform::foundation::Date()> wallNow;
        std::optional<platform::foundation::Calendar> calendar;
    };

    LinuxSystemChanges() : LinuxSystemChanges(Options{}) {}
    explicit LinuxSystemChanges(Options options);
    ~LinuxSystemChanges() override;
    LinuxSystemChanges(const LinuxSystemChanges&) = delete;
    LinuxSystemChanges& operator=(const LinuxSystemChanges&) = delete;

    void start(Handler handler) override;
    void stop() override;

    // Seconds from `now` to the next midnight of `calendar`.
    static double secondsToMidnight(platform::foundation::Date now, const platform::foundation::Calendar& calendar);
    // Whether the clock watch is armed (the kernel supports it here).
    bool watchesClock() const { return clockFD_ >= 0; }
    bool watchesZone() const { return zoneFD_ >= 0; }

private:
    bool armClock();
    void onClock();
    void onZone();
    void scheduleMidnight();
    void tell(Change change);

    Options options_;
    Handler handler_;
    int clockFD_ = -1;
    int zoneFD_ = -1;
    std::vector<std::string> zoneNames_;
    platform::dispatch::SourceHandle clockSource_;
    platform::dispatch::SourceHandle zoneSource_;
    platform::dispatch::SourceHandle midnight_;
};

class ReservationTriggers {
public:
    struct Sources {
        std::shared_ptr<platform::desktop::Desktop> desktop;  // the shared desktop when empty
        std::shared_ptr<platform::desktop::HotKeys> hotKeys;  // the desktop when empty
        std::shared_ptr<SystemChanges> changes;               // LinuxSystemChanges when empty
        std::function<void(const std::string&)> log;          // the app's log when empty
    };

    // Registers everything; nothing needs starting afterwards.
    ReservationTriggers(std::shared_ptr<ReservationSignals> signals, Sources sources = {});
    ~ReservationTriggers();
    ReservationTriggers(const ReservationTriggers&) = delete;
    ReservationTriggers& operator=(const ReservationTriggers&) = delete;

    // Releases the hot key and stops every observation. Called once when the
    // app terminates; later calls do nothing.
    void tearDown();

    const std::shared_ptr<engine::HotKey>& hotKey() const { return hotKey_; }

private:
    void onNotification(const platform::desktop::Notification& notification);
    void onChange(SystemChanges::Change change);

    std::shared_ptr<ReservationSignals> signals_;
    Sources sources_;
    std::shared_ptr<engine::HotKey> hotKey_;
    platform::desktop::Subscription subscription_;
    bool tornDown_ = false;
};

}  // namespace tarnhollow::app
