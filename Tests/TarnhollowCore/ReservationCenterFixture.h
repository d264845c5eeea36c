// A reservation center on the manual clock with a fixed wall clock (en_US,
// Europe/Berlin), a recording host and a fake installed-apps service. The
// wall clock follows the manual clock and can also jump on its own (a sleep
// or a clock set back), as a real wall clock does.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "ReservationFixtures.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::core::testing {

struct RecordingHost final : ReservationHost {
    ReservationMoment moment = ReservationMoment::free();
    struct Saved {
        std::vector<Reservation> reservations;
        OccurrenceLog log;
        ReservationSettings settings;
    };
    std::vector<Saved> saves;
    std::vector<std::pair<UUID, std::int64_t>> begun;
    int endRequests = 0;
    std::vector<std::string> notes;
    std::vector<TelemetryEvent> events;

    ReservationMoment reservationMoment() const override { return moment; }
    void saveReservations(const std::vector<Reservation>& reservations, const OccurrenceLog& log,
                          const ReservationSettings& settings) override {
        saves.push_back({reservations, log, settings});
    }
    void beginReservation(const Reservation& reservation, std::int64_t minutes) override {
        begun.emplace_back(reservation.id, minutes);
    }
    void endSessionForReservation() override { ++endRequests; }
    void note(const std::string& line) override { notes.push_back(line); }
    void record(const TelemetryEvent& event) override { events.push_back(event); }
};

struct FakeApps final : ReservationAppService {
    std::set<std::string> absent;
    mutable int asked = 0;
    bool isInstalled(const std::string& bundleID) const override {
        ++asked;
        return !absent.contains(bundleID);
    }
    Task<bool> open(std::string) override { co_return true; }
};

class CenterFixture {
public:
    // The wall clock starts at the given Berlin moment; its texts are in
    // `locale`'s language.
    explicit CenterFixture(Date start, Preferences stored = {}, const std::string& locale = "en_US")
        : wallStart_(start)
        , clockStart_(clock_.nowSeconds())
        , scheduler_(std::make_shared<MainScheduler>([this] { return clock_.now(); }, [this] { return wallNow(); }))
        , apps(std::make_shared<FakeApps>())
        , center(std::move(stored), scheduler_, WallClock::fixed(locale, "Europe/Berlin"), apps)
        , host(std::make_shared<RecordingHost>()) {
        center.setHost(host);
    }

    Date wallNow() const { return wallStart_ + (clock_.nowSeconds() - clockStart_) + wallShift_; }
    // Time passes for the main loop and the wall clock alike.
    void advance(double seconds) { clock_.advance(seconds); }
    // Time passes until the wall clock shows the moment.
    void advanceTo(Date moment) { advance(moment - wallNow()); }
    // The wall clock jumps alone: the machine slept (timers stood still) or
    // the clock was set.
    void jumpWallClock(double seconds) { wallShift_ += seconds; }

    const Calendar calendar = berlin();

private:
    platform::dispatch::ManualClock clock_{0};
    Date wallStart_;
    double clockStart_;
    double wallShift_ = 0;
    std::shared_ptr<MainScheduler> scheduler_;

public:
    std::shared_ptr<FakeApps> apps;
    ReservationCenter center;
    std::shared_ptr<RecordingHost> host;
};

}  // namespace tarnhollow::core::testing
