// The masking step of the pass: which processes' exposed windows are covered
// by masks, and from when.

#include <string>

#include "TarnhollowEngine/Foundation/Essentials.h"
#include "TarnhollowEngine/Session/SessionEngine.h"

namespace tarnhollow::engine {

namespace {

constexpr double maskGrace = 1.0;
constexpr const char* pictureInPictureAgent = "com.apple.PIPAgent";

}  // namespace

Masking::Kind SessionEngine::kind(Pid pid, const std::map<Pid, AppFact>& byPID) {
    using Masking::Kind;
    if (pid == myPID_) return Kind::exempt;
    auto found = byPID.find(pid);
    if (found == byPID.end()) return Kind::exempt;
    const AppFact& fact = found->second;

    if (!fact.bundleID) {
        if (fact.essential) return Kind::exempt;
        return fact.regular ? Kind::delayed : Kind::immediate;
    }
    const std::string& bundleID = *fact.bundleID;
    if (fact.essential || config_.allowed.contains(bundleID)) return Kind::exempt;
    if (isTarget(fact)) return isBlocked(fact) ? Kind::delayed : Kind::exempt;
    // A regular app is about to be hidden: it gets a moment first.
    if (fact.regular) return Kind::delayed;
    if (!facts_.isApple(pid, fact.bundleID)) return Kind::immediate;
    if (bundleID == pictureInPictureAgent) return targetUsesSystemPiP_ ? Kind::exempt : Kind::immediate;
    if (SystemUI::bundleIDs().contains(bundleID)) return Kind::exempt;
    for (const auto& prefix : SystemUI::bundlePrefixes()) {
        if (bundleID.starts_with(prefix)) return Kind::exempt;
    }
    return Kind::immediate;
}

void SessionEngine::blackOutUnhideable(const std::vector<ScreenWindow>& windows,
                                       const std::vector<Coverage::Display>& displays,
                                       const std::set<DisplayID>& uncovered, const std::map<Pid, AppFact>& byPID,
                                       const std::set<WindowNumber>& shown) {
    const EngineMoment moment = now();
    std::vector<Coverage::Display> open;
    std::vector<Coverage::Display> covered;
    for (const auto& display : displays) (uncovered.contains(display.id) ? open : covered).push_back(display);

    // This app's own windows (backdrops, masks, panels) are neither masked
    // nor counted as covering anything.
    std::vector<ScreenWindow> others;
    std::set<Pid> exposed;
    for (const auto& window : windows) {
        if (window.pid == myPID_) continue;
        others.push_back(window);
        if (!exposed.contains(window.pid) && !Masking::exposedRegions(window, open, covered).empty()) {
            exposed.insert(window.pid);
        }
    }
    std::erase_if(cover_.visibleSince, [&](const auto& entry) { return !exposed.contains(entry.first); });
    for (Pid pid : exposed) cover_.visibleSince.try_emplace(pid, moment);

    if (config_.dryRun) return;

    std::map<Pid, Masking::Kind> kinds;
    auto kindOf = [&](Pid pid) {
        auto known = kinds.find(pid);
        if (known != kinds.end()) return known->second;
        return kinds.emplace(pid, kind(pid, byPID)).first->second;
    };
    auto visibleFor = [&](Pid pid) {
        auto since = cover_.visibleSince.find(pid);
        return since == cover_.visibleSince.end() ? 0.0 : secondsBetween(since->second, moment);
    };
    const auto masks = Masking::masks(others, open, covered, kindOf, visibleFor, maskGrace);
    cover_.masks.sync(
        masks,
        [&](Pid pid) {
            auto found = byPID.find(pid);
            return found == byPID.end() ? "pid " + std::to_string(pid) : describe(found->second.app);
        },
        &shown);
}

}  // namespace tarnhollow::engine
