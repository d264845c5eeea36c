// Rows and picks of the start sheet model: taking a fresh row list, the
// edits of the picks and the queries on them.
#include "TarnhollowCore/Flow/StartSheetModel.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "TarnhollowCore/Flow/FocusNowModel.h"
#include "TarnhollowCore/Flow/StartSheetRows.h"

namespace tarnhollow::core {

using sheetrows::asApp;
using sheetrows::asBrowser;
using sheetrows::asWindow;
using sheetrows::bundlePart;

namespace {

// A window row is always open; a browser or app row when it has a process
// or windows.
bool isOpen(const TargetRow& row) {
    if (asWindow(row)) return true;
    if (const auto* browser = asBrowser(row)) return browser->listing.pid > 0 || browser->listing.windowCount > 0;
    const auto* app = asApp(row);
    return app && (app->app.pid > 0 || app->app.windowCount > 0);
}

// Drops no duplicates itself: each row adds an entry, so a bundle with several rows is passed on
// several times.
std::vector<AllowedApp> appChoicesOf(const std::vector<TargetRow>& rows) {
    std::vector<AllowedApp> apps;
    apps.reserve(rows.size());
    for (const auto& row : rows) apps.push_back(AllowedApp{row.bundleID(), row.name()});
    return FocusNowModel::matches(apps, "");
}

std::vector<AllowedApp> openAppsOf(const std::vector<TargetRow>& rows) {
    std::vector<AllowedApp> apps;
    std::unordered_set<std::string> seen;
    for (const auto& row : rows) {
        if (!isOpen(row)) continue;
        auto bundleID = row.bundleID();
        // The first open row of a bundle supplies the name, and the result follows row order.
        if (!seen.insert(bundleID).second) continue;
        apps.push_back(AllowedApp{std::move(bundleID), row.name()});
    }
    return apps;
}

// The ids of a window's lockable tabs among `ids`.
std::set<std::string> lockableAmong(const WindowItem& window, const std::set<std::string>& ids) {
    std::set<std::string> kept;
    for (const auto& id : ids) {
        const auto tab = window.tab(id);
        if (tab && tab->isLockable()) kept.insert(id);
    }
    return kept;
}

// Keeps the rule that a tabs pick is never empty: with no ids left, the row counts as picked
// whole, not as unpicked.
StartSheetModel::Pick pickOf(std::set<std::string> ids) {
    return ids.empty() ? StartSheetModel::Pick::whole() : StartSheetModel::Pick::tabs(std::move(ids));
}

}  // namespace

StartSheetModel::StartSheetModel(std::shared_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)), life_(std::make_shared<Life>(Life{this})) {}

StartSheetModel::~StartSheetModel() = default;

// The pointer leads into the stored row list, so it must not be held across setRows, which may
// replace that list.
const TargetRow* StartSheetModel::findRow(std::string_view rowID) const {
    const auto found = std::ranges::find_if(rows(), [&](const TargetRow& row) { return row.id() == rowID; });
    return found == rows().end() ? nullptr : &*found;
}

const TargetRow* StartSheetModel::findCursorRow() const { return cursorRowID() ? findRow(*cursorRowID()) : nullptr; }

std::optional<TargetRow> StartSheetModel::cursorRow() const {
    const auto* row = findCursorRow();
    return row ? std::optional<TargetRow>(*row) : std::nullopt;
}

std::optional<TabItem> StartSheetModel::defaultTab(const WindowItem& window) {
    if (auto active = window.activeTab(); active && active->isLockable()) return active;
    const auto first = std::ranges::find_if(window.tabs, [](const TabItem& tab) { return tab.isLockable(); });
    if (first == window.tabs.end()) return std::nullopt;
    return *first;
}

// A window starts with a single tab chosen; one without a lockable tab is picked whole.
StartSheetModel::Pick StartSheetModel::defaultPick(const TargetRow& row) {
    const auto* window = asWindow(row);
    if (!window) return Pick::whole();
    const auto tab = defaultTab(window->window);
    if (!tab) return Pick::whole();
    return Pick::tabs({tab->id});
}

// A pick carried onto a row of a new list: whole stays whole; chosen tabs
// keep the ids that are still lockable tabs of the window, and the pick is
// dropped when none is left.
std::optional<StartSheetModel::Pick> StartSheetModel::keepPick(const Pick& pick, const TargetRow& row) const {
    if (pick.isWhole()) return pick;
    const auto* window = asWindow(row);
    if (!window) return std::nullopt;
    auto kept = lockableAmong(window->window, pick.tabIDs());
    if (kept.empty()) return std::nullopt;
    return Pick::tabs(std::move(kept));
}

