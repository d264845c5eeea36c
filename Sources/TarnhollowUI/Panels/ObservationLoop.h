// Re-runs imperative interface work whenever a model value it read changes:
// laying out the floating panels, redrawing the menu-bar icon, applying the
// application icon. A run records what its work read; the first change of
// any of those schedules one new run on the main loop's next turn, so a
// burst of changes costs one run and no run happens inside the mutation
// that caused it. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Foundation/Observation.h"

namespace tarnhollow::ui {

class ObservationLoop : public std::enable_shared_from_this<ObservationLoop> {
public:
    // Runs `apply` once before returning, then after every change of what
    // it read. A standard exception thrown by `apply` is logged as a fault
    // and the loop goes on.
    static std::shared_ptr<ObservationLoop> start(std::function<void()> apply);

    ~ObservationLoop();
    ObservationLoop(const ObservationLoop&) = delete;
    ObservationLoop& operator=(const ObservationLoop&) = delete;

    bool running() const { return running_; }
    // Stops the loop for good: a run already scheduled does nothing, and
    // later changes schedule none.
    void stop();

private:
    explicit ObservationLoop(std::function<void()> apply);
    void run();
    void changed();

    std::function<void()> apply_;
    platform::foundation::ObservationTracker tracker_;
    bool running_ = true;
    bool scheduled_ = false;
};

}  // namespace tarnhollow::ui
