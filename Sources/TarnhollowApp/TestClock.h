// A clock an end-to-end test can move forward. When TARNHOLLOW_TEST_CLOCK
// names a file, the core's two clocks (the scheduler's monotonic reading and
// its calendar time) run as many seconds ahead of the machine's as the file
// holds (a decimal number; a missing or unreadable file, or one that is not
// a plain file of at most 4 KB, counts as 0, said once in the log). The
// app reads the file again four times a second; when the number changed it
// tells the reservation centre to look again, as when a person sets the
// system's time. A test reaches the end of a 25-minute session, or a
// reservation tomorrow at 9:00, by writing a larger number instead of
// waiting.
//
// Without the variable nothing of this runs: `shared()` is empty and the
// clocks are the machine's. Timers, animations, the engine and the watcher
// keep the machine's clocks either way.
//
// Main thread only, apart from `offsetSeconds`.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::app {

class TestClock : public std::enable_shared_from_this<TestClock> {
public:
    static constexpr const char* variable = "TARNHOLLOW_TEST_CLOCK";

    // The process's test clock, made on first use from the variable; empty
    // when it is not set.
    static std::shared_ptr<TestClock> shared();

    explicit TestClock(std::filesystem::path file);

    // Seconds the core's clocks run ahead.
    double offsetSeconds() const { return offset_.load(); }
    // Reads the file again; whether the offset changed.
    bool reload();
    // A scheduler on the main run loop over the moved clocks (the clock
    // must be owned by a shared pointer).
    std::shared_ptr<core::MainScheduler> scheduler();

    // The offset a file's text gives: a finite decimal number, else 0.
    static double parse(const std::string& text);

private:
    std::filesystem::path file_;
    std::atomic<double> offset_{0};
    // Why the file was last refused; empty when it was read or missing.
    std::string refusal_;
};

}  // namespace tarnhollow::app
