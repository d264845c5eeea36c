/*
 * Judges whether an address still belongs to a locked tab and keeps the tabs' state in step with
 * what the browser shows. starting() builds the lock; on later passes a caller takes copies with
 * locked(), runs each through LockedTab::landed(), which asks Landing::outcome(), and hands them
 * back to land(). Where a page settled or was redirected is kept in its PageLanding, and also()
 * feeds those prefixes into the scope test. Functions that work on the front tab go through
 * frontIndex(), so `tabs` must hold an entry before they are called.
 */
#include "TarnhollowEngine/Browsers/TabLockState.h"

#include <algorithm>

#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

using platform::dispatch::secondsToNanos;

namespace {

std::string_view withoutWWW(std::string_view host) {
    if (host.starts_with("www.")) host.remove_prefix(4);
    return host;
}

std::string cutAtFragmentLowered(std::string_view url) { return text::asciiLowercased(url.substr(0, url.find('#'))); }

}  // namespace

bool TabLockState::inScope(std::string_view address, std::string_view prefix, const std::vector<std::string>& also) {
    std::vector<std::string_view> candidates{prefix};
    candidates.insert(candidates.end(), also.begin(), also.end());
    const std::string lowered = text::asciiLowercased(address);
    for (const auto candidate : candidates) {
        // The empty check matters: every address starts with an empty string, so an empty prefix
        // would put everything in scope.
        if (!candidate.empty() && lowered.starts_with(text::asciiLowercased(candidate))) return true;
    }
    std::optional<WebParts> addressParts;
    bool addressRead = false;
    for (const auto candidate : candidates) {
        const auto parts = webParts(candidate);
        if (!parts || parts->rest != "/" || parts->host.empty()) continue;
        if (!addressRead) {
            addressParts = webParts(address);
            addressRead = true;
        }
        if (!addressParts || addressParts->host.empty()) continue;
        if (withoutWWW(parts->host) == withoutWWW(addressParts->host)) return true;
    }
    return false;
}

// The order of the tests decides the result. Once 10 seconds are up the landing is done wherever
// the page is, so no new prefix is recorded. The requested address is tested before the scope,
// because it would usually be in scope too and end the landing at once; this way it waits until 3
// seconds have passed, leaving time for a redirect. Seen at 2 seconds it is still waiting, at 3 it
// is done.
Landing::Outcome Landing::outcome(std::string_view address, std::string_view prefix, LockMoment now) const {
    if (now >= opened + secondsToNanos(giveUpSeconds)) return {Outcome::Kind::done, {}};
    if (!webSite(address)) return {Outcome::Kind::waiting, {}};
    if (cutAtFragmentLowered(address) == cutAtFragmentLowered(requested)) {
        return {now - opened < secondsToNanos(arrivedSeconds) ? Outcome::Kind::waiting : Outcome::Kind::done, {}};
    }
    if (TabLockState::inScope(address, prefix, {})) return {Outcome::Kind::done, {}};
    return {Outcome::Kind::elsewhere, prefixFor(scope, address)};
}

std::vector<std::string> PageLanding::also() const {
    std::vector<std::string> result;
    if (landed) result.push_back(*landed);
    if (followed) result.push_back(*followed);
    return result;
}

// Works on a copy and leaves this tab as it was; the change counts only once the copy is passed to
// land().
LockedTab LockedTab::landed(std::string_view address, LockMoment now) const {
    if (!landing.pending) return *this;
    const auto outcome = landing.pending->outcome(address, prefix, now);
    LockedTab tab = *this;
    switch (outcome.kind) {
        case Landing::Outcome::Kind::waiting: break;
        case Landing::Outcome::Kind::done: tab.landing.pending.reset(); break;
        case Landing::Outcome::Kind::elsewhere:
            tab.landing.pending.reset();
            tab.landing.landed = outcome.prefix;
            tab.fallback = std::string(address);
            break;
    }
    return tab;
}

std::size_t TabLockState::frontIndex() const {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == front) return i;
    }
    return 0;
}

std::vector<LockedTab> TabLockState::locked() const {
    std::vector<LockedTab> result{frontTab()};
    for (const auto& tab : tabs) {
        if (tab.id != front) result.push_back(tab);
    }
    // When no tab carries the front id, the first tab stands in for it and
    // must not be listed twice.
    if (tabs.size() > 0 && tabs[frontIndex()].id != front) result.erase(result.begin() + 1);
    return result;
}

