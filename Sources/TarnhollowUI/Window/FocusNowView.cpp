/*
 * Derives the page's picks from the flow and builds the app search, the app lists and the details
 * pane around them. FocusNowPicks::of is the common reading of the state, used here and by the
 * details pane, so both agree on what is chosen and which browser is open. A click in a grid and a
 * pick from the search both go through FocusNowPicks::pick, which also looks after the open panel.
 * The page itself holds only the search text and the field's focus; everything else lives in the
 * flow.
 */
#include "TarnhollowUI/Window/FocusNowView.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/ListFormat.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/ReservationCenter.h"
#include "TarnhollowCore/Flow/FocusNowModel.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/FocusNowDetails.h"
#include "TarnhollowUI/Window/WindowInteractions.h"
#include "TarnhollowUI/Window/WindowPanes.h"
#include "TarnhollowUI/Window/WindowShortcut.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::AllowedApp;
using Phase = core::AppFlow::Phase;

// ---- What the page derives ---------------------------------------------------------

FocusNowPicks FocusNowPicks::of(const core::AppFlow& flow) {
    // Walking the app list instead of the chosen set gives the picks that list's order, and leaves
    // out a chosen ID that has no app in the list.
    FocusNowPicks picks;
    const auto chosen = flow.focusNowSelected();
    for (const auto& app : flow.focusNowApps()) {
        if (chosen.contains(app.bundleID)) picks.selected.push_back(app);
    }
    const auto& sheet = flow.sheet();
    // The cursor row counts only while the panel is open; with the panel closed, a cursor resting
    // on a browser does not make it the open one.
    if (sheet.panelOpen()) {
        if (auto row = sheet.cursorRow(); row && row->isBrowser()) picks.browser = row->browser();
    }
    // Starts as a copy of the selected apps and gains at most one entry, the open browser. With
    // app A selected and browser B open but empty, selected is A and pickedApps is A, B.
    picks.pickedApps = picks.selected;
    if (picks.browser) {
        const bool shown = std::ranges::any_of(
            picks.selected, [&](const AllowedApp& app) { return app.bundleID == picks.browser->bundleID; });
        // The entry is made from the browser row itself, so the pill can show before anything in
        // that browser is chosen.
        if (!shown) picks.pickedApps.push_back(AllowedApp{picks.browser->bundleID, picks.browser->name});
    }
    return picks;
}

std::string FocusNowPicks::names(const std::vector<AllowedApp>& apps, const std::string& locale) {
    std::vector<std::string> names;
    for (const auto& app : apps) names.push_back(app.name);
    // The locale decides the separators and the joining word between the names.
    return platform::foundation::formatList(names, locale);
}

std::string FocusNowPicks::subtitle(const std::vector<AllowedApp>& selected, const std::string& locale) {
    if (selected.empty()) return "Pick what stays open. Everything else locks.";
    // The verb follows the number of apps: one "stays", two or more "stay". The empty case has
    // returned above, so the list has at least one name.
    return names(selected, locale) + (selected.size() == 1 ? " stays" : " stay") + " open. Everything else locks.";
}

std::string FocusNowPicks::locale(const core::AppFlow& flow) {
    const auto& center = flow.reservations();
    // Prefers the locale of the reservation calendar, so the names are joined by the same rules as
    // the page's dates. With no center the system's current calendar supplies it.
    return center ? center->calendar().locale() : platform::foundation::Calendar::current().locale();
}

// The short note for an app in the grid: empty for an app that is not picked or not a browser,
// "whole" for an unrestricted browser, otherwise a count. The caller passes the picked set, so one
// reading serves a whole grid.
std::string FocusNowPicks::scope(const core::AppFlow& flow, const AllowedApp& app,
                                 const std::set<std::string>& picked) {
    if (!picked.contains(app.bundleID)) return "";
    const auto& sheet = flow.sheet();
    const auto& rows = sheet.rows();
    const bool browser = std::ranges::any_of(
        rows, [&](const core::TargetRow& row) { return row.isBrowser() && row.bundleID() == app.bundleID; });
    if (!browser) return "";
    // Must come before the count, since a browser kept whole is not described by its single tabs.
    if (flow.focusNowWhole(app.bundleID)) return "whole";
    std::size_t count = 0;
    for (const auto& row : sheet.pickedRows()) {
        // Sums over all the browser's picked rows, as its tabs can be spread over several windows.
        if (row.bundleID() == app.bundleID) count += sheet.pickedTabs(row).size();
    }
    const auto& pages = flow.focusNowPages();
    // Saved pages count as tabs: two tabs in one window, one in another and one saved page read "4
    // tabs".
    if (auto kept = pages.find(app.bundleID); kept != pages.end()) count += kept->second.size();
    return std::to_string(count) + (count == 1 ? " tab" : " tabs");
}

