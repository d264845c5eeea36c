#pragma once
// The observable model behind the start sheet and the focus-now page: the
// rows of apps, browsers and browser windows that can be kept open, the
// user's picks among them, and everything else the sheet shows.
//
// - Rows and picks: `setRows` takes every fresh row list from the catalogue
//   and carries the picks over, parking the pick of a browser window that
//   vanished into its browser's row and bringing it back when the window is
//   listed again. The edit operations compute one edit with `applying` and
//   store it with `commit`, which remembers the tabs a row lost.
// - The read side: pick cards, short texts, whether the sheet can start and
//   the plan targets of the picks.
// - Navigation: the page, the keyboard cursor, the hover preview with its
//   show and hide delays, the tab panel, and the row and tab filters.
// - Length, difficulty, the two drop-down menus, the custom-length wheel,
//   the error line and the session's task list.
//
// Main thread only. Watched fields tell observers only of real changes. The
// hover timers run through the `Scheduler`; their actions hold the model
// weakly and do nothing once it is gone. Nothing here fails or logs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Domain/Plan.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/SessionTasks.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Observable.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::core {

class StartSheetModel final : public Observable {
public:
    // Seconds the pointer rests before a preview shows, and seconds after it
    // left before a shown preview hides.
    static constexpr double hoverDelay = 0.35;
    static constexpr double hoverHideDelay = 0.14;

    // Which page of the sheet shows.
    enum class Tab { now, scheduled };

    // The open drop-down menu; both have four items.
    enum class Menu { duration, difficulty };
    static constexpr int menuCount = 4;

    // What is kept of one picked row: chosen tabs of a window, or the whole
    // row (app, window or browser). A tabs pick never holds an empty set.
    class Pick {
    public:
        static Pick whole() { return Pick(true, {}); }
        static Pick tabs(std::set<std::string> ids) { return Pick(false, std::move(ids)); }

        bool isWhole() const { return whole_; }
        // The chosen tab ids; empty for a whole pick.
        const std::set<std::string>& tabIDs() const { return ids_; }

        friend bool operator==(const Pick&, const Pick&) = default;

    private:
        Pick(bool whole, std::set<std::string> ids) : whole_(whole), ids_(std::move(ids)) {}
        bool whole_ = true;
        std::set<std::string> ids_;
    };
    using Picks = std::map<std::string, Pick>;

    // One edit of the picks.
    struct PickChange {
        struct Row {  // pick the row whole, or unpick it
            std::string id;
            friend bool operator==(const Row&, const Row&) = default;
        };
        struct Tab {  // add or remove one tab of the cursor row
            std::string id;
            friend bool operator==(const Tab&, const Tab&) = default;
        };
        struct Whole {  // the cursor row: whole window (true) or chosen tabs
            bool on = true;
            friend bool operator==(const Whole&, const Whole&) = default;
        };
        std::variant<Row, Tab, Whole> value;

        static PickChange row(std::string id) { return {Row{std::move(id)}}; }
        static PickChange tab(std::string id) { return {Tab{std::move(id)}}; }
        static PickChange wholeWindow(bool on) { return {Whole{on}}; }

        friend bool operator==(const PickChange&, const PickChange&) = default;
    };

    // Where the pointer rests and whether its preview shows.
    struct Hover {
        std::string rowID;  // for a panel entry, the panel's row
        bool visible = false;
        bool jump = false;  // shown afresh after the delay (not moved over)
        bool inPanel = false;
        std::optional<std::string> tabID;

        friend bool operator==(const Hover&, const Hover&) = default;
    };

    // What the sheet shows for one picked row.
    struct PickCard {
        std::string rowID;
        std::string bundleID;
        std::string name;
        std::string windowLabel;  // "Window 2", "Incognito" or empty
        std::string detail;       // "2 tabs", "Whole window", "Whole app"
        std::vector<TabItem> tabs;

        const std::string& id() const { return rowID; }

        friend bool operator==(const PickCard&, const PickCard&) = default;
    };

    explicit StartSheetModel(std::shared_ptr<Scheduler> scheduler);
    ~StartSheetModel() override;

    // ---- Rows and picks -------------------------------------------------

