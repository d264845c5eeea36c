// Watching observable models for a reaction on a later turn of the main
// loop: a reading step runs under observation tracking; the first change of
// anything it read posts one job to the main loop, which runs the reaction
// and then the reading step again, so the watch follows what is read now.
// Several changes before the job runs cause one reaction, and the reaction
// sees the values after them. The job does nothing once its owner is gone.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Foundation/Observation.h"

namespace tarnhollow::core {

class ChangeWatch {
public:
    // Starts at once: `reads` runs now. `owner` ends the watch when it expires.
    static std::shared_ptr<ChangeWatch> start(std::weak_ptr<const void> owner, std::function<void()> reads,
                                              std::function<void()> then);

    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

private:
    ChangeWatch(std::weak_ptr<const void> owner, std::function<void()> reads, std::function<void()> then);
    void arm();
    void changed();

    std::weak_ptr<const void> owner_;
    std::function<void()> reads_;
    std::function<void()> then_;
    platform::foundation::ObservationTracker tracker_;
    bool posted_ = false;
    std::weak_ptr<ChangeWatch> self_;
};

}  // namespace tarnhollow::core
