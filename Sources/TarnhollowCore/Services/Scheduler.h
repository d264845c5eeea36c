// Every clock reading and every timer of the core goes through `Scheduler`;
// models never read a clock or make a timer themselves, so tests can drive
// them with a scheduler of their own.
//
// Two clocks: `now`, monotonic (it counts time asleep and never jumps when
// the system time is set), for durations and deadlines; and `wallNow`, the
// calendar time, for what is shown or placed on a calendar.
//
// Timers run their block on the main thread. A timer stops only through its
// `Cancellable` (or, for a one-shot timer, by firing): dropping the handle
// cancels nothing, so keep it while the timer may need stopping.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/Date.h"

namespace tarnhollow::core {

using platform::foundation::Date;

// The handle of a scheduled timer.
class Cancellable final {
public:
    explicit Cancellable(std::function<void()> onCancel) : onCancel(std::move(onCancel)) {}

    // Runs `onCancel` when set, then clears it: a second cancel does nothing.
    void cancel();

    std::function<void()> onCancel;
};

class Scheduler {
public:
    using Block = std::function<void()>;

    virtual ~Scheduler() = default;

    virtual Date now() const = 0;
    // Answers `now` unless an implementation keeps a calendar clock.
    virtual Date wallNow() const { return now(); }
    // Runs the block once, `seconds` from now.
    virtual std::shared_ptr<Cancellable> after(double seconds, Block block) = 0;
    // Runs the block every `seconds` until cancelled.
    virtual std::shared_ptr<Cancellable> every(double seconds, Block block) = 0;
};

// The scheduler on the main run loop. Create and use it on the main thread.
class MainScheduler final : public Scheduler {
public:
    using MonotonicNanos = std::function<std::int64_t()>;
    using WallTime = std::function<Date()>;

    // Reads the calendar time, then the monotonic clock that counts sleep.
    MainScheduler();
    // The same over given clocks (for tests); the origins are read at once.
    MainScheduler(MonotonicNanos monotonic, WallTime wall);

    Date originDate() const { return originDate_; }

    // originDate advanced by the monotonic time elapsed since construction.
    Date now() const override;
    Date wallNow() const override;
    // A negative or not-a-number delay counts as 0. No tolerance.
    std::shared_ptr<Cancellable> after(double seconds, Block block) override;
    // Tolerance 10 % of the interval. An interval that is not a finite
    // positive number never fires (it never spins the loop).
    std::shared_ptr<Cancellable> every(double seconds, Block block) override;

private:
    MonotonicNanos monotonic_;
    WallTime wall_;
    Date originDate_;
    std::int64_t origin_ = 0;
};

}  // namespace tarnhollow::core
