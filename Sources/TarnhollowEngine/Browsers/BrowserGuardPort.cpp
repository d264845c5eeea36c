/*
 * Picks the one problem to report; a rest counts until cleared, whatever its `until`.
 */
#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"

namespace tarnhollow::engine {

std::optional<EngineProblem> BrowserHealth::reported() const {
    if (sticky) return sticky;
    if (resting) return resting->problem;
    return transient;
}

}  // namespace tarnhollow::engine
