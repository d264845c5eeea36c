// The main window and its forms: opening, raising, switching and closing
// the window, where the feedback and account forms show, the page the window
// goes back to when a form closes, the launch report, and the schedule
// page's host with the sources of its reservation editor.
#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;

namespace {
// What the editor's tab reading answers once the flow is gone.
constexpr std::string_view flowClosing = "Tarnhollow is closing.";
// Seconds after launch at which the kept account is refreshed.
constexpr double launchRefreshDelay = 10;
}  // namespace

// ---- The window ----------------------------------------------------------------

void AppFlow::openWindow(WindowPage page) {
    WindowState& w = *window_;
    if (page != WindowPage::today) stopFocusNowTicker();
    if (page == WindowPage::account && !accountAvailable()) page = WindowPage::settings;
    if (page == WindowPage::feedback && !services_.feedback) page = WindowPage::settings;
    if (isFormPage(page) && !isFormPage(w.page_)) w.set(w.returnPage_, w.page_, "returnPage");
    if (w.page_ != page || !w.isOpen_) countEvent(TelemetryEvent::PageViewed{telemetryPage(page)});
    w.set(w.page_, page, "page");
    w.set(w.isOpen_, true, "isOpen");
    w.set(w.raised_, w.raised_ + 1, "raised");
    offerConsentIfNeeded();
    if (page == WindowPage::schedule && !scheduleHost_) set(scheduleHost_, makeScheduleHost(), "scheduleHost");
    if (scheduleHost_) {
        const bool shown = page == WindowPage::schedule;
        const bool wasShown = scheduleHost_->isShown();
        scheduleHost_->setShown(shown);
        if (shown && !wasShown) scheduleHost_->refresh();
    }
    if (page == WindowPage::feedback) {
        closeAccount();
        if (!feedback_) setFeedback(FeedbackSheet{});
        return;
    }
    if (feedback_) setFeedback(std::nullopt);
    if (page == WindowPage::account) {
        if (account_ && !account_->isOpen()) account_->open();
    } else {
        closeAccount();
    }
}

void AppFlow::closeWindow() {
    stopFocusNowTicker();
    if (formIsInWindow()) {
        if (feedback_) setFeedback(std::nullopt);
        closeAccount();
    }
    if (scheduleHost_) scheduleHost_->flush();
    window_->set(window_->isOpen_, false, "isOpen");
    set(scheduleHost_, std::shared_ptr<FlowSchedule>(), "scheduleHost");
}

void AppFlow::showWindow() {
    clickedInMainWindow();
    if (!window_->isOpen_) {
        openWindow(WindowPage::today);
    } else {
        window_->set(window_->raised_, window_->raised_ + 1, "raised");
    }
}

void AppFlow::openWindowFromSheet() {
    ReservationLook look(*this);
    const auto tab = sheet_->tab();
    closeSheet();
    openWindow(tab == StartSheetModel::Tab::scheduled ? WindowPage::schedule : WindowPage::today);
}

void AppFlow::appLaunched(bool atLogin, std::int64_t launchMs) {
    countEvent(TelemetryEvent::AppLaunched{atLogin, launchMs});
    if (!atLogin) openWindow(WindowPage::today);
    // Once the launch has settled, the kept account is checked against the
    // server (a session ended elsewhere signs out here).
    std::weak_ptr<AppFlow> weak = weak_from_this();
    services_.scheduler->after(launchRefreshDelay, [weak] {
        if (auto flow = weak.lock()) flow->refreshAccount();
    });
}

bool AppFlow::feedbackAvailable() const { return services_.feedback != nullptr; }

bool AppFlow::accountAvailable() const {
    const auto& service = services_.account;
    if (!service) return false;
    if (!service->providers().empty()) return true;
    return service->offersEmailLink();
}

bool AppFlow::formIsInWindow() const { return window_->isOpen() && isFormPage(window_->page()); }

bool AppFlow::feedbackOverSheet() const { return feedback() && !formIsInWindow(); }

bool AppFlow::accountOverSheet() const { return account_ && account_->isOpen() && !formIsInWindow(); }

void AppFlow::formClosed(WindowPage page) {
    if (window_->page_ == page) window_->set(window_->page_, window_->returnPage_, "page");
}

void AppFlow::openAccount(AccountOrigin origin) {
    const bool canShow = phase_ == Phase::sheet || window_->isOpen_;
    if (!canShow || tour_ || feedback_ || !accountAvailable() || !account_) return;
    if (fullScreenPreview_) set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview");
    if (sheet_->panelOpen()) sheet_->setPanelOpen(false);
    sheet_->dropPanelHover();
    if (window_->isOpen_ && phase_ == Phase::idle) {
        openWindow(WindowPage::account);
        if (account_->isOpen()) account_->setOrigin(origin);
        return;
    }
    account_->openForm(origin);
}

void AppFlow::refreshAccount() {
    if (account_) account_->refresh();
}

void AppFlow::closeAccount() {
    // The panel tells the flow through its closed action.
    if (account_) account_->close();
}

void AppFlow::accountBack() {
    if (account_ && account_->isOpen()) account_->back();
}

// ---- The schedule page -----------------------------------------------------------

std::shared_ptr<FlowSchedule> AppFlow::makeScheduleHost() {
    if (!neighbours_.schedule) return nullptr;
    return neighbours_.schedule(scheduleSources());
}