// Carries the current picks onto the new rows. Picks are visited in id
// order, so the same refreshes always give the same picks. Writes of three
// strengths may meet on one row; the stronger wins, whatever the order:
// browser-level writes (a browser row picked in place of its vanished window,
// or all windows of a vanished browser) < window picks restored from parking
// < picks kept on a row that is still listed.
StartSheetModel::Picks StartSheetModel::carryPicks(const std::map<std::string, const TargetRow*>& index) {
    Picks browserLevel;
    Picks restored;
    Picks kept;
    // Expects rows_ to be the new list already while picks_ is still the old set; the three result
    // maps keep the strengths apart until the merge at the end.
    for (const auto& [id, pick] : picks_) {
        if (const auto row = index.find(id); row != index.end()) {
            if (auto carried = keepPick(pick, *row->second)) kept.insert_or_assign(id, std::move(*carried));
            // Reached also when keepPick dropped the pick: a row that is still listed is never
            // parked or replaced by its browser.
            continue;
        }
        if (id.starts_with("w:")) {
            // The window is gone, so its browser's row takes over if there is one. Without such a
            // row the pick is lost.
            const auto browserRow = std::ranges::find_if(
                rows_, [&](const TargetRow& row) { return asBrowser(row) && bundlePart(row.id()) == bundlePart(id); });
            if (browserRow != rows_.end()) {
                const auto browserID = browserRow->id();
                // Parks the original pick, not the whole pick that stands in for it, so the chosen
                // tabs can come back. Several vanished windows of one browser collect under the
                // same entry.
                waitingWindows_[browserID].insert_or_assign(id, pick);
                browserLevel.insert_or_assign(browserID, Pick::whole());
            }
            continue;
        }
        if (!id.starts_with("b:")) continue;
        // The browser row is gone, so its parked windows may be listed again. With tabs A and B
        // parked and only B still lockable, the window comes back with B alone.
        if (auto parked = waitingWindows_.find(id); parked != waitingWindows_.end()) {
            // Moved out first, because the erase destroys the entry.
            const auto windows = std::move(parked->second);
            waitingWindows_.erase(parked);
            for (const auto& [windowID, windowPick] : windows) {
                const auto row = index.find(windowID);
                // A parked window that is still missing is given up here, as its entry has just
                // been erased.
                if (row == index.end()) continue;
                if (auto carried = keepPick(windowPick, *row->second)) {
                    restored.insert_or_assign(windowID, std::move(*carried));
                }
            }
            continue;
        }
        // Nothing was parked, so the browser row itself was the pick, and every listed window of
        // that browser is now picked whole.
        for (const auto& row : rows_) {
            if (asWindow(row) && bundlePart(row.id()) == bundlePart(id)) {
                browserLevel.insert_or_assign(row.id(), Pick::whole());
            }
        }
    }
    // Later writes replace earlier ones, so this order of merging is what gives restored and then
    // kept picks their precedence.
    for (auto& [id, pick] : restored) browserLevel.insert_or_assign(id, std::move(pick));
    for (auto& [id, pick] : kept) browserLevel.insert_or_assign(id, std::move(pick));
    return browserLevel;
}

