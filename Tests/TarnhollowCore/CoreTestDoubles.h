// Test doubles for the update and usage-count centres: a scheduler on a
// manual clock, a recording update service, host and usage-count service.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Flow/UpdateCenter.h"
#include "TarnhollowCore/Services/OptionalServices.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::core::testing {

// Both clocks advance only through `advance`, which fires due timers in
// order of their due time.
class ManualScheduler final : public Scheduler {
public:
    // The given wall time applies at elapsed zero. By default now() starts at 0 while wallNow()
    // starts at 800,000,000, so code that mixes up the two clocks gets visibly different numbers.
    explicit ManualScheduler(Date wall = Date{800'000'000}) : wall_(wall) {}

    Date now() const override { return Date{elapsed_}; }
    Date wallNow() const override { return wall_ + elapsed_; }
    std::shared_ptr<Cancellable> after(double seconds, Block block) override { return add(seconds, 0, block); }
    // The period serves as first delay and as interval, so the first run comes one full period
    // from now. An interval of zero marks a one-shot timer, as used by after.
    std::shared_ptr<Cancellable> every(double seconds, Block block) override { return add(seconds, seconds, block); }

    // Takes the earliest due timer again on each pass, so timers added by a running block also
    // fire if they fall within the span. With a timer every 4 seconds, advance(10) fires at 4 and
    // 8, stops because 12 is past 10, and leaves the clock at 10.
    void advance(double seconds) {
        const double end = elapsed_ + seconds;
        while (true) {
            // For equal due times min_element returns the first, so such timers run in the order
            // they sit in the list.
            auto due = std::ranges::min_element(timers_, {}, &Timer::due);
            if (due == timers_.end() || due->due > end) break;
            // The clock moves before the block runs, so the block sees its own due time in now()
            // and any delay it asks for counts from there.
            elapsed_ = due->due;
            // The block is copied because erasing destroys the stored one, and because a running
            // block may add or cancel timers, which can invalidate due. For the same reason the
            // timer is rescheduled or erased before the call, and due is not used after it.
            Block block = due->block;
            if (due->interval > 0) {
                due->due += due->interval;
            } else {
                timers_.erase(due);
            }
            block();
        }
        elapsed_ = end;
    }
    std::size_t pending() const { return timers_.size(); }
    // Stores the offset that makes wallNow() return the given time at once: with 50 seconds
    // elapsed, setting 1000 stores 950. Elapsed time and due times stay as they were, so changing
    // the wall clock neither fires nor delays a timer.
    void setWall(Date wall) { wall_ = Date{wall.timeIntervalSinceReferenceDate - elapsed_}; }

private:
    struct Timer {
        // Identifies the timer for cancelling, because positions in the vector shift as timers
        // come and go.
        int id;
        double due;
        double interval;
        Block block;
    };
    std::shared_ptr<Cancellable> add(double seconds, double interval, Block block) {
        int id = ++nextID_;
        // A negative delay is treated as zero. The block still does not run here; it waits for the
        // next advance, and advance(0) is enough to fire it.
        timers_.push_back({id, elapsed_ + std::max(0.0, seconds), interval, std::move(block)});
        // The callback finds the timer by id, so running it after a one-shot has fired removes
        // nothing, and a repeating timer can be cancelled from within its own block. It holds a
        // plain pointer to this scheduler, which must outlive any such call.
        return std::make_shared<Cancellable>(
            [this, id] { std::erase_if(timers_, [id](auto& t) { return t.id == id; }); });
    }
    Date wall_;
    double elapsed_ = 0;
    int nextID_ = 0;
    std::vector<Timer> timers_;
};

class FakeUpdateService final : public UpdateService {
public:
    // Held weakly, so the fake does not keep its receiver alive; once the owner lets go, events()
    // returns null.
    std::weak_ptr<UpdateEvents> receiver;
    bool automaticValue = false;
    std::string version = "1.0";
    std::optional<Date> lastCheckDate;
    double idle = 0;
    double away = 120;
    // Becomes the result of check(). The attempt is counted in checks either way, so a test can
    // tell a refused check from one that was not asked for.
    bool checkStarts = true;
    int checks = 0;
    int installs = 0;
    int pagesOpened = 0;

    std::shared_ptr<UpdateEvents> events() const override { return receiver.lock(); }
    void setEvents(std::weak_ptr<UpdateEvents> events) override { receiver = std::move(events); }
    bool automatic() const override { return automaticValue; }
    void setAutomatic(bool on) override { automaticValue = on; }
    std::string currentVersion() const override { return version; }
    std::optional<Date> lastCheck() const override { return lastCheckDate; }
    double secondsSinceInput() const override { return idle; }
    double awayBeforeInstall() const override { return away; }
    bool check() override {
        ++checks;
        return checkStarts;
    }
    bool installNow() override {
        ++installs;
        return true;
    }
    void openDownloadPage() override { ++pagesOpened; }
};

class FakeUpdateHost final : public UpdateHost {
public:
    UpdateMoment moment = UpdateMoment::quiet;
    // Keeps a copy per save, in call order, so a test can check both how often preferences were
    // saved and what the last save held.
    std::vector<UpdatePreferences> saved;
    std::vector<std::string> lines;
    std::vector<TelemetryEvent> events;
    int cleared = 0;
    std::vector<SheetSource> sheets;

    UpdateMoment updateMoment() const override { return moment; }
    void saveUpdates(const UpdatePreferences& preferences) override { saved.push_back(preferences); }
    void openSheet(SheetSource source) override { sheets.push_back(source); }
    void clearForUpdate() override { ++cleared; }
    void note(const std::string& line) override { lines.push_back(line); }
    void record(const TelemetryEvent& event) override { events.push_back(event); }

    // Matches a whole line exactly; part of a line is not found.
    bool logged(const std::string& line) const { return std::ranges::find(lines, line) != lines.end(); }
};

class FakeTelemetryService final : public TelemetryService {
public:
    bool configured = true;
    // Becomes the result of requestDeletion. The ID is recorded even when this is false, so a test
    // can check which ID was asked for when the draft did not open.
    bool draftOpens = true;
    std::vector<std::pair<TelemetrySignal, platform::foundation::UUID>> sent;
    std::vector<platform::foundation::UUID> deletions;

    bool isConfigured() const override { return configured; }
    void send(const TelemetrySignal& signal, const platform::foundation::UUID& installID) override {
        // Recorded whatever configured says, so a signal sent while the service reports itself
        // unconfigured still shows up in the list.
        sent.emplace_back(signal, installID);
    }
    bool requestDeletion(const platform::foundation::UUID& installID) override {
        deletions.push_back(installID);
        return draftOpens;
    }
};

}  // namespace tarnhollow::core::testing
