#pragma once
// The browser guard's safety rails, as plain values kept inside one guard on
// the main thread: recent events per key, tabs that keep being sent back,
// a site's own redirects told apart from the user leaving, and windows that
// refuse to stay minimized. The health rules themselves are BrowserHealth's
// (BrowserGuardPort.h), defined in Safety.cpp.
//
// Nothing here reads a clock: every rule is handed `now` (engine clock).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowEngine/Browsers/BrowserGuardPort.h"

namespace tarnhollow::engine {

// Per key, the moments of its recent events, oldest first.
struct RecentEvents {
    std::map<std::string, std::vector<EngineMoment>> times;

    // Drops the key's events `within` seconds old or older, records one now,
    // and answers how many remain (this one included).
    std::size_t add(const std::string& key, EngineMoment now, double within);
    bool operator==(const RecentEvents&) const = default;
};

// Tabs (Safari: page indices) sent back to their page.
struct ResetLoop {
    static constexpr std::size_t limit = 15;
    static constexpr double windowSeconds = 30;

    RecentEvents recent;

    // Records one send-back for every key; the first key sent back `limit`
    // times within the window, if any.
    std::optional<std::string> record(const std::vector<std::string>& keys, EngineMoment now);
    bool operator==(const ResetLoop&) const = default;
};

// Same-site address changes seen per locked tab, to tell a site's own
// redirect (repeated quickly with nobody at the Mac) from the user leaving.
struct SiteRedirects {
    struct Seen {
        std::string page;  // without query and fragment
        EngineMoment at = 0;
        std::int64_t count = 0;
        bool operator==(const Seen&) const = default;
    };
    static constexpr double withinSeconds = 3;
    static constexpr std::int64_t toFollow = 3;

    std::map<std::string, Seen> seen;

    // The address without its fragment and query.
    static std::string page(std::string_view address);
    // One sighting of a send-back of `key` from `address` within the site of
    // `prefix`. True when this is the sighting that makes the page followed
    // (its record is then removed); a sighting off the site clears the record.
    bool sighting(const std::string& key, const std::string& address, const std::string& prefix, EngineMoment now,
                  double inputIdle);
    bool operator==(const SiteRedirects&) const = default;
};

// Windows a pass asked to minimize, and those that refuse to stay minimized.
struct MinimizeLog {
    static constexpr double stubbornWindow = 2;
    static constexpr std::size_t stubbornCount = 3;
    static constexpr double restSeconds = 10;

    RecentEvents recent;
    std::set<std::string> everMinimized;
    std::set<std::string> reported;

    struct Recorded {
        std::vector<std::string> first;     // asked for the first time this session
        std::vector<std::string> stubborn;  // newly found refusing to stay minimized
    };
    Recorded record(const std::vector<std::string>& ids, EngineMoment now);
    // Windows not to be asked again yet.
    std::set<std::string> resting(EngineMoment now) const;
    bool operator==(const MinimizeLog&) const = default;
};

}  // namespace tarnhollow::engine
