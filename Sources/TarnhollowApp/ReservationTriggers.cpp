/*
 * Turns desktop notifications, the hot key and the kernel's reports of clock and zone changes into
 * calls on ReservationSignals. In LinuxSystemChanges two descriptors and a timer on the main run
 * loop end in `tell`, which sets the next midnight and then calls the handler. ReservationTriggers
 * is that handler's owner: it connects every source in its constructor and disconnects them in
 * `tearDown`. FlowSignals passes the calls on to the flow's centre.
 */
#include "TarnhollowApp/ReservationTriggers.h"

#include <algorithm>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace desktop = platform::desktop;
namespace dispatch = platform::dispatch;
namespace foundation = platform::foundation;
using Change = SystemChanges::Change;

// ---- The flow as the receiver ------------------------------------------------------

namespace {

// Holds the flow weakly, so the triggers don't keep it alive. The pointer is locked afresh for
// each signal, and one that comes after the flow has gone is dropped.
class FlowSignals final : public ReservationSignals {
public:
    explicit FlowSignals(std::weak_ptr<core::AppFlow> flow) : flow_(std::move(flow)) {}

    void willSleep() override {
        if (auto center = this->center()) center->willSleep();
    }
    void didWake() override {
        if (auto center = this->center()) center->didWake();
    }
    void evaluate() override {
        if (auto center = this->center()) center->evaluate();
    }
    void setScreenLocked(bool locked) override {
        if (auto center = this->center()) center->setScreenLocked(locked);
    }
    void reserveAnApp() override {
        if (auto flow = flow_.lock()) flow->reserveAnApp();
    }

private:
    // Null once the flow is gone, so callers test it. The shared pointer they get keeps the centre
    // alive until their call returns.
    std::shared_ptr<core::ReservationCenter> center() const {
        auto flow = flow_.lock();
        return flow ? flow->reservations() : nullptr;
    }
    std::weak_ptr<core::AppFlow> flow_;
};

}  // namespace

std::shared_ptr<ReservationSignals> flowSignals(std::weak_ptr<core::AppFlow> flow) {
    return std::make_shared<FlowSignals>(std::move(flow));
}

// ---- Clock, zone and day changes on Linux -------------------------------------------

LinuxSystemChanges::LinuxSystemChanges(Options options) : options_(std::move(options)) {
    if (!options_.wallNow) options_.wallNow = [] { return foundation::Date::now(); };
}

LinuxSystemChanges::~LinuxSystemChanges() { stop(); }

// Asks the calendar for the date instead of counting to 24 hours, since a day on which daylight
// saving changes is shorter or longer. At 22:30:00 on 31 January the parts become day 32,
// 00:00:00, which is 1 February, and the answer is 5400.
double LinuxSystemChanges::secondsToMidnight(foundation::Date now, const foundation::Calendar& calendar) {
    auto parts = calendar.components(now);
    parts.day += 1;  // the calendar carries a day past the month's end over
    parts.hour = 0;
    parts.minute = 0;
    parts.second = 0;
    const double seconds = calendar.date(parts).timeIntervalSinceReferenceDate - now.timeIntervalSinceReferenceDate;
    // A calendar that cannot answer leaves a day.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 86400.0;
}

// False when the kernel refuses the timer; `start` then gives up the clock watch.
bool LinuxSystemChanges::armClock() {
    // A wall-clock deadline far away that the kernel cancels, waking the
    // descriptor, whenever the clock is set.
    itimerspec farDeadline{};
    // About ten years, 315,360,000 seconds. The interval stays zero, so the timer fires once and
    // has to be armed again.
    farDeadline.it_value.tv_sec = std::time(nullptr) + 10L * 365 * 24 * 3600;
    // Cancelling on a clock change works only for an absolute deadline on a realtime clock, hence
    // TFD_TIMER_ABSTIME here and CLOCK_REALTIME in `start`.
    return ::timerfd_settime(clockFD_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farDeadline, nullptr) == 0;
}

// Stops first, so a second start leaks no descriptor and leaves no old source running. Each watch
// may fail by itself: the failure is logged, and the others and the midnight timer still run.
void LinuxSystemChanges::start(Handler handler) {
    stop();
    handler_ = std::move(handler);

    // Non-blocking, so that a read with nothing to report returns EAGAIN and doesn't hold up the
    // main thread.
    clockFD_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFD_ >= 0 && !armClock()) {
        ::close(clockFD_);
        clockFD_ = -1;
    }
    if (clockFD_ >= 0) {
        clockSource_ = dispatch::RunLoop::main().onReadable(clockFD_, [this] { onClock(); });
    } else {
        engine::log("reservations: clock changes can't be watched here");
    }

    zoneFD_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    zoneNames_.clear();
    bool watching = false;
    std::vector<std::filesystem::path> folders;
    for (const auto& file : options_.zoneFiles) {
        zoneNames_.push_back(file.filename().string());
        const auto folder = file.parent_path();
        // One watch serves all the files of a folder: both default files are in /etc, so the
        // second adds only its name.
        if (zoneFD_ < 0 || std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        // The folder, so that a file replaced by a rename or a new link is seen.
        const std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB;
        if (::inotify_add_watch(zoneFD_, folder.c_str(), mask) >= 0) watching = true;
    }
    if (zoneFD_ >= 0 && watching) {
        zoneSource_ = dispatch::RunLoop::main().onReadable(zoneFD_, [this] { onZone(); });
    } else {
        if (zoneFD_ >= 0) ::close(zoneFD_);
        zoneFD_ = -1;
        engine::log("reservations: time-zone changes can't be watched here");
    }

    scheduleMidnight();
}

