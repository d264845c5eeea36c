/*
 * Works out what the allowed-apps control lists and turns typing, arrow keys and clicks into calls
 * on its owner's source. The list is derived on demand from the source and the query, so changes
 * here write only observable fields and the next read rebuilds what has gone stale. The stored
 * highlight may lie past the end of a shortened list; readers go through the clamped index instead
 * of the raw value.
 */
#include "TarnhollowCore/Flow/AllowedAppsPicker.h"

#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopySettings.h"
#include "TarnhollowCore/Domain/Copy/CopyShared.h"

namespace tarnhollow::core {

namespace text = platform::foundation::text;

namespace {

// The search ignores case and diacritics but applies no language's rules.
constexpr const char* neutralLocale = "root";

}  // namespace

std::vector<AllowedApp> AllowedAppsPicker::chips() const {
    if (!source_) return {};
    return source_->allowed();
}

std::string AllowedAppsPicker::placeholder() const {
    return std::string(chips().empty() ? Copy::searchAppsToAllow : Copy::addAnotherApp);
}

std::string AllowedAppsPicker::trimmedQuery() const { return text::trimmingSpacesAndTabs(query()); }

const std::vector<AllowedApp>& AllowedAppsPicker::installedApps(std::int64_t version) const {
    if (!installed_ || installed_->version != version) {
        installed_ = Installed{version, source_ ? source_->installed() : std::vector<AllowedApp>{}};
    }
    return installed_->apps;
}

// The key is rebuilt on each call, which asks the source for its version and taken apps even when
// the cached answer is then returned. The query enters it trimmed, so typing a trailing space does
// not start a new search.
const std::vector<AllowedAppsPicker::Match>& AllowedAppsPicker::matches() const {
    MatchKey key;
    if (source_) {
        key.version = source_->installedVersion();
        for (const auto& app : source_->allowed()) key.taken.insert(app.bundleID);
        key.taken.merge(source_->alsoTaken());
    }
    key.query = trimmedQuery();
    if (found_ && found_->key == key) return found_->matches;

    std::vector<Match> result;
    for (const auto& app : installedApps(key.version)) {
        if (result.size() >= resultLimit) break;
        if (key.taken.contains(app.bundleID)) continue;
        // With no query each app not yet taken matches, its whole name in `before` and nothing to
        // emphasise.
        if (key.query.empty()) {
            result.push_back(Match{app, app.name, {}, {}});
            continue;
        }
        // The pieces are cut from the app's own name, so `hit` keeps its spelling: query "OTE" on
        // "Notes" gives "N", "ote" and "s".
        const auto range = text::rangeIgnoringCaseAndDiacritics(app.name, key.query, neutralLocale);
        if (!range) continue;
        const std::string_view name = app.name;
        result.push_back(Match{app, std::string(name.substr(0, range->offset)),
                               std::string(name.substr(range->offset, range->length)),
                               std::string(name.substr(range->offset + range->length))});
    }
    found_ = Found{std::move(key), std::move(result)};
    return found_->matches;
}

// A stored highlight of 5 over 2 matches reads as 1. An empty list gives 0, which is not a valid
// position, so callers must still compare it with the size.
std::int64_t AllowedAppsPicker::highlightedIndex() const {
    const auto count = static_cast<std::int64_t>(matches().size());
    return std::min(highlighted(), std::max<std::int64_t>(count - 1, 0));
}

std::optional<std::string> AllowedAppsPicker::emptyText() const {
    if (!isOpen() || !matches().empty()) return std::nullopt;
    const auto trimmed = trimmedQuery();
    if (trimmed.empty()) return std::string(Copy::everyAppAllowed);
    return Copy::noAppsMatch(trimmed);
}

// Closing through here leaves the query and highlight as they are, unlike `escape`.
void AllowedAppsPicker::setOpen(bool open) {
    if (!set(isOpen_, open, "isOpen") || !open) return;
    installed_.reset();
    found_.reset();
    setHighlighted(0);
}

void AllowedAppsPicker::requestFocus() {
    ++focusRequests_;
    notify("focusRequests");
}

void AllowedAppsPicker::setQuery(std::string_view typed) {
    set(query_, text::prefix(typed, queryLimit), "query");
    setHighlighted(0);
}

bool AllowedAppsPicker::escape() {
    if (!isOpen_) return false;
    set(query_, std::string(), "query");
    setHighlighted(0);
    set(isOpen_, false, "isOpen");
    return true;
}

// Steps from the clamped index, not the stored one: with 5 stored and 3 matches, a step of -1 goes
// from 2 to 1.
void AllowedAppsPicker::moveHighlight(std::int64_t step) {
    const auto last = std::max<std::int64_t>(static_cast<std::int64_t>(matches().size()) - 1, 0);
    setHighlighted(std::clamp<std::int64_t>(highlightedIndex() + step, 0, last));
}

void AllowedAppsPicker::highlight(std::int64_t position) {
    if (position < 0 || position >= static_cast<std::int64_t>(matches().size())) return;
    setHighlighted(position);
}

bool AllowedAppsPicker::allowHighlighted() {
    const auto& found = matches();
    const auto index = highlightedIndex();
    if (index >= static_cast<std::int64_t>(found.size())) return false;
    // Copy: allowing changes the source, and the next read rebuilds the list.
    const AllowedApp app = found[static_cast<std::size_t>(index)].app;
    allow(app);
    return true;
}

void AllowedAppsPicker::allow(const AllowedApp& app) {
    if (source_) source_->allow(app);
    set(query_, std::string(), "query");
    setHighlighted(0);
}

// Tests the raw query, not the trimmed one, so a field holding just a space still keeps its chips.
bool AllowedAppsPicker::removeLast() {
    if (!query_.empty() || !source_) return false;
    const auto allowed = source_->allowed();
    if (allowed.empty()) return false;
    source_->disallow(allowed.back().bundleID);
    return true;
}

void AllowedAppsPicker::remove(const AllowedApp& app) {
    if (source_) source_->disallow(app.bundleID);
}

}  // namespace tarnhollow::core
