// The system's accessibility display options as views read them: reduce
// motion, reduce transparency and increase contrast. The app keeps this in
// step with the desktop's settings; tests set it directly. A view that reads
// an option is evaluated again when it changes. Main thread only.
#pragma once

#include "Platform/Foundation/Observation.h"

namespace tarnhollow::platform::views {

class DisplayOptions {
public:
    static DisplayOptions& shared();

    bool reduceMotion() const { return reduceMotion_.get(); }
    bool reduceTransparency() const { return reduceTransparency_.get(); }
    bool increaseContrast() const { return increaseContrast_.get(); }
    void setReduceMotion(bool on) { reduceMotion_.set(on); }
    void setReduceTransparency(bool on) { reduceTransparency_.set(on); }
    void setIncreaseContrast(bool on) { increaseContrast_.set(on); }

private:
    foundation::ObservedValue<bool> reduceMotion_{false};
    foundation::ObservedValue<bool> reduceTransparency_{false};
    foundation::ObservedValue<bool> increaseContrast_{false};
};

// Sets options for a scope and puts the old ones back after (tests, galleries).
class ScopedDisplayOptions {
public:
    ScopedDisplayOptions(bool reduceMotion, bool reduceTransparency, bool increaseContrast);
    ~ScopedDisplayOptions();
    ScopedDisplayOptions(const ScopedDisplayOptions&) = delete;
    ScopedDisplayOptions& operator=(const ScopedDisplayOptions&) = delete;

private:
    bool motion_, transparency_, contrast_;
};

}  // namespace tarnhollow::platform::views