void StartSheetModel::setRows(std::vector<TargetRow> rows) {
    // Read before the flag is set below, as it decides whether this call may preselect a row.
    const bool wasLoaded = loaded_;
    // The two app lists derive from the rows alone, so equal rows need no rebuild. Both are
    // computed before the rows are moved away.
    if (rows != rows_) {
        auto choices = appChoicesOf(rows);
        auto open = openAppsOf(rows);
        set(rows_, std::move(rows), "rows");
        set(appChoices_, std::move(choices), "appChoices");
        set(openApps_, std::move(open), "openApps");
    }
    set(loaded_, true, "loaded");

    // Holds pointers into rows_, so it can be built only after the new list is stored, and rows_
    // must not change while it is in use.
    std::map<std::string, const TargetRow*> index;
    for (const auto& row : rows_) index.emplace(row.id(), &row);  // the first of an id counts

    set(picks_, carryPicks(index), "picks");
    // Has to follow carryPicks, which still needs the parked picks of browser rows that have just
    // vanished.
    std::erase_if(waitingWindows_, [&](const auto& entry) { return !index.contains(entry.first); });
    std::erase_if(rememberedTabs_, [&](const auto& entry) { return !index.contains(entry.first); });

    // Only the call that finds loaded_ false preselects the first row, even if its list is empty.
    // Later refreshes do not, so picks the user cleared stay cleared.
    if (!wasLoaded && !rows_.empty() && picks_.empty()) {
        set(picks_, Picks{{rows_.front().id(), defaultPick(rows_.front())}}, "picks");
    }

    // A cursor whose row is still listed stays, even if the filter hides that row. Otherwise it
    // goes to the first visible picked row, then to the first visible row, and to none when
    // nothing is visible.
    if (!cursorRowID_ || !index.contains(*cursorRowID_)) {
        const auto visible = visibleRows();
        const auto picked = std::ranges::find_if(visible, [&](const TargetRow& row) { return isPicked(row.id()); });
        std::optional<std::string> cursor;
        if (picked != visible.end()) {
            cursor = picked->id();
        } else if (!visible.empty()) {
            cursor = visible.front().id();
        }
        setCursor(std::move(cursor));
        setPanelOpen(false);
    }

    if (!hover_) return;
    const auto row = index.find(hover_->rowID);
    if (row == index.end()) {
        setHover(std::nullopt);
        return;
    }
    // A hover on the row itself survives as long as the row does; one on a tab also needs that tab
    // to be in the window still.
    if (!hover_->tabID) return;
    const auto* window = asWindow(*row->second);
    if (!window || !window->window.tab(*hover_->tabID)) setHover(std::nullopt);
}

// Works on a copy and returns it unchanged when the edit does not apply, for example for an
// unknown row or tab. Tab and whole edits act on the cursor row.
StartSheetModel::Picks StartSheetModel::applying(const PickChange& change) const {
    Picks picks = this->picks();
    if (const auto* row = std::get_if<PickChange::Row>(&change.value)) {
        if (!findRow(row->id)) return picks;
        // erase returns 0 when the row was not picked, which makes this a toggle.
        if (picks.erase(row->id) == 0) picks.emplace(row->id, Pick::whole());
        return picks;
    }

    const auto* cursor = findCursorRow();
    if (const auto* tab = std::get_if<PickChange::Tab>(&change.value)) {
        const auto* window = cursor ? asWindow(*cursor) : nullptr;
        if (!window) return picks;
        const auto item = window->window.tab(tab->id);
        if (!item) return picks;
        const auto current = picks.find(*cursorRowID());
        // A whole pick has no tab ids, so toggling tab A on a wholly picked window leaves just A
        // chosen. Toggling A again empties the set, and pickOf turns it back into whole.
        auto ids = current == picks.end() ? std::set<std::string>{} : current->second.tabIDs();
        // Removal comes before the lockable check, so a chosen tab that stopped being lockable can
        // still be taken out.
        if (ids.erase(tab->id) == 0) {
            if (!item->isLockable()) return picks;
            ids.insert(tab->id);
        }
        picks.insert_or_assign(*cursorRowID(), pickOf(std::move(ids)));
        return picks;
    }

    const auto& whole = std::get<PickChange::Whole>(change.value);
    if (!cursor || asApp(*cursor)) return picks;
    if (whole.on) {
        picks.insert_or_assign(*cursorRowID(), Pick::whole());
        return picks;
    }
    const auto* window = asWindow(*cursor);
    if (!window) return picks;
    std::set<std::string> ids;
    // Switching from whole to tabs prefers the tabs the row last had, as far as they are still
    // lockable, then the default tab. If neither exists, pickOf leaves the row whole.
    if (const auto remembered = rememberedTabs_.find(*cursorRowID()); remembered != rememberedTabs_.end()) {
        ids = lockableAmong(window->window, remembered->second);
    }
    if (ids.empty()) {
        if (const auto tab = defaultTab(window->window)) ids.insert(tab->id);
    }
    picks.insert_or_assign(*cursorRowID(), pickOf(std::move(ids)));
    return picks;
}