void FocusNowPicks::pick(core::AppFlow& flow, const AllowedApp& app) {
    // The open browser is read before the pick, because the pick itself may change the panel. The
    // panel closes only if this app was open before and is unselected afterwards, so picking off
    // one app leaves another browser's checklist open.
    const auto open = of(flow).browser;
    flow.pickFocusNowApp(app);
    if (!flow.focusNowSelected().contains(app.bundleID) && open && open->bundleID == app.bundleID) {
        flow.sheet().closePanel();
    }
}

// ---- The page -------------------------------------------------------------------------

namespace {

// Shows one set of apps, used for both the full lists and the search matches. An empty query means
// no search is active.
View appGrid(const std::shared_ptr<core::AppFlow>& flow, const std::vector<AllowedApp>& apps,
             const std::string& query) {
    // The grid's selection marks and its scope notes use this same copy, so they cannot contradict
    // each other within one build.
    const auto picked = flow->focusNowSelected();
    AppPickerGridInputs grid;
    grid.apps = apps;
    grid.selected = picked;
    grid.columns = 7;
    grid.scope = [flow, picked](const AllowedApp& app) { return FocusNowPicks::scope(*flow, app, picked); };
    // Only a search marks a first match, and only if there is one; front() on an empty list would
    // be undefined.
    if (!query.empty() && !apps.empty()) grid.firstMatch = apps.front().bundleID;
    grid.select = [flow](const AllowedApp& app) { FocusNowPicks::pick(*flow, app); };
    return AppPickerGrid(std::move(grid));
}

View appGroup(const std::shared_ptr<core::AppFlow>& flow, const std::string& title,
              const std::vector<AllowedApp>& apps) {
    return VStack(HorizontalAlignment::leading, 12.0, {WindowSectionLabel(title), appGrid(flow, apps, "")});
}

}  // namespace

