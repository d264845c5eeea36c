// The start sheet's lifecycle and catalogue, and the menu-bar icon with its
// menu commands.
#include <algorithm>
#include <cmath>

#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

// ---- Menu-bar icon -----------------------------------------------------------

StatusIcon AppFlow::statusIcon() const {
    // The first case that fits wins: the tour's demo with its fixed figures, then no session (a
    // reservation's badge before the plain icon), then a break with a known end, a lasting
    // problem, and last the running session.
    const bool pressed =
        menuOpen() || phase() == Phase::sheet || phase() == Phase::permission || phase() == Phase::preflight;
    if (tour() == Tour::demo) return StatusIcon::session(tourDemoFraction, TimeText::clock(tourDemoRemaining), false);
    if (!active()) {
        if (auto badge = reservationPort().badge()) return StatusIcon::reserved(*badge, pressed);
        return StatusIcon::idle(pressed);
    }
    // A break whose end isn't known falls through and shows the session clock.
    if (phase() == Phase::onBreak && active()->breakEndsAt) {
        return StatusIcon::onBreak(TimeText::breakClock(*active()->breakEndsAt - now()));
    }
    std::string text = TimeText::clock(active()->clock.remaining(now()));
    // Only a persistent problem changes the icon; a passing one leaves the normal session display.
    if (active()->problem && active()->problem->isPersistent()) return StatusIcon::attention(std::move(text), pressed);
    return StatusIcon::session(active()->clock.fraction(now()), std::move(text), pressed);
}

void AppFlow::statusItemClicked() {
    ReservationLook look(*this);
    // While the tour runs the icon only moves the tour on from the step
    // that points at it.
    if (tour_) {
        if (*tour_ == Tour::menuBar) tourNext();
        return;
    }
    switch (phase_) {
        case Phase::idle:
            // The update port gets the click first. When it answers true it has used the click,
            // and the sheet stays shut.
            if (updatePort().statusItemClicked()) return;
            openSheet(SheetSource::menuBar);
            return;
        case Phase::summary: openSheet(SheetSource::menuBar); return;
        case Phase::sheet:
        case Phase::permission:
        case Phase::preflight: closeSheet(); return;
        case Phase::session:
            // An open feedback form takes the click and closes, so the menu needs a second click.
            if (feedback_) {
                closeFeedback();
            } else {
                setMenuOpen(!menuOpen_);
            }
            return;
        case Phase::starting:
        case Phase::onBreak:
        case Phase::ending: return;
    }
}

bool AppFlow::canOpenFromMenu() const {
    return !tour() && (phase() == Phase::idle || phase() == Phase::summary || phase() == Phase::sheet);
}

bool AppFlow::sheetFromMenu() {
    if (!canOpenFromMenu()) return false;
    if (phase_ != Phase::sheet) openSheet(SheetSource::hotKey);
    set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview");
    // Reports the phase as it is after the attempt, so callers go on only when the sheet is really
    // up.
    return phase_ == Phase::sheet;
}

bool AppFlow::openSettingsFromMenu() {
    if (!sheetFromMenu()) return false;
    openSettings();
    return page_ == Page::settings;
}

void AppFlow::checkForUpdatesFromMenu() {
    // The service is checked first, so that without one the sheet isn't opened for nothing.
    if (!updatePort().hasService() || !sheetFromMenu()) return;
    // openSettings lowers settingsRevealsUpdates, so the flag can be raised only after it. The
    // check runs last for a like reason: openSheet clears any earlier check result.
    openSettings();
    if (page_ != Page::settings) return;
    set(settingsRevealsUpdates_, true, "settingsRevealsUpdates");
    updatePort().checkNow();
}

void AppFlow::openSettings() {
    // Settings are a page of the sheet and stay closed during the tour. Callers that need them
    // must look at page_ afterwards, as there is no return value.
    if (phase_ != Phase::sheet || tour_) return;
    sheet_->setPanelOpen(false);
    sheet_->dropPanelHover();
    set(settingsRevealsUpdates_, false, "settingsRevealsUpdates");
    set(page_, Page::settings, "page");
    countEvent(TelemetryEvent::PageViewed{TelemetryPage::settings});
}

// ---- Opening and closing the sheet -------------------------------------------

