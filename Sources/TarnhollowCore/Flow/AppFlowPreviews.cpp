// Real window previews: the setup page that explains the screen-recording
// permission, asks for it and polls once a second until it is granted, and
// turning previews on and off.
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::core {

namespace {
// Drops the fraction and turns negative values into 0: 2.9 gives 2, and -1 gives 0.
std::int64_t wholeSeconds(double seconds) { return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0; }
}  // namespace

// Needs both the user's choice and the system's permission, so a preference saved before the
// permission is granted has no effect yet.
bool AppFlow::previewsOn() const { return preferences().realPreviews && services_.previews->isAllowed(); }

void AppFlow::openPreviewsSetup() {
    if (phase_ != Phase::sheet) return;
    if (services_.previews->isAllowed()) {
        enablePreviews();
        return;
    }
    // The check keeps the setup page from being stored as its own return page when it is opened
    // twice.
    if (page_ != Page::previews) previewsReturn_ = page_;
    sheet_->setPanelOpen(false);
    sheet_->dropPanelHover();
    set(previewsSetup_, std::optional<PreviewsSetup>(PreviewsSetup::explain), "previewsSetup");
    set(page_, Page::previews, "page");
    countEvent(TelemetryEvent::PageViewed{TelemetryPage::previews});
}

void AppFlow::turnOnPreviews() {
    if (page_ != Page::previews) return;
    if (services_.previews->isAllowed()) {
        enablePreviews();
        return;
    }
    services_.previews->requestAccess();
    screenAskedAt_ = services_.scheduler->now();
    set(previewsSetup_, std::optional<PreviewsSetup>(PreviewsSetup::waiting), "previewsSetup");
    // Asking again replaces the earlier poll, so two never run side by side.
    if (previewsPoll_) previewsPoll_->cancel();
    std::weak_ptr<AppFlow> weak = weak_from_this();
    previewsPoll_ = services_.scheduler->every(1.0, [weak] {
        auto flow = weak.lock();
        // enablePreviews also ends this poll, so the first look that finds the permission granted
        // is the last.
        if (flow && flow->services_.previews->isAllowed()) flow->enablePreviews();
    });
}

void AppFlow::enablePreviews() {
    // Taking the time out reports a granted request once. If nothing was asked in this run, no
    // permission result is counted.
    if (auto asked = std::exchange(screenAskedAt_, std::nullopt)) {
        countEvent(
            TelemetryEvent::PermissionResult{PermissionKind::screenRecording, std::nullopt, PermissionAnswer::granted,
                                             wholeSeconds(services_.scheduler->now() - *asked), PermissionFrom::sheet});
    }
    // Checked before the preference changes, so turning on what is already on is not counted.
    if (!chosen_.realPreviews)
        countEvent(TelemetryEvent::SettingChanged{SettingChange::of(SettingChange::Kind::realPreviews)});
    changePreferences([](Preferences& p) { p.realPreviews = true; });
    // A user who has already left the setup page is not pulled back to the earlier one.
    if (page_ == Page::previews) set(page_, previewsReturn_, "page");
    endPreviewsSetup();
    captureThumbnails();
}

// Leaves screenAskedAt_ alone, so a permission granted after the page was closed is still counted
// with its waiting time when enablePreviews next runs.
void AppFlow::endPreviewsSetup() {
    if (previewsPoll_) previewsPoll_->cancel();
    previewsPoll_.reset();
    set(previewsSetup_, std::optional<PreviewsSetup>(), "previewsSetup");
}

void AppFlow::closePreviewsSetup() {
    if (page_ != Page::previews) return;
    endPreviewsSetup();
    set(page_, previewsReturn_, "page");
}

void AppFlow::openPreviewSettings() { services_.previews->openSettings(); }

void AppFlow::relaunchForPreviews() {
    // Set before the relaunch, since the running app is about to be replaced.
    changePreferences([](Preferences& p) { p.realPreviews = true; });
    services_.previews->relaunch();
}

void AppFlow::turnOffPreviews() {
    if (chosen_.realPreviews)
        countEvent(TelemetryEvent::SettingChanged{SettingChange::of(SettingChange::Kind::realPreviews)});
    changePreferences([](Preferences& p) { p.realPreviews = false; });
    // Pictures already taken are dropped along with the setting; the system permission itself is
    // not touched.
    thumbnails_->clear();
}

}  // namespace tarnhollow::core