// The sources are cancelled before the descriptors close, so the run loop never watches a closed
// number or one the system has given to another file. The -1 left behind lets a repeated call
// close nothing twice.
void LinuxSystemChanges::stop() {
    clockSource_.cancel();
    zoneSource_.cancel();
    midnight_.cancel();
    if (clockFD_ >= 0) ::close(clockFD_);
    if (zoneFD_ >= 0) ::close(zoneFD_);
    clockFD_ = -1;
    zoneFD_ = -1;
    handler_ = nullptr;
}

void LinuxSystemChanges::onClock() {
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(clockFD_, &expirations, sizeof expirations);
    // A read of a timer cancelled by a clock change fails with ECANCELED; an expiry succeeds and
    // is not reported as a change.
    const bool set = got < 0 && errno == ECANCELED;
    if (got < 0 && errno == EAGAIN) return;
    // Cancelled (the clock was set) or, years on, expired: armed again either way.
    (void)armClock();
    if (set) tell(Change::clock);
}

void LinuxSystemChanges::onZone() {
    // Events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    // Reads until nothing is left, so a burst of events from one replacement of the file leads to
    // a single report.
    for (;;) {
        const ssize_t got = ::read(zoneFD_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The length is zero when the event is about the watched folder itself and carries no
            // name.
            if (event->len > 0) {
                const std::string name(event->name);
                if (std::find(zoneNames_.begin(), zoneNames_.end(), name) != zoneNames_.end()) changed = true;
            }
            // `len` counts the name's zero padding too, so the step lands on the next event.
            // "localtime" is padded to 16 bytes, which with the 16-byte header makes a step of 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (!changed) return;
    // The C library keeps the zone it read first; make it read again.
    ::tzset();
    tell(Change::timeZone);
}

void LinuxSystemChanges::scheduleMidnight() {
    midnight_.cancel();
    // Without a fixed calendar the current one is asked for at every scheduling, not kept from
    // construction.
    const auto calendar = options_.calendar.value_or(foundation::Calendar::current());
    const double seconds = secondsToMidnight(options_.wallNow(), calendar);
    // A moment past midnight, so the new day has begun when the centre looks.
    midnight_ = dispatch::RunLoop::main().after(seconds + 0.5, [this] { tell(Change::day); });
}

void LinuxSystemChanges::tell(Change change) {
    // Every change moves the next midnight: the clock or the zone moved it,
    // or it has just passed.
    scheduleMidnight();
    if (handler_) handler_(change);
}

// ---- The triggers --------------------------------------------------------------------

ReservationTriggers::ReservationTriggers(std::shared_ptr<ReservationSignals> signals, Sources sources)
    : signals_(std::move(signals)), sources_(std::move(sources)) {
    // The desktop is settled first because the hot keys fall back to it.
    if (!sources_.desktop) sources_.desktop = desktop::sharedDesktop();
    if (!sources_.hotKeys) sources_.hotKeys = sources_.desktop;
    if (!sources_.changes) sources_.changes = std::make_shared<LinuxSystemChanges>();
    if (!sources_.log) sources_.log = [](const std::string& line) { engine::log(line); };

    hotKey_ = engine::HotKey::reserve(sources_.hotKeys);
    subscription_ = sources_.desktop->subscribe(
        [this](const desktop::Notification& notification) { onNotification(notification); });
    sources_.changes->start([this](Change change) { onChange(change); });
    // Captures the signals weakly and not `this`: `hotKey()` shares the key, which may therefore
    // outlive the triggers. The two callbacks above do capture `this`, so `tearDown` must end them
    // before the object goes.
    hotKey_->action = [weak = std::weak_ptr<ReservationSignals>(signals_)] {
        if (auto signals = weak.lock()) signals->reserveAnApp();
    };
}

ReservationTriggers::~ReservationTriggers() { tearDown(); }

void ReservationTriggers::tearDown() {
    if (tornDown_) return;
    // Set before anything is released, so a notification or change that arrives meanwhile is
    // ignored by the handlers below.
    tornDown_ = true;
    hotKey_->invalidate();
    subscription_.cancel();
    sources_.changes->stop();
}

void ReservationTriggers::onNotification(const desktop::Notification& notification) {
    if (tornDown_) return;
    switch (notification.kind) {
        case desktop::NotificationKind::willSleep:
            sources_.log("reservations: " + std::string(desktop::toText(notification.kind)));
            signals_->willSleep();
            break;
        case desktop::NotificationKind::didWake:
        // The machine's wake and the screens' wake both lead here, so the centre may hear
        // `didWake` twice for one wake.
        case desktop::NotificationKind::screensDidWake:
            sources_.log("reservations: " + std::string(desktop::toText(notification.kind)));
            signals_->didWake();
            break;
        case desktop::NotificationKind::screenLocked: signals_->setScreenLocked(true); break;
        case desktop::NotificationKind::screenUnlocked: signals_->setScreenLocked(false); break;
        default: break;
    }
}

void ReservationTriggers::onChange(Change change) {
    if (tornDown_) return;
    switch (change) {
        case Change::clock: sources_.log("reservations: clockChanged"); break;
        case Change::timeZone: sources_.log("reservations: timeZoneChanged"); break;
        case Change::day: sources_.log("reservations: dayChanged"); break;
    }
    // The three kinds differ only in their log line; the centre looks again in the same way for
    // each.
    signals_->evaluate();
}

}  // namespace tarnhollow::app