void AppFlow::openSheet(SheetSource source) {
    // Also accepted while the sheet is already open, which refreshes it: the page returns to main,
    // the form is prepared again and the catalogue reloaded.
    if (phase_ != Phase::idle && phase_ != Phase::summary && phase_ != Phase::sheet) return;
    set(focusNowStarting_, false, "focusNowStarting");
    set(focusNowCatalog_, false, "focusNowCatalog");
    // Reopening keeps the first opening time and source, so the time reported on closing covers
    // the whole stay. During the tour the caller's source gives way to the tour's.
    if (phase_ != Phase::sheet) {
        sheetOpenedAt_ = services_.scheduler->now();
        sheetSource_ = tour_ ? SheetSource::tour : source;
    }
    // The update port hears of the closing summary while the summary and its phase are still in
    // place.
    if (phase_ == Phase::summary) updatePort().summaryClosing();
    set(summary_, std::optional<SessionSummary>(), "summary");
    set(summaryDetailsOpen_, false, "summaryDetailsOpen");
    updatePort().clearCheckResult();
    loginItemEnabled_.reset();
    set(page_, Page::main, "page");
    set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview");
    closeAccount();
    if (feedback_) setFeedback(std::nullopt);
    allowedPicker_->escape();
    // The form is filled from the saved choices before the phase shows it. The catalogue is loaded
    // after the phase change, because captureThumbnails does nothing outside the sheet phase.
    sheet_->prepare(chosen_);
    setPhase(Phase::sheet);
    reloadCatalog();
    offerConsentIfNeeded();
}

bool AppFlow::dismissSheet() {
    if (phase_ != Phase::sheet && phase_ != Phase::permission && phase_ != Phase::preflight) return false;
    // Steps explained on the sheet hold it open. The tour must therefore move to another step
    // before it closes the sheet.
    if (tour_ && onSheet(*tour_)) return false;
    if (!tour_ && sheetOpenedAt_) {
        countEvent(TelemetryEvent::SheetClosed{secondsOpen(services_.scheduler->now() - *sheetOpenedAt_),
                                               static_cast<std::int64_t>(sheet_->picks().size())});
    }
    sheetOpenedAt_.reset();
    // Clearing the source also keeps a catalogue load that is still under way from counting this
    // sheet as opened.
    sheetSource_.reset();
    setPhase(Phase::idle);
    set(permission_, std::optional<Permission>(), "permission");
    set(preflight_, std::optional<Preflight>(), "preflight");
    set(page_, Page::main, "page");
    set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview");
    // An account page or feedback form shown in the window outlives the sheet; otherwise both
    // close with it.
    if (!formIsInWindow()) {
        if (feedback_) setFeedback(std::nullopt);
        closeAccount();
    }
    endPreviewsSetup();
    thumbnails_->clear();
    // The chosen duration is saved here, once, when the sheet goes away.
    persistDuration();
    return true;
}

void AppFlow::closeSheet() {
    ReservationLook look(*this);
    // When nothing was closed, no reservation was left behind by it either, so the second step is
    // skipped.
    if (!dismissSheet()) return;
    reservationLeftBehind();
}

void AppFlow::reservationLeftBehind() {
    // A reservation still marked as starting while the phase isn't starting lost its chance when
    // the sheet closed, so it is told that it didn't start.
    if (reservationPort().isStarting() && phase_ != Phase::starting) {
        reservationPort().reservationDidNotStart(std::string(Copy::reservationNotStarted));
    }
}

void AppFlow::persistDuration() {
    const std::int64_t index = sheet_->durationIndex();
    const std::string custom = sheet_->customText();
    changePreferences([&](Preferences& p) {
        p.durationIndex = index;
        p.customMinutes = custom;
    });
}

// ---- Catalogue -------------------------------------------------------------

void AppFlow::reloadCatalog() {
    // The earlier load may still be waiting on the service. Its cancelled flag makes it drop its
    // result, so an older catalogue can't replace a newer one.
    if (catalogLoad_) catalogLoad_->cancel();
    const Date startedAt = services_.scheduler->now();
    // The job exists before the coroutine does, because loadCatalog needs its state to see a later
    // cancel.
    FlowJob job;
    job.launch(loadCatalog(weak_from_this(), job.state(), startedAt));
    catalogLoad_ = std::move(job);
}

dispatch::Task<void> AppFlow::loadCatalog(std::weak_ptr<AppFlow> weak, std::shared_ptr<FlowJob::State> job,
                                          Date startedAt) {
    std::shared_ptr<CatalogService> port;
    if (auto flow = weak.lock()) port = flow->services_.catalog;
    if (!port) co_return;
    Catalog catalog = co_await port->load();
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow || job->cancelled) co_return;
    // Taking the source empties it, so only the first load to finish after an opening is counted;
    // later reloads find nothing.
    if (auto source = std::exchange(flow->sheetSource_, std::nullopt)) {
        // Seconds become whole milliseconds: 0.2346 gives 234.6, rounded to 235. A negative span
        // becomes 0.
        std::int64_t listMs = std::llround((flow->services_.scheduler->now() - startedAt) * 1000);
        if (listMs < 1) listMs = 0;
        flow->countEvent(TelemetryEvent::SheetOpened{*source, listMs});
    }
    auto rows = CatalogBuilder::rows(catalog.browsers, catalog.apps);
    // This list is wider than the sheet's usual one: it adds browsers that have no row of their
    // own, then the remaining apps in the directory.
    if (flow->focusNowCatalog_) {
        for (const auto& listing : catalog.browsers) {
            // A row for a single window doesn't stand for the browser, so only a row without a
            // window counts.
            const bool hasRow = std::ranges::any_of(rows, [&](const TargetRow& row) {
                return row.bundleID() == listing.browser.bundleID && !row.window();
            });
            if (!hasRow) rows.push_back(TargetRow::browser(listing));
        }
        // Collected after the browsers were added, so that the loop below doesn't list them again
        // as apps.
        std::set<std::string> listed;
        for (const auto& row : rows) listed.insert(row.bundleID());
        const auto& lookup = flow->browserLookup();
        for (const auto& app : flow->services_.apps->apps()) {
            if (listed.contains(app.bundleID)) continue;
            // An app known to be a browser gets a browser row with its current access; the others
            // become plain app rows.
            if (auto found = lookup.find(app.bundleID); found != lookup.end()) {
                const BrowserAccess access = flow->services_.permissions->access(found->second);
                rows.push_back(TargetRow::browser(BrowserListing{found->second, 0, access, 0, {}, false}));
            } else {
                rows.push_back(TargetRow::app(AppItem{app.bundleID, app.name, 0, std::nullopt, 0}));
            }
        }
    }
    // The catalogue is moved away only after the rows were built from it. Thumbnails come last,
    // since they are captured for the rows the sheet now holds.
    flow->sheet_->setRows(std::move(rows));
    flow->catalog_->keep(std::move(catalog));
    flow->captureThumbnails();
}

