#pragma once
// One locked browser window as the Chromium and Firefox planners keep it from
// pass to pass: its locked tabs, the one that must be in front, where each is
// sent back to, which addresses still count as its page, and the settling of
// a page that was just opened. Also the address rules (site, in scope) that
// the whole browser guard and the engine's start-page prefixes share.
//
// Plain values: nothing here reads a clock; every operation that needs the
// time is handed `now` (a reading of the engine's uptime clock).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Dispatch/Clock.h"
#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

using LockMoment = platform::dispatch::Nanos;

// A just-opened page that may still settle (redirects, sign-in hops) before
// its lock holds it to an address.
struct Landing {
    // How a settling page stands.
    struct Outcome {
        enum class Kind { waiting, done, elsewhere };
        Kind kind = Kind::waiting;
        std::string prefix;  // for `elsewhere`: the prefix of where it settled
        bool operator==(const Outcome&) const = default;
    };

    std::string requested;
    StartPage::Scope scope = StartPage::Scope::page;
    LockMoment opened = 0;

    // A landing gives up after this long; an exact arrival settles after the
    // shorter wait.
    static constexpr double giveUpSeconds = 10;
    static constexpr double arrivedSeconds = 3;

    Outcome outcome(std::string_view address, std::string_view prefix, LockMoment now) const;
    bool operator==(const Landing&) const = default;
};

struct PageLanding {
    std::optional<Landing> pending;
    std::optional<std::string> landed;    // where the page settled outside its prefix
    std::optional<std::string> followed;  // a followed redirect's prefix
    std::optional<std::string> name;      // the page's display name for log lines

    // The extra addresses that count as the page: landed, then followed.
    std::vector<std::string> also() const;
    bool operator==(const PageLanding&) const = default;
};

struct LockedTab {
    std::string id;
    std::string prefix;
    std::string fallback;
    std::string title;
    PageLanding landing;

    // The tab after its page was seen at `address`: a settled landing is
    // cleared; one that settled elsewhere records where and falls back there.
    LockedTab landed(std::string_view address, LockMoment now) const;
    bool operator==(const LockedTab&) const = default;
};

// The result of one lock pass for one window.
struct LockVerdict {
    enum class Kind { ok, reset, switchedBack, opened, missing };
    Kind kind = Kind::ok;
    std::string address;  // `ok`: the address seen; `reset`: the address left

    static LockVerdict ok(std::string address) { return {Kind::ok, std::move(address)}; }
    static LockVerdict reset(std::string from) { return {Kind::reset, std::move(from)}; }
    static LockVerdict switchedBack() { return {Kind::switchedBack, {}}; }
    static LockVerdict opened() { return {Kind::opened, {}}; }
    static LockVerdict missing() { return {Kind::missing, {}}; }
    bool operator==(const LockVerdict&) const = default;
};

struct TabLockState {
    std::string window;
    std::vector<LockedTab> tabs;  // never empty
    std::string front;
    std::set<std::string> knownWindows;
    std::set<std::string> knownTabs;
    std::set<std::string> startMinimized;
    std::map<std::string, LockMoment> blankSince;

    // The lower-cased host and the rest of a web address; none for other schemes.
    struct WebParts {
        std::string host;
        std::string rest;
    };
    static std::optional<WebParts> webParts(std::string_view url);
    static std::optional<std::string> site(std::string_view url) { return webSite(url); }
    // Whether an address lies inside a prefix or one of the extra addresses:
    // it begins with one (ignoring case), or one is a site root of its host.
    static bool inScope(std::string_view address, std::string_view prefix, const std::vector<std::string>& also);

    // Index of the front tab in `tabs`; 0 when no entry matches.
    std::size_t frontIndex() const;
    const LockedTab& frontTab() const { return tabs[frontIndex()]; }
    const std::string& fallback() const { return frontTab().fallback; }
    // The front tab, then every other locked tab in order.
    std::vector<LockedTab> locked() const;
    // Replaces each given tab by id; answers those whose landed prefix changed.
    std::vector<LockedTab> land(const std::vector<LockedTab>& updated);

    bool operator==(const TabLockState&) const = default;
};

}  // namespace tarnhollow::engine
