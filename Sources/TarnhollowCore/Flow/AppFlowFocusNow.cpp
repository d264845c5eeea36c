// The focus-now page of the main window: its length or end time, its picks
// (shared with the start sheet through the one sheet model), whole browsers,
// chosen tabs and saved pages, and starting a session from it.
#include <algorithm>
#include <cmath>

#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowCore/Flow/FocusNowModel.h"

namespace tarnhollow::core {

// Counts whole minutes since midnight by the reservation clock's calendar, from 0 to 1439; 14:30
// gives 14 * 60 + 30 = 870.
std::int64_t AppFlow::minuteOfDay(Date date) const {
    const auto parts = reservationPort().wallClock().calendar().components(date);
    return parts.hour * 60 + parts.minute;
}

std::int64_t AppFlow::focusNowMinutes() const {
    // A session may not run past midnight: at 23:30 this is 1440 - 1410 = 30, so a chosen length
    // of 45 comes out as 30. The floor of 1 keeps the result positive.
    const std::int64_t left = std::max<std::int64_t>(1, 1440 - minuteOfDay(reservationPort().now()));
    // Read as observed values: the focus-now page redraws when they change.
    const auto& deadline = read(focusNowDeadline_, "focusNowDeadline");
    if (!deadline) return std::min(read(focusNowLength_, "focusNowLength"), left);
    const double seconds = *deadline - reservationPort().now();
    // Part minutes are dropped, so an end time 650 seconds away gives 10 minutes. One that is near
    // or already past still gives 1.
    const auto minutes = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::trunc(seconds / 60)));
    return std::min(minutes, left);
}

// Joins the sheet's picks with the browsers that have saved pages; the set lists an app once even
// if it has both. A browser whose page list has become empty does not count.
std::set<std::string> AppFlow::focusNowSelected() const {
    std::set<std::string> selected;
    for (const auto& row : sheet_->pickedRows()) selected.insert(row.bundleID());
    for (const auto& [bundleID, pages] : read(focusNowPages_, "focusNowPages")) {
        if (!pages.empty()) selected.insert(bundleID);
    }
    return selected;
}

void AppFlow::prepareFocusNow() {
    ReservationLook look(*this);
    // One ticker serves repeated visits to the page. It holds the flow weakly, so it does not keep
    // the flow alive.
    if (!focusNowTick_) {
        std::weak_ptr<AppFlow> weak = weak_from_this();
        focusNowTick_ = services_.scheduler->every(60, [weak] {
            if (auto flow = weak.lock()) flow->lookAtReservations();
        });
    }
    set(focusNowCatalog_, true, "focusNowCatalog");
    // Runs on the first visit only, so picks made on the page are not prepared over when the user
    // returns. The catalog is reloaded on each visit.
    if (!focusNowPrepared_) {
        set(focusNowPrepared_, true, "focusNowPrepared");
        sheet_->prepare(chosen_);
        if (!sheet_->loaded()) sheet_->setRows({});
        // Stores the length already cut to what is left of the day, and drops any end time on the
        // way.
        setFocusNowLength(focusNowMinutes());
    }
    reloadCatalog();
}

// Clearing the handle as well as cancelling it lets the next prepareFocusNow start a new ticker.
void AppFlow::stopFocusNowTicker() {
    if (focusNowTick_) focusNowTick_->cancel();
    focusNowTick_.reset();
}

// Length and end time exclude each other. focusNowMinutes prefers the end time, so it has to be
// cleared here for the new length to take effect.
void AppFlow::setFocusNowLength(std::int64_t minutes) {
    set(focusNowDeadline_, std::optional<Date>(), "focusNowDeadline");
    set(focusNowLength_, FocusNowModel::length(minutes, minuteOfDay(reservationPort().now())), "focusNowLength");
}

// Overrides the stored length without erasing it, until setFocusNowLength clears the end time.
void AppFlow::setFocusNowUntil(Date date) { set(focusNowDeadline_, std::optional<Date>(date), "focusNowDeadline"); }

