// The settings: the settings and gallery pages of the floating surface, the
// full-screen backdrop preview, every setter behind the settings controls
// (each counted only when it changes the saved choice), the own picture
// import, opening at login, the version line and the diagnostics export,
// and the settings of all reservations.
#include <algorithm>

#include "Platform/Foundation/Text.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace dispatch = platform::dispatch;
namespace text = platform::foundation::text;

namespace {
constexpr std::size_t intentLimit = 60;
constexpr std::size_t ownTextLimit = 90;
// Signed, so that the remainder in previewStep also works for steps below zero.
constexpr std::int64_t galleryCount = static_cast<std::int64_t>(allBackdropKinds.size());

TelemetryEvent::SettingChanged changed(SettingChange change) { return {std::move(change)}; }
}  // namespace

// ---- Pages ------------------------------------------------------------------------

void AppFlow::closeSettings() {
    // Settings and gallery both go straight back to main. The picker's escape runs even when main
    // is already showing.
    if (page_ != Page::main) set(page_, Page::main, "page");
    allowedPicker_->escape();
}

void AppFlow::updatesRevealed() { set(settingsRevealsUpdates_, false, "settingsRevealsUpdates"); }

void AppFlow::openGallery() {
    // The gallery opens only from the settings page. A call from elsewhere neither changes the
    // page nor counts a view.
    if (page_ != Page::settings) return;
    set(page_, Page::gallery, "page");
    countEvent(TelemetryEvent::PageViewed{TelemetryPage::gallery});
}

void AppFlow::closeGallery() {
    // Goes back one level, to settings, where closeSettings leaves for main.
    if (page_ == Page::gallery) set(page_, Page::settings, "page");
}

// ---- Backdrop and texts --------------------------------------------------------------

void AppFlow::setBackdrop(BackdropKind kind) {
    // The comparison needs the choice as it was, so it comes before the change.
    if (kind != chosen_.backdrop) countEvent(changed(SettingChange::backdrop(kind)));
    changePreferences([kind](Preferences& p) { p.backdrop = kind; });
}

void AppFlow::setBackgroundShapes(std::int64_t value) {
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, 100);
    // Integer division rounds to the nearest multiple of five: 42 gives 44 / 5 * 5 = 40, and 43
    // gives 45 / 5 * 5 = 45. Clamping first keeps negative values out of the division, so -3
    // becomes 0.
    const std::int64_t rounded = std::min<std::int64_t>((clamped + 2) / 5 * 5, 100);
    changePreferences([rounded](Preferences& p) { p.backgroundShapes = rounded; });
}

// Moves by fives from the saved value, down for negative steps. The clamp stops it at the ends:
// from 95, two steps ask for 105 and get 100.
void AppFlow::stepBackgroundShapes(std::int64_t steps) { setBackgroundShapes(chosen_.backgroundShapes + 5 * steps); }

void AppFlow::setIntent(std::string_view value) {
    std::string cut = text::prefix(value, intentLimit);
    // The lambda holds the local cut by reference, so the change has to run before this method
    // returns.
    changePreferences([&cut](Preferences& p) { p.intent = cut; });
}

void AppFlow::setOwnText(std::string_view value) {
    std::string cut = text::prefix(value, ownTextLimit);
    changePreferences([&cut](Preferences& p) { p.ownText = cut; });
}

void AppFlow::chooseOwnImage(std::filesystem::path file) {
    // Each pick takes a new number, and importImage compares it when the copy is done. If a second
    // file is chosen while the first is still importing, the first carries 1, finds 2 and is
    // dropped, so the last pick wins however long each import takes.
    imageChoice_ += 1;
    FlowJob::start(importImage(weak_from_this(), std::move(file), imageChoice_));
}

