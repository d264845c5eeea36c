/*
 * Sorts one app by tests in a fixed order: an unblocked target wins even over the essential and
 * allowed flags, while a blocked one is judged like any other app. Only an app that passes all of
 * them gets a request interval.
 */
#include "TarnhollowEngine/Session/HidePolicy.h"

#include <algorithm>

namespace tarnhollow::engine::HidePolicy {

Decision decide(bool isTarget, bool targetBlocked, bool regular, bool essential, bool hidden,
                const std::set<std::uint32_t>& onDisplays, const std::set<std::uint32_t>& uncovered, bool allowed) {
    const bool isProtected = isTarget && !targetBlocked;
    if (!regular || essential || isProtected || allowed) {
        return isProtected ? Decision::target() : Decision::leaveAlone();
    }
    if (hidden) return Decision::alreadyHidden();
    // Every window behind a covering backdrop: the backdrop already hides it,
    // so asking again can wait.
    const bool onlyCovered =
        !onDisplays.empty() &&
        std::none_of(onDisplays.begin(), onDisplays.end(), [&](std::uint32_t id) { return uncovered.contains(id); });
    // With windows on displays 1 and 2, uncovered {2} gives 0.5 s and uncovered {3} gives 5 s. An
    // empty onDisplays also gets 0.5 s.
    return Decision::hide(onlyCovered ? coveredInterval : promptInterval);
}

std::string_view toText(Decision::Kind kind) {
    switch (kind) {
        case Decision::Kind::target: return "target";
        case Decision::Kind::leaveAlone: return "leaveAlone";
        case Decision::Kind::alreadyHidden: return "alreadyHidden";
        case Decision::Kind::hide: return "hide";
    }
    return "leaveAlone";
}

}  // namespace tarnhollow::engine::HidePolicy