ScheduleSources AppFlow::scheduleSources() {
    std::weak_ptr<AppFlow> weak = weak_from_this();
    ScheduleSources sources;
    sources.openApps = [weak] {
        auto flow = weak.lock();
        return flow ? flow->openReservableApps() : std::vector<ReservedApp>{};
    };
    sources.openVersion = [weak]() -> std::int64_t {
        auto flow = weak.lock();
        return flow ? flow->catalog_->version() : 0;
    };
    sources.installedApps = [weak] {
        auto flow = weak.lock();
        return flow ? flow->installedReservableApps() : std::vector<ReservedApp>{};
    };
    sources.installedVersion = [weak]() -> std::int64_t {
        auto flow = weak.lock();
        return flow ? flow->services_.apps->installedVersion() : 0;
    };
    sources.openWindows = [weak](const ReservedApp& app) {
        std::vector<WindowItem> windows;
        auto flow = weak.lock();
        if (!flow || !flow->catalog_->current()) return windows;
        for (const auto& listing : flow->catalog_->current()->browsers) {
            if (listing.browser.bundleID != app.bundleID) continue;
            windows.insert(windows.end(), listing.windows.begin(), listing.windows.end());
        }
        return windows;
    };
    sources.openTabs = [weak, windowsOf = sources.openWindows](const ReservedApp& app) {
        std::vector<TabItem> tabs;
        if (!weak.lock()) return tabs;
        for (const auto& window : windowsOf(app)) {
            for (const auto& tab : window.tabs) {
                const std::string url = platform::foundation::text::lowercased(tab.url);
                if (tab.addressHidden || url.starts_with("https://") || url.starts_with("http://")) tabs.push_back(tab);
            }
        }
        return tabs;
    };
    sources.resolvePage = [weak](WindowItem window,
                                 TabItem tab) -> dispatch::Task<std::expected<SavedPage, LaunchError>> {
        std::shared_ptr<CatalogService> port;
        if (auto flow = weak.lock()) port = flow->services_.catalog;
        if (!port) co_return std::unexpected(LaunchError(std::string(flowClosing)));
        co_return co_await port->resolvePage(std::move(window), std::move(tab));
    };
    // The step opens over the main window and returns to it; the flag that
    // says so is set only when the step really begins.
    sources.allowTabs = [weak](const ReservedApp& app) {
        if (auto flow = weak.lock()) flow->allowFocusNowTabs(BrowserRef{app.bundleID, app.name, app.name});
    };
    sources.alwaysAllowed = [weak] {
        auto flow = weak.lock();
        return flow ? flow->chosen_.allowed : std::vector<AllowedApp>{};
    };
    sources.allowableApps = [weak] {
        auto flow = weak.lock();
        return flow ? flow->services_.apps->apps() : std::vector<AllowedApp>{};
    };
    sources.editAlways = [weak] {
        auto flow = weak.lock();
        if (!flow) return;
        flow->openWindow(WindowPage::settings);
        flow->allowedPicker_->setOpen(true);
        flow->allowedPicker_->requestFocus();
    };
    sources.editorOpened = [weak] {
        if (auto flow = weak.lock()) flow->catalog_->refresh(30);
    };
    return sources;
}

ReservedApp AppFlow::reservable(const std::string& bundleID, const std::string& name) {
    const auto& lookup = browserLookup();
    if (auto found = lookup.find(bundleID); found != lookup.end())
        return ReservedApp{bundleID, found->second.name, true};
    return ReservedApp{bundleID, name, false};
}

std::vector<ReservedApp> AppFlow::openReservableApps() {
    std::vector<ReservedApp> apps;
    const auto& current = catalog_->current();
    if (!current) return apps;
    const Catalog catalog = *current;
    for (const auto& listing : catalog.browsers)
        apps.push_back(reservable(listing.browser.bundleID, listing.browser.name));
    for (const auto& app : catalog.apps) apps.push_back(reservable(app.bundleID, app.name));
    return apps;
}

std::vector<ReservedApp> AppFlow::installedReservableApps() {
    std::vector<ReservedApp> apps;
    for (const auto& app : services_.apps->apps()) apps.push_back(reservable(app.bundleID, app.name));
    return apps;
}

void AppFlow::showOnSchedule(const std::optional<platform::foundation::UUID>& reservation) {
    ReservationLook look(*this);
    if (phase_ == Phase::sheet) closeSheet();
    openWindow(WindowPage::schedule);
    if (scheduleHost_) scheduleHost_->show(reservation);
}

void AppFlow::reserveAnApp() {
    ReservationLook look(*this);
    if (tour_) return;
    if (phase_ == Phase::sheet) closeSheet();
    openWindow(WindowPage::schedule);
    if (scheduleHost_) scheduleHost_->reserveAnApp();
}

const TodayModel* AppFlow::today() {
    if (!reservationCenter_) return nullptr;
    const bool inSession = active_ && (phase_ == Phase::session || phase_ == Phase::onBreak);
    return &todayCache_.get(TodayModel::Inputs{*reservationCenter_,
                                               inSession ? std::optional(active_->plan) : std::nullopt,
                                               phase_ == Phase::onBreak, chosen_.hasFinishedASession});
}

}  // namespace tarnhollow::core