// Holds the flow only weakly across the wait, so a slow import doesn't keep it alive. The
// directory is held strongly, because it is used again after the wait.
dispatch::Task<void> AppFlow::importImage(std::weak_ptr<AppFlow> weak, std::filesystem::path file,
                                          std::int64_t choice) {
    std::shared_ptr<AppDirectory> apps;
    if (auto flow = weak.lock()) apps = flow->services_.apps;
    if (!apps) co_return;
    const std::optional<std::string> path = co_await apps->importImage(std::move(file));
    // The flow's fields are read and changed below, so the coroutine first returns to the main
    // thread.
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow || !path || flow->imageChoice_ != choice) co_return;
    // Read before the change, since this is the picture to keep if the save fails.
    const std::string before = flow->chosen_.ownImagePath.value_or("");
    // Picture and backdrop go into one change, so the saved record can't name the new picture
    // without also choosing it.
    const bool saved = flow->changePreferences([&path](Preferences& p) {
        p.ownImagePath = *path;
        p.backdrop = BackdropKind::own;
    });
    // The folder keeps the one picture the saved preferences name: the new
    // copy once they hold it, else the one they held before.
    apps->keepOnlyImage(saved ? *path : before);
}

// ---- App icon, difficulty, login ------------------------------------------------------

void AppFlow::setAppIcon(AppIconStyle style) {
    if (style != chosen_.appIcon) countEvent(changed(SettingChange::appIcon(style)));
    changePreferences([style](Preferences& p) { p.appIcon = style; });
}

void AppFlow::setDefaultExitMode(ExitMode mode) {
    if (mode != chosen_.exitMode) countEvent(changed(SettingChange::exitMode(mode)));
    changePreferences([mode](Preferences& p) { p.exitMode = mode; });
    // The start sheet holds an exit mode of its own, so it is told as well as the preferences.
    sheet_->setExitMode(mode);
}

bool AppFlow::openAtLogin() {
    // The service is asked once and the answer kept. openSheet drops it, so a change made in the
    // system's settings shows the next time the sheet opens.
    if (!loginItemEnabled_) loginItemEnabled_ = services_.loginItem->isEnabled();
    return *loginItemEnabled_;
}

bool AppFlow::reservationsNeedOpenAtLogin() { return !openAtLogin(); }

void AppFlow::setOpenAtLogin(bool on) {
    // The service returns the state that came about, and that is cached and saved instead of the
    // one asked for. If on was asked for and off came back, off is stored.
    const bool state = services_.loginItem->setEnabled(on);
    const bool before = openAtLogin();
    if (state != before) countEvent(changed(SettingChange::openAtLogin(state)));
    loginItemEnabled_ = state;
    changePreferences([state](Preferences& p) { p.openAtLogin = state; });
}

// ---- Version and diagnostics ------------------------------------------------------------

std::optional<std::string> AppFlow::versionLine() const {
    if (!services_.diagnostics) return std::nullopt;
    return "Tarnhollow " + services_.diagnostics->appVersion();
}

void AppFlow::exportDiagnostics() {
    // One export at a time: a second call while one is working does nothing. After a saved or
    // failed result a new one may start.
    if (!services_.diagnostics || diagnosticsExport_.kind == DiagnosticsExport::Kind::working) return;
    set(diagnosticsExport_, DiagnosticsExport{DiagnosticsExport::Kind::working, {}}, "diagnosticsExport");
    diagnosticsJob_ = FlowJob::start(runExport(weak_from_this(), services_.diagnostics));
}

dispatch::Task<void> AppFlow::runExport(std::weak_ptr<AppFlow> weak, std::shared_ptr<DiagnosticsService> service) {
    bool reveal = false;
    // The phase is read before the export begins, so whether to reveal the archive depends on
    // where the user was when asking, not on a session that starts meanwhile.
    if (auto flow = weak.lock()) reveal = flow->phase_ == Phase::idle || flow->phase_ == Phase::sheet;
    const std::optional<std::string> path = co_await service->exportArchive(reveal);
    if (!dispatch::RunLoop::isMainThread()) co_await dispatch::resumeOnMain();
    auto flow = weak.lock();
    if (!flow) co_return;
    flow->set(flow->diagnosticsExport_,
              path ? DiagnosticsExport::saved(*path) : DiagnosticsExport{DiagnosticsExport::Kind::failed, {}},
              "diagnosticsExport");
}

// ---- Full-screen preview ---------------------------------------------------------------

void AppFlow::preview(BackdropKind kind) {
    // The preview is kept as a position in allBackdropKinds, which lets previewStep move by
    // arithmetic and previewKind look the kind up again. The kind must therefore be in that list.
    const auto index = std::ranges::find(allBackdropKinds, kind) - allBackdropKinds.begin();
    set(fullScreenPreview_, std::optional<std::int64_t>(index), "fullScreenPreview");
}