// Acts as a toggle: an app selected in any form, even through one tab or saved page, is removed
// entirely. Otherwise the row for the app as a whole is preferred, then its first window row. An
// app without a row is ignored.
void AppFlow::pickFocusNowApp(const AllowedApp& app) {
    if (focusNowSelected().contains(app.bundleID)) {
        removeFocusNowApp(app.bundleID);
        return;
    }
    const TargetRow* chosen = nullptr;
    for (const auto& row : sheet_->rows()) {
        if (row.bundleID() == app.bundleID && !row.window()) {
            chosen = &row;
            break;
        }
    }
    if (!chosen) {
        for (const auto& row : sheet_->rows()) {
            if (row.bundleID() == app.bundleID) {
                chosen = &row;
                break;
            }
        }
    }
    if (!chosen) return;
    clickRow(chosen->id());
    // The click may not have led to a pick, so the order is updated only once the app really shows
    // as selected.
    if (focusNowSelected().contains(app.bundleID)) {
        edit(
            focusNowPickOrder_,
            [&](std::vector<std::string>& order) {
                // Erasing first keeps one entry for each app and moves a newly picked one to the
                // end.
                std::erase(order, app.bundleID);
                order.push_back(app.bundleID);
            },
            "focusNowPickOrder");
    }
}

// Picks, saved pages and pick order must all go; a leftover pick or page would keep the app in
// focusNowSelected.
void AppFlow::removeFocusNowApp(const std::string& bundleID) {
    for (const auto& row : sheet_->pickedRows()) {
        if (row.bundleID() == bundleID) sheet_->removePick(row.id());
    }
    edit(
        focusNowPages_, [&](auto& pages) { pages.erase(bundleID); }, "focusNowPages");
    edit(
        focusNowPickOrder_, [&](std::vector<std::string>& order) { std::erase(order, bundleID); }, "focusNowPickOrder");
}

void AppFlow::clickRow(const std::string& rowID) { sheet_->togglePick(rowID); }

void AppFlow::setWhole(bool whole) {
    sheet_->commit(sheet_->applying(StartSheetModel::PickChange::wholeWindow(whole)));
    sheet_->setError(std::nullopt);
}

void AppFlow::toggleTab(const std::string& tabID) {
    sheet_->commit(sheet_->applying(StartSheetModel::PickChange::tab(tabID)));
    sheet_->setError(std::nullopt);
}

void AppFlow::startFocusNow() {
    if (phase_ != Phase::idle && phase_ != Phase::sheet && phase_ != Phase::summary) return;
    if (focusNowSelected().empty()) return;
    set(focusNowStarting_, true, "focusNowStarting");
    // Moves to the sheet phase and its now tab before calling the same start() that Enter on the
    // sheet uses. With nothing selected, the flow stays where it is.
    setPhase(Phase::sheet);
    sheet_->setTab(StartSheetModel::Tab::now);
    start();
}

// ---- Browsers: whole, chosen tabs, saved pages ------------------------------------

void AppFlow::dropWholePick(const std::string& bundleID) {
    // Rows with a window are left alone, so chosen tabs survive when the browser stops being
    // picked as a whole.
    for (const auto& row : sheet_->pickedRows()) {
        if (row.bundleID() == bundleID && !row.window()) sheet_->removePick(row.id());
    }
}

bool AppFlow::focusNowWhole(const std::string& bundleID) const {
    return std::ranges::any_of(sheet_->pickedRows(),
                               [&](const TargetRow& row) { return row.bundleID() == bundleID && !row.window(); });
}

