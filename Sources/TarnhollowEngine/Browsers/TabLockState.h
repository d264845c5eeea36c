#pragma once
// One locked browser window as the Chromium and Firefox planners keep it from
// pass to pass: its locked tabs, the one that must be in front, where each is
// sent back to, which addresses still count as its page, and the settling of
// a page that was just opened. Also the address rules (site, in scope) that
// the whole browser guard and the engine's start-page prefixes share.
//
// Plain values: nothing here reads a clock; every operation that needs the
// time is handed `now` (a reading of the engine's uptime clock).

#include <expected>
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

// One locked page of the Safari session window. Safari's tab ids do not last
// from pass to pass, so a page is found by its signature instead.
struct SafariPage {
    std::string prefix;
    std::string lastGood;  // sent back to; a new session window opens on it
    std::string title;
    PageLanding landing;
    bool operator==(const SafariPage&) const = default;
};

// The page of a start page as the Safari pass holds it, its landing opened now.
SafariPage safariPage(const StartPage& page, LockMoment opened);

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
    // A start page's tab that opened outside the page's own prefix.
    struct PageOutsideItsPrefix {
        std::string url;
        std::string prefix;
        bool operator==(const PageOutsideItsPrefix&) const = default;
    };
    // A tab of a freshly opened window: its id and address.
    struct Opened {
        std::string id;
        std::string url;
    };

    std::string window;
    std::vector<LockedTab> tabs;  // never empty
    std::string front;
    std::set<std::string> knownWindows;
    std::set<std::string> knownTabs;
    std::set<std::string> startMinimized;
    std::map<std::string, LockMoment> blankSince;

    using WebParts = engine::WebParts;
    static std::optional<WebParts> webParts(std::string_view url) { return engine::webParts(url); }
    static std::optional<std::string> site(std::string_view url) { return webSite(url); }
    // Whether an address lies inside a prefix or one of the extra addresses:
    // it begins with one (ignoring case), or one is a site root of its host.
    static bool inScope(std::string_view address, std::string_view prefix, const std::vector<std::string>& also);

    // The lock of a window just opened on start pages (paired with the opened
    // tabs in order), or on the tabs it shows when there are no pages.
    static std::expected<TabLockState, PageOutsideItsPrefix> starting(std::string window,
                                                                      const std::vector<Opened>& opened,
                                                                      const std::vector<StartPage>& pages,
                                                                      LockMoment now);

    // Judged against the front tab's prefix and its extra addresses.
    bool inScope(std::string_view address) const;

    // Index of the front tab in `tabs`; 0 when no entry matches.
    std::size_t frontIndex() const;
    const LockedTab& frontTab() const { return tabs[frontIndex()]; }
    const std::string& fallback() const { return frontTab().fallback; }
    void setFallback(std::string address) { tabs[frontIndex()].fallback = std::move(address); }
    // Selects the locked tab with this id as the front one; an unknown id
    // renames the front tab (the browser gave it a new id).
    void setTab(const std::string& id);
    // The front tab, then every other locked tab in order.
    std::vector<LockedTab> locked() const;
    // Every locked tab but the front one, in order.
    std::vector<LockedTab> others() const;
    // Replaces each given tab by id; answers those whose landed prefix changed.
    std::vector<LockedTab> land(const std::vector<LockedTab>& updated);
    // The other locked tabs' last good addresses follow the browser while
    // they stay in scope.
    void noteInScope(const std::map<std::string, std::string>& addresses);
    // Lets the tab's page count the followed prefix and sends it back to
    // `address` from now on; false when no tab has the id.
    bool follow(const std::string& id, std::string prefix, std::string address);
    // The front tab's landing counts its limits from now.
    void reopened(LockMoment now);
    // After a relaunch every id is void: keeps only the front tab, without ids.
    void forgetIDs();

    bool operator==(const TabLockState&) const = default;
};

}  // namespace tarnhollow::engine