// Overwrites the whole stored tab, so a change made to it after the copy was taken is lost. An id
// that no stored tab has is ignored.
std::vector<LockedTab> TabLockState::land(const std::vector<LockedTab>& updated) {
    std::vector<LockedTab> changed;
    for (const auto& tab : updated) {
        for (auto& mine : tabs) {
            if (mine.id != tab.id) continue;
            // Compared before the assignment below, which would make both sides equal.
            if (mine.landing.landed != tab.landing.landed) changed.push_back(tab);
            mine = tab;
            break;
        }
    }
    return changed;
}

SafariPage safariPage(const StartPage& page, LockMoment opened) {
    SafariPage result{.prefix = page.prefix, .lastGood = page.url};
    // Without a scope there is no settling time: the page is held to its prefix from the start.
    if (page.scope) result.landing.pending = Landing{page.url, *page.scope, opened};
    result.landing.name = page.name;
    return result;
}

std::expected<TabLockState, TabLockState::PageOutsideItsPrefix> TabLockState::starting(
    std::string window, const std::vector<Opened>& opened, const std::vector<StartPage>& pages, LockMoment now) {
    TabLockState lock;
    lock.window = std::move(window);
    if (!pages.empty()) {
        const std::size_t count = std::min(opened.size(), pages.size());
        // All pairs are checked before any tab is built, so one page outside its prefix refuses
        // the whole lock. Tabs or pages beyond the shorter list are left out.
        for (std::size_t i = 0; i < count; ++i) {
            if (!inScope(opened[i].url, pages[i].prefix, {})) {
                return std::unexpected(PageOutsideItsPrefix{opened[i].url, pages[i].prefix});
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            LockedTab tab{.id = opened[i].id, .prefix = pages[i].prefix, .fallback = opened[i].url};
            if (pages[i].scope) tab.landing.pending = Landing{pages[i].url, *pages[i].scope, now};
            tab.landing.name = pages[i].name;
            lock.tabs.push_back(std::move(tab));
        }
    } else {
        for (const auto& tab : opened) {
            lock.tabs.push_back(
                LockedTab{.id = tab.id, .prefix = tab.url.substr(0, tab.url.find('#')), .fallback = tab.url});
        }
    }
    if (!lock.tabs.empty()) lock.front = lock.tabs.front().id;
    return lock;
}

bool TabLockState::inScope(std::string_view address) const {
    const auto& tab = frontTab();
    return inScope(address, tab.prefix, tab.landing.also());
}

void TabLockState::setTab(const std::string& id) {
    const bool known = std::any_of(tabs.begin(), tabs.end(), [&](const LockedTab& tab) { return tab.id == id; });
    // Must run before `front` changes, since frontIndex() searches for the old front id. With tabs
    // a and b and b in front, setTab("c") gives a and c; with `front` set first, the search would
    // fail and a would be renamed instead.
    if (!known) tabs[frontIndex()].id = id;
    front = id;
}

std::vector<LockedTab> TabLockState::others() const {
    std::vector<LockedTab> result;
    for (const auto& tab : tabs) {
        if (tab.id != front) result.push_back(tab);
    }
    return result;
}

// Does not test the scope itself: the caller passes only addresses it has found in scope. A tab
// missing from the map keeps its fallback.
void TabLockState::noteInScope(const std::map<std::string, std::string>& addresses) {
    for (auto& tab : tabs) {
        if (tab.id == front) continue;
        if (auto it = addresses.find(tab.id); it != addresses.end()) tab.fallback = it->second;
    }
}

bool TabLockState::follow(const std::string& id, std::string prefix, std::string address) {
    for (auto& tab : tabs) {
        if (tab.id != id) continue;
        // Only the latest followed prefix is kept; a second redirect replaces the first.
        tab.landing.followed = std::move(prefix);
        tab.fallback = std::move(address);
        return true;
    }
    return false;
}

void TabLockState::reopened(LockMoment now) {
    auto& tab = tabs[frontIndex()];
    if (tab.landing.pending) tab.landing.pending->opened = now;
}

// The kept tab and `front` both end up with an empty id, so they still match. The next setTab()
// with a real id finds it unknown and gives it to this tab, which keeps its prefix, fallback and
// landing.
void TabLockState::forgetIDs() {
    LockedTab kept = frontTab();
    kept.id.clear();
    tabs = {std::move(kept)};
    front.clear();
    window.clear();
    startMinimized.clear();
    blankSince.clear();
}

}  // namespace tarnhollow::engine
