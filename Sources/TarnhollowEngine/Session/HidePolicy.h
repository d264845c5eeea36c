#pragma once
// Whether, and how soon, the session hides one running app. A pure decision
// over what the reconcile pass knows of the app; the pass does the hiding.

#include <cstdint>
#include <set>
#include <string_view>

namespace tarnhollow::engine {

namespace HidePolicy {

struct Decision {
    enum class Kind {
        target,         // a target that is not blocked: leave it
        leaveAlone,     // not a regular app, essential, or allowed
        alreadyHidden,  // it should be hidden and is
        hide,           // hide it, at most one request every `after` seconds
    };

    Kind kind = Kind::leaveAlone;
    double after = 0;  // for `hide`

    static Decision target() { return {Kind::target, 0}; }
    static Decision leaveAlone() { return {Kind::leaveAlone, 0}; }
    static Decision alreadyHidden() { return {Kind::alreadyHidden, 0}; }
    static Decision hide(double after) { return {Kind::hide, after}; }
    bool operator==(const Decision&) const = default;
};

// Hide requests for an app seen on a display the session leaves open.
inline constexpr double promptInterval = 0.5;
// Hide requests for an app whose windows are all behind covering backdrops.
inline constexpr double coveredInterval = 5.0;

// `onDisplays`: the displays one of the app's substantial windows is on;
// `uncovered`: the displays whose backdrop lets windows show through.
Decision decide(bool isTarget, bool targetBlocked, bool regular, bool essential, bool hidden,
                const std::set<std::uint32_t>& onDisplays, const std::set<std::uint32_t>& uncovered, bool allowed);

std::string_view toText(Decision::Kind kind);

}  // namespace HidePolicy

}  // namespace tarnhollow::engine
