// Which apps a reservation opens (the searchable app picker, adding,
// removing and choosing the main app) and which apps it allows on top of
// the always-allowed ones.
#include <algorithm>

#include "Platform/Foundation/NameOrder.h"
#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

namespace text = platform::foundation::text;

namespace {

// Builds the rows of the app picker from the open and installed apps and turns picks into changes
// of the reservation on show. Reads go through current(), so they also reflect a change that was
// refused but kept. Writes go through edit(), except that the first app picked for a draft goes to
// create(), which makes the reservation. The allowed apps merge the always-allowed ones with the
// reservation's own and leave out the main app.
constexpr std::size_t emptySearchRows = 12;

// Zero pages means the browser is opened as a whole, not that nothing is opened.
std::string tabCount(std::size_t count) {
    if (count == 0) return "whole";
    return count == 1 ? "1 tab" : std::to_string(count) + " tabs";
}

bool holds(const std::vector<ReservedApp>& apps, const std::string& bundleID) {
    return std::ranges::any_of(apps, [&](const ReservedApp& app) { return app.bundleID == bundleID; });
}

}  // namespace

// Gathers the candidates, filters them by the query, sorts them and then marks those already
// picked.
std::vector<ReservationEditorModel::AppRow> ReservationEditorModel::appRows() const {
    // Names and the query are compared in lower case (Unicode, whole
    // characters) and ordered as the person's locale orders names.
    const std::string query = text::lowercased(text::trimmingWhitespace(appQuery()));
    std::set<std::string> always;
    for (const AllowedApp& app : source_.alwaysAllowed()) always.insert(app.bundleID);
    // Open apps come first, so for an app that is both open and installed the open entry is the
    // one kept.
    std::vector<ReservedApp> candidates = source_.openApps();
    for (ReservedApp& app : source_.installedApps()) candidates.push_back(std::move(app));

    struct Kept {
        ReservedApp app;
        bool startsWith;
    };
    std::vector<Kept> kept;
    std::set<std::string> seen;
    for (ReservedApp& app : candidates) {
        // The id is noted as seen before the second test, so a duplicate is dropped whatever
        // happened to its first entry. Always-allowed apps are not offered at all.
        if (!seen.insert(app.bundleID).second || always.contains(app.bundleID)) continue;
        if (!text::lowercasedContains(app.name, query)) continue;
        // Worked out before the app is moved into kept, as its name can't be relied on afterwards.
        const bool startsWith = text::lowercasedStartsWith(app.name, query);
        kept.push_back({std::move(app), startsWith});
    }
    std::ranges::stable_sort(kept, [](const Kept& a, const Kept& b) {
        // Names that begin with the query lead: for "no", Notes comes before Casino, which only
        // contains it. Within each group the locale's order decides, and equal names keep their
        // candidate order.
        if (a.startsWith != b.startsWith) return a.startsWith;
        return text::localizedCaseInsensitiveCompare(a.app.name, b.app.name) < 0;
    });
    // The cut has to follow the sort, so that the rows left are the first in order. A typed query
    // is not cut.
    if (query.empty() && kept.size() > emptySearchRows) kept.resize(emptySearchRows);

    const Reservation& r = current();
    const auto picked = r.apps();
    std::vector<AppRow> rows;
    for (Kept& k : kept) {
        const std::string detail = k.app.isBrowser ? tabCount(r.pagesFor(k.app).size()) : std::string();
        const bool selected = std::ranges::find(picked, k.app) != picked.end();
        rows.push_back({std::move(k.app), detail, selected});
    }
    return rows;
}

// Describes the first row, the same one pickFirstApp() toggles, so the hint says what Return will
// do.
std::string ReservationEditorModel::appSearchHint() const {
    const auto rows = appRows();
    if (rows.empty()) return "No app called \u201c" + appQuery() + "\u201d.";
    return std::to_string(rows.size()) + " matches. Return " + (rows.front().selected ? "removes" : "adds") + " " +
           rows.front().app.name + ".";
}

void ReservationEditorModel::pickFirstApp() {
    const auto rows = appRows();
    if (!rows.empty()) toggleApp(rows.front().app.bundleID);
}

// Looks through the open apps before the installed ones, the same precedence as in appRows(). An
// id in neither list gives nothing, and the callers then leave the reservation alone.
std::optional<ReservedApp> ReservationEditorModel::offered(const std::string& bundleID) const {
    for (const auto& list : {source_.openApps(), source_.installedApps()}) {
        for (const ReservedApp& app : list) {
            if (app.bundleID == bundleID) return app;
        }
    }
    return std::nullopt;
}

void ReservationEditorModel::toggleApp(const std::string& bundleID) {
    if (holds(current().apps(), bundleID)) {
        removeApp(bundleID);
        return;
    }
    const auto app = offered(bundleID);
    if (!app) return;
    // Before creation, the first app chosen becomes the main app and brings the reservation into
    // the center; later ones are added as further apps.
    if (!isCreated()) {
        create(*app);
        return;
    }
    edit([&app](Reservation& r) { r.additionalApps.push_back(*app); });
}