void AppFlow::previewStep(std::int64_t step) {
    if (!fullScreenPreview_) return;
    // Wraps at both ends. With n kinds, a step of -1 from 0 leaves a remainder of -1, and adding n
    // gives n - 1, the last kind; a step of 1 from n - 1 gives 0. The second remainder brings sums
    // of n or more back into range.
    const std::int64_t index = ((*fullScreenPreview_ + step) % galleryCount + galleryCount) % galleryCount;
    set(fullScreenPreview_, std::optional<std::int64_t>(index), "fullScreenPreview");
}

std::optional<BackdropKind> AppFlow::previewKind() const {
    if (!fullScreenPreview()) return std::nullopt;
    return allBackdropKinds[static_cast<std::size_t>(*fullScreenPreview())];
}

void AppFlow::usePreviewed() {
    // Goes through setBackdrop, so the choice is counted and saved as in the gallery. The preview
    // stays open until closePreview.
    if (auto kind = previewKind()) setBackdrop(*kind);
}

void AppFlow::closePreview() { set(fullScreenPreview_, std::optional<std::int64_t>(), "fullScreenPreview"); }

// ---- Always-allowed apps --------------------------------------------------------------

void AppFlow::allow(const AllowedApp& app) {
    const auto same = [&app](const AllowedApp& a) { return a.bundleID == app.bundleID; };
    // Apps are the same when their bundle IDs match, whatever else differs. One already listed is
    // neither counted nor added twice.
    if (std::ranges::any_of(chosen_.allowed, same)) return;
    countEvent(changed(SettingChange::of(SettingChange::Kind::allowedApps)));
    changePreferences([&app](Preferences& p) { p.allowed.push_back(app); });
}

void AppFlow::disallow(const std::string& bundleID) {
    const auto same = [&bundleID](const AllowedApp& a) { return a.bundleID == bundleID; };
    if (std::ranges::none_of(chosen_.allowed, same)) return;
    countEvent(changed(SettingChange::of(SettingChange::Kind::allowedApps)));
    changePreferences([&same](Preferences& p) { std::erase_if(p.allowed, same); });
}

// ---- Reservations -----------------------------------------------------------------------

void AppFlow::changeReservationSettings(const std::function<void(FlowReservations&)>& change) {
    // Copied before the change, so the four values can be put back. The change goes to the
    // reservation centre first, and a rise in saveFailures_ while it runs is the sign that its
    // save failed. This works only if the failure is counted before change returns.
    const ReservationSettings saved = chosen_.reservationSettings;
    const std::int64_t failuresBefore = saveFailures_;
    change(reservationPort());
    if (saveFailures_ == failuresBefore) return;
    // Each of these saves nothing once the centre matches the saved record.
    FlowReservations& port = reservationPort();
    // All four are put back, because the passed function doesn't tell which of them it touched.
    port.setAllowSkip(saved.allowSkip);
    port.setAllowSnooze(saved.allowSnooze);
    port.setHeadsUpLead(saved.headsUpLead);
    port.setAfterSleep(saved.afterSleep);
}
// Each is counted even when it repeats the value; the centre saves only a change.

void AppFlow::setAllowSkip(bool allow) {
    countEvent(changed(SettingChange::of(SettingChange::Kind::allowSkip)));
    changeReservationSettings([allow](FlowReservations& port) { port.setAllowSkip(allow); });
}

void AppFlow::setAllowSnooze(bool allow) {
    countEvent(changed(SettingChange::of(SettingChange::Kind::allowSnooze)));
    changeReservationSettings([allow](FlowReservations& port) { port.setAllowSnooze(allow); });
}

void AppFlow::setHeadsUpLead(HeadsUpLead lead) {
    countEvent(changed(SettingChange::of(SettingChange::Kind::headsUpLead)));
    changeReservationSettings([lead](FlowReservations& port) { port.setHeadsUpLead(lead); });
}

void AppFlow::setAfterSleep(AfterSleep choice) {
    countEvent(changed(SettingChange::of(SettingChange::Kind::afterSleep)));
    changeReservationSettings([choice](FlowReservations& port) { port.setAfterSleep(choice); });
}

}  // namespace tarnhollow::core