// Compares old with new picks, so it must run before picks_ is replaced. A row's tabs are
// remembered when it goes from chosen tabs to whole or unpicked; going from A and B to A alone
// remembers nothing.
void StartSheetModel::commit(Picks picks) {
    for (const auto& [id, pick] : picks_) {
        if (pick.tabIDs().empty()) continue;
        const auto next = picks.find(id);
        if (next != picks.end() && !next->second.tabIDs().empty()) continue;
        rememberedTabs_.insert_or_assign(id, pick.tabIDs());
    }
    // Parked windows live only as long as their browser row is picked, so unpicking the browser
    // also forgets them.
    std::erase_if(waitingWindows_, [&](const auto& entry) { return !picks.contains(entry.first); });
    set(picks_, std::move(picks), "picks");
}

void StartSheetModel::togglePick(const std::string& rowID) {
    if (!findRow(rowID)) return;
    suppressHover(rowID);
    commit(applying(PickChange::row(rowID)));
    // Compared before setCursor, after which the two would be equal. The open panel and the tab
    // filter belong to the row the cursor is leaving.
    if (cursorRowID_ != rowID) {
        setPanelOpen(false);
        setTabFilter({});
    }
    setCursor(rowID);
    set(keyboardCursor_, false, "keyboardCursor");
    clearError();
}

void StartSheetModel::toggleTab(const std::string& tabID) {
    commit(applying(PickChange::tab(tabID)));
    clearError();
}

void StartSheetModel::setWhole(bool whole) {
    commit(applying(PickChange::wholeWindow(whole)));
    clearError();
}

// Unlike togglePick, this needs no listed row and leaves the cursor where it is; an id that is not
// picked only clears the error line.
void StartSheetModel::removePick(const std::string& rowID) {
    Picks picks = picks_;
    picks.erase(rowID);
    commit(std::move(picks));
    clearError();
}

// Works on the given row, not the cursor row. Taking away the last chosen tab leaves the row
// picked whole, and commit remembers that tab for a later switch back.
void StartSheetModel::removeTab(const std::string& tabID, const std::string& rowID) {
    const auto current = picks_.find(rowID);
    if (current == picks_.end() || current->second.isWhole()) return;
    auto ids = current->second.tabIDs();
    ids.erase(tabID);
    Picks picks = picks_;
    picks.insert_or_assign(rowID, pickOf(std::move(ids)));
    commit(std::move(picks));
    clearError();
}

// Going through commit remembers the chosen tabs of all rows and drops every parked window.
void StartSheetModel::clearPicks() {
    commit({});
    clearError();
}

// False for each tab of a wholly picked window, whose pick lists no ids; cursorWhole covers that
// case.
bool StartSheetModel::isChosen(const std::string& tabID) const {
    if (!cursorRowID()) return false;
    const auto pick = picks().find(*cursorRowID());
    return pick != picks().end() && pick->second.tabIDs().contains(tabID);
}

std::vector<TargetRow> StartSheetModel::pickedRows() const {
    std::vector<TargetRow> picked;
    std::ranges::copy_if(rows(), std::back_inserter(picked), [&](const TargetRow& row) { return isPicked(row.id()); });
    return picked;
}

// Follows the window's tab order, not the id order of the pick. A whole pick gives an empty list,
// as does a row that is no window.
std::vector<TabItem> StartSheetModel::pickedTabs(const TargetRow& row) const {
    const auto* window = asWindow(row);
    if (!window) return {};
    const auto pick = picks().find(row.id());
    if (pick == picks().end() || pick->second.tabIDs().empty()) return {};
    std::vector<TabItem> tabs;
    std::ranges::copy_if(window->window.tabs, std::back_inserter(tabs),
                         [&](const TabItem& tab) { return pick->second.tabIDs().contains(tab.id); });
    return tabs;
}

std::vector<TabItem> StartSheetModel::chosenTabs() const {
    const auto* row = findCursorRow();
    return row ? pickedTabs(*row) : std::vector<TabItem>{};
}

bool StartSheetModel::cursorWhole() const {
    if (!cursorRowID()) return false;
    const auto pick = picks().find(*cursorRowID());
    return pick != picks().end() && pick->second.isWhole();
}

bool StartSheetModel::tabsLocked() const {
    const auto* row = findCursorRow();
    return row && asBrowser(*row);
}

// Holds only when access was granted and the listing still could not be read; without access the
// answer is false.
bool StartSheetModel::tabsUnreadable() const {
    const auto* row = findCursorRow();
    const auto* browser = row ? asBrowser(*row) : nullptr;
    return browser && browser->listing.access == BrowserAccess::granted && browser->listing.unreadable;
}

}  // namespace tarnhollow::core
