// The read side of the start sheet's picks: pick cards, the short texts of
// the tray, rows, tab panel and start button, and the plan targets.
#include <numeric>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowCore/Domain/Copy/CopyStartSheet.h"
#include "TarnhollowCore/Flow/StartSheetModel.h"
#include "TarnhollowCore/Flow/StartSheetRows.h"

namespace tarnhollow::core {

using sheetrows::asApp;
using sheetrows::asBrowser;
using sheetrows::asWindow;

// Picks of a whole app or window hold no tab ids and add nothing to the sum.
std::int64_t StartSheetModel::tabCountOfPicks() const {
    return std::accumulate(picks().begin(), picks().end(), std::int64_t{0}, [](std::int64_t sum, const auto& entry) {
        return sum + static_cast<std::int64_t>(entry.second.tabIDs().size());
    });
}

std::vector<StartSheetModel::PickCard> StartSheetModel::pickCards() const {
    std::vector<PickCard> cards;
    for (const auto& row : pickedRows()) {
        auto tabs = pickedTabs(row);
        std::string detail;
        // No picked tabs means the row is kept whole. The text is made before the tabs are moved
        // into the card, as their number is needed for it.
        if (!tabs.empty()) {
            detail = Copy::tabs(static_cast<std::int64_t>(tabs.size()));
        } else {
            detail = asWindow(row) ? Copy::wholeWindow : Copy::wholeApp;
        }
        cards.push_back(PickCard{row.id(), row.bundleID(), row.name(),
                                 platform::foundation::text::trimmingSpacesAndTabs(row.meta()), std::move(detail),
                                 std::move(tabs)});
    }
    return cards;
}

std::string StartSheetModel::traySummary() const {
    const auto picked = pickedRows();
    if (picked.empty()) return std::string(Copy::nothingYet);
    // A set, so several windows of one browser count as one app. Two windows of one browser with 3
    // picked tabs, plus one other app, give 2 apps, 2 windows and 3 tabs.
    std::set<std::string> apps;
    std::int64_t windows = 0;
    for (const auto& row : picked) {
        apps.insert(row.bundleID());
        if (asWindow(row)) ++windows;
    }
    return Copy::pickSummary(static_cast<std::int64_t>(apps.size()), windows, tabCountOfPicks());
}

std::string StartSheetModel::subtitle(const TargetRow& row) const {
    const auto tabs = pickedTabs(row);
    // The number of picked tabs takes the place of the row's own subtitle.
    if (!tabs.empty()) return Copy::selectedTabs(static_cast<std::int64_t>(tabs.size()));
    return row.subtitle();
}

std::string StartSheetModel::panelSummary() const {
    const auto* row = findCursorRow();
    // A missing cursor row is turned into the end iterator, so one test covers both no row and a
    // row that isn't picked. Past that test the row pointer is not null and may be used.
    const auto pick = row ? picks().find(row->id()) : picks().end();
    if (pick == picks().end()) return std::string(Copy::keepingNothing);
    if (!pick->second.tabIDs().empty()) {
        return Copy::keepingTabs(static_cast<std::int64_t>(pick->second.tabIDs().size()));
    }
    return std::string(asWindow(*row) ? Copy::keepingWholeWindow : Copy::keepingWholeApp);
}

// Needs a valid length as well as a pick, so an unreadable custom text blocks the start even with
// rows picked.
bool StartSheetModel::canStart(Scope) const { return minutes().has_value() && !picks().empty(); }

std::string StartSheetModel::startLabel() const {
    const auto length = minutes();
    if (!length) return std::string(Copy::startFocus);
    return fmt::format("{} · {}", Copy::startFocus, Copy::minutes(*length));
}

std::string StartSheetModel::startSubline() const {
    const auto picked = pickedRows();
    if (picked.empty()) return std::string(Copy::pickSomething);
    std::vector<std::string> names;
    names.reserve(picked.size());
    for (const auto& row : picked) names.push_back(row.name());
    std::string line;
    // Rows that share a name, such as two windows of one browser, are named once. The line reads
    // names, then the tab count if there is one, then the difficulty.
    const auto distinctNames = Copy::distinct(names);
    for (std::size_t i = 0; i < distinctNames.size(); ++i) {
        if (i > 0) line += ", ";
        line += distinctNames[i];
    }
    if (const auto tabs = tabCountOfPicks(); tabs >= 1) line += fmt::format(" · {}", Copy::tabs(tabs));
    line += fmt::format(" · {}", label(exitMode()));
    return line;
}

std::vector<PlanTarget> StartSheetModel::targets(const Picks& picks, Scope scope) const {
    std::vector<PlanTarget> targets;
    std::unordered_set<std::string> wholeBrowsers;
    // Going through the rows instead of the picks gives the targets in row order and leaves out
    // picks whose row no longer exists.
    for (const auto& row : rows()) {
        const auto pick = picks.find(row.id());
        if (pick == picks.end()) continue;
        if (const auto* app = asApp(row)) {
            targets.push_back(PlanTarget::app(app->app));
            continue;
        }
        if (const auto* browser = asBrowser(row)) {
            // One whole-browser target per browser, from its first row.
            if (wholeBrowsers.insert(browser->listing.browser.bundleID).second) {
                targets.push_back(PlanTarget::browserWhole(browser->listing.browser));
            }
            // Later rows of the same browser add no further target, but are still handled here so
            // that they don't reach the window code.
            continue;
        }
        // Relies on a window being the only kind left after the two checks above; a new kind of
        // row needs its own branch before this line, or the pointer is null.
        const auto& window = asWindow(row)->window;
        std::vector<ChosenTab> chosen;
        for (const auto& tab : window.tabs) {
            // A picked id counts only if the window still has that tab and it can be locked. Each
            // chosen tab carries the scope given by the caller.
            if (pick->second.tabIDs().contains(tab.id) && tab.isLockable()) chosen.push_back(ChosenTab{tab, scope});
        }
        // Reached by a pick without tab ids, and also when none of the picked tabs passed the
        // check above.
        if (chosen.empty()) {
            targets.push_back(PlanTarget::browserWindow(window));
        } else {
            targets.push_back(PlanTarget::browserTabs(window, std::move(chosen)));
        }
    }
    return targets;
}

}  // namespace tarnhollow::core
