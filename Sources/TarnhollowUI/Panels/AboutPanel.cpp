/*
 * Builds the version wording and runs a single About window made on demand. Showing it the first
 * time creates the window, places it like an alert and puts it in front; showing it while it
 * exists only brings that window forward. Closing drops the window, so the next showing builds a
 * fresh one. The destructor closes too.
 */
#include "TarnhollowUI/Panels/AboutPanel.h"

#include "Platform/Dispatch/RunLoop.h"
#include "TarnhollowUI/Panels/AlertWindow.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"

namespace tarnhollow::ui {

std::string versionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& buildVersion) {
    std::string text = shortVersion.value_or("?");
    // An absent short version counts as different from a present build: none and "212" give "?
    // (212)", while "1.4" and "1.4" give just "1.4".
    if (buildVersion && !buildVersion->empty() && buildVersion != shortVersion) text += " (" + *buildVersion + ")";
    return text;
}

std::string aboutVersionLine(const std::optional<std::string>& shortVersion,
                             const std::optional<std::string>& buildVersion) {
    return "Version " + versionText(shortVersion, buildVersion);
}

AboutPanel::AboutPanel(std::shared_ptr<platform::desktop::Desktop> desktop, std::string name, std::string versionLine)
    : desktop_(std::move(desktop)), name_(std::move(name)), versionLine_(std::move(versionLine)) {}

AboutPanel::~AboutPanel() { close(); }

void AboutPanel::show() {
    if (!window_) {
        auto events = std::make_shared<AppEvents>(desktop_.get());
        // The button closes the panel once its press has been handled, if
        // the panel is still there then.
        std::weak_ptr<int> alive = alive_;
        // Closing at once would release the window while its own button's action is still running.
        // The weak token expires with the panel, so a late turn of the loop does not touch a
        // destroyed object.
        auto closeLater = [this, alive] {
            platform::dispatch::RunLoop::main().post([this, alive] {
                if (alive.lock()) close();
            });
        };
        window_ = SurfaceWindow::make(
            desktop_, events, AlertView({.title = name_, .text = versionLine_, .button = "OK", .action = closeLater}),
            false);
        window_->panel().accessibilityIdentifier = aboutWindowIdentifier;
        placeAsAlert(*window_, *desktop_);
    }
    window_->show(true);
}

void AboutPanel::close() {
    if (!window_) return;
    window_->hide();
    window_.reset();
}

bool AboutPanel::visible() const { return window_ && window_->visible(); }

}  // namespace tarnhollow::ui
