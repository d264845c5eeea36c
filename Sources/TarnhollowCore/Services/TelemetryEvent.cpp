/*
 * Reduces detailed input to the narrow vocabulary of the usage counts: a bundle identifier to a
 * browser family, an open time to a bucket, a session problem to its kind and a plan's targets to
 * totals. The functions share no state and can be called in any order. Input that fits no case
 * still gets a result, such as other, longer or an unchanged count, so callers have no failure to
 * handle.
 */
#include "TarnhollowCore/Services/TelemetryEvent.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tarnhollow::core {

TelemetryBrowser telemetryBrowser(std::string_view bundleID) {
    std::string id(bundleID);
    // Each character passes through unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 can be as plain char.
    std::ranges::transform(id, id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto startsWith = [&id](std::string_view prefix) { return id.starts_with(prefix); };
    if (startsWith("com.google.chrome")) return TelemetryBrowser::chrome;
    if (startsWith("com.apple.safari")) return TelemetryBrowser::safari;
    if (startsWith("org.mozilla.firefox")) return TelemetryBrowser::firefox;
    // The one exact comparison. The others match prefixes, so "com.google.Chrome.canary" still
    // counts as chrome.
    if (id == "company.thebrowser.browser") return TelemetryBrowser::arc;
    if (startsWith("com.microsoft.edgemac")) return TelemetryBrowser::edge;
    if (startsWith("com.brave.browser")) return TelemetryBrowser::brave;
    return TelemetryBrowser::other;
}

SecondsOpen secondsOpen(double seconds) {
    // The tests run upwards, so each needs just its upper bound: 30 fails the first two and lands
    // in under60. Negative values fall in here, and not a number fails every test and reaches the
    // last return.
    if (seconds < 10) return SecondsOpen::under10;
    if (seconds < 30) return SecondsOpen::under30;
    if (seconds < 60) return SecondsOpen::under60;
    if (seconds < 300) return SecondsOpen::under300;
    return SecondsOpen::longer;
}

ProblemKind problemKind(const SessionProblem& problem) {
    switch (problem.kind) {
        case SessionProblem::Kind::pageKeptLeaving: return ProblemKind::pageKeptLeaving;
        case SessionProblem::Kind::reopening: return ProblemKind::reopening;
        case SessionProblem::Kind::keepsClosing: return ProblemKind::keepsClosing;
        case SessionProblem::Kind::notAllowed: return ProblemKind::notAllowed;
        case SessionProblem::Kind::notResponding: return ProblemKind::notResponding;
        case SessionProblem::Kind::safetyStop: return ProblemKind::safetyStop;
    }
    // Reached for a value outside the listed cases. With no default label, compilers can warn when
    // a new kind is not handled.
    return ProblemKind::reopening;
}

TargetCounts::TargetCounts(const std::vector<PlanTarget>& targets) {
    for (const auto& target : targets) {
        if (target.as<PlanTarget::App>()) {
            ++apps;
        } else if (const auto* tabsTarget = target.as<PlanTarget::BrowserTabs>()) {
            // Chosen tabs live in one window, so the window is counted along with them.
            ++windows;
            tabs += static_cast<std::int64_t>(tabsTarget->tabs.size());
        } else if (target.as<PlanTarget::BrowserWindow>()) {
            ++windows;
        } else if (target.as<PlanTarget::BrowserWhole>()) {
            ++wholeBrowsers;
        } else if (const auto* pages = target.as<PlanTarget::BrowserPages>()) {
            // Counts pages, not targets, and adds no window.
            savedPages += static_cast<std::int64_t>(pages->pages.size());
        }
    }
}

}  // namespace tarnhollow::core