View FocusNowView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = environment().reduceMotion;
    // Both values are view state, so the typed text and the focus survive the rebuilds that each
    // change in the flow brings.
    auto query = state<std::string>("");
    auto searching = state<bool>(false);
    const auto picks = FocusNowPicks::of(*flow);
    auto model = flow;
    // Gathers what the search keys act on in one value. The submit, delete and escape handlers
    // each copy it, and its query is a binding, so they work on the current text and not on the
    // text at build time.
    const FocusNowSearchActions actions{
        .flow = flow,
        .query = query.binding(),
        .focus = [searching] { searching.set(true); },
        .pick = [model](const AllowedApp& app) { FocusNowPicks::pick(*model, app); },
    };

    // The search row.
    TextFieldOptions fieldOptions;
    fieldOptions.placeholder = picks.selected.empty() ? "Search apps, or pick below" : "Add another app";
    fieldOptions.focused = searching.binding();
    fieldOptions.onSubmit = [actions] { actions.handle(FocusNowSearchActions::Key::submit); };
    View field = View(TextField(query.binding(), fieldOptions))
                     .onKeyPress([actions](const KeyPress& press) {
                         // Plain delete only; with a modifier held, the key is passed on as
                         // ignored.
                         if (press.key == Key::deleteBackward && press.modifiers == modNone) {
                             // The action answers whether it used the key. If it did not, the key
                             // is reported as ignored, which leaves ordinary deletion to the
                             // field.
                             return actions.handle(FocusNowSearchActions::Key::deleteKey) ? KeyResult::handled
                                                                                          : KeyResult::ignored;
                         }
                         if (press.key == Key::escape) {
                             // Escape is reported as handled whatever the action did, so it goes
                             // no further than the field.
                             actions.handle(FocusNowSearchActions::Key::escape);
                             return KeyResult::handled;
                         }
                         return KeyResult::ignored;
                     })
                     .accessibilityIdentifier("focus-now-search");
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    View searchRow =
        HStack(VerticalAlignment::center, 8.0,
               {Symbol("magnifyingglass").foreground(p.sub).accessibilityHidden(), field,
                when(!query->empty(), View(Button([query] { query.set(""); },
                                                  Symbol("xmark.circle.fill").foreground(p.sub))
                                               .buttonStyle(std::make_shared<PlainButtonStyle>()))
                                          .accessibilityLabel("Clear search"))})
            .font(Font::body())
            .padding(EdgeInsets{0, 16, 0, 16})
            .frame({.height = 44})
            .background(capsule.fill(p.cardTop))
            .overlay(capsule.strokeBorder(*searching ? p.accent : p.hairline, *searching ? 2.0 : 0.5)
                         .allowsHitTesting(false));

    // The lists.
    ViewList groups;
    // A search replaces both groups with a single list of matches; clearing the text brings them
    // back.
    if (!query->empty()) {
        // The count, the "No app called" line and the grid all use this one result.
        const auto matches = core::FocusNowModel::matches(flow->focusNowApps(), *query);
        groups.append(HStack(VerticalAlignment::center, 8.0,
                             {WindowSectionLabel("Matches"), Spacer(),
                              Text(std::to_string(matches.size()) + " apps").font(Font::callout()).foreground(p.sub)}));
        if (matches.empty()) groups.append(Text("No app called “" + *query + "”.").foreground(p.sub));
        // The query is passed along so that the grid marks the first match, the one the hint below
        // says Return picks.
        groups.append(appGrid(flow, matches, *query));
    } else {
        groups.append(appGroup(flow, "Open apps", flow->sheet().openApps()));
        groups.append(appGroup(flow, "All apps", flow->focusNowApps()));
    }
    View lists = ScrollView(VStack(HorizontalAlignment::leading, 24.0, groups)
                                .padding(12)
                                .frame({.maxWidth = infinity, .alignment = Alignment::leading()}))
                     .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.cardTop));

    // The subtitle names the selected apps only, so a browser that is merely open is not announced
    // as staying open.
    View picker =
        VStack(HorizontalAlignment::leading, 16.0,
               {WindowPanelHeader({.title = "Focus now",
                                   .subtitle = FocusNowPicks::subtitle(picks.selected, FocusNowPicks::locale(*flow))}),
                searchRow, lists,
                Text("Type to search · Return picks the first match · Pick a browser to keep only some tabs")
                    .font(Font::subheadline())
                    .foreground(p.sub)
                    .padding(EdgeInsets{0, 4, 0, 4})})
            .padding(16)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});

    // Reduced motion swaps the spring for a short ease of 0.15 seconds. The animation is tied to
    // the set of selected apps, so typing in the search does not set it off.
    const Animation animation = reduce ? Animation::easeOut(0.15) : Animation::spring(0.4, 0.85);
    View page = HStack(VerticalAlignment::center, 16.0,
                       {windowPane(picker, PaneTint::regular),
                        windowPane(View(FocusNowDetails(flow)).frame({.width = 372}), PaneTint::regular)})
                    .animation(animation, flow->focusNowSelected());
    // Command-F anywhere on the page focuses the search field.
    page = withShortcut(page, "f", modCommand, [searching] { searching.set(true); });
    // The phase is narrowed to a boolean, so the handler below runs only on entering or leaving
    // idle and not on each step within a session.
    const bool idle = flow->phase() == Phase::idle;
    // The flow is prepared when the page appears, and again when a session ends while the page is
    // still up, since no new appearance would follow then.
    return page.accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("window-page-focus-now")
        .onAppear([model] { model->prepareFocusNow(); })
        .onChange(idle, std::function<void(const bool&, const bool&)>([model](const bool&, const bool& now) {
                      const auto& window = model->window();
                      // Leaving idle needs no preparation, so only the return counts. It is also
                      // skipped if the window is closed or shows a different page; the next
                      // appearance prepares the flow instead.
                      if (now && window.isOpen() && window.page() == core::WindowPage::today) model->prepareFocusNow();
                  }));
}

}  // namespace tarnhollow::ui