void AppFlow::setFocusNowWhole(bool whole, const BrowserRef& browser) {
    const std::string& bundleID = browser.bundleID;
    if (whole) {
        // Must come before the pick, because pickFocusNowApp toggles: with one tab still selected
        // it would remove the browser instead of picking it whole.
        removeFocusNowApp(bundleID);
        pickFocusNowApp(AllowedApp{bundleID, browser.name});
        return;
    }
    const auto cursor = sheet_->cursorRow();
    // Worked out before openPanel changes the panel. If the panel already shows this browser, no
    // reload is asked for.
    const bool reload = !(sheet_->panelOpen() && cursor && cursor->bundleID() == bundleID);
    dropWholePick(bundleID);

    std::optional<TargetRow> panelRow;
    bool hadTabs = false;
    // Looks for the row to open in order of preference: one with chosen tabs, then any window of
    // the browser, then the browser's own row.
    for (const auto& row : sheet_->pickedRows()) {
        if (row.bundleID() == bundleID && !sheet_->pickedTabs(row).empty()) {
            panelRow = row;
            hadTabs = true;
            break;
        }
    }
    for (const auto& row : sheet_->rows()) {
        if (panelRow) break;
        if (row.bundleID() == bundleID && row.window()) panelRow = row;
    }
    for (const auto& row : sheet_->rows()) {
        if (panelRow) break;
        if (row.bundleID() == bundleID && row.browser()) panelRow = row;
    }
    if (panelRow) {
        sheet_->openPanel(panelRow->id());
        const auto pages = focusNowPages_.find(bundleID);
        const bool hasPages = pages != focusNowPages_.end() && !pages->second.empty();
        // Switches the window away from whole only when there are no chosen tabs or saved pages to
        // keep. It follows openPanel because setWhole itself is not told which row is meant.
        if (!hadTabs && !hasPages && panelRow->window()) setWhole(false);
    }
    if (reload) reloadCatalog();
}

void AppFlow::toggleFocusNowTab(const std::string& tabID, const WindowItem& window) {
    const std::string rowID = TargetRow::browserWindow(window, 1).id();
    dropWholePick(window.browser.bundleID);
    const auto& picks = sheet_->picks();
    // If this tab is the only one chosen in its window, the whole pick is removed, so no pick
    // without tabs is left behind. With tabs A and B chosen, clicking A goes on to toggleTab
    // instead.
    if (auto found = picks.find(rowID);
        found != picks.end() && !found->second.isWhole() && found->second.tabIDs() == std::set<std::string>{tabID}) {
        sheet_->removePick(rowID);
        return;
    }
    sheet_->openPanel(rowID);
    toggleTab(tabID);
}

void AppFlow::addFocusNowPage(const SavedPage& page, const BrowserRef& browser) {
    const std::string& bundleID = browser.bundleID;
    if (auto found = focusNowPages_.find(bundleID); found != focusNowPages_.end()) {
        // A page already saved for this browser is not added twice, and the whole pick is then
        // left untouched too.
        if (std::ranges::find(found->second, page) != found->second.end()) return;
    }
    dropWholePick(bundleID);
    edit(
        focusNowPages_, [&](auto& pages) { pages[bundleID].push_back(page); }, "focusNowPages");
    // Unlike a newly picked app, a browser that already has a place in the order keeps it.
    if (std::ranges::find(focusNowPickOrder_, bundleID) == focusNowPickOrder_.end()) {
        edit(
            focusNowPickOrder_, [&](std::vector<std::string>& order) { order.push_back(bundleID); },
            "focusNowPickOrder");
    }
}

void AppFlow::removeFocusNowPage(const SavedPage& page, const BrowserRef& browser) {
    edit(
        focusNowPages_,
        [&](auto& pages) {
            // The browser's entry may stay behind with an empty list, which focusNowSelected
            // skips. Its chosen tabs and its place in the order are not touched.
            if (auto found = pages.find(browser.bundleID); found != pages.end()) std::erase(found->second, page);
        },
        "focusNowPages");
}

void AppFlow::allowFocusNowTabs(const BrowserRef& browser) {
    if (phase_ != Phase::idle && phase_ != Phase::sheet) return;
    set(focusNowPermission_, true, "focusNowPermission");
    beginPermission(browser, Permission::Origin::panel);
}

}  // namespace tarnhollow::core
