/*
 * Decides when the browser guard should back off: after failed checks, after repeated send-backs,
 * and for windows that won't stay minimized. BrowserHealth escalates from a transient problem
 * through timed rests to a sticky trip, and its methods answer a text when there is something to
 * report. The loop and minimize rules both count through RecentEvents::add, which prunes by age,
 * so `now` must come from one clock that doesn't run backwards.
 */
#include "TarnhollowEngine/Browsers/Safety.h"

#include <fmt/format.h>

#include "TarnhollowEngine/Browsers/TabLockState.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

using platform::dispatch::secondsToNanos;

// ---- Health ---------------------------------------------------------------------

std::optional<std::string> BrowserHealth::failure(const std::string& error, const std::string& appName,
                                                  std::optional<bool> denied) {
    (void)appName;
    // A refusal blocks at the first failure, other errors only once the count reaches
    // failuresToProblem. An explicit `denied` outranks the search of the error text.
    ++failures;
    const bool refused = denied ? *denied : error.find("-1743") != std::string::npos;
    EngineProblem problem = EngineProblem::browserNotAllowed();
    if (!refused) {
        if (failures < failuresToProblem) return fmt::format("browser check failed ({}/3): {}", failures, error);
        problem = EngineProblem::browserNotResponding();
    }
    // Only the step from no problem to a problem is announced; later failures replace the problem
    // silently.
    if (!transient) {
        transient = problem;
        return "browser blocked: " + error;
    }
    transient = problem;
    return std::nullopt;
}

std::optional<std::string> BrowserHealth::wake(EngineMoment now) {
    if (!resting || now < resting->until) return std::nullopt;
    resting.reset();
    return "the loop's rest is over: supervising the browser again";
}

std::optional<std::string> BrowserHealth::rest(const std::string& reason, EngineProblem problem, EngineMoment now) {
    if (sticky || resting) return std::nullopt;
    ++rests;
    // The first two calls that get here set a timed rest; the third trips the breaker instead.
    if (rests > 2) return trip(fmt::format("{} ({} times this session)", reason, rests), std::move(problem));
    resting = Rest{std::move(problem), now + secondsToNanos(restSeconds)};
    return fmt::format("LOOP: {} The browser is hidden for {} s, then supervised again.", reason,
                       static_cast<int>(restSeconds));
}

std::optional<std::string> BrowserHealth::trip(const std::string& reason, EngineProblem problem) {
    if (sticky) return std::nullopt;
    sticky = std::move(problem);
    stickyReason = reason;
    return "CIRCUIT BREAKER: " + reason;
}

// ---- Recent events and loops ------------------------------------------------------

std::size_t RecentEvents::add(const std::string& key, EngineMoment now, double within) {
    auto& list = times[key];
    const EngineMoment span = secondsToNanos(within);
    // An event exactly `within` old is dropped: with 2 s and events at 0 and 1 s, an add at 2 s
    // drops the first and returns 2.
    std::erase_if(list, [&](EngineMoment at) { return now - at >= span; });
    list.push_back(now);
    return list.size();
}

std::optional<std::string> ResetLoop::record(const std::vector<std::string>& keys, EngineMoment now) {
    std::optional<std::string> looping;
    for (const auto& key : keys) {
        // add stands first in the condition so that every key is recorded, even after a looping
        // one was found.
        if (recent.add(key, now, windowSeconds) >= limit && !looping) looping = key;
    }
    return looping;
}

std::string SiteRedirects::page(std::string_view address) {
    address = address.substr(0, address.find('#'));
    return std::string(address.substr(0, address.find('?')));
}

bool SiteRedirects::sighting(const std::string& key, const std::string& address, const std::string& prefix,
                             EngineMoment now, double inputIdle) {
    const std::string pageAddress = page(address);
    const auto site = webSite(address);
    const auto prefixSite = webSite(prefix);
    if (!site || !prefixSite || *site != *prefixSite || pageAddress.empty()) {
        seen.erase(key);
        return false;
    }
    Seen next{pageAddress, now, 1};
    if (auto it = seen.find(key); it != seen.end()) {
        const double since = platform::dispatch::nanosToSeconds(now - it->second.at);
        // The gap must not exceed the time since the last input, so input between two sightings
        // restarts the count at 1. Sightings of one page at 0, 2 and 4 s without input count 1, 2
        // and 3, and the third returns true.
        if (text::asciiLowercased(it->second.page) == text::asciiLowercased(pageAddress) && since <= withinSeconds &&
            since <= inputIdle) {
            next.count = it->second.count + 1;
        }
    }
    if (next.count >= toFollow) {
        seen.erase(key);
        return true;
    }
    seen[key] = std::move(next);
    return false;
}

// ---- Minimized windows ---------------------------------------------------------------

MinimizeLog::Recorded MinimizeLog::record(const std::vector<std::string>& ids, EngineMoment now) {
    Recorded result;
    for (const auto& id : ids) {
        if (everMinimized.insert(id).second) result.first.push_back(id);
        // Ids stay in `reported`, so each is returned as stubborn once.
        if (recent.add(id, now, stubbornWindow) >= stubbornCount && reported.insert(id).second) {
            result.stubborn.push_back(id);
        }
    }
    return result;
}

std::set<std::string> MinimizeLog::resting(EngineMoment now) const {
    std::set<std::string> result;
    for (const auto& id : reported) {
        auto it = recent.times.find(id);
        if (it == recent.times.end() || it->second.empty()) continue;
        // The rest runs from the latest recorded ask, so another ask extends it. That moment is
        // still there after stubbornWindow, because events are pruned only when the same id is
        // added again.
        if (now - it->second.back() < secondsToNanos(restSeconds)) result.insert(id);
    }
    return result;
}

}  // namespace tarnhollow::engine
