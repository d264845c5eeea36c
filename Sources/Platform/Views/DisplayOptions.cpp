/*
 * Keeps one process-wide set of options, built on first use, that a scope object overwrites and
 * later restores through the same observed setters.
 */
#include "Platform/Views/DisplayOptions.h"

namespace tarnhollow::platform::views {

DisplayOptions& DisplayOptions::shared() {
    static DisplayOptions options;
    return options;
}

ScopedDisplayOptions::ScopedDisplayOptions(bool reduceMotion, bool reduceTransparency, bool increaseContrast) {
    auto& o = DisplayOptions::shared();
    motion_ = o.reduceMotion();
    transparency_ = o.reduceTransparency();
    contrast_ = o.increaseContrast();
    o.setReduceMotion(reduceMotion);
    o.setReduceTransparency(reduceTransparency);
    o.setIncreaseContrast(increaseContrast);
}

// Nested scopes must end innermost first: each restores the values it found, so an inner one
// outliving its outer would leave the outer's settings in force.
ScopedDisplayOptions::~ScopedDisplayOptions() {
    auto& o = DisplayOptions::shared();
    o.setReduceMotion(motion_);
    o.setReduceTransparency(transparency_);
    o.setIncreaseContrast(contrast_);
}

}  // namespace tarnhollow::platform::views
