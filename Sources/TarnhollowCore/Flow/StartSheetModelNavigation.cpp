// Navigation of the start sheet model: the page, the keyboard cursor, the
// hover preview with its delays, the tab panel and the two filters.
#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowCore/Flow/StartSheetRows.h"

namespace tarnhollow::core {

namespace text = platform::foundation::text;
using sheetrows::asWindow;

namespace {

// Both filters: trimmed, lower-cased; empty means no filter.
std::string normalizedFilter(std::string_view filter) { return text::lowercased(text::trimmingWhitespace(filter)); }

// Expects a filter that normalizedFilter has already trimmed and lower-cased.
bool containsFilter(std::string_view haystack, std::string_view filter) {
    return text::lowercasedContains(haystack, filter);
}

}  // namespace

// ---- Page and cursor --------------------------------------------------------

void StartSheetModel::setTab(Tab tab) {
    // Choosing the current tab again ends here, so an open panel, menu or error message stays.
    if (!set(tab_, tab, "tab")) return;
    setPanelOpen(false);
    closeMenu();
    cancelHoverTimer();
    setHover(std::nullopt);
    clearError();
}

void StartSheetModel::moveCursor(int step) {
    // This is a copy of the rows, so the row taken from it below stays valid while the cursor and
    // filters change.
    const auto visible = visibleRows();
    const auto count = static_cast<std::int64_t>(visible.size());
    if (count == 0) return;
    // Without a visible cursor row, a step of 1 starts before the list and lands on row 0, while a
    // step of -1 starts at 0 and wraps to the last row.
    std::int64_t start = step > 0 ? -1 : 0;
    if (cursorRowID_) {
        const auto found =
            std::ranges::find_if(visible, [&](const TargetRow& row) { return row.id() == *cursorRowID_; });
        if (found != visible.end()) start = found - visible.begin();
    }
    // Wraps at both ends: with 4 rows, 3 + 1 gives 0, and 0 - 1 gives 3.
    const auto position = ((start + step) % count + count) % count;
    const auto& row = visible[static_cast<std::size_t>(position)];
    setCursor(row.id());
    set(keyboardCursor_, true, "keyboardCursor");
    // The tab filter was typed for the row the cursor leaves. An open panel stays open when the
    // new row is a browser row, and then shows that row's tabs.
    setTabFilter({});
    if (!row.isBrowser()) setPanelOpen(false);
}

bool StartSheetModel::isLit(const std::string& rowID, const std::optional<std::string>& hovered) const {
    // Keyboard and pointer take turns: after a cursor key the hovered row is ignored until
    // hoverEntered clears the flag, so two rows aren't lit at once.
    const auto& compared = keyboardCursor() ? cursorRowID() : hovered;
    return compared && *compared == rowID;
}

// ---- Hover -----------------------------------------------------------------

void StartSheetModel::cancelHoverTimer() {
    if (hoverTimer_) hoverTimer_->cancel();
}

// Showing and hiding share one timer, so starting either cancels the other. The closure holds only
// a weak pointer, because the scheduler may run it after the model is gone; in that case nothing
// happens.
void StartSheetModel::startHoverTimer(double seconds, std::function<void(StartSheetModel&)> action) {
    cancelHoverTimer();
    std::weak_ptr<Life> life = life_;
    hoverTimer_ = scheduler_->after(seconds, [life, action = std::move(action)] {
        if (auto alive = life.lock()) action(*alive->model);
    });
}

void StartSheetModel::hideHoverNow() {
    if (!hover_ || !hover_->visible) return;
    // Only the visible flag changes; the row and tab stay in the stored hover, unlike with
    // setHover(std::nullopt).
    auto hidden = *hover_;
    hidden.visible = false;
    setHover(std::move(hidden));
}

// A click on a row: its preview hides at once and stays away while the
// pointer remains on that row.
void StartSheetModel::suppressHover(const std::string& rowID) {
    cancelHoverTimer();
    hideHoverNow();
    // Kept until the pointer leaves the row, enters another one or enters the panel.
    suppressedHoverRow_ = rowID;
}

void StartSheetModel::hoverEntered(const std::string& rowID) {
    set(keyboardCursor_, false, "keyboardCursor");
    // The keyboard flag is already cleared, so a clicked row still lights up under the pointer
    // even though its preview stays away.
    if (suppressedHoverRow_ == rowID) return;
    suppressedHoverRow_.reset();
    // This also stops a pending hide from the row just left, so a visible preview passes from row
    // to row without a gap.
    cancelHoverTimer();
    // A visible preview switches at once; only the first one waits for hoverDelay. The third field
    // tells the two apart: false for a switch, true after the wait.
    if (hover_ && hover_->visible) {
        setHover(Hover{rowID, true, false, false, std::nullopt});
        return;
    }
    startHoverTimer(hoverDelay, [rowID](StartSheetModel& model) {
        model.setHover(Hover{rowID, true, true, false, std::nullopt});
    });
}

// A pending show is cancelled too, so crossing a row faster than hoverDelay shows nothing. The
// delay before hiding leaves time to reach the next row or the panel, whose entry cancels it.
void StartSheetModel::hoverLeft() {
    suppressedHoverRow_.reset();
    cancelHoverTimer();
    if (!hover_ || !hover_->visible) return;
    startHoverTimer(hoverHideDelay, [](StartSheetModel& model) { model.hideHoverNow(); });
}

void StartSheetModel::panelHoverEntered(std::optional<std::string> tabID) {
    // The panel shows the tabs of the cursor row, so its previews carry that row's id.
    if (!panelOpen_ || !cursorRowID_) return;
    const std::string rowID = *cursorRowID_;
    suppressedHoverRow_.reset();
    cancelHoverTimer();
    if (hover_ && hover_->visible) {
        setHover(Hover{rowID, true, false, true, std::move(tabID)});
        return;
    }
    startHoverTimer(hoverDelay, [rowID, tabID = std::move(tabID)](StartSheetModel& model) {
        // The panel may have closed or moved to another row during the wait, and the preview would
        // then belong to nothing on screen.
        if (!model.panelOpen_ || model.cursorRowID_ != rowID) return;
        model.setHover(Hover{rowID, true, true, true, tabID});
    });
}

void StartSheetModel::dropPanelHover() {
    // Previews of the row list are left alone. A panel preview still waiting for its first show is
    // dropped by its own check if the panel is closed when it fires.
    if (!hover_ || !hover_->inPanel) return;
    cancelHoverTimer();
    setHover(std::nullopt);
}

std::optional<TargetRow> StartSheetModel::hoveredRow() const {
    if (!hover() || !hover()->visible) return std::nullopt;
    // A preview from the panel counts only while the panel is open on the same row.
    if (hover()->inPanel && !(panelOpen() && cursorRowID() == hover()->rowID)) return std::nullopt;
    const auto* row = findRow(hover()->rowID);
    return row ? std::optional<TargetRow>(*row) : std::nullopt;
}

std::optional<TabItem> StartSheetModel::hoveredTab() const {
    if (!hover() || !hover()->visible || !hover()->tabID) return std::nullopt;
    // The row has to stay in a local variable, because the window pointer below points into it.
    const auto row = hoveredRow();
    const auto* window = row ? asWindow(*row) : nullptr;
    return window ? window->window.tab(*hover()->tabID) : std::nullopt;
}

// ---- Tab panel ---------------------------------------------------------------

void StartSheetModel::openPanel(const std::string& rowID) {
    const auto* row = findRow(rowID);
    if (!row || !row->isBrowser()) return;
    // Filter and panel preview belong to the previous row. Opening the same row again keeps both.
    if (cursorRowID_ != rowID) {
        setTabFilter({});
        dropPanelHover();
    }
    setCursor(rowID);
    setPanelOpen(true);
}

void StartSheetModel::openPanel() {
    // The id is copied because the call changes cursorRowID_ while it still reads its argument.
    if (cursorRowID_) openPanel(std::string(*cursorRowID_));
}

void StartSheetModel::closePanel() {
    setPanelOpen(false);
    dropPanelHover();
}

void StartSheetModel::togglePanel(const std::string& rowID) {
    const auto* row = findRow(rowID);
    if (!row || !row->isBrowser()) return;
    suppressHover(rowID);
    set(keyboardCursor_, false, "keyboardCursor");
    clearError();
    // Only a click on the panel's own row closes it; a click on another browser row moves the
    // panel there.
    if (isPanelRow(rowID)) {
        closePanel();
    } else {
        openPanel(rowID);
    }
}

bool StartSheetModel::isPanelRow(const std::string& rowID) const { return panelOpen() && cursorRowID() == rowID; }

// ---- Filters -----------------------------------------------------------------

void StartSheetModel::setAppFilter(std::string filter) {
    if (set(appFilter_, std::move(filter), "appFilter")) appFilterChanged();
}

// A filter that hides the cursor row moves the cursor to the first visible
// row (or none) and closes the panel; one that keeps it visible changes
// nothing else.
void StartSheetModel::appFilterChanged() {
    const auto visible = visibleRows();
    // With no cursor at all this test fails as well, so a changed filter also gives a first
    // cursor.
    if (cursorRowID_ && std::ranges::any_of(visible, [&](const TargetRow& row) { return row.id() == *cursorRowID_; })) {
        return;
    }
    setCursor(visible.empty() ? std::nullopt : std::optional<std::string>(visible.front().id()));
    setPanelOpen(false);
}

std::vector<TargetRow> StartSheetModel::visibleRows() const {
    const auto filter = normalizedFilter(appFilter());
    if (filter.empty()) return rows();
    std::vector<TargetRow> visible;
    for (const auto& row : rows()) {
        // The fields are joined with spaces and searched as one text, so a filter may run across
        // them: "notes wo" finds the name "Notes" with the meta text "Work".
        if (containsFilter(row.name() + " " + row.meta() + " " + row.subtitle(), filter)) visible.push_back(row);
    }
    return visible;
}

std::vector<TabItem> StartSheetModel::filteredTabs() const {
    const auto* row = findCursorRow();
    const auto* window = row ? asWindow(*row) : nullptr;
    // Only window rows have tabs to list; a whole-browser or app row gives an empty list.
    if (!window) return {};
    const auto filter = normalizedFilter(tabFilter());
    if (filter.empty()) return window->window.tabs;
    std::vector<TabItem> tabs;
    for (const auto& tab : window->window.tabs) {
        if (containsFilter(tab.title + " " + tab.url, filter)) tabs.push_back(tab);
    }
    return tabs;
}

}  // namespace tarnhollow::core