    // A fresh row list: picks, cursor and hover are kept where they apply.
    void setRows(std::vector<TargetRow> rows);

    const std::vector<TargetRow>& rows() const { return read(rows_, "rows"); }
    const std::vector<AllowedApp>& appChoices() const { return read(appChoices_, "appChoices"); }
    const std::vector<AllowedApp>& openApps() const { return read(openApps_, "openApps"); }
    bool loaded() const { return read(loaded_, "loaded"); }
    const Picks& picks() const { return read(picks_, "picks"); }

    // The picks as they would be after the edit; stores nothing.
    Picks applying(const PickChange& change) const;
    // Stores new picks, remembering the tabs rows lose.
    void commit(Picks picks);

    // A click on a row: pick it whole or unpick it; the cursor moves there.
    void togglePick(const std::string& rowID);
    void toggleTab(const std::string& tabID);
    void setWhole(bool whole);
    void removePick(const std::string& rowID);
    void removeTab(const std::string& tabID, const std::string& rowID);
    void clearPicks();

    bool isPicked(const std::string& rowID) const { return picks().contains(rowID); }
    bool isChosen(const std::string& tabID) const;
    std::vector<TargetRow> pickedRows() const;
    std::vector<TabItem> pickedTabs(const TargetRow& row) const;
    std::vector<TabItem> chosenTabs() const;
    bool hasPicks() const { return !picks().empty(); }
    bool cursorWhole() const;
    bool tabsLocked() const;
    bool tabsUnreadable() const;

    // Not watched: window picks parked under their browser row, and the
    // tabs each row last had chosen.
    const std::map<std::string, Picks>& waitingWindows() const { return waitingWindows_; }
    const std::map<std::string, std::set<std::string>>& rememberedTabs() const { return rememberedTabs_; }

    // The lockable front tab, else the first lockable tab.
    static std::optional<TabItem> defaultTab(const WindowItem& window);
    // A window row's default tab alone; whole for everything else.
    static Pick defaultPick(const TargetRow& row);

    // ---- Cards, texts and targets ----------------------------------------

    std::vector<PickCard> pickCards() const;
    std::string traySummary() const;
    std::string subtitle(const TargetRow& row) const;
    std::string panelSummary() const;
    bool canStart(Scope scope) const;
    std::string startLabel() const;
    std::string startSubline() const;
    std::vector<PlanTarget> targets(Scope scope) const { return targets(picks(), scope); }
    std::vector<PlanTarget> targets(const Picks& picks, Scope scope) const;

    // ---- Page, cursor, hover, panel and filters --------------------------

    Tab tab() const { return read(tab_, "tab"); }
    void setTab(Tab tab);

    const std::optional<std::string>& cursorRowID() const { return read(cursorRowID_, "cursorRowID"); }
    std::optional<TargetRow> cursorRow() const;
    bool keyboardCursor() const { return read(keyboardCursor_, "keyboardCursor"); }
    void moveCursor(int step);
    bool isLit(const std::string& rowID, const std::optional<std::string>& hovered) const;

    const std::optional<Hover>& hover() const { return read(hover_, "hover"); }
    void hoverEntered(const std::string& rowID);
    void hoverLeft();
    void panelHoverEntered(std::optional<std::string> tabID);
    void dropPanelHover();
    std::optional<TargetRow> hoveredRow() const;
    std::optional<TabItem> hoveredTab() const;

    bool panelOpen() const { return read(panelOpen_, "panelOpen"); }
    void setPanelOpen(bool open) { set(panelOpen_, open, "panelOpen"); }
    void openPanel(const std::string& rowID);
    void openPanel();
    void closePanel();
    void togglePanel(const std::string& rowID);
    bool isPanelRow(const std::string& rowID) const;

    const std::string& appFilter() const { return read(appFilter_, "appFilter"); }
    // A change moves the cursor to the first visible row when it hid it.
    void setAppFilter(std::string filter);
    std::vector<TargetRow> visibleRows() const;
    const std::string& tabFilter() const { return read(tabFilter_, "tabFilter"); }
    void setTabFilter(std::string filter) { set(tabFilter_, std::move(filter), "tabFilter"); }
    std::vector<TabItem> filteredTabs() const;

