#pragma once
// Rows and a model on the manual clock for the start sheet model's tests.
//
// Chrome runs as process 100 with windows "7" and "8"; Notes and Mail are
// ordinary apps. Tab ids are short names ("t1"); a tab is a web page unless
// its address says otherwise.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Dispatch/ManualClock.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowCore/Services/Scheduler.h"

namespace tarnhollow::testing::sheet {

using core::AppItem;
using core::BrowserAccess;
using core::BrowserListing;
using core::BrowserRef;
using core::StartSheetModel;
using core::TabItem;
using core::TargetRow;
using core::WindowItem;
using Pick = StartSheetModel::Pick;
using Picks = StartSheetModel::Picks;

inline const BrowserRef chrome{"com.google.Chrome", "Chrome", "Google Chrome"};
inline const BrowserRef safari{"com.apple.Safari", "Safari", "Safari"};

inline TabItem tab(std::string id, std::string url = {}, std::string title = {}) {
    if (url.empty()) url = "https://" + id + ".example.com/";
    if (title.empty()) title = "Tab " + id;
    return TabItem{std::move(id), 0, std::move(title), std::move(url), false};
}

// A window whose tabs are numbered in order; `active` is a tab index from 1.
inline WindowItem window(std::string windowID, std::vector<TabItem> tabs, std::int64_t active = 1,
                         std::int32_t pid = 100, const BrowserRef& browser = chrome, std::int64_t index = 1,
                         bool incognito = false) {
    std::int64_t position = 1;
    for (auto& item : tabs) item.index = position++;
    return WindowItem{browser, pid, std::move(windowID), index, incognito, active, std::move(tabs)};
}

inline TargetRow windowRow(WindowItem item, std::int64_t ofCount = 1) {
    return TargetRow::browserWindow(std::move(item), ofCount);
}

inline TargetRow browserRow(std::int32_t pid = 100, const BrowserRef& browser = chrome,
                            BrowserAccess access = BrowserAccess::denied, std::int64_t windowCount = 1,
                            bool unreadable = false) {
    return TargetRow::browser(BrowserListing{browser, pid, access, windowCount, {}, unreadable});
}

inline TargetRow appRow(std::string name, std::int32_t pid = 300, std::int64_t windowCount = 1) {
    return TargetRow::app(AppItem{"com.example." + name, name, windowCount, std::nullopt, pid});
}

// The main-loop scheduler reading the test's manual clock, which also fires
// its timers.
inline std::shared_ptr<core::Scheduler> manualScheduler(const platform::dispatch::ManualClock& clock) {
    return std::make_shared<core::MainScheduler>([&clock] { return clock.now(); },
                                                 [&clock] { return core::Date{clock.nowSeconds()}; });
}

inline const std::string w7 = "w:com.google.Chrome/100/7";
inline const std::string w8 = "w:com.google.Chrome/100/8";
inline const std::string chromeRow = "b:com.google.Chrome/100";
inline const std::string notes = "a:com.example.Notes";
inline const std::string mail = "a:com.example.Mail";

inline Picks picksOf(std::initializer_list<std::pair<const std::string, Pick>> entries) { return Picks(entries); }
inline Pick tabsPick(std::set<std::string> ids) { return Pick::tabs(std::move(ids)); }

// A model whose first row list is already taken (so the first row's
// automatic pick is out of the way) and whose picks start empty.
struct SheetFixture {
    platform::dispatch::ManualClock clock{1000};
    std::shared_ptr<core::Scheduler> scheduler = manualScheduler(clock);
    StartSheetModel model{scheduler};

    // Two Chrome windows (the first with three tabs, one of them not a web
    // page) and two apps.
    static std::vector<TargetRow> standardRows() {
        return {windowRow(window("7", {tab("t1"), tab("t2"), tab("blank", "about:blank")}), 2),
                windowRow(window("8", {tab("t4")}, 1, 100, chrome, 2), 2), appRow("Notes"), appRow("Mail")};
    }

    explicit SheetFixture(std::vector<TargetRow> rows = standardRows()) {
        model.setRows(std::move(rows));
        model.clearPicks();
    }
};

}  // namespace tarnhollow::testing::sheet