const std::map<std::string, BrowserRef>& AppFlow::browserLookup() {
    // The map is rebuilt only when the catalogue's or the installed apps' version has changed. The
    // reference returned points into this cache, so it must not be kept past a later call, which
    // may rebuild it.
    std::vector<std::int64_t> key{catalog_->version(), services_.apps->installedVersion()};
    if (browsers_ && browsers_->first == key) return browsers_->second;
    std::map<std::string, BrowserRef> byID;
    if (const auto& current = catalog_->current()) {
        for (const auto& listing : current->browsers) byID.emplace(listing.browser.bundleID, listing.browser);
    }
    // emplace leaves an existing entry alone, so for a browser in both lists the catalogue's entry
    // stays.
    for (const auto& browser : services_.permissions->installedBrowsers()) byID.emplace(browser.bundleID, browser);
    browsers_.emplace(std::move(key), std::move(byID));
    return browsers_->second;
}

void AppFlow::captureThumbnails() {
    if (phase_ != Phase::sheet || !chosen_.realPreviews || !services_.previews->isAllowed()) return;
    thumbnails_->capture(sheet_->rows(), services_.previews);
}

// ---- The sheet's controls ------------------------------------------------------

void AppFlow::setSheetTab(StartSheetModel::Tab tab) {
    if (phase_ == Phase::sheet) sheet_->setTab(tab);
}

bool AppFlow::canStart() const {
    // Every field is read through its getter: a button drawn while the phase
    // was not the sheet's must be told when the sheet opens again.
    if (phase() != Phase::sheet || tour() || sheet_->tab() != StartSheetModel::Tab::now) return false;
    // Starting needs a duration and at least one pick. Failing that, a focus-now start with
    // something selected is enough.
    if (sheet_->minutes() && !sheet_->picks().empty()) return true;
    return read(focusNowStarting_, "focusNowStarting") && !focusNowSelected().empty();
}

void AppFlow::planYourWeek() {
    ReservationLook look(*this);
    if (phase_ == Phase::sheet) closeSheet();
    openWindow(WindowPage::schedule);
}

void AppFlow::chooseExitMode(ExitMode mode) { sheet_->setExitMode(mode); }

void AppFlow::chooseMenuItem(int index) {
    // A copy, because the kind of menu is still needed after closeMenu.
    const auto menu = sheet_->menu();
    if (!menu || index < 0 || index >= StartSheetModel::menuCount) return;
    // The fourth duration entry, index 3, switches the custom wheel and leaves the menu open. The
    // other entries close the menu and apply at once.
    if (*menu == StartSheetModel::Menu::duration && index == 3) {
        sheet_->toggleCustomWheel();
        return;
    }
    sheet_->closeMenu();
    if (*menu == StartSheetModel::Menu::difficulty) {
        chooseExitMode(allExitModes[static_cast<std::size_t>(index)]);
    } else {
        sheet_->setDurationIndex(index);
    }
}

void AppFlow::openRow(const std::string& rowID) {
    // Outside the tour a browser row opens or closes its panel. During the tour, and for rows that
    // aren't browsers, the call counts as a plain click.
    if (!tour_) {
        for (const auto& row : sheet_->rows()) {
            if (row.id() != rowID) continue;
            if (row.isBrowser()) {
                sheet_->togglePanel(rowID);
                return;
            }
            break;
        }
    }
    clickRow(rowID);
}

void AppFlow::toggleWhole() {
    const auto& cursor = sheet_->cursorRowID();
    if (!cursor) return;
    // When the whole target is already picked, the pick is removed; otherwise, including when only
    // part of it is picked, the whole is chosen.
    if (sheet_->cursorWhole()) {
        sheet_->removePick(*cursor);
        return;
    }
    setWhole(true);
}

}  // namespace tarnhollow::core