void ReservationEditorModel::removeApp(const std::string& bundleID) {
    const auto apps = current().apps();
    // The last app can't be removed, so a reservation that has been created keeps a main app.
    if (apps.size() < 2 || !holds(apps, bundleID)) return;
    edit([&bundleID](Reservation& r) {
        if (r.app.bundleID == bundleID) {
            // The first further app moves up: with main app A and further apps B and C, removing A
            // leaves B as main and C as the only further app.
            r.app = r.additionalApps.front();
            r.additionalApps.erase(r.additionalApps.begin());
            // The main app's pages live in pages and those of further apps in browserPages. The
            // lookup needs the new r.app, so it comes after the swap, and the entry is erased once
            // its pages have been copied over.
            auto entry = r.browserPages.find(r.app.bundleID);
            r.pages = entry == r.browserPages.end() ? std::vector<SavedPage>{} : entry->second;
            r.browserPages.erase(r.app.bundleID);
        } else {
            std::erase_if(r.additionalApps, [&](const ReservedApp& app) { return app.bundleID == bundleID; });
        }
        // Runs in both cases, so that the removed app leaves no pages behind.
        r.browserPages.erase(bundleID);
    });
}

void ReservationEditorModel::pickApp(const std::string& bundleID) {
    if (current().app.bundleID == bundleID) return;
    const auto app = offered(bundleID);
    if (!app) return;
    if (!isCreated()) {
        create(*app);
        return;
    }
    // Only the main app changes: the further apps stay as they are, so an
    // app that is one of them as well is named twice, which the center
    // refuses and the editor explains.
    const bool accepted = edit([&app](Reservation& r) {
        r.app = *app;
        // Pages only make sense for a browser; changing to another browser keeps them.
        if (!app->isBrowser) r.pages.clear();
    });
    if (accepted) setWantsTabs(false);
}

// The first press clears a typed query and the next one closes the picker.
void ReservationEditorModel::pickerEscape() {
    if (!appQuery().empty()) {
        setAppQuery({});
        return;
    }
    setAppPickerOpen(false);
}

// Ids that can't be added as allowed apps: the always-allowed ones and the main app. The
// constructor also hands this set to the allow picker as taken.
std::set<std::string> ReservationEditorModel::alreadyAllowed() const {
    std::set<std::string> ids;
    for (const AllowedApp& app : source_.alwaysAllowed()) ids.insert(app.bundleID);
    ids.insert(current().app.bundleID);
    return ids;
}

// Always-allowed apps come first, marked true, followed by the reservation's own, marked false. An
// app in both lists appears once, as always allowed.
std::vector<ReservationEditorModel::AllowedRow> ReservationEditorModel::allowedRows() const {
    const std::string main = current().app.bundleID;
    std::vector<AllowedRow> rows;
    std::set<std::string> always;
    for (const AllowedApp& app : source_.alwaysAllowed()) {
        always.insert(app.bundleID);
        if (app.bundleID != main) rows.push_back({app, true});
    }
    for (const AllowedApp& app : current().allowedApps) {
        if (!always.contains(app.bundleID) && app.bundleID != main) rows.push_back({app, false});
    }
    return rows;
}

// Counts the rows on show, so the always-allowed apps are included.
std::string ReservationEditorModel::allowedCountText() const {
    const std::size_t count = allowedRows().size();
    if (count == 0) return std::string(Copy::noneAllowed);
    return count == 1 ? "1 app" : std::to_string(count) + " apps";
}

std::string ReservationEditorModel::noAllowedText() const {
    const ReservedApp& main = current().app;
    if (main.bundleID.empty()) return Copy::nothingElseAllowed(std::nullopt);
    return Copy::nothingElseAllowed(main.name);
}

void ReservationEditorModel::allow(const AllowedApp& app) {
    if (alreadyAllowed().contains(app.bundleID)) return;
    if (std::ranges::find(current().allowedApps, app) != current().allowedApps.end()) return;
    edit([&app](Reservation& r) { r.allowedApps.push_back(app); });
}

// Only touches the reservation's own list; an id that is merely always allowed changes nothing
// here.
void ReservationEditorModel::disallow(const std::string& bundleID) {
    const auto& allowed = current().allowedApps;
    if (std::ranges::none_of(allowed, [&](const AllowedApp& a) { return a.bundleID == bundleID; })) return;
    edit([&bundleID](Reservation& r) {
        std::erase_if(r.allowedApps, [&](const AllowedApp& a) { return a.bundleID == bundleID; });
    });
}

void ReservationEditorModel::editAlways() {
    if (source_.editAlways) source_.editAlways();
}

}  // namespace tarnhollow::core
