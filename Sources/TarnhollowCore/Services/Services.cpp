/*
 * Supplies the few port definitions that need code: the fallback for resolving a tab's page, the
 * constructor that fills the service record, and the hash that lets preview targets serve as keys
 * in unordered containers.
 */
#include "TarnhollowCore/Services/Services.h"

#include "Platform/Foundation/Hash.h"

namespace tarnhollow::core {

// The window is unnamed because this default reads the tab alone; an override may need both. The
// arguments are taken by value, so the coroutine owns them for as long as it is suspended.
Task<std::expected<SavedPage, LaunchError>> CatalogService::resolvePage(WindowItem, TabItem tab) {
    auto page = SavedPage::parse(tab.url);
    if (!page) co_return std::unexpected(LaunchError("This tab has no readable web address."));
    co_return *page;
}

// In each initializer the outer name is the member and the inner one the parameter. Inside a
// constructor body the same names would mean the parameters, already moved from. Several slots are
// easy to swap only if their types match, so keep the order of the declaration. No slot is tested
// for being empty.
Services::Services(std::shared_ptr<CatalogService> catalog, std::shared_ptr<PermissionService> permissions,
                   std::shared_ptr<PreflightService> preflight, std::shared_ptr<SessionLauncher> launcher,
                   std::shared_ptr<LoginItemService> loginItem, std::shared_ptr<PreferencesStore> store,
                   std::shared_ptr<AppDirectory> apps, std::shared_ptr<Scheduler> scheduler, WallClock wallClock,
                   std::shared_ptr<PreviewService> previews, std::shared_ptr<DiagnosticsService> diagnostics,
                   std::shared_ptr<FeedbackService> feedback, std::shared_ptr<AccountService> account,
                   std::shared_ptr<UpdateService> updates, std::shared_ptr<ReservationAppService> reservationApps,
                   std::shared_ptr<TelemetryService> telemetry)
    : catalog(std::move(catalog))
    , permissions(std::move(permissions))
    , preflight(std::move(preflight))
    , launcher(std::move(launcher))
    , loginItem(std::move(loginItem))
    , store(std::move(store))
    , apps(std::move(apps))
    , scheduler(std::move(scheduler))
    , wallClock(std::move(wallClock))
    , previews(std::move(previews))
    , diagnostics(std::move(diagnostics))
    , feedback(std::move(feedback))
    , account(std::move(account))
    , updates(std::move(updates))
    , reservationApps(std::move(reservationApps))
    , telemetry(std::move(telemetry)) {}

}  // namespace tarnhollow::core

// Hashes the same three fields that equality compares, so equal targets hash alike. A field left
// out of equality must stay out of here too.
std::size_t std::hash<tarnhollow::core::PreviewTarget>::operator()(
    const tarnhollow::core::PreviewTarget& value) const noexcept {
    return tarnhollow::platform::foundation::hashValues(value.pid, value.title, value.index);
}