    // ---- Length, difficulty, menus, error line and tasks -----------------

    // Resets the sheet for an opening; rows, picks and cursor stay.
    void prepare(const Preferences& preferences);

    // The chosen length, or none when the custom text is no valid length.
    std::optional<std::int64_t> minutes() const;
    std::int64_t durationIndex() const { return read(durationIndex_, "durationIndex"); }
    // 0, 1, 2 for the presets, 3 for the custom length; others are ignored.
    void setDurationIndex(std::int64_t index);
    const std::string& customText() const { return read(customText_, "customText"); }
    ExitMode exitMode() const { return read(exitMode_, "exitMode"); }
    void setExitMode(ExitMode mode) { set(exitMode_, mode, "exitMode"); }

    const std::optional<Menu>& menu() const { return read(menu_, "menu"); }
    void toggleMenu(Menu menu);
    void closeMenu();
    const std::optional<int>& menuHighlight() const { return read(menuHighlight_, "menuHighlight"); }
    void highlightMenuItem(std::optional<int> item);
    void moveMenuHighlight(int step);
    int chosenMenuItem(Menu menu) const;
    std::optional<ExitMode> explainedMode() const;

    bool customWheelOpen() const { return read(customWheelOpen_, "customWheelOpen"); }
    void toggleCustomWheel();
    std::int64_t wheelMinutes() const { return read(wheelMinutes_, "wheelMinutes"); }
    void setWheel(std::int64_t hours, std::int64_t minutes);
    void stepWheel(bool up);
    void confirmWheel();

    const std::optional<std::string>& error() const { return read(error_, "error"); }
    void setError(std::optional<std::string> message) { set(error_, std::move(message), "error"); }

    const SessionTaskList& tasks() const { return read(tasks_, "tasks"); }
    const std::string& taskDraft() const { return read(taskDraft_, "taskDraft"); }
    void setTaskDraft(std::string_view text);
    void addTask();
    void toggleTask(std::ptrdiff_t index);
    void removeTask(std::ptrdiff_t index);

private:
    // Lets timer actions find the model while it lives.
    struct Life {
        StartSheetModel* model;
    };

    const TargetRow* findRow(std::string_view rowID) const;
    const TargetRow* findCursorRow() const;
    std::optional<Pick> keepPick(const Pick& pick, const TargetRow& row) const;
    Picks carryPicks(const std::map<std::string, const TargetRow*>& index);
    void clearError() { setError(std::nullopt); }
    void cancelHoverTimer();
    void hideHoverNow();
    void suppressHover(const std::string& rowID);
    void startHoverTimer(double seconds, std::function<void(StartSheetModel&)> action);
    void setHover(std::optional<Hover> hover) { set(hover_, std::move(hover), "hover"); }
    void setCursor(std::optional<std::string> rowID) { set(cursorRowID_, std::move(rowID), "cursorRowID"); }
    void appFilterChanged();
    std::int64_t tabCountOfPicks() const;

    Tab tab_ = Tab::now;
    std::vector<TargetRow> rows_;
    std::vector<AllowedApp> appChoices_;
    std::vector<AllowedApp> openApps_;
    bool loaded_ = false;
    Picks picks_;
    std::optional<std::string> cursorRowID_;
    bool panelOpen_ = false;
    bool keyboardCursor_ = false;
    std::map<std::string, Picks> waitingWindows_;
    std::map<std::string, std::set<std::string>> rememberedTabs_;
    std::string tabFilter_;
    std::int64_t durationIndex_ = 1;
    std::string customText_ = "30";
    ExitMode exitMode_ = ExitMode::easy;
    std::optional<Hover> hover_;
    std::optional<Menu> menu_;
    std::optional<int> menuHighlight_;
    std::string appFilter_;
    std::optional<std::string> error_;
    bool customWheelOpen_ = false;
    std::int64_t wheelMinutes_ = 25;
    SessionTaskList tasks_;
    std::string taskDraft_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Cancellable> hoverTimer_;
    std::optional<std::string> suppressedHoverRow_;
    std::shared_ptr<Life> life_;
};

}  // namespace tarnhollow::core
